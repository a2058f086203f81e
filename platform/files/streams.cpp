// Streams: raw and line input through a buffer, and line output with CR LF.
#include "platform/files/streams.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/busy.h"
#include "platform/base/failures.h"
#include "platform/files/directory_cache.h"
#include "platform/files/directory_search.h"
#include "platform/files/drives.h"
#include "platform/files/handed_ahead.h"
#include "platform/files/host_io.h"
#include "platform/text/dos_names.h"

namespace dos {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

enum class Kind { Raw, Lines, Write };

struct OpenFile {
    int fd = -1;  // -1 for a file read ahead until the stream opens it itself (see descriptor)
    Kind kind = Kind::Raw;
    std::string buffer;  // read: bytes [begin, end) not yet taken; write: bytes not yet written
    std::size_t begin = 0;
    std::size_t end = 0;
    std::int64_t position = 0;  // read: offset of the next byte taken; write: bytes written so far
    bool endMark = false;       // line input met 1Ah: nothing after it is read
    int lostWrite = 0;  // the host's error of a flush outside a write: the next use names it
    Bytes name;         // the DOS name it was opened with, for a failure's details
    // Read streams: the length the open's own look at the file gave, for a length asked before
    // the stream is used (a scan asks right after the open); -1 once the stream has been used.
    std::int64_t openedLength = -1;
    // Read streams read ahead: what a worker read of the file and closed again. The whole file
    // as read then and what a look marked in it go to a scan's first view; any other use of the
    // stream drops them, and so does a wait for a key (the file may change meanwhile). The host
    // path is for the stream's own open of the file, should it need one.
    std::optional<detail::OpenedAhead> ahead;
    std::string host;
};

// Drops what was read ahead for the stream, and what was marked in it.
void dropBytesAhead(OpenFile& file) {
    if (!file.ahead || !file.ahead->read) return;
    file.ahead->read = false;
    file.ahead->bytes.reset();
    file.ahead->looked = {};
    if (file.fd >= 0) lseek(file.fd, static_cast<off_t>(file.position), SEEK_SET);
}

// Opens the file at host when it is still the file a worker read (the same device and inode):
// the descriptor at `position`, or -1 with errno set (ESTALE for another file under its name).
int openSameFile(const std::string& host, const struct stat& read, std::int64_t position) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = ::open(host.c_str(), kFlags);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_dev != read.st_dev || info.st_ino != read.st_ino ||
        (position > 0 && lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0)) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

// The stream's descriptor. A file read ahead that held nothing the look wanted has none until the
// stream needs more of it than its record (another look, a seek): it is opened here, at the
// stream's position, and only the file that was read will do. -1 with errno set when it cannot be
// had.
int descriptor(OpenFile& file) {
    if (file.fd >= 0 || !file.ahead) return file.fd;
    file.fd = openSameFile(file.host, file.ahead->info, file.position);
    return file.fd;
}

// Read buffers of closed streams, for the next ones: a new one would be zero-filled first.
std::vector<std::string>& spareBuffers() {
    static std::vector<std::string> spare;
    return spare;
}

std::map<int, OpenFile>& openFiles() {
    static std::map<int, OpenFile> files;
    return files;
}

// The place of the stream closed last, for the next one opened: a search opens and closes one
// file after another.
std::map<int, OpenFile>::node_type& spareNode() {
    static std::map<int, OpenFile>::node_type spare;
    return spare;
}
int nextStreamId = 1;

OpenFile* find(const Stream& stream) {
    auto& files = openFiles();
    auto found = files.find(stream.id);
    return found == files.end() ? nullptr : &found->second;
}

OpenFile* readable(const Stream& stream) {
    OpenFile* file = find(stream);
    if (file == nullptr || file->kind == Kind::Write) {
        static const Bytes kNoName;
        detail::FailureScope scope("cannot read", file == nullptr ? kNoName : file->name, false);
        detail::noteReason(file == nullptr ? "the file is not open"
                                           : "the file is open for writing");
        raise(Condition::Other);
        return nullptr;
    }
    file->openedLength = -1;
    dropBytesAhead(*file);
    return file;
}

// Writes the pending bytes; 0 or the host's error, the pending bytes gone either way. A write cut
// short (a file size limit, a full disk) is taken back to the end of its last whole line: the
// file never ends inside a line.
int flush(OpenFile& file) {
    int error = 0;
    std::size_t done = detail::writeAll(file.fd, file.buffer.data(), file.buffer.size(), &error);
    if (done < file.buffer.size()) {
        if (error == 0) error = EIO;
        std::size_t whole = 0;  // the bytes written up to the end of their last line
        if (done > 0) {
            const std::size_t lineEnd = file.buffer.rfind('\n', done - 1);
            if (lineEnd != std::string::npos) whole = lineEnd + 1;
        }
        const off_t end = lseek(file.fd, 0, SEEK_CUR);
        const auto cut = static_cast<off_t>(done - whole);
        if (cut > 0 && end >= cut && ftruncate(file.fd, end - cut) == 0) done = whole;
    }
    file.position += static_cast<std::int64_t>(done);
    file.buffer.clear();
    return error;
}

// Reads more bytes behind those not yet taken; false with errno on a host error. At the end of
// the file it reads nothing and returns true. The buffer is sized once: a refill only moves the
// bytes not yet taken to its front.
bool fill(OpenFile& file) {
    if (file.begin > 0) {
        std::memmove(file.buffer.data(), file.buffer.data() + file.begin, file.end - file.begin);
        file.end -= file.begin;
        file.begin = 0;
    }
    if (file.buffer.size() != kBufferSize) {
        auto& spare = spareBuffers();
        if (file.buffer.empty() && !spare.empty()) {
            file.buffer = std::move(spare.back());
            spare.pop_back();
        } else {
            file.buffer.resize(kBufferSize);
        }
    }
    const int fd = descriptor(file);
    if (fd < 0) return false;
    for (;;) {
        ssize_t n = ::read(fd, file.buffer.data() + file.end, kBufferSize - file.end);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        file.end += static_cast<std::size_t>(n);
        return true;
    }
}

std::size_t available(const OpenFile& file) {
    return file.end - file.begin;
}

// The next byte without taking it: -1 at the end of the file, -2 on a host error.
int peek(OpenFile& file) {
    if (available(file) == 0 && !fill(file)) return -2;
    if (available(file) == 0) return -1;
    return static_cast<unsigned char>(file.buffer[file.begin]);
}

void take(OpenFile& file, std::size_t n) {
    file.begin += n;
    file.position += static_cast<std::int64_t>(n);
}

// Whether line input has reached its end (the end of the file or a 1Ah); a host error counts as
// the end and sets *failed.
bool lineEnded(OpenFile& file, bool* failed) {
    if (file.endMark) return true;
    int next = peek(file);
    if (next == 0x1A) file.endMark = true;
    *failed = next == -2;
    return next < 0 || next == 0x1A;
}

OpenFile& registerFile(Stream& stream, int fd, Kind kind, std::int64_t position,
                       const Bytes& name) {
    stream.id = nextStreamId++;
    auto& files = openFiles();
    std::map<int, OpenFile>::iterator at;
    if (auto& spare = spareNode(); !spare.empty()) {
        spare.key() = stream.id;
        at = files.insert(std::move(spare)).position;
    } else {
        at = files.try_emplace(stream.id).first;
    }
    OpenFile& file = at->second;
    file.fd = fd;
    file.name = name;
    file.kind = kind;
    file.position = position;
    return file;
}

// A read stream on a file read ahead, at host. One that holds what the look wants (its bytes
// came with it) is opened now: a pause in its scan reads on from the file this open opened, as
// without the read-ahead. False, with nothing registered, when another file has taken its name
// since it was read: the open then opens that one as ever.
bool registerAhead(Stream& stream, detail::OpenedAhead opened, Kind kind, const Bytes& name,
                   std::string& host) {
    int fd = -1;
    if (opened.bytes) {
        fd = openSameFile(host, opened.info, 0);
        if (fd < 0) return false;
    }
    OpenFile& file = registerFile(stream, fd, kind, 0, name);
    file.openedLength = opened.info.st_size;
    file.ahead = std::move(opened);
    file.host = std::move(host);
    return true;
}

// What takeUnmarkedFile asked of the read-ahead for a file it did not pass by, for the open of
// the same path that follows: it takes what was read ahead (if anything was) rather than asking
// again, which would let go of the rest of the file's group.
struct AskedAhead {
    Bytes path;
    std::string host;
    std::optional<detail::OpenedAhead> opened;
};
std::optional<AskedAhead>& lastAsked() {
    static std::optional<AskedAhead> asked;
    return asked;
}

enum class Mode { Read, Write, Append, WorkFile };

void openFile(Stream& stream, const Bytes& path, Mode mode, Kind kind) {
    close(stream);
    detail::noteActivity();
    detail::FailureScope scope(mode == Mode::Read ? "cannot read" : "cannot write", path);
    // A file written by this program reads back with everything written so far.
    if (mode == Mode::Read) detail::flushWriteStreams();
    const bool reading = mode == Mode::Read;
    // The next file read ahead, named as it was expected: its look-up was made then.
    bool askedAhead = false;
    // The exact spelling is opened at once, relative to its directory where that is held open;
    // any other spelling, and a name or directory not (or no longer) there, is looked up in full
    // first. A file the directory search has just given by that name needs no look-up at all.
    // (The descriptor is not left non-blocking for nothing: that changes no ordinary file's
    // reads.)
    std::string host;
    std::optional<AskedAhead> asked = std::exchange(lastAsked(), std::nullopt);
    if (reading) {
        if (asked && asked->path == path) {
            askedAhead = true;
            if (asked->opened &&
                registerAhead(stream, std::move(*asked->opened), kind, path, asked->host)) {
                return;
            }
        } else if (host = detail::expectedHost(path); !host.empty()) {
            askedAhead = true;
            if (auto opened = detail::takeOpenedAhead(host);
                opened && registerAhead(stream, std::move(*opened), kind, path, host)) {
                return;
            }
        }
        detail::lastFoundHostPath(path, host);
    }
    detail::Location location;
    if (host.empty()) {
        location = detail::locate(
            path, reading ? detail::Lookup::Remembered : detail::Lookup::Fresh, !reading);
        if (location.failure) return raise(*location.failure);
        if (location.last.empty()) return raise(Condition::PathNotFound);
        if (detail::hasWildcards(location.last)) {
            detail::noteReason("a pattern names no single file");
            return raise(Condition::Other);
        }
        if (mode != Mode::Read) {
            host = location.hostPath();
            if (location.last.find('/') != Bytes::npos) {
                // "/" divides host paths: such a name would be made somewhere else.
                detail::noteReason("a DOS name cannot hold \"/\"");
                return raise(Condition::Other);
            }
            int error = 0;
            const int fd =
                detail::openForWriting(host, mode == Mode::Append, mode != Mode::WorkFile, &error);
            if (fd < 0) {
                detail::noteHostError(error);
                return raise(error == ENOENT ? Condition::PathNotFound
                                             : detail::conditionFor(error, true));
            }
            if (struct stat info; fstat(fd, &info) == 0) detail::noteWrittenFile(info);
            const off_t end = mode == Mode::Append ? lseek(fd, 0, SEEK_END) : 0;
            registerFile(stream, fd, kind, end > 0 ? end : 0, path);
            return;
        }
        if (location.exact) host = location.hostPath();
    }

    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = -1;
    errno = ENOENT;
    if (!host.empty()) {
        if (auto opened = askedAhead ? std::nullopt : detail::takeOpenedAhead(host);
            opened && registerAhead(stream, std::move(*opened), kind, path, host)) {
            return;
        }
        const std::size_t slash = host.rfind('/');
        const int at = detail::directoryDescriptor(slash == 0 ? "/" : host.substr(0, slash));
        fd =
            at >= 0 ? ::openat(at, host.c_str() + slash + 1, kFlags) : ::open(host.c_str(), kFlags);
    }
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        location = detail::locate(path);
        if (location.failure) return raise(*location.failure);
        if (!location.lastExists) return raise(Condition::FileNotFound);
        host = location.hostPath();
        fd = ::open(host.c_str(), kFlags);
    }
    if (fd < 0 && detail::shortOfDescriptors(errno) && detail::giveBackDescriptors()) {
        fd = ::open(host.c_str(), kFlags);
    }
    if (fd < 0) {
        detail::noteHostError(errno);
        return raise(detail::conditionFor(errno, true));
    }
    // FIFOs, sockets and devices are never read: they could block or never end.
    struct stat info;
    const bool looked = fstat(fd, &info) == 0;
    if (!looked || !S_ISREG(info.st_mode)) {
        ::close(fd);
        detail::noteReason(looked && S_ISDIR(info.st_mode) ? std::strerror(EISDIR)
                                                           : "not an ordinary file");
        return raise(Condition::Other);
    }
    registerFile(stream, fd, kind, 0, path);
    find(stream)->openedLength = info.st_size;
}

}  // namespace

bool isOpen(const Stream& stream) {
    return find(stream) != nullptr;
}

namespace {

// The tally of the scans' reads: the stream opened last with openRead and what the ones before
// it gave.
struct Tally {
    int stream = 0;
    std::uint64_t files = 0;
    std::uint64_t bytesBefore = 0;
    Bytes file;
};

Tally& tally() {
    static Tally instance;
    return instance;
}

}  // namespace

void openRead(Stream& stream, const Bytes& path) {
    openFile(stream, path, Mode::Read, Kind::Raw);
    if (stream.id == 0) return;
    Tally& t = tally();
    t.stream = stream.id;
    ++t.files;
    t.file = path;
}
std::optional<std::int64_t> takeUnmarkedFile(const Bytes& path, std::uint64_t look) {
    lastAsked().reset();
    if (look == 0) return std::nullopt;
    // The host path, in room kept from file to file (a tree's files are tens of thousands).
    static std::string host;
    host = detail::expectedHost(path);
    if (host.empty() && !detail::lastFoundHostPath(path, host)) return std::nullopt;
    std::optional<detail::OpenedAhead> opened = detail::takeOpenedAhead(host);
    if (!opened || !opened->read || opened->bytes || opened->looked.look != look ||
        !opened->looked.marks.empty() ||
        std::cmp_not_equal(opened->looked.size, opened->info.st_size)) {
        lastAsked() = AskedAhead{path, host, std::move(opened)};
        return std::nullopt;
    }
    detail::notePassedBy();
    // What its open, its read through and its close would have done besides.
    detail::flushWriteStreams();
    detail::noteBusy();
    Tally& t = tally();
    t.stream = 0;
    ++t.files;
    t.bytesBefore += static_cast<std::uint64_t>(opened->info.st_size);
    t.file = path;
    return opened->info.st_size;
}

void openLines(Stream& stream, const Bytes& path) {
    openFile(stream, path, Mode::Read, Kind::Lines);
}
void openWrite(Stream& stream, const Bytes& path) {
    openFile(stream, path, Mode::Write, Kind::Write);
}
void openAppend(Stream& stream, const Bytes& path) {
    openFile(stream, path, Mode::Append, Kind::Write);
}
void openWorkFile(Stream& stream, const Bytes& path) {
    openFile(stream, path, Mode::WorkFile, Kind::Write);
}

void close(Stream& stream) {
    auto& files = openFiles();
    auto found = files.find(stream.id);
    if (found != files.end() && tally().stream == stream.id) {
        tally().bytesBefore +=
            static_cast<std::uint64_t>(std::max<std::int64_t>(0, found->second.position));
        tally().stream = 0;
    }
    stream.id = 0;
    if (found == files.end()) return;
    detail::noteActivity();
    auto node = files.extract(found);
    OpenFile& file = node.mapped();
    if (file.kind != Kind::Write && file.buffer.size() == kBufferSize &&
        spareBuffers().size() < 4) {
        spareBuffers().push_back(std::move(file.buffer));
    }
    {
        detail::FailureScope scope("cannot write", file.name);
        int error = file.kind == Kind::Write ? flush(file) : 0;
        if (file.lostWrite != 0) error = file.lostWrite;
        if (file.fd >= 0 && ::close(file.fd) != 0 && error == 0 && errno != EINTR) {
            error = errno;
        }
        if (error != 0) {
            detail::noteHostError(error);
            raise(Condition::Other);
            return;
        }
    }
    if (spareNode().empty()) {
        // Kept for the next open, with the room its name took.
        Bytes name = std::move(file.name);
        name.clear();
        file = OpenFile{};
        file.name = std::move(name);
        spareNode() = std::move(node);
    }
}

std::size_t read(Stream& stream, char* buffer, std::size_t n) {
    detail::noteBusy();
    OpenFile* file = readable(stream);
    if (file == nullptr || n == 0) return 0;
    detail::FailureScope scope("cannot read", file->name);
    if (n < kBufferSize) {
        while (available(*file) < n) {
            std::size_t before = available(*file);
            if (!fill(*file)) {
                detail::noteHostError(errno);
                raise(Condition::Other);
                return 0;
            }
            if (available(*file) == before) break;  // the end of the file
        }
        std::size_t count = std::min(n, available(*file));
        std::memcpy(buffer, file->buffer.data() + file->begin, count);
        take(*file, count);
        return count;
    }
    // A read of at least the buffer's size takes the buffered bytes, then reads the rest straight
    // into the caller's memory. The host writes nothing where a read of its fails, so a failure
    // before any byte arrived leaves the caller's bytes as they were; one after some arrived ends
    // this read there with those bytes, and the next read meets the failure again.
    std::size_t count = available(*file);
    std::memcpy(buffer, file->buffer.data() + file->begin, count);
    take(*file, count);
    file->begin = file->end = 0;
    int error = 0;
    const int fd = descriptor(*file);
    const std::size_t got = fd < 0 ? 0 : detail::readAll(fd, buffer + count, n - count, &error);
    if (fd < 0) error = errno;
    file->position += static_cast<std::int64_t>(got);
    count += got;
    if (error != 0 && count == 0) {
        detail::noteHostError(error);
        raise(Condition::Other);
    }
    return count;
}

std::int64_t position(const Stream& stream) {
    OpenFile* file = find(stream);
    if (file == nullptr) {
        raise(Condition::Other);
        return 0;
    }
    if (file->kind == Kind::Write) {
        return file->position + static_cast<std::int64_t>(file->buffer.size());
    }
    return file->position;
}

std::int64_t length(const Stream& stream) {
    OpenFile* file = find(stream);
    if (file != nullptr && file->openedLength >= 0) return file->openedLength;
    // A file read ahead that the stream has not opened again: as it was read.
    if (file != nullptr && file->fd < 0 && file->ahead) return file->ahead->info.st_size;
    struct stat info;
    if (file == nullptr || fstat(file->fd, &info) != 0) {
        raise(Condition::Other);
        return 0;
    }
    std::int64_t size = info.st_size;
    if (file->kind == Kind::Write) size += static_cast<std::int64_t>(file->buffer.size());
    return size;
}

void seek(Stream& stream, std::int64_t target) {
    OpenFile* file = readable(stream);
    if (file == nullptr) return;
    if (target < 0) return raise(Condition::Other);
    file->endMark = false;
    // Within the bytes already buffered no host call is needed.
    std::int64_t bufferStart = file->position - static_cast<std::int64_t>(file->begin);
    if (target >= bufferStart && target <= bufferStart + static_cast<std::int64_t>(file->end)) {
        file->begin = static_cast<std::size_t>(target - bufferStart);
        file->position = target;
        return;
    }
    const int fd = descriptor(*file);
    if (fd < 0 || lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        return raise(Condition::Other);
    }
    file->begin = file->end = 0;
    file->position = target;
}

bool atEnd(const Stream& stream) {
    OpenFile* file = readable(stream);
    if (file == nullptr) return true;
    detail::FailureScope scope("cannot read", file->name);
    if (file->kind == Kind::Lines) {
        bool failed = false;
        bool ended = lineEnded(*file, &failed);
        if (failed) {
            detail::noteHostError(errno);
            raise(Condition::Other);
        }
        return ended;
    }
    int next = peek(*file);
    if (next == -2) {
        detail::noteHostError(errno);
        raise(Condition::Other);
    }
    return next < 0;
}

Bytes readLine(Stream& stream) {
    detail::noteBusy();
    OpenFile* file = readable(stream);
    if (file == nullptr) return {};
    detail::FailureScope scope("cannot read", file->name);
    bool failed = false;
    if (lineEnded(*file, &failed)) {
        if (!failed) detail::noteReason("read past the end of the file");
        raise(Condition::Other);
        return {};
    }
    Bytes line;
    for (;;) {
        if (available(*file) == 0 && !fill(*file)) {
            detail::noteHostError(errno);
            raise(Condition::Other);
            return {};
        }
        if (available(*file) == 0) return line;
        const char* start = file->buffer.data() + file->begin;
        std::size_t count = available(*file);
        std::size_t k = 0;
        while (k < count && start[k] != '\r' && start[k] != '\n' && start[k] != '\x1A') ++k;
        line.append(start, k);
        take(*file, k);
        if (k == count) continue;
        char stop = start[k];
        if (stop == '\x1A') {
            file->endMark = true;
            return line;
        }
        take(*file, 1);
        // An LF right after a CR belongs to the same line end.
        if (stop == '\r' && peek(*file) == '\n') take(*file, 1);
        return line;
    }
}

std::vector<Bytes> bufferedLines(const Stream& stream, std::size_t most) {
    std::vector<Bytes> lines;
    const OpenFile* file = find(stream);
    if (file == nullptr || file->kind != Kind::Lines || file->endMark) return lines;
    const char* at = file->buffer.data() + file->begin;
    const char* end = file->buffer.data() + file->end;
    while (lines.size() < most && at < end) {
        const char* stop = at;
        while (stop < end && *stop != '\r' && *stop != '\n' && *stop != '\x1A') ++stop;
        // A line the buffer does not hold to its end is not known yet.
        if (stop == end) break;
        lines.emplace_back(at, stop);
        if (*stop == '\x1A') break;
        at = stop + 1;
        if (*stop == '\r' && at < end && *at == '\n') ++at;
    }
    return lines;
}

void writeLine(Stream& stream, const Bytes& text) {
    OpenFile* file = find(stream);
    static const Bytes kNoName;
    detail::FailureScope scope("cannot write", file == nullptr ? kNoName : file->name,
                               file != nullptr);
    if (file == nullptr || file->kind != Kind::Write || file->lostWrite != 0) {
        if (file == nullptr || file->kind != Kind::Write) {
            detail::noteReason("the file is not open for writing");
        } else {
            detail::noteHostError(std::exchange(file->lostWrite, 0));
        }
        return raise(Condition::Other);
    }
    file->buffer += text;
    file->buffer += "\r\n";
    if (file->buffer.size() >= kBufferSize) {
        if (const int error = flush(*file); error != 0) {
            detail::noteHostError(error);
            raise(Condition::Other);
        }
    }
}

namespace detail {

ScanTally scanTally() {
    const Tally& t = tally();
    ScanTally result{t.files, t.bytesBefore, t.file};
    if (const OpenFile* file = t.stream != 0 ? find(Stream{t.stream}) : nullptr) {
        result.bytes += static_cast<std::uint64_t>(std::max<std::int64_t>(0, file->position));
    }
    return result;
}

bool takeReadAhead(const Stream& stream, std::size_t n, FileView& view) {
    OpenFile* file = find(stream);
    if (file == nullptr || !file->ahead || !file->ahead->read || file->position != 0 ||
        std::cmp_not_equal(n, file->ahead->info.st_size)) {
        return false;
    }
    // Without its bytes only the look that found nothing in them says what they hold: for
    // another look (a new text), the file is read again.
    if (!file->ahead->bytes && file->ahead->looked.look != detail::installedLook()) return false;
    view.held = std::move(file->ahead->bytes);
    view.looked = std::move(file->ahead->looked);
    file->ahead->read = false;
    file->ahead->bytes.reset();
    file->ahead->looked = {};
    file->openedLength = -1;
    file->position = static_cast<std::int64_t>(n);
    if (file->fd >= 0) lseek(file->fd, static_cast<off_t>(n), SEEK_SET);
    return true;
}

void dropBytesAhead() {
    for (auto& [id, file] : openFiles()) dropBytesAhead(file);
    lastAsked().reset();
}

bool rawRead(const Stream& stream, RawRead& raw) {
    OpenFile* file = readable(stream);
    if (file == nullptr) return false;
    if (file->begin != file->end && file->fd >= 0) {
        // The descriptor stands past the buffered bytes: back to the position. Should the host
        // refuse, the stream is read from where the descriptor stands, as a failed read would.
        if (lseek(file->fd, static_cast<off_t>(file->position), SEEK_SET) < 0) {
            file->position += static_cast<std::int64_t>(file->end - file->begin);
        }
    }
    file->begin = file->end = 0;
    raw.fd = descriptor(*file);
    if (raw.fd < 0) {
        detail::FailureScope scope("cannot read", file->name);
        detail::noteHostError(errno);
        raise(Condition::Other);
        return false;
    }
    raw.position = file->position;
    raw.name = &file->name;
    return true;
}

void rawReadTaken(const Stream& stream, std::size_t n, bool descriptorMoved) {
    OpenFile* file = find(stream);
    if (file == nullptr) return;
    file->position += static_cast<std::int64_t>(n);
    if (!descriptorMoved) lseek(file->fd, static_cast<off_t>(file->position), SEEK_SET);
}

// Raises nothing itself (it runs at key waits and at the end of the program): a failure is
// reported by the stream's next write or its close.
void flushWriteStreams() {
    noteActivity();
    for (auto& [id, file] : openFiles()) {
        file.openedLength = -1;
        if (file.kind == Kind::Write && !file.buffer.empty()) {
            if (const int error = flush(file); error != 0) file.lostWrite = error;
        }
    }
}

std::string unreportedWriteFailures() {
    std::string lines;
    for (auto& [id, file] : openFiles()) {
        if (file.kind != Kind::Write || file.lostWrite == 0) continue;
        const FailureDetails failure{Condition::Other, "cannot write", diagnosticText(file.name),
                                     diagnosticHostPath(file.name),
                                     std::strerror(std::exchange(file.lostWrite, 0))};
        lines += (lines.empty() ? "" : "\n") + describeFailure(failure);
    }
    return lines;
}

void closeAllStreams() {
    for (auto& [id, file] : openFiles()) {
        if (file.kind == Kind::Write) flush(file);
        if (file.fd >= 0) ::close(file.fd);
    }
    openFiles().clear();
}

}  // namespace detail

}  // namespace dos
