// Archives and compressed files, read through libarchive: the file's own archive and those inside
// its members, one inside the other, give one sequence of members, and the member being read hands
// out its decompressed bytes, kept for a pause that goes back when asked to.
//
// libarchive calls back into this file for the bytes it reads; nothing raised or thrown may pass
// through it, so the callbacks only note what failed, and the operations of dos.h raise it once
// libarchive has returned.
#include "platform/files/archives.h"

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
#include "platform/files/archive_library.h"
#include "platform/files/host_io.h"
#include "platform/files/streams.h"
#include "platform/files/work_files.h"
#include "platform/text/dos_names.h"

namespace dos {
namespace {

// The file is read in blocks of this many bytes, and a member handed to an archive inside it too.
constexpr std::size_t kBlock = 64 * 1024;
// What the look for an archive inside a member may take of the member before it knows: the
// formats look at a few hundred KiB at most (an archive behind a self-extracting program).
constexpr std::size_t kLookMost = 8 * 1024 * 1024;
// Headers in a row that libarchive could not read, after which the archive is given up.
constexpr int kFailedHeadersMost = 16;

std::size_t bytesInMemoryMost = kMemberBytesInMemory;

// The library, loaded by openArchive: nothing else here runs before an archive is open.
const detail::ArchiveLibrary& la() {
    return *detail::archiveLibrary();
}

const char kZeros[kBlock] = {};

using Support = int (*)(struct archive*);

// The compression filters libarchive decodes itself; one it would hand to a program of the host
// (when built without the library) is left out.
const std::vector<Support>& usableFilters() {
    static const std::vector<Support> usable = [] {
        const Support filters[] = {
            la().archive_read_support_filter_bzip2, la().archive_read_support_filter_compress,
            la().archive_read_support_filter_gzip,  la().archive_read_support_filter_lz4,
            la().archive_read_support_filter_lzip,  la().archive_read_support_filter_lzma,
            la().archive_read_support_filter_rpm,   la().archive_read_support_filter_xz,
            la().archive_read_support_filter_zstd,
        };
        std::vector<Support> list;
        for (const Support filter : filters) {
            struct archive* trial = la().archive_read_new();
            if (trial != nullptr && filter(trial) == ARCHIVE_OK) list.push_back(filter);
            la().archive_read_free(trial);
        }
        return list;
    }();
    return usable;
}

// Every archive format libarchive reads but mtree (a text format that names host files to read),
// and raw, which takes whatever is left: a compressed stream, or a file that is no archive. Only
// raw (and empty) when rawOnly.
void supportFormats(struct archive* handle, bool rawOnly) {
    la().archive_read_support_format_empty(handle);
    la().archive_read_support_format_raw(handle);
    for (const Support filter : usableFilters()) filter(handle);
    if (rawOnly) return;
    la().archive_read_support_format_7zip(handle);
    la().archive_read_support_format_ar(handle);
    la().archive_read_support_format_cab(handle);
    la().archive_read_support_format_cpio(handle);
    la().archive_read_support_format_iso9660(handle);
    la().archive_read_support_format_lha(handle);
    la().archive_read_support_format_rar(handle);
    la().archive_read_support_format_rar5(handle);
    la().archive_read_support_format_tar(handle);
    la().archive_read_support_format_warc(handle);
    la().archive_read_support_format_xar(handle);
    la().archive_read_support_format_zip(handle);
}

struct Failure {
    Condition condition = Condition::Other;
    std::string reason;
};

// The read block of a file's level that went, for the next: the look at each file of a tree
// allocates none.
std::unique_ptr<char[]>& spareBlock() {
    static std::unique_ptr<char[]> spare;
    return spare;
}

// One archive: the file's own, or one that is a member of the level outside it.
struct Level {
    struct archive* handle = nullptr;
    Level* outer = nullptr;                     // null for the file's own
    std::optional<Failure>* failure = nullptr;  // the reader's one failure not yet raised

    // The file's own level reads the file's descriptor at an offset of its own.
    int fd = -1;
    std::int64_t offset = 0;
    std::int64_t size = 0;
    std::unique_ptr<char[]> block;

    // The archive's path below the file ("" for the file's own).
    Bytes path;
    // A compressed stream: its one member is the archive itself.
    bool single = false;
    // Nothing more is read of it: its end, or a failure it cannot go on after.
    bool done = false;
    bool given = false;  // a member of it was handed out
    int failedHeaders = 0;
    // The first header, read when the level was opened to tell what it is.
    bool headerWaiting = false;
    int headerResult = ARCHIVE_OK;
    struct archive_entry* header = nullptr;

    // The current member: its path, and its bytes not yet handed on.
    Bytes member;
    const char* data = nullptr;
    std::size_t dataLeft = 0;
    std::int64_t dataOffset = 0;  // in the member, of data (a sparse member's gap lies before it)
    std::int64_t handedOn = 0;    // the member's bytes taken from the archive so far
    std::string replay;           // bytes a look for an archive inside took, handed on first
    std::size_t replayAt = 0;
    bool memberEnded = false;
    bool memberFailed = false;
    // While a look for an archive inside the member runs: what it takes, to be replayed.
    bool recording = false;
    bool recordLost = false;
    std::string recorded;

    Level() = default;
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    ~Level() {
        if (handle != nullptr) la().archive_read_free(handle);
        if (block && !spareBlock()) spareBlock() = std::move(block);
    }
};

// Notes a failure of the level: libarchive's own word for it (or `fallback`), behind the member
// it concerns. One the archive around it caused is that archive's failure, noted there.
void noteFailure(Level& level, const Bytes& member, const char* fallback) {
    if (level.outer != nullptr && level.outer->memberFailed) return;
    if (level.failure->has_value()) return;
    const char* said = level.handle != nullptr ? la().archive_error_string(level.handle) : nullptr;
    std::string reason = said != nullptr && *said != '\0' ? said : fallback;
    if (!member.empty()) reason = "member " + member + ": " + reason;
    const bool memory = level.handle != nullptr && la().archive_errno(level.handle) == ENOMEM;
    *level.failure = Failure{memory ? Condition::OutOfMemory : Condition::Other, reason};
}

void startMember(Level& level, const Bytes& member) {
    level.member = member;
    level.data = nullptr;
    level.dataLeft = 0;
    level.dataOffset = 0;
    level.handedOn = 0;
    level.replay.clear();
    level.replayAt = 0;
    level.memberEnded = false;
    level.memberFailed = false;
}

// Whether the level's member has a byte to hand on, decompressing the next block when needed.
// False at its end and after a failure (noted).
bool fetch(Level& level) {
    if (level.replayAt < level.replay.size() || level.dataLeft > 0 ||
        level.dataOffset > level.handedOn) {
        return true;
    }
    while (!level.memberEnded && !level.memberFailed) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int result = la().archive_read_data_block(level.handle, &block, &size, &offset);
        if (result == ARCHIVE_EOF) {
            level.memberEnded = true;
            break;
        }
        if (result != ARCHIVE_OK) {
            noteFailure(level, level.member, "its data cannot be read");
            level.memberFailed = true;
            if (result == ARCHIVE_FATAL) level.done = true;
            break;
        }
        level.data = static_cast<const char*>(block);
        level.dataLeft = size;
        level.dataOffset = offset;
        // Bytes the archive gives again are handed on once.
        if (offset < level.handedOn) {
            const auto again = static_cast<std::size_t>(
                std::min<std::int64_t>(level.handedOn - offset, static_cast<std::int64_t>(size)));
            level.data += again;
            level.dataLeft -= again;
            level.dataOffset += static_cast<std::int64_t>(again);
        }
        if (level.dataLeft > 0 || level.dataOffset > level.handedOn) return true;
    }
    return false;
}

// The next bytes of the level's member, at most `most`: where they are (valid until the next
// pull) and how many; 0 at its end or after a failure.
std::size_t pull(Level& level, const char** bytes, std::size_t most) {
    if (most == 0 || !fetch(level)) return 0;
    std::size_t n = 0;
    if (level.replayAt < level.replay.size()) {
        // Handed on once already, to the look: not counted again.
        n = std::min(most, level.replay.size() - level.replayAt);
        *bytes = level.replay.data() + level.replayAt;
        level.replayAt += n;
        return n;
    }
    if (level.dataOffset > level.handedOn) {
        // A sparse member's gap reads as zeros.
        n = static_cast<std::size_t>(std::min<std::int64_t>(
            level.dataOffset - level.handedOn, static_cast<std::int64_t>(std::min(most, kBlock))));
        *bytes = kZeros;
    } else {
        n = std::min(most, level.dataLeft);
        *bytes = level.data;
        level.data += n;
        level.dataLeft -= n;
        level.dataOffset += static_cast<std::int64_t>(n);
    }
    level.handedOn += static_cast<std::int64_t>(n);
    if (level.recording) {
        if (level.recorded.size() + n <= kLookMost) {
            level.recorded.append(*bytes, n);
        } else {
            level.recordLost = true;
        }
    }
    return n;
}

la_ssize_t readFile(struct archive* handle, void* context, const void** buffer) {
    Level& level = *static_cast<Level*>(context);
    if (!level.block) {
        level.block =
            spareBlock() ? std::move(spareBlock()) : std::make_unique_for_overwrite<char[]>(kBlock);
    }
    for (;;) {
        const ssize_t n = pread(level.fd, level.block.get(), kBlock, level.offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            la().archive_set_error(handle, errno, "%s", std::strerror(errno));
            return -1;
        }
        level.offset += n;
        *buffer = level.block.get();
        return n;
    }
}

la_int64_t skipFile(struct archive*, void* context, la_int64_t request) {
    Level& level = *static_cast<Level*>(context);
    const la_int64_t skipped =
        std::max<la_int64_t>(0, std::min(request, level.size - level.offset));
    level.offset += skipped;
    return skipped;
}

la_int64_t seekFile(struct archive*, void* context, la_int64_t offset, int whence) {
    Level& level = *static_cast<Level*>(context);
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? level.offset
                                                   : level.size;
    if (base + offset < 0) return ARCHIVE_FATAL;
    level.offset = base + offset;
    return level.offset;
}

la_ssize_t readOuterMember(struct archive* handle, void* context, const void** buffer) {
    Level& level = *static_cast<Level*>(context);
    const char* bytes = kZeros;
    const std::size_t n = pull(*level.outer, &bytes, kBlock);
    if (n == 0 && level.outer->memberFailed) {
        la().archive_set_error(handle, EIO, "the archive around it failed");
        return -1;
    }
    *buffer = bytes;
    return static_cast<la_ssize_t>(n);
}

// What a level's source holds, as its first header tells.
enum class Content {
    Plain,    // no archive, compressed by nothing
    Archive,  // an archive or a compressed stream
    // An archive format whose first header is its end: as often as not bytes that only look like
    // one (tar takes a first block of zeros for the end of an archive), read again as raw bytes
    Empty,
};

// Opens the level over its source (the file, or the outer level's member) and reads its first
// header.
Content openLevel(Level& level, bool rawOnly) {
    level.handle = la().archive_read_new();
    if (level.handle == nullptr) return Content::Plain;
    supportFormats(level.handle, rawOnly);
    la().archive_read_set_callback_data(level.handle, &level);
    if (level.outer == nullptr) {
        la().archive_read_set_read_callback(level.handle, readFile);
        la().archive_read_set_skip_callback(level.handle, skipFile);
        la().archive_read_set_seek_callback(level.handle, seekFile);
    } else {
        la().archive_read_set_read_callback(level.handle, readOuterMember);
    }
    if (la().archive_read_open1(level.handle) != ARCHIVE_OK) return Content::Plain;
    level.headerResult = la().archive_read_next_header(level.handle, &level.header);
    level.headerWaiting = true;
    const int format = la().archive_format(level.handle) & ARCHIVE_FORMAT_BASE_MASK;
    const bool plain = format == ARCHIVE_FORMAT_RAW || format == ARCHIVE_FORMAT_EMPTY;
    if (!plain && level.headerResult == ARCHIVE_EOF) return Content::Empty;
    if (plain && la().archive_filter_count(level.handle) <= 1) return Content::Plain;
    level.single = plain;
    return Content::Archive;
}

// A fresh level over the same source as `level`, to read it again from its start.
std::unique_ptr<Level> anew(const Level& level) {
    auto fresh = std::make_unique<Level>();
    fresh->outer = level.outer;
    fresh->failure = level.failure;
    fresh->fd = level.fd;
    fresh->size = level.size;
    fresh->path = level.path;
    return fresh;
}

// A member's path in the archive as a DOS path: each name as a host name's DOS name.
Bytes memberName(struct archive_entry* entry) {
    const char* name = la().archive_entry_pathname(entry);
    if (name == nullptr) name = la().archive_entry_pathname_utf8(entry);
    if (name == nullptr) return {};
    Bytes path;
    const std::string_view whole = name;
    for (std::size_t at = 0; at <= whole.size();) {
        std::size_t end = whole.find('/', at);
        if (end == std::string_view::npos) end = whole.size();
        const std::string_view part = whole.substr(at, end - at);
        if (!part.empty() && part != ".") {
            if (!path.empty()) path += '\\';
            path += detail::dosName(std::string(part));
        }
        at = end + 1;
    }
    return path;
}

Bytes joined(const Bytes& outer, const Bytes& name) {
    return outer.empty() ? name : outer + "\\" + name;
}

// The member bytes kept for going back: the first ones in memory, the rest in a work file.
struct Kept {
    bool on = false;
    std::string memory;
    int file = -1;
    std::string fileFailure;  // why the work file could not take them
};

struct Reader {
    Bytes name;  // the file's DOS name
    std::vector<std::unique_ptr<Level>> levels;
    std::optional<Failure> failure;
    std::int64_t position = 0;  // in the current member
    std::int64_t produced = 0;  // the member's bytes decompressed so far
    Kept kept;

    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() {
        if (kept.file >= 0) ::close(kept.file);
        // The inner archives read from the outer ones: they go first.
        while (!levels.empty()) levels.pop_back();
    }
};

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

}  // namespace

bool isOpen(const Archive& archive) {
    return find(archive) != nullptr;
}

bool openArchive(Archive& archive, Stream& file) {
    closeArchive(archive);
    if (detail::archiveLibrary() == nullptr) return false;
    detail::RawRead raw;
    if (!detail::rawRead(file, raw)) return false;
    struct stat info;
    if (fstat(raw.fd, &info) != 0) return false;
    auto reader = std::make_unique<Reader>();
    reader->name = *raw.name;
    auto level = std::make_unique<Level>();
    level->failure = &reader->failure;
    level->fd = raw.fd;
    level->offset = 0;
    level->size = info.st_size;
    Content content = openLevel(*level, false);
    if (content == Content::Empty) {
        level = anew(*level);
        content = openLevel(*level, true);
    }
    if (content != Content::Archive) return false;
    reader->levels.push_back(std::move(level));
    archive.id = nextArchiveId++;
    readers()[archive.id] = std::move(reader);
    return true;
}

MemberStep nextMember(Archive& archive, Bytes& path) {
    detail::noteBusy();
    Reader* reader = usable(archive);
    if (reader == nullptr) return MemberStep::End;
    forgetMember(*reader);
    const MemberStep step = stepToMember(*reader, path);
    // Each failure is raised on its own, for the member it concerns.
    if (step == MemberStep::Failed) raiseFailure(*reader);
    return step;
}

std::size_t readMember(Archive& archive, char* buffer, std::size_t n) {
    detail::noteBusy();
    Reader* reader = usable(archive);
    if (reader == nullptr || reader->levels.empty()) return 0;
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
    if (reader == nullptr || reader->levels.empty()) return true;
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

void keepMemberBytes(Archive& archive) {
    Reader* reader = usable(archive);
    if (reader == nullptr) return;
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

std::string archivesUnavailable() {
    std::string why;
    return archiveLibrary(&why) == nullptr ? why : std::string();
}

}  // namespace detail

namespace testing {

void keepMemberBytesInMemoryAtMost(std::size_t bytes) {
    bytesInMemoryMost = bytes;
}

bool memberBytesInWorkFile(const Archive& archive) {
    const Reader* reader = find(archive);
    return reader != nullptr && reader->kept.file >= 0;
}

}  // namespace testing

}  // namespace dos
