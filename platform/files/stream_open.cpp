// The open of a stream: a read stream on what was read ahead for its file where that still
// stands, on its exact spelling otherwise, after a look-up in full where that fails; a write
// stream on a file made or appended to.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/files/inside_drive.h"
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

// What a work file's name stands for in an open: a scan and a copy file take the user's file of
// that name, never the program's own (which would hide the one and swallow the other); a work
// file written is the program's, and a list read the program's where it has made it.
detail::WorkNames workNames(Mode mode, Kind kind) {
    if (mode == Mode::WorkFile) return detail::WorkNames::Own;
    if (mode == Mode::Read && kind == Kind::Lines) return detail::WorkNames::OwnWhereMade;
    return detail::WorkNames::Users;
}

// Looks the path up for an open: for reading with the directories remembered and the last name
// left to the open, for writing afresh. False, the failure raised, when it names no single file.
bool locateFile(const Bytes& path, Mode mode, Kind kind, detail::Location& location) {
    const bool reading = mode == Mode::Read;
    location = detail::locate(path, reading ? detail::Lookup::Remembered : detail::Lookup::Fresh,
                              !reading, workNames(mode, kind));
    if (location.failure) {
        detail::raiseFailure(location);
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
    if (!locateFile(path, mode, kind, location)) return;
    const std::string host = location.hostPath();
    if (location.last.find('/') != Bytes::npos) {
        // "/" divides host paths: such a name would be made somewhere else.
        detail::noteReason("a DOS name cannot hold \"/\"");
        return raise(Condition::Other);
    }
    int error = 0;
    const int fd = detail::openForWriting(location.root, host, mode == Mode::Append,
                                          mode != Mode::WorkFile, &error);
    if (fd < 0) {
        detail::noteOpenFailure(location.root, host, error);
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

// The file at host inside the drive directory root, opened relative to its directory where that
// is held open; -1 with errno set (ENOENT when there is no host path to try).
int openExact(const std::string& root, const std::string& host) {
    errno = ENOENT;
    if (host.empty()) return -1;
    const std::size_t slash = host.rfind('/');
    const int at = detail::directoryDescriptor(slash == 0 ? "/" : host.substr(0, slash));
    return at >= 0 ? detail::openInsideDriveAt(at, root, host, host.c_str() + slash + 1, kFlags)
                   : detail::openInsideDrive(root, host, kFlags);
}

// The length of a file that reports none, as a read of it to its end finds it (at most the
// largest length a DOS file has), the descriptor back at its start; -1 with errno set when it
// cannot be read again from there.
std::int64_t lengthByReading(int fd) {
    constexpr std::int64_t kMost = 0xFFFF'FFFF;
    static char room[64 * 1024];
    std::int64_t length = 0;
    while (length < kMost) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(kMost - length, static_cast<std::int64_t>(sizeof room)));
        const std::size_t got = detail::readAll(fd, room, wanted);
        length += static_cast<std::int64_t>(got);
        if (got < wanted) break;  // its end, or a failed read that the scan then meets itself
    }
    return lseek(fd, 0, SEEK_SET) == 0 ? length : -1;
}

// A read stream on fd, unless it is no ordinary file: FIFOs, sockets and devices are never read
// (they could block or never end). A raw one on a file that reports no size is scanned to the
// end a read finds: /proc's files report 0 and hold their text all the same.
void registerOrdinaryFile(Stream& stream, int fd, Kind kind, const Bytes& path) {
    struct stat info;
    const bool looked = fstat(fd, &info) == 0;
    if (!looked || !S_ISREG(info.st_mode)) {
        ::close(fd);
        detail::noteReason(looked && S_ISDIR(info.st_mode) ? std::strerror(EISDIR)
                                                           : "not an ordinary file");
        return raise(Condition::Other);
    }
    std::int64_t readLength = -1;
    if (info.st_size == 0 && kind == Kind::Raw) {
        readLength = lengthByReading(fd);
        if (readLength < 0) {
            detail::noteHostError(errno);
            ::close(fd);
            return raise(Condition::Other);
        }
    }
    OpenFile& file = registerFile(stream, fd, kind, 0, path);
    file.openedLength = info.st_size;
    file.readLength = readLength;
}

// The exact spelling is opened at once, relative to its directory where that is held open; any
// other spelling, and a name or directory not (or no longer) there, is looked up in full first.
// A file the directory search has just given by that name needs no look-up at all.
void openToRead(Stream& stream, const Bytes& path, Kind kind, std::optional<AskedAhead> asked) {
    std::string host;
    bool expected = false;
    if (openAsExpected(stream, path, kind, asked, host, &expected)) return;
    detail::lastFoundHostPath(path, host);
    // The directory the host path lies in: the path's drive's, or what a look-up found (the
    // private directory, for a work file).
    const std::string* root = &detail::driveRootOf(path);
    detail::Location location;
    if (host.empty()) {
        if (!locateFile(path, Mode::Read, kind, location)) return;
        if (location.exact) host = location.hostPath();
        root = &location.root;
    }
    if (!host.empty() && !expected) {
        if (auto opened = detail::takeOpenedAhead(host);
            opened && registerAhead(stream, std::move(*opened), kind, path, host)) {
            return;
        }
    }
    int fd = openExact(*root, host);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        location = detail::locate(path, detail::Lookup::Fresh, true, workNames(Mode::Read, kind));
        if (location.failure) return detail::raiseFailure(location);
        if (!location.lastExists) return raise(Condition::FileNotFound);
        host = location.hostPath();
        root = &location.root;
        fd = detail::openInsideDrive(*root, host, kFlags);
    }
    if (fd < 0 && detail::shortOfDescriptors(errno) && detail::giveBackDescriptors()) {
        fd = detail::openInsideDrive(*root, host, kFlags);
    }
    if (fd < 0) {
        const int error = errno;
        detail::noteOpenFailure(*root, host, error);
        return raise(detail::conditionFor(error, true));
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
