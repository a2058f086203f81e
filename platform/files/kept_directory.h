// The directories the cache keeps (directory_cache.cpp): each one's entries, stamp, descriptor
// and last match, under the bounds on entries and descriptors; shared by the files of the cache
// (directory_cache, directory_match, name_lookup, listing_ahead), which bring this namespace in.
// Nothing outside platform/ includes this header.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files/directory_cache.h"
#include "platform/files/directory_stamp.h"

namespace dos::detail::directories {

// A search over a tree asks for the same directory several times (the walk, the test that a list
// entry names something, the pattern's own search), and every name looked up in it: one read
// serves them all.

struct KeptDirectory;

// A directory's place in the cache's order of reads, oldest first: the directories are linked
// through themselves (a map's elements stay where they are), so an order costs no copy of a path.
// A directory is in an order when it has a neighbour there or is its oldest.
struct OrderLink {
    KeptDirectory* older = nullptr;
    KeptDirectory* newer = nullptr;
};

struct Order {
    KeptDirectory* oldest = nullptr;
    KeptDirectory* newest = nullptr;
};

// A tree's search keeps one of these for each of its thousands of directories: the flags sit
// together beside the descriptor, and what is not needed is not held.
struct KeptDirectory {
    HostEntries entries;
    Stamp stamp;
    int fd = -1;
    bool trusted = false;  // false: read again at the next call
    // Whether the last pattern matched against it is kept, and whether some of what it matched
    // came from a look at an entry (a link's, say).
    bool matched = false;
    bool matchesLooked = false;
    const std::string* key = nullptr;  // its key in the cache
    OrderLink read;                    // in the order of the reads
    std::uint64_t checkedIn = 0;       // the quiet stretch it was last read or looked at in
    std::uint64_t readIn = 0;          // the quiet stretch it was read in (its entries' attributes)
    // The last pattern matched against it (one text shared by the directories it was matched
    // against), and what it matched.
    std::uint64_t matchedIn = 0;  // the quiet stretch the matches' attributes are of
    std::shared_ptr<const Bytes> matchedPattern;
    std::vector<MatchedEntry> matches;
    // Made when first needed; its keys are views of the entries' names.
    std::unique_ptr<std::unordered_map<std::string_view, std::size_t>> byHost;
};

// Bounds: the entries of this many names in all (past it the directories read longest ago go;
// the one read last stays whole, however large), this many descriptors open. A recursive search
// reads every directory of its tree for the list, then searches them in the list's order: the
// whole tree must stay kept between the two, or each directory is read twice. A quarter million
// names hold trees of tens of thousands of files at a few tens of bytes each.
constexpr std::size_t kMostEntries = 256 * 1024;
constexpr std::size_t kMostDescriptors = 32;

using KeptDirectories = std::unordered_map<std::string, KeptDirectory, PathHash, std::equal_to<>>;

struct DirectoryCache {
    KeptDirectories kept;
    Order readOrder;
    // The few directories kept with a descriptor, in the order of the opens (oldest first).
    std::vector<KeptDirectory*> opened;
    std::size_t entryCount = 0;
    std::uint64_t stretch = 1;
    std::unordered_map<std::string, struct stat, PathHash, std::equal_to<>> statsThisStretch;
};

inline DirectoryCache& cache() {
    // Never destroyed: the end of the process lets go of a tree's entries at once.
    static DirectoryCache* c = new DirectoryCache;
    return *c;
}

// The directory without a '/' at its end.
inline std::string_view cacheKey(const std::string& directory) {
    std::string_view key = directory;
    while (key.size() > 1 && key.back() == '/') key.remove_suffix(1);
    return key;
}

// The host path of an entry of a directory, made only for a host call.
inline std::string entryPath(const std::string& directory, std::string_view host) {
    std::string path;
    path.reserve(directory.size() + host.size() + 1);
    path += directory;
    if (path.back() != '/') path += '/';
    path += host;
    return path;
}

// Closes the descriptor kept for a directory; its entries stay.
void closeKept(DirectoryCache& c, KeptDirectory& kept);
// Forgets a directory kept.
void drop(DirectoryCache& c, KeptDirectories::iterator at);

inline const HostEntries kNoEntries;

// readHostDirectory's read, and in *placed the directory kept for it (nullptr when it could not be
// read).
const HostEntries& readKept(const std::string& root, const std::string& directory, int* error,
                            const struct stat* fresh, KeptDirectory** placed);

}  // namespace dos::detail::directories
