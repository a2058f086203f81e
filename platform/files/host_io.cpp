// Host I/O: the one way bytes are written to and read from a descriptor, and the one way a host
// file is opened for writing.
#include "platform/files/host_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/directory_cache.h"
#include "platform/files/inside_drive.h"

namespace dos {

void writeStandardOutput(const Bytes& bytes) {
    if (detail::writeAll(STDOUT_FILENO, bytes.data(), bytes.size()) < bytes.size()) {
        raise(Condition::Other);
    }
}

namespace detail {

std::size_t writeAll(int fd, const char* bytes, std::size_t size, int* error) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // A terminal or pipe left non-blocking by another program: wait until it takes more.
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, 100);
        } else {
            if (error != nullptr) *error = n < 0 ? errno : 0;
            break;
        }
    }
    return done;
}

std::size_t readAll(int fd, char* bytes, std::size_t size, int* error) {
    if (error != nullptr) *error = 0;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && error != nullptr) *error = errno;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

int openForWriting(const std::string& root, const std::string& hostPath, bool append,
                   bool followLinks, int* error) {
    noteActivity();
    struct stat info;
    const int looked = followLinks ? stat(hostPath.c_str(), &info) : lstat(hostPath.c_str(), &info);
    if (looked == 0 && (!S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) == 0)) {
        *error = S_ISDIR(info.st_mode) ? EISDIR : S_ISREG(info.st_mode) ? EACCES : EPERM;
        return -1;
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    flags |= append ? O_APPEND : O_TRUNC;
    if (!followLinks) flags |= O_NOFOLLOW;
    int fd = openInsideDrive(root, hostPath, flags, 0666);
    if (fd < 0 && shortOfDescriptors(errno) && giveBackDescriptors()) {
        fd = openInsideDrive(root, hostPath, flags, 0666);
    }
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    // A file made here is a new entry of its directory: what is kept of that is out of date.
    if (looked != 0) {
        forgetDirectory(hostPath.substr(0, std::max<std::size_t>(1, hostPath.rfind('/'))));
    }
    // A FIFO, socket or device (put there since the look) is never written: it could block.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = EPERM;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace detail

}  // namespace dos
