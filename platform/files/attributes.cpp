// The attribute bytes of host entries: hidden for a dot name, directory, system for anything that
// is neither a directory nor an ordinary file (and a link to a directory), read-only without the
// owner's write bit.
#include "platform/files/attributes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files/directory_cache.h"

namespace dos::detail {

namespace {

// The attribute byte from an lstat of an entry; follow stats the link's target.
template <typename Follow>
int attributesFromStat(struct stat info, const std::string& name, Follow follow) {
    int attributes = !name.empty() && name[0] == '.' ? attr::kHidden : 0;
    if (S_ISLNK(info.st_mode)) {
        // A link is seen as its target, except that a link to a directory is a system entry so
        // that no walk follows it (into a loop, or out of the drive).
        if (!follow(&info)) return attributes | attr::kSystem;
        if (S_ISDIR(info.st_mode)) attributes |= attr::kSystem | attr::kDirectory;
    }
    if (S_ISDIR(info.st_mode)) {
        attributes |= attr::kDirectory;
    } else if (!S_ISREG(info.st_mode)) {
        attributes |= attr::kSystem;
    }
    if ((info.st_mode & S_IWUSR) == 0) attributes |= attr::kReadOnly;
    return attributes;
}

}  // namespace

int hostAttributes(const std::string& path, const std::string& name) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return -1;
    // A directory looked at is often read next (a walk's next level): this serves as its stamp.
    if (S_ISDIR(info.st_mode)) noteDirectoryStat(path, info);
    return attributesFromStat(info, name,
                              [&](struct stat* target) { return stat(path.c_str(), target) == 0; });
}

int linkAttributes(const std::string& path, const std::string& name) {
    struct stat info;
    // Most links lead somewhere: the one stat of the target tells all. Only one that fails needs
    // the look at the entry itself, to tell a link that leads nowhere from an entry gone since.
    if (stat(path.c_str(), &info) != 0) return hostAttributes(path, name);
    const int attributes = attributesFromStat(info, name, [](struct stat*) { return false; });
    return S_ISDIR(info.st_mode) ? attributes | attr::kSystem : attributes;
}

int followedAttributes(const struct stat& info, const std::string& name) {
    return attributesFromStat(info, name, [](struct stat*) { return false; });
}

int hostAttributesAt(int directory, const std::string& name) {
    struct stat info;
    if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    return attributesFromStat(info, name, [&](struct stat* target) {
        return fstatat(directory, name.c_str(), target, 0) == 0;
    });
}

bool quickAttributes(unsigned char type, std::string_view name, int* attributes) {
    int hidden = !name.empty() && name[0] == '.' ? attr::kHidden : 0;
    switch (type) {
        case DT_REG:
            *attributes = hidden;
            return true;
        case DT_DIR:
            *attributes = hidden | attr::kDirectory;
            return true;
        case DT_FIFO:
        case DT_SOCK:
        case DT_CHR:
        case DT_BLK:
            *attributes = hidden | attr::kSystem;
            return true;
        default:
            return false;
    }
}

}  // namespace dos::detail
