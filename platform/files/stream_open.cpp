// The open of a stream: a read stream on what was read ahead for its file where that still
// stands, on its exact spelling otherwise, after a look-up in full where that fails; a write
// stream on a file made or appended to.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/failures.h"
#include "platform/files/directory_cache.h"
#include "platform/files/directory_search.h"
#include "platform/files/drives.h"
#include "platform/files/handed_ahead.h"
#include "platform/files/host_io.h"
#include "platform/files/scan_tally.h"
#include "platform/files/stream_ahead.h"
#include "platform/files/stream_table.h"
#include "platform/files/streams.h"
#include "platform/text/dos_names.h"

namespace dos {

using namespace detail::streams;

namespace {

enum class Mode { Read, Write, Append, WorkFile };

// (The descriptor is not left non-blocking for nothing: that changes no ordinary file's reads.)
constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Looks the path up for an open: for reading with the directories remembered and the last name
// left to the open, for writing afresh. False, the failure raised, when it names no single file.
bool locateFile(const Bytes& path, Mode mode, detail::Location& location) {
    const bool reading = mode == Mode::Read;
    location = detail::locate(path, reading ? detail::Lookup::Remembered : detail::Lookup::Fresh,
                              !reading);
    if (location.failure) {
        raise(*location.failure);
        return false;
    }
    if (location.last.empty()) {
        raise(Condition::PathNotFound);
        return false;
    }
    if (detail::hasWildcards(location.last)) {
        detail::noteReason("a pattern names no single file");
        raise(Condition::Other);
        return false;
    }
    return true;
}

void openToWrite(Stream& stream, const Bytes& path, Mode mode, Kind kind) {
    detail::Location location;
    if (!locateFile(path, mode, location)) return;
    const std::string host = location.hostPath();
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
        return raise(error == ENOENT ? Condition::PathNotFound : detail::conditionFor(error, true));
    }
    if (struct stat info; fstat(fd, &info) == 0) detail::noteWrittenFile(info);
    const off_t end = mode == Mode::Append ? lseek(fd, 0, SEEK_END) : 0;
    registerFile(stream, fd, kind, end > 0 ? end : 0, path);
}

// The open of the file takeUnmarkedFile asked for, or of the next file read ahead named as it was
// expected: its look-up was made then (*expected; host is the host path it expected). True when
// the stream is open on what was read ahead.
bool openAsExpected(Stream& stream, const Bytes& path, Kind kind, std::optional<AskedAhead>& asked,
                    std::string& host, bool* expected) {
    if (asked && asked->path == path) {
        *expected = true;
        return asked->opened &&
               registerAhead(stream, std::move(*asked->opened), kind, path, asked->host);
    }
    if (host = detail::expectedHost(path); !host.empty()) {
        *expected = true;
        auto opened = detail::takeOpenedAhead(host);
        return opened && registerAhead(stream, std::move(*opened), kind, path, host);
    }
    return false;
}

// The file at host, opened relative to its directory where that is held open; -1 with errno set
// (ENOENT when there is no host path to try).
int openExact(const std::string& host) {
    errno = ENOENT;
    if (host.empty()) return -1;
    const std::size_t slash = host.rfind('/');
    const int at = detail::directoryDescriptor(slash == 0 ? "/" : host.substr(0, slash));
    return at >= 0 ? ::openat(at, host.c_str() + slash + 1, kFlags) : ::open(host.c_str(), kFlags);
}

// A read stream on fd, unless it is no ordinary file: FIFOs, sockets and devices are never read
// (they could block or never end).
void registerOrdinaryFile(Stream& stream, int fd, Kind kind, const Bytes& path) {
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

// The exact spelling is opened at once, relative to its directory where that is held open; any
// other spelling, and a name or directory not (or no longer) there, is looked up in full first.
// A file the directory search has just given by that name needs no look-up at all.
void openToRead(Stream& stream, const Bytes& path, Kind kind, std::optional<AskedAhead> asked) {
    std::string host;
    bool expected = false;
    if (openAsExpected(stream, path, kind, asked, host, &expected)) return;
    detail::lastFoundHostPath(path, host);
    if (host.empty()) {
        detail::Location location;
        if (!locateFile(path, Mode::Read, location)) return;
        if (location.exact) host = location.hostPath();
    }
    if (!host.empty() && !expected) {
        if (auto opened = detail::takeOpenedAhead(host);
            opened && registerAhead(stream, std::move(*opened), kind, path, host)) {
            return;
        }
    }
    int fd = openExact(host);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        const detail::Location location = detail::locate(path);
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
    registerOrdinaryFile(stream, fd, kind, path);
}

void openFile(Stream& stream, const Bytes& path, Mode mode, Kind kind) {
    close(stream);
    detail::noteActivity();
    detail::FailureScope scope(mode == Mode::Read ? "cannot read" : "cannot write", path);
    // What takeUnmarkedFile asked for is this open's to take, or nobody's.
    std::optional<AskedAhead> asked = std::exchange(lastAsked(), std::nullopt);
    if (mode != Mode::Read) return openToWrite(stream, path, mode, kind);
    // A file written by this program reads back with everything written so far.
    detail::flushWriteStreams();
    openToRead(stream, path, kind, std::move(asked));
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

}  // namespace dos
