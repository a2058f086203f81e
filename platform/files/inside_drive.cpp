// Opens that stay inside a drive. Where the kernel has openat2, one call does it: the path is
// resolved beneath the drive's directory (RESOLVE_BENEATH), which refuses any step above it. That
// also refuses an absolute link, even one whose target lies inside the drive, and a step above a
// directory the open starts from: then, and where there is no openat2, a walk decides, one name
// at a time with the host never following a link itself: each link's target is read and walked in
// its place.
#include "platform/files/inside_drive.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/failures.h"
#include "platform/files/drives.h"

namespace dos::detail {
namespace {

// A drive's directory this thread holds open, for the opens below it.
struct DriveDirectory {
    std::string root;
    int fd = -1;
    std::string canonical;  // root with its links resolved: absolute link targets may name either
};

// Each thread its own: a worker thread may have a table of descriptors of its own.
thread_local std::vector<DriveDirectory> driveDirectories;

// The drive's directory, opened on its first use; nullptr with errno set when it cannot be.
const DriveDirectory* driveDirectory(const std::string& root) {
    for (const DriveDirectory& drive : driveDirectories) {
        if (drive.root == root) return &drive;
    }
    const int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DriveDirectory drive{root, fd, {}};
    if (char* resolved = realpath(root.c_str(), nullptr)) {
        drive.canonical = resolved;
        std::free(resolved);
    }
    // A few drives are in use at a time (the drives mapped and the work files' directory).
    if (driveDirectories.size() >= 8) {
        ::close(driveDirectories.front().fd);
        driveDirectories.erase(driveDirectories.begin());
    }
    driveDirectories.push_back(std::move(drive));
    return &driveDirectories.back();
}

// What follows `directory` in `path` when path lies inside it ("" for the directory itself);
// nothing when it does not.
std::optional<std::string_view> below(const std::string& directory, std::string_view path) {
    if (directory.empty()) return std::nullopt;
    if (directory == "/")
        return path.empty() || path[0] != '/' ? std::nullopt : std::optional(path.substr(1));
    if (path.size() < directory.size() || path.compare(0, directory.size(), directory) != 0) {
        return std::nullopt;
    }
    if (path.size() == directory.size()) return std::string_view();
    if (path[directory.size()] != '/') return std::nullopt;
    return path.substr(directory.size() + 1);
}

// The target of the link `name` in the directory open on `at`; false with errno set when it is
// no link.
bool readLink(int at, const std::string& name, std::string& target) {
    char buffer[PATH_MAX];
    const ssize_t length = readlinkat(at, name.c_str(), buffer, sizeof buffer);
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) >= sizeof buffer || length == 0) {
        errno = ENAMETOOLONG;
        return false;
    }
    target.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

// The most links one open follows, as the host's own limit.
constexpr int kMostLinks = 40;

// The walk: `rest` from the drive's directory, one name at a time, none of them followed by the
// host. A link's target takes its place: a relative one from where the link lies, an absolute one
// from the drive's directory when it lies inside it; anything else leads out (EXDEV), as does a
// step above the drive's directory.
int walkInside(const DriveDirectory& drive, std::string_view rest, int flags, mode_t mode) {
    std::vector<int> walked;  // the directories walked into, below the drive's own
    auto here = [&] { return walked.empty() ? drive.fd : walked.back(); };
    auto leave = [&](int result) {
        const int error = errno;
        for (int fd : walked) ::close(fd);
        errno = error;
        return result;
    };
    std::string pending(rest);
    std::size_t at = 0;
    int links = 0;
    std::string name;
    std::string target;
    for (;;) {
        while (at < pending.size() && pending[at] == '/') ++at;
        if (at == pending.size()) {
            // The path names a directory: the drive's own, or the last one walked into.
            return leave(::openat(here(), ".", flags | O_CLOEXEC, mode));
        }
        const std::size_t end = std::min(pending.find('/', at), pending.size());
        name.assign(pending, at, end - at);
        at = end;
        const bool last = pending.find_first_not_of('/', at) == std::string::npos;
        if (name == "." && !last) continue;
        if (name == "..") {
            if (walked.empty()) {
                errno = EXDEV;
                return leave(-1);
            }
            ::close(walked.back());
            walked.pop_back();
            if (last) return leave(::openat(here(), ".", flags | O_CLOEXEC, mode));
            continue;
        }
        if (!last) {
            const int fd = ::openat(here(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) return leave(-1);
            struct stat info;
            if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
                walked.push_back(fd);
                continue;
            }
            ::close(fd);
            if (!readLink(here(), name, target)) {
                errno = ENOTDIR;
                return leave(-1);
            }
        } else {
            const int fd = ::openat(here(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
            // The caller's own O_NOFOLLOW refuses a link in the last name.
            if (fd >= 0 || (flags & O_NOFOLLOW) != 0 || (errno != ELOOP && errno != ENOTDIR)) {
                return leave(fd);
            }
            const int error = errno;
            if (!readLink(here(), name, target)) {
                errno = error;
                return leave(-1);
            }
        }
        if (++links > kMostLinks) {
            errno = ELOOP;
            return leave(-1);
        }
        if (target[0] == '/') {
            std::optional<std::string_view> inside = below(drive.root, target);
            if (!inside) inside = below(drive.canonical, target);
            // A target named through a link outside the drive may still end inside it (merged
            // /usr's /lib, /etc/alternatives): where the host resolves it into the drive, the
            // walk goes there from the drive's directory, as unfollowed as every other step.
            char resolved[PATH_MAX];
            if (!inside && realpath(target.c_str(), resolved) != nullptr) {
                target = resolved;
                inside = below(drive.canonical, target);
            }
            if (!inside) {
                errno = EXDEV;
                return leave(-1);
            }
            for (int fd : walked) ::close(fd);
            walked.clear();
            pending = std::string(*inside) + '/' + pending.substr(at);
        } else {
            pending = target + '/' + pending.substr(at);
        }
        at = 0;
    }
}

// Whether the kernel lacks openat2 (or a sandbox forbids it): then every open walks.
std::atomic<bool> withoutOpenat2{false};

// openat2 beneath the directory open on `at`: the descriptor, or -1 with errno set; -2 when only
// the walk can tell (no openat2, a link it refuses that may yet stay inside the drive, a race
// with a rename it does not settle).
int openBeneath(int at, const char* path, int flags, mode_t mode) {
    if (withoutOpenat2.load(std::memory_order_relaxed)) return -2;
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const long fd = syscall(SYS_openat2, at, path, &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno == EINTR) continue;
        if (errno == EAGAIN) continue;
        if (errno == ENOSYS) withoutOpenat2.store(true, std::memory_order_relaxed);
        // A sandbox may answer EPERM for a call it does not know.
        return errno == EXDEV || errno == ENOSYS || errno == EPERM ? -2 : -1;
    }
    return -2;
}

}  // namespace

bool liesInside(const std::string& root, const std::string& path) {
    return below(root, path).has_value();
}

int openInsideDrive(const std::string& root, const std::string& path, int flags, mode_t mode) {
    if (path.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const std::optional<std::string_view> rest = below(root, path);
    if (!rest) {
        errno = ENOENT;
        return -1;
    }
    const DriveDirectory* drive = driveDirectory(root);
    if (drive == nullptr) return -1;
    thread_local std::string relative;
    relative.assign(rest->empty() ? std::string_view(".") : *rest);
    const int fd = openBeneath(drive->fd, relative.c_str(), flags, mode);
    return fd != -2 ? fd : walkInside(*drive, relative, flags, mode);
}

int openInsideDriveAt(int directory, const std::string& root, const std::string& path,
                      const char* name, int flags, mode_t mode) {
    if (path.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = openBeneath(directory, name, flags, mode);
    return fd != -2 ? fd : openInsideDrive(root, path, flags, mode);
}

void noteOpenFailure(const std::string& root, const std::string& path, int error) {
    if (error != EXDEV) return noteHostError(error);
    // Which drive, and the first letter free to map the link's target as one of its own.
    const DriveTable& table = driveTable();
    char letter = 0;
    char free = 0;
    for (int k = 0; k < kDrives; ++k) {
        if (letter == 0 && table.drives[k].root == root) letter = static_cast<char>('A' + k);
        if (free == 0 && k >= 3 && k < 25 && table.drives[k].root.empty()) {
            free = static_cast<char>('A' + k);
        }
    }
    // Where it leads: the path resolved, or for a link to nothing yet (a file to be made), the
    // link's own target.
    std::string target;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    } else {
        char link[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), link, sizeof link);
        if (length > 0 && length < static_cast<ssize_t>(sizeof link)) {
            const std::string text(link, static_cast<std::size_t>(length));
            target = text[0] == '/' ? text : path.substr(0, path.rfind('/') + 1) + text;
        }
    }
    std::string directory;
    if (!target.empty()) {
        struct stat info;
        directory = stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
                        ? target
                        : target.substr(0, std::max<std::size_t>(1, target.rfind('/')));
    }
    // Shown on standard error: no control byte of a host name reaches the terminal.
    for (char& c : target) c = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    for (char& c : directory) c = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    thread_local std::string why;
    why = "a symbolic link leads out of ";
    why += letter != 0 ? std::string("drive ") + letter + ":" : "the drive";
    if (!target.empty()) why += " (to " + target + ")";
    why += "; links are followed only inside their drive";
    if (!directory.empty()) {
        why += std::string(": map another drive to search there (SIFTER_DRIVE_") +
               (free != 0 ? free : 'R') + "=" + directory + ")";
    }
    noteReason(why.c_str());
}

void walkOnly(bool walk) {
    withoutOpenat2.store(walk, std::memory_order_relaxed);
}

bool closeDriveDirectories() {
    if (driveDirectories.empty()) return false;
    for (const DriveDirectory& drive : driveDirectories) ::close(drive.fd);
    driveDirectories.clear();
    return true;
}

}  // namespace dos::detail
