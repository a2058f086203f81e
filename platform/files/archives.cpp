// Archives and compressed files, the operations of dos.h: the file's own archive and those inside
// its members, one inside the other (each a level, archive_level.h), give one sequence of members,
// and the member being read hands out its decompressed bytes, kept for a pause that goes back
// when asked to. What failed inside libarchive's calls is raised here, once it has returned.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/busy.h"
#include "platform/files/archive_ahead.h"
#include "platform/files/archive_level.h"
#include "platform/files/archive_signature.h"
#include "platform/files/handed_ahead.h"
#include "platform/files/host_io.h"
#include "platform/files/stream_table.h"
#include "platform/files/streams.h"
#include "platform/files/work_files.h"
#include "platform/testing.h"
#include "platform/text/dos_names.h"

namespace dos {

namespace detail {

// The member bytes kept for going back: the first ones in memory, the rest in a work file.
struct Kept {
    bool on = false;
    std::string memory;
    int file = -1;
    std::string fileFailure;  // why the work file could not take them
};

// One archive being read: its levels, or the members a worker walked ahead (nothing is then
// decompressed here).
struct MemberReader {
    Bytes name;  // the file's DOS name
    std::vector<std::unique_ptr<Level>> levels;
    std::optional<Failure> failure;
    std::int64_t position = 0;  // in the current member
    std::int64_t produced = 0;  // the member's bytes decompressed so far
    Kept kept;
    std::shared_ptr<const MembersAhead> ahead;
    std::size_t aheadNext = 0;                 // the member after the current one
    const MemberAhead* aheadMember = nullptr;  // the current one

    MemberReader() = default;
    MemberReader(const MemberReader&) = delete;
    MemberReader& operator=(const MemberReader&) = delete;
    ~MemberReader() {
        if (kept.file >= 0) ::close(kept.file);
        // The inner archives read from the outer ones: they go first.
        while (!levels.empty()) levels.pop_back();
    }
};

}  // namespace detail

namespace {

using namespace detail;
using Reader = MemberReader;

std::size_t bytesInMemoryMost = kMemberBytesInMemory;
std::size_t membersTakenAhead = 0;  // archives whose members a worker walked ahead

std::map<int, std::unique_ptr<Reader>>& readers() {
    static std::map<int, std::unique_ptr<Reader>> open;
    return open;
}
int nextArchiveId = 1;

Reader* find(const Archive& archive) {
    auto found = readers().find(archive.id);
    return found == readers().end() ? nullptr : found->second.get();
}

Reader* usable(const Archive& archive) {
    Reader* reader = find(archive);
    if (reader == nullptr) raise(Condition::Other, "cannot read", "", "the archive is not open");
    return reader;
}

// Raises the failure noted, if any: true when there was one.
bool raiseFailure(Reader& reader) {
    if (!reader.failure) return false;
    const Failure failure = *std::exchange(reader.failure, std::nullopt);
    raise(failure.condition, "cannot read", reader.name, failure.reason);
    return true;
}

// A work file of the run that nothing names: it goes when it is closed, however the run ends.
int openWorkFile(std::string* why) {
    const std::string directory = detail::privateWorkDirectory(why);
    if (directory.empty()) return -1;
    int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = directory + "/member-XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) unlink(name.c_str());
    }
    if (fd < 0) *why = std::string("no work file for the member's bytes: ") + std::strerror(errno);
    return fd;
}

// Keeps bytes the member has just given; false (the reason noted) when they cannot be kept.
bool keep(Reader& reader, const char* bytes, std::size_t n) {
    Kept& kept = reader.kept;
    if (!kept.on) return true;
    if (kept.memory.size() < bytesInMemoryMost) {
        if (kept.memory.capacity() < bytesInMemoryMost) kept.memory.reserve(bytesInMemoryMost);
        const std::size_t taken = std::min(n, bytesInMemoryMost - kept.memory.size());
        kept.memory.append(bytes, taken);
        bytes += taken;
        n -= taken;
    }
    if (n == 0) return true;
    if (kept.file < 0) kept.file = openWorkFile(&kept.fileFailure);
    int error = 0;
    if (kept.file >= 0 && detail::writeAll(kept.file, bytes, n, &error) == n) return true;
    if (kept.file >= 0) {
        kept.fileFailure = std::string("the member's bytes cannot be kept for the pause: ") +
                           std::strerror(error != 0 ? error : ENOSPC);
    }
    return false;
}

// Up to n kept bytes from the position.
std::size_t readKept(Reader& reader, char* buffer, std::size_t n) {
    Kept& kept = reader.kept;
    n = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(n), reader.produced - reader.position));
    const auto inMemory = static_cast<std::int64_t>(kept.memory.size());
    if (reader.position < inMemory) {
        n = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(n), inMemory - reader.position));
        std::memcpy(buffer, kept.memory.data() + reader.position, n);
        return n;
    }
    for (;;) {
        const ssize_t got =
            pread(kept.file, buffer, n, static_cast<off_t>(reader.position - inMemory));
        if (got < 0 && errno == EINTR) continue;
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
}

// Decompresses up to n more bytes of the member into buffer (null: only kept), keeping them.
std::size_t produce(Reader& reader, char* buffer, std::size_t n) {
    Level& level = *reader.levels.back();
    std::size_t got = 0;
    while (got < n) {
        const char* bytes = nullptr;
        const std::size_t step = pull(level, &bytes, n - got);
        if (step == 0) break;
        if (!keep(reader, bytes, step)) {
            if (!reader.failure) {
                reader.failure = Failure{Condition::Other,
                                         "member " + level.member + ": " + reader.kept.fileFailure};
                if (level.member.empty()) reader.failure->reason = reader.kept.fileFailure;
            }
            level.memberFailed = true;
            break;
        }
        if (buffer != nullptr) std::memcpy(buffer + got, bytes, step);
        got += step;
        reader.produced += static_cast<std::int64_t>(step);
    }
    return got;
}

void forgetMember(Reader& reader) {
    reader.position = 0;
    reader.produced = 0;
    Kept& kept = reader.kept;
    kept.on = false;
    // Room for a large member goes with it.
    std::string().swap(kept.memory);
    if (kept.file >= 0) ::close(kept.file);
    kept.file = -1;
}

MemberStep stepToMember(Reader& reader, Bytes& path) {
    for (;;) {
        if (reader.failure) return MemberStep::Failed;
        if (reader.levels.empty()) return MemberStep::End;
        Level& level = *reader.levels.back();
        if (level.done) {
            reader.levels.pop_back();
            continue;
        }
        struct archive_entry* entry = nullptr;
        int result = ARCHIVE_OK;
        if (level.headerWaiting) {
            level.headerWaiting = false;
            result = level.headerResult;
            entry = level.header;
        } else {
            result = la().archive_read_next_header(level.handle, &entry);
        }
        if (result == ARCHIVE_EOF) {
            level.done = true;
            // A compressed stream of nothing is still its one member.
            if (level.single && !level.given) {
                startMember(level, level.path);
                level.memberEnded = true;
                level.given = true;
                path = level.path;
                return MemberStep::Member;
            }
            continue;
        }
        if (result < ARCHIVE_WARN) {
            noteFailure(level, level.path, "a damaged archive");
            if (result == ARCHIVE_FATAL || ++level.failedHeaders >= kFailedHeadersMost) {
                level.done = true;
            }
            continue;
        }
        level.failedHeaders = 0;
        if (la().archive_entry_filetype(entry) != AE_IFREG ||
            la().archive_entry_hardlink(entry) != nullptr) {
            continue;
        }
        const Bytes member = level.single ? level.path : joined(level.path, memberName(entry));
        startMember(level, member);
        if (la().archive_entry_is_encrypted(entry)) {
            if (!reader.failure) {
                reader.failure = Failure{Condition::Other,
                                         "member " + member + ": encrypted (no password is asked)"};
            }
            level.memberFailed = true;
            continue;
        }
        if (!level.single && static_cast<int>(reader.levels.size()) < kArchiveLevels) {
            auto inner = std::make_unique<Level>();
            inner->outer = &level;
            inner->failure = &reader.failure;
            inner->path = member;
            level.recording = true;
            level.recordLost = false;
            level.recorded.clear();
            Content content = openLevel(*inner, false);
            std::string looked;  // what a first look took, when a second one follows
            if (content == Content::Empty) {
                // The second look reads what the first took again, then goes on.
                looked = std::move(level.recorded);
                level.recorded.clear();
                level.replay = looked;
                level.replayAt = 0;
                inner = anew(*inner);
                content = openLevel(*inner, true);
            }
            level.recording = false;
            if (content == Content::Archive) {
                reader.levels.push_back(std::move(inner));
                continue;
            }
            inner.reset();
            level.recorded.insert(0, looked);
            if (level.recordLost && !reader.failure) {
                reader.failure =
                    Failure{Condition::Other, "member " + member + ": too long a look inside"};
                level.memberFailed = true;
                continue;
            }
            level.replay = std::move(level.recorded);
            level.recorded = std::string();
            level.replayAt = 0;
            if (reader.failure) continue;
        }
        level.given = true;
        path = member;
        return MemberStep::Member;
    }
}

// Opens the reader over the file's own level: false when it holds no archive.
bool openLevels(Reader& reader, std::unique_ptr<Level> level) {
    Content content = openLevel(*level, false);
    if (content == Content::Empty) {
        level = anew(*level);
        content = openLevel(*level, true);
    }
    if (content != Content::Archive) return false;
    reader.levels.push_back(std::move(level));
    return true;
}

// What a worker read of the file open on the stream, while it stands and the stream is at 0.
streams::OpenFile* readAhead(const Stream& file) {
    streams::OpenFile* open = streams::find(file);
    if (open == nullptr || !open->ahead || !open->ahead->read || open->position != 0) {
        return nullptr;
    }
    return open;
}

// The members a worker walked ahead for the file open on the stream, under the look installed
// now; taken, so that nothing else uses them.
std::shared_ptr<const MembersAhead> takeMembersAhead(const Stream& file, Bytes& name) {
    streams::OpenFile* open = readAhead(file);
    if (open == nullptr) return {};
    std::shared_ptr<const MembersAhead>& members = open->ahead->looked.members;
    if (!members || members->look != installedLook()) return {};
    ++membersTakenAhead;
    name = open->name;
    return std::move(members);
}

MemberStep stepToMemberAhead(Reader& reader, Bytes& path) {
    if (reader.aheadNext >= reader.ahead->members.size()) return MemberStep::End;
    reader.aheadMember = &reader.ahead->members[reader.aheadNext++];
    path = reader.aheadMember->path;
    return MemberStep::Member;
}

std::int64_t aheadLength(const Reader& reader) {
    return reader.aheadMember != nullptr ? reader.aheadMember->length : 0;
}

// Whether the file open on fd, `length` bytes long, bears an archive's signature, by its first
// bytes and its last.
bool bearsSignature(int fd, std::int64_t length) {
    constexpr std::size_t kHead = 64 * 1024;
    const auto size = static_cast<std::size_t>(length);
    std::string head(std::min(size, kHead), '\0');
    const ssize_t got = pread(fd, head.data(), head.size(), 0);
    if (got < 0) return true;
    head.resize(static_cast<std::size_t>(got));
    if (size <= kHead) return archiveSignature(head.data(), head.size());
    return archiveSignature(head.data(), head.size(), nullptr, 0) ||
           archiveSignatureAtEnd(fd, size);
}

}  // namespace

bool isOpen(const Archive& archive) {
    return find(archive) != nullptr;
}

bool openArchive(Archive& archive, Stream& file) {
    closeArchive(archive);
    // A worker found it bears no archive's signature (or is none): libarchive need not look, nor
    // be loaded for it.
    if (const streams::OpenFile* open = readAhead(file);
        open != nullptr && open->ahead->looked.plain) {
        return false;
    }
    auto reader = std::make_unique<Reader>();
    reader->ahead = takeMembersAhead(file, reader->name);
    if (!reader->ahead) {
        detail::RawRead raw;
        if (!detail::rawRead(file, raw)) return false;
        struct stat info;
        if (fstat(raw.fd, &info) != 0) return false;
        // Its first and last bytes bear no archive's signature: libarchive need not look, nor be
        // loaded for it (a single file searched loads nothing more than with the setting off).
        if (!bearsSignature(raw.fd, info.st_size)) return false;
        // Found at the start, it may still fail to load (a damaged install): each file that bears
        // an archive's signature then says so, as an unreadable file does.
        if (std::string why; detail::archiveLibrary(&why) == nullptr) {
            raise(Condition::Other, "cannot read", *raw.name, "archives cannot be read: " + why);
            return false;
        }
        reader->name = *raw.name;
        auto level = std::make_unique<Level>();
        level->failure = &reader->failure;
        level->fd = raw.fd;
        level->offset = 0;
        level->size = info.st_size;
        if (!openLevels(*reader, std::move(level))) return false;
    }
    archive.id = nextArchiveId++;
    readers()[archive.id] = std::move(reader);
    return true;
}

MemberStep nextMember(Archive& archive, Bytes& path) {
    detail::noteBusy();
    Reader* reader = usable(archive);
    if (reader == nullptr) return MemberStep::End;
    forgetMember(*reader);
    if (reader->ahead) return stepToMemberAhead(*reader, path);
    const MemberStep step = stepToMember(*reader, path);
    // Each failure is raised on its own, for the member it concerns.
    if (step == MemberStep::Failed) raiseFailure(*reader);
    return step;
}

std::size_t readMember(Archive& archive, char* buffer, std::size_t n) {
    detail::noteBusy();
    Reader* reader = usable(archive);
    if (reader == nullptr) return 0;
    if (reader->ahead) {
        const MemberAhead* member = reader->aheadMember;
        if (member == nullptr) return 0;
        // Its bytes were not kept: only the look's word stands for them (unmarkedMember).
        if (!member->marked && member->length > 0) {
            raise(Condition::Other, "cannot read", reader->name,
                  "member " + member->path + ": its bytes were not kept");
            return 0;
        }
        const auto have = static_cast<std::int64_t>(member->bytes.size());
        n = static_cast<std::size_t>(
            std::clamp<std::int64_t>(have - reader->position, 0, static_cast<std::int64_t>(n)));
        std::memcpy(buffer, member->bytes.data() + reader->position, n);
        reader->position += static_cast<std::int64_t>(n);
        return n;
    }
    if (reader->levels.empty()) return 0;
    std::size_t got = 0;
    while (got < n) {
        const std::size_t step = reader->position < reader->produced
                                     ? readKept(*reader, buffer + got, n - got)
                                     : produce(*reader, buffer + got, n - got);
        if (step == 0) break;
        got += step;
        reader->position += static_cast<std::int64_t>(step);
    }
    raiseFailure(*reader);
    return got;
}

bool memberEnded(Archive& archive) {
    Reader* reader = usable(archive);
    if (reader == nullptr) return true;
    if (reader->ahead) return reader->position >= aheadLength(*reader);
    if (reader->levels.empty()) return true;
    if (reader->position < reader->produced) return false;
    const bool more = fetch(*reader->levels.back());
    raiseFailure(*reader);
    return !more;
}

std::int64_t memberPosition(const Archive& archive) {
    const Reader* reader = find(archive);
    return reader != nullptr ? reader->position : 0;
}

void seekMember(Archive& archive, std::int64_t position) {
    Reader* reader = usable(archive);
    if (reader == nullptr) return;
    if (reader->ahead) {
        // All its bytes are at hand.
        reader->position = std::clamp<std::int64_t>(position, 0, aheadLength(*reader));
        return;
    }
    if (position < 0 || (position < reader->produced && !reader->kept.on)) {
        return raise(Condition::Other, "cannot read", reader->name,
                     "a member's bytes are read once, unless kept");
    }
    if (position > reader->produced && !reader->levels.empty()) {
        produce(*reader, nullptr, static_cast<std::size_t>(position - reader->produced));
    }
    reader->position = std::min(position, reader->produced);
    raiseFailure(*reader);
}

std::optional<std::int64_t> unmarkedMember(const Archive& archive, std::uint64_t look) {
    const Reader* reader = find(archive);
    if (reader == nullptr || !reader->ahead || reader->aheadMember == nullptr ||
        reader->aheadMember->marked || reader->ahead->look != look || look == 0) {
        return std::nullopt;
    }
    return reader->aheadMember->length;
}

void keepMemberBytes(Archive& archive) {
    Reader* reader = usable(archive);
    if (reader == nullptr || reader->ahead) return;
    if (reader->produced > 0) {
        return raise(Condition::Other, "cannot read", reader->name,
                     "a member's bytes are kept from its first byte on");
    }
    reader->kept.on = true;
}

void closeArchive(Archive& archive) {
    readers().erase(archive.id);
    archive.id = 0;
}

namespace detail {

MemberWalk::MemberWalk(const char* bytes, std::size_t size) {
    auto level = std::make_unique<Level>();
    level->memory = bytes;
    level->size = static_cast<std::int64_t>(size);
    open(std::move(level));
}

MemberWalk::MemberWalk(int fd, std::int64_t size) {
    auto level = std::make_unique<Level>();
    level->fd = fd;
    level->size = size;
    open(std::move(level));
}

void MemberWalk::open(std::unique_ptr<Level> level) {
    if (archiveLibrary() == nullptr) return;
    auto reader = std::make_unique<MemberReader>();
    level->failure = &reader->failure;
    if (openLevels(*reader, std::move(level))) {
        reader_ = std::move(reader);
    } else {
        noArchive_ = true;
    }
}

MemberWalk::~MemberWalk() = default;

bool MemberWalk::next(Bytes& path) {
    if (!reader_) return false;
    forgetMember(*reader_);
    return stepToMember(*reader_, path) == MemberStep::Member;
}

std::size_t MemberWalk::read(char* buffer, std::size_t n) {
    if (!reader_ || reader_->levels.empty()) return 0;
    const std::size_t got = produce(*reader_, buffer, n);
    reader_->position = reader_->produced;
    return got;
}

bool MemberWalk::failed() const {
    return reader_ != nullptr && reader_->failure.has_value();
}

}  // namespace detail

namespace testing {

void keepMemberBytesInMemoryAtMost(std::size_t bytes) {
    bytesInMemoryMost = bytes;
}

std::size_t archivesTakenAhead() {
    return membersTakenAhead;
}

bool memberBytesInWorkFile(const Archive& archive) {
    const Reader* reader = find(archive);
    return reader != nullptr && reader->kept.file >= 0;
}

}  // namespace testing

}  // namespace dos
