// What the streams take of the read-ahead: a file read and closed again by a worker, taken by the
// open of its name or passed by unopened, and dropped at the first use it cannot serve.
#include "platform/files/stream_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/base/busy.h"
#include "platform/files/directory_search.h"
#include "platform/files/drives.h"
#include "platform/files/inside_drive.h"
#include "platform/files/scan_tally.h"
#include "platform/files/streams.h"

namespace dos {

namespace detail::streams {

int openSameFile(const Bytes& name, const std::string& host, const struct stat& read,
                 std::int64_t position) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = openInsideDrive(driveRootOf(name), host, kFlags);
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

bool registerAhead(Stream& stream, detail::OpenedAhead opened, Kind kind, const Bytes& name,
                   std::string& host) {
    // A file that reports no size was read no further than that: the open reads it through. One
    // read under another drive's directory (a work file's name, the user's file of it) is not
    // this name's.
    if (opened.info.st_size == 0 || !liesInside(driveRootOf(name), host)) return false;
    int fd = -1;
    if (opened.bytes) {
        fd = openSameFile(name, host, opened.info, 0);
        if (fd < 0) return false;
    }
    OpenFile& file = registerFile(stream, fd, kind, 0, name);
    file.openedLength = opened.info.st_size;
    file.ahead = std::move(opened);
    file.host = std::move(host);
    return true;
}

}  // namespace detail::streams

using namespace detail::streams;

std::optional<std::int64_t> takeUnmarkedFile(const Bytes& path, std::uint64_t look) {
    lastAsked().reset();
    if (look == 0) return std::nullopt;
    // The host path, in room kept from file to file (a tree's files are tens of thousands).
    static std::string host;
    host = detail::expectedHost(path);
    if (host.empty() && !detail::lastFoundHostPath(path, host)) return std::nullopt;
    if (!detail::liesInside(detail::driveRootOf(path), host)) return std::nullopt;
    std::optional<detail::OpenedAhead> opened = detail::takeOpenedAhead(host);
    if (!opened || !opened->read || opened->bytes || opened->looked.look != look ||
        !opened->looked.marks.empty() || opened->info.st_size == 0 ||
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

namespace detail {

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

}  // namespace detail

}  // namespace dos
