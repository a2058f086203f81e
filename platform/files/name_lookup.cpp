// The look-up of a typed name among a directory's entries: the exact spelling first, then any
// entry whose name matches with case ignored.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/files/directory_cache.h"
#include "platform/files/inside_drive.h"
#include "platform/files/kept_directory.h"
#include "platform/text/dos_names.h"

namespace dos::detail {

using namespace directories;

namespace {

bool entryExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A directory of at most so many entries is looked through for a name rather than indexed.
constexpr std::size_t kScannedEntries = 64;

// The entry of a directory for a name typed with case ignored (the first in byte order when
// several match).
std::optional<std::string> foldedEntry(const std::string& root, const std::string& directory,
                                       const Bytes& name) {
    const Bytes folded = upperCase(withStandIns(withoutStandIns(name)));
    int error = 0;
    std::optional<std::string> best;
    for (const auto& entry : readHostDirectory(root, directory, &error)) {
        if (entry.folded() == folded && (!best || entry.host() < *best)) best = entry.host();
    }
    return best;
}

}  // namespace

std::optional<std::string> findEntry(const std::string& root, const std::string& directory,
                                     const Bytes& name) {
    // On the host "/" would divide the name and reach some other entry: no entry holds one.
    if (name.find('/') != Bytes::npos) return std::nullopt;
    auto [spelled, raw] = exactSpellings(name);
    std::string prefix = directory.back() == '/' ? directory : directory + '/';
    if (entryExists(prefix + spelled)) return spelled;
    if (!raw.empty() && entryExists(prefix + raw)) return raw;
    return foldedEntry(root, directory, name);
}

std::optional<std::string> findDirectory(const std::string& root, const std::string& directory,
                                         const Bytes& name, struct stat* info, bool* looked,
                                         bool* leadsOut) {
    *looked = false;
    *leadsOut = false;
    if (name.find('/') != Bytes::npos) return std::nullopt;
    auto [spelled, raw] = exactSpellings(name);
    // A link to a directory is one only as far as it stays inside the drive.
    auto linkedDirectory = [&](const std::string& host) {
        const std::string path = entryPath(directory, host);
        *looked = stat(path.c_str(), info) == 0;
        if (!*looked || !S_ISDIR(info->st_mode)) return false;
        const int fd = openInsideDrive(root, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        *leadsOut = fd < 0 && errno == EXDEV;
        return fd >= 0 || *leadsOut;
    };
    // Whether the entry is a directory; false when it is missing.
    auto isDirectory = [&](const std::string& host, bool* exists) {
        struct stat own;
        *exists = lstat(entryPath(directory, host).c_str(), &own) == 0;
        if (*exists && S_ISDIR(own.st_mode)) {
            *info = own;
            *looked = true;
            return true;
        }
        return *exists && S_ISLNK(own.st_mode) && linkedDirectory(host);
    };

    DirectoryCache& c = cache();
    auto quiet = c.kept.find(cacheKey(directory));
    if (quiet != c.kept.end() && quiet->second.checkedIn == c.stretch) {
        // Read in this stretch: its entries answer, and their types spare the stat.
        KeptDirectory& kept = quiet->second;
        // A small directory is looked through; a large one gets an index of its names.
        const bool indexed = kept.entries.size() > kScannedEntries;
        if (indexed && !kept.byHost) {
            kept.byHost = std::make_unique<std::unordered_map<std::string_view, std::size_t>>();
            kept.byHost->reserve(kept.entries.size());
            for (std::size_t k = 0; k < kept.entries.size(); ++k) {
                kept.byHost->emplace(kept.entries[k].host(), k);
            }
        }
        auto entryOf = [&](const std::string& host) -> const HostEntry* {
            if (indexed) {
                auto hit = kept.byHost->find(host);
                return hit == kept.byHost->end() ? nullptr : &kept.entries[hit->second];
            }
            for (const HostEntry& entry : kept.entries) {
                if (entry.host() == host) return &entry;
            }
            return nullptr;
        };
        for (const std::string* host : {&spelled, &raw}) {
            if (host->empty()) continue;
            const HostEntry* hit = entryOf(*host);
            if (hit == nullptr) continue;
            const unsigned char type = hit->type;
            if (type == DT_DIR) return *host;
            if (type == DT_LNK && linkedDirectory(*host)) return *host;
            bool exists = false;
            if (type == DT_UNKNOWN && isDirectory(*host, &exists)) return *host;
            return std::nullopt;
        }
    } else {
        // An exact spelling that names anything decides, a directory or not (a dangling link
        // too).
        for (const std::string* host : {&spelled, &raw}) {
            if (host->empty()) continue;
            bool exists = false;
            if (isDirectory(*host, &exists)) return *host;
            if (exists) return std::nullopt;
        }
    }
    auto found = foldedEntry(root, directory, name);
    bool exists = false;
    if (!found || !isDirectory(*found, &exists)) return std::nullopt;
    return found;
}

}  // namespace dos::detail
