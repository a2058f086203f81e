// The directories read, kept while they stay as they were, and the case-insensitive look-up of
// typed names in them.
#include "platform/files/directory_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <deque>
#include <memory>
#include <unordered_map>

#include "platform/files/drives.h"
#include "platform/files/handed_ahead.h"
#include "platform/text/dos_names.h"

namespace dos::detail {
namespace {

bool entryExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A search over a tree asks for the same directory several times (the walk, the test that a list
// entry names something, the pattern's own search), and every name looked up in it: one read
// serves them all.

// What a stat says of a directory that changes when an entry is made, removed or renamed in it.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
};

Stamp stampOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameStamp(const Stamp& a, const Stamp& b) {
    return a.device == b.device && a.inode == b.inode && sameTime(a.modified, b.modified) &&
           sameTime(a.changed, b.changed);
}

// A host stamps a change with a clock that may only move every few milliseconds: a directory
// that changed this shortly before it was read could change again without a new stamp.
bool tooRecent(const Stamp& stamp) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    constexpr long long kMarginNs = 100'000'000;
    auto ns = [](const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; };
    const long long newest = std::max(ns(stamp.modified), ns(stamp.changed));
    return newest > ns(now) - kMarginNs;
}

struct KeptDirectory {
    HostEntries entries;
    Stamp stamp;
    bool trusted = false;  // false: read again at the next call
    int fd = -1;
    std::uint64_t serial = 0;
    std::uint64_t checkedIn = 0;  // the quiet stretch it was last read or looked at in
    std::uint64_t readIn = 0;     // the quiet stretch it was read in (its entries' attributes)
    // The last pattern matched against it, and what it matched.
    bool matched = false;
    Bytes matchedPattern;
    std::vector<MatchedEntry> matches;
    std::uint64_t matchedIn = 0;  // the quiet stretch the matches' attributes are of
    bool matchesLooked = false;   // some came from a look at an entry (a link's, say)
    // Made when first needed; its keys are views of the entries' names.
    std::unique_ptr<std::unordered_map<std::string_view, std::size_t>> byHost;
};

// Bounds: the entries of this many names in all, this many descriptors open.
constexpr std::size_t kMostEntries = 64 * 1024;
constexpr std::size_t kMostDescriptors = 32;
// A directory of at most so many entries is looked through for a name rather than indexed.
constexpr std::size_t kScannedEntries = 64;

// The descriptors kept are a quarter of the limit on open files, at most kMostDescriptors and
// one at the least: the streams, the shell and the lister's files keep the rest under a low
// limit.
std::size_t mostDescriptors() {
    static const std::size_t most = [] {
        struct rlimit limit;
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
            return kMostDescriptors;
        }
        return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 4), 1,
                                       kMostDescriptors);
    }();
    return most;
}

using KeptDirectories = std::unordered_map<std::string, KeptDirectory, PathHash, std::equal_to<>>;

struct DirectoryCache {
    KeptDirectories kept;
    std::deque<std::pair<std::string, std::uint64_t>> readOrder;  // oldest first
    std::deque<std::pair<std::string, std::uint64_t>> openOrder;  // descriptors, oldest first
    std::size_t entryCount = 0;
    std::size_t descriptors = 0;
    std::uint64_t nextSerial = 1;
    std::uint64_t stretch = 1;
    std::unordered_map<std::string, struct stat, PathHash, std::equal_to<>> statsThisStretch;
};

DirectoryCache& cache() {
    // Never destroyed: the end of the process lets go of a tree's entries at once.
    static DirectoryCache* c = new DirectoryCache;
    return *c;
}

// The directory without a '/' at its end.
std::string_view cacheKey(const std::string& directory) {
    std::string_view key = directory;
    while (key.size() > 1 && key.back() == '/') key.remove_suffix(1);
    return key;
}

// The host path of an entry of a directory, made only for a host call.
std::string entryPath(const std::string& directory, std::string_view host) {
    std::string path;
    path.reserve(directory.size() + host.size() + 1);
    path += directory;
    if (path.back() != '/') path += '/';
    path += host;
    return path;
}

void closeKept(DirectoryCache& c, KeptDirectory& kept) {
    if (kept.fd >= 0) {
        ::close(kept.fd);
        kept.fd = -1;
        --c.descriptors;
    }
}

void drop(DirectoryCache& c, KeptDirectories::iterator at) {
    closeKept(c, at->second);
    c.entryCount -= at->second.entries.size();
    c.kept.erase(at);
}

// Makes room: the directories read longest ago go first, then their descriptors.
void trim(DirectoryCache& c) {
    while (c.entryCount > kMostEntries && !c.readOrder.empty()) {
        auto [key, serial] = std::move(c.readOrder.front());
        c.readOrder.pop_front();
        auto at = c.kept.find(key);
        if (at != c.kept.end() && at->second.serial == serial) drop(c, at);
    }
    while (c.descriptors > mostDescriptors() && !c.openOrder.empty()) {
        auto [key, serial] = std::move(c.openOrder.front());
        c.openOrder.pop_front();
        auto at = c.kept.find(key);
        if (at != c.kept.end() && at->second.serial == serial) closeKept(c, at->second);
    }
    // Stale queue places (directories read again or forgotten since) must not pile up.
    if (c.readOrder.size() > 4 * (c.kept.size() + 16)) {
        std::deque<std::pair<std::string, std::uint64_t>> live;
        for (auto& place : c.readOrder) {
            auto at = c.kept.find(place.first);
            if (at != c.kept.end() && at->second.serial == place.second) live.push_back(place);
        }
        c.readOrder = std::move(live);
    }
    if (c.openOrder.size() > 4 * (kMostDescriptors + 16)) {
        std::deque<std::pair<std::string, std::uint64_t>> live;
        for (auto& place : c.openOrder) {
            auto at = c.kept.find(place.first);
            if (at != c.kept.end() && at->second.serial == place.second && at->second.fd >= 0) {
                live.push_back(place);
            }
        }
        c.openOrder = std::move(live);
    }
}

}  // namespace

void HostEntries::add(std::string& text, std::string_view host, std::string_view name,
                      std::string_view folded, unsigned char type, int attributes) {
    HostEntry& entry = entries_.emplace_back();
    entry.type = type;
    entry.attributes = attributes;
    entry.hostSize_ = static_cast<std::uint16_t>(host.size());
    entry.nameSize_ = static_cast<std::uint16_t>(name.size());
    entry.foldedSize_ = static_cast<std::uint16_t>(folded.size());
    entry.nameIsHost_ = name == host;
    entry.foldedIsName_ = folded == name;
    text.append(host);
    if (!entry.nameIsHost_) text.append(name);
    if (!entry.foldedIsName_) text.append(folded);
}

void HostEntries::done(std::string_view text) {
    text_ = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(text.size(), 1));
    std::copy(text.begin(), text.end(), text_.get());
    entries_.shrink_to_fit();
    const char* at = text_.get();
    for (HostEntry& entry : entries_) {
        entry.text_ = at;
        at += entry.hostSize_ + (entry.nameIsHost_ ? 0 : entry.nameSize_) +
              (entry.foldedIsName_ ? 0 : entry.foldedSize_);
    }
    // Sorted once where it was read (a worker, mostly), so that no match of it is sorted again.
    std::sort(entries_.begin(), entries_.end(), inSearchOrder);
}

bool readEntries(int fd, HostEntries& entries, bool attributes) {
    // One buffer for each thread that reads directories.
    thread_local std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(64 * 1024);
    // The entries' names, gathered before the listing takes them (its room is kept).
    thread_local std::string text;
    text.clear();
    entries.clear();
    for (;;) {
        const ssize_t got = getdents64(fd, buffer.get(), 64 * 1024);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + at);
            at += entry->d_reclen;
            const std::string host = entry->d_name;
            if (host == "." || host == "..") continue;
            const Bytes name = dosName(host);
            const int looked =
                attributes && entry->d_type != DT_REG ? hostAttributesAt(fd, host) : -1;
            entries.add(text, host, name, upperCase(name), entry->d_type, looked);
        }
    }
    entries.done(text);
    return true;
}

namespace {

const HostEntries kNoEntries;

// The entry of a directory for a name typed with case ignored (the first in byte order when
// several match).
std::optional<std::string> foldedEntry(const std::string& directory, const Bytes& name) {
    const Bytes folded = upperCase(withStandIns(withoutStandIns(name)));
    int error = 0;
    std::optional<std::string> best;
    for (const auto& entry : readHostDirectory(directory, &error)) {
        if (entry.folded() == folded && (!best || entry.host() < *best)) best = entry.host();
    }
    return best;
}

// readHostDirectory's read, and in *placed the directory kept for it (nullptr when it is not
// kept: larger than the whole bound).
const HostEntries& readKept(const std::string& directory, int* error, const struct stat* fresh,
                            KeptDirectory** placed) {
    *error = 0;
    *placed = nullptr;
    DirectoryCache& c = cache();
    const std::string_view key = cacheKey(directory);
    auto at = c.kept.find(key);
    if (at != c.kept.end() && at->second.checkedIn == c.stretch) {
        *placed = &at->second;
        return at->second.entries;
    }
    // The directory as a path of its own, for the host calls and the keys.
    std::string keyPath;
    const std::string& path = key.size() == directory.size() ? directory : keyPath.assign(key);
    struct stat looked;
    if (at != c.kept.end()) {
        if (fresh == nullptr) {
            if (const auto info = statListedAhead(path)) {
                looked = *info;
            } else if (stat(path.c_str(), &looked) != 0) {
                *error = errno;
                drop(c, at);
                return kNoEntries;
            }
            fresh = &looked;
        }
        if (at->second.trusted && sameStamp(at->second.stamp, stampOf(*fresh))) {
            at->second.checkedIn = c.stretch;
            *placed = &at->second;
            return at->second.entries;
        }
        drop(c, at);
    }
    if (fresh == nullptr) {
        auto noted = c.statsThisStretch.find(key);
        if (noted != c.statsThisStretch.end()) fresh = &noted->second;
    }

    KeptDirectory kept;
    int fd = -1;
    bool adopted = false;
    if (auto listed = takeListedAhead(path)) {
        // Read ahead for a pattern: as good as a read now, unless a stat of it this stretch
        // says it has changed since.
        if (fresh == nullptr || sameStamp(stampOf(*fresh), stampOf(listed->info))) {
            looked = listed->info;
            fresh = &looked;
            kept.entries = std::move(listed->entries);
            adopted = true;
        }
    }
    // A listing read ahead comes without a descriptor (its worker closed its own): kept without.
    if (fd < 0 && !adopted) fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && !adopted && shortOfDescriptors(errno) && giveBackDescriptors()) {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0 && !adopted) {
        *error = errno;
        return kNoEntries;
    }
    // A stat taken before the open is as good a stamp as one after it: a change in between only
    // makes the next look read the directory again.
    if (fresh == nullptr) {
        if (fstat(fd, &looked) != 0) {
            *error = errno;
            ::close(fd);
            return kNoEntries;
        }
        fresh = &looked;
    }
    kept.stamp = stampOf(*fresh);
    kept.trusted = !tooRecent(kept.stamp);
    if (!adopted && !readEntries(fd, kept.entries)) {
        *error = errno;
        ::close(fd);
        return kNoEntries;
    }
    if (kept.entries.size() > kMostEntries) {
        // Bigger than the whole bound: used once, not kept.
        if (fd >= 0) ::close(fd);
        static HostEntries once;
        once = std::move(kept.entries);
        return once;
    }
    kept.fd = fd;
    kept.serial = c.nextSerial++;
    kept.checkedIn = c.stretch;
    kept.readIn = c.stretch;
    c.entryCount += kept.entries.size();
    c.readOrder.emplace_back(path, kept.serial);
    if (fd >= 0) {
        ++c.descriptors;
        c.openOrder.emplace_back(path, kept.serial);
    }
    KeptDirectory& now = c.kept.insert_or_assign(path, std::move(kept)).first->second;
    // Room is made from the directories read longest ago: never this one, read last and within
    // the bound by itself (and a map's elements stay where they are as it grows).
    trim(c);
    *placed = &now;
    return now.entries;
}

}  // namespace

const HostEntries& readHostDirectory(const std::string& directory, int* error,
                                     const struct stat* fresh) {
    KeptDirectory* kept = nullptr;
    return readKept(directory, error, fresh, &kept);
}

DirectoryMatch matchHostDirectory(const std::string& directory, const Bytes& folded, int* error,
                                  const struct stat* fresh) {
    static const std::vector<MatchedEntry> kNoMatches;
    // Not kept when larger than the bound: matched for this once.
    KeptDirectory* kept = nullptr;
    const HostEntries& entries = readKept(directory, error, fresh, &kept);
    if (*error != 0) return {&kNoEntries, &kNoMatches};
    DirectoryCache& c = cache();
    if (kept != nullptr && kept->matched && kept->matchedPattern == folded) {
        if (kept->matchedIn == c.stretch) return {&entries, &kept->matches};
        if (!kept->matchesLooked) {
            // The directory is as it was, so are its entries' kinds; a read-only bit may not be.
            for (MatchedEntry& match : kept->matches) match.full = false;
            kept->matchedIn = c.stretch;
            return {&entries, &kept->matches};
        }
    }
    const bool attributesHold = kept == nullptr || kept->readIn == c.stretch;
    const bool everyName = matchesEveryName(folded);
    std::vector<MatchedEntry> matches;
    matches.reserve(entries.size());
    bool looked = false;
    for (std::uint32_t index = 0; index < entries.size(); ++index) {
        const HostEntry& entry = entries[index];
        if (!everyName && !wildcardMatch(folded, entry.folded())) continue;
        int attributes = 0;
        bool full = false;
        if (entry.attributes >= 0 && attributesHold) {
            attributes = entry.attributes;
            full = true;
            if (entry.type != DT_DIR) looked = true;
        } else if (!quickAttributes(entry.type, entry.host(), &attributes)) {
            attributes =
                hostAttributes(entryPath(directory, entry.host()), std::string(entry.host()));
            if (attributes < 0) continue;  // gone since the directory was read
            full = true;
            looked = true;
        }
        matches.push_back({index, static_cast<std::int16_t>(attributes), full});
    }
    // Kept with the directory: room for every entry only where most matched.
    if (matches.size() < matches.capacity() / 2) matches.shrink_to_fit();
    if (kept == nullptr) {
        static std::vector<MatchedEntry> once;
        once = std::move(matches);
        return {&entries, &once};
    }
    kept->matched = true;
    kept->matchedPattern = folded;
    kept->matches = std::move(matches);
    kept->matchedIn = c.stretch;
    kept->matchesLooked = looked;
    return {&entries, &kept->matches};
}

std::optional<DirectoryMatch> keptMatches(const std::string& directory, const Bytes& folded) {
    DirectoryCache& c = cache();
    auto at = c.kept.find(cacheKey(directory));
    if (at == c.kept.end() || !at->second.matched || at->second.matchedPattern != folded) {
        return std::nullopt;
    }
    return DirectoryMatch{&at->second.entries, &at->second.matches};
}

const HostEntries* keptEntries(const std::string& directory) {
    DirectoryCache& c = cache();
    auto at = c.kept.find(cacheKey(directory));
    return at == c.kept.end() ? nullptr : &at->second.entries;
}

int directoryDescriptor(const std::string& directory) {
    DirectoryCache& c = cache();
    auto at = c.kept.find(cacheKey(directory));
    return at == c.kept.end() ? -1 : at->second.fd;
}

void forgetDirectory(const std::string& directory) {
    DirectoryCache& c = cache();
    auto at = c.kept.find(cacheKey(directory));
    if (at != c.kept.end()) drop(c, at);
    noteActivity();
}

bool giveBackDescriptors() {
    DirectoryCache& c = cache();
    if (c.descriptors == 0) return false;
    for (auto& [key, kept] : c.kept) closeKept(c, kept);
    c.openOrder.clear();
    return true;
}

void noteActivity() {
    DirectoryCache& c = cache();
    ++c.stretch;
    if (!c.statsThisStretch.empty()) c.statsThisStretch.clear();
}

void noteDirectoryStat(const std::string& directory, const struct stat& info) {
    DirectoryCache& c = cache();
    if (c.statsThisStretch.size() > 4096) c.statsThisStretch.clear();
    c.statsThisStretch.insert_or_assign(std::string(cacheKey(directory)), info);
}

std::optional<std::string> findEntry(const std::string& directory, const Bytes& name) {
    // On the host "/" would divide the name and reach some other entry: no entry holds one.
    if (name.find('/') != Bytes::npos) return std::nullopt;
    auto [spelled, raw] = exactSpellings(name);
    std::string prefix = directory.back() == '/' ? directory : directory + '/';
    if (entryExists(prefix + spelled)) return spelled;
    if (!raw.empty() && entryExists(prefix + raw)) return raw;
    return foldedEntry(directory, name);
}

std::optional<std::string> findDirectory(const std::string& directory, const Bytes& name,
                                         struct stat* info, bool* looked) {
    *looked = false;
    if (name.find('/') != Bytes::npos) return std::nullopt;
    auto [spelled, raw] = exactSpellings(name);
    auto isDirectory = [&](const std::string& host) {
        *looked = stat(entryPath(directory, host).c_str(), info) == 0;
        return *looked && S_ISDIR(info->st_mode);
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
            if (type != DT_LNK && type != DT_UNKNOWN) return std::nullopt;
            if (isDirectory(*host)) return *host;
            return std::nullopt;
        }
    } else {
        // An exact spelling that names anything decides, a directory or not (a dangling link
        // too).
        for (const std::string* host : {&spelled, &raw}) {
            if (host->empty()) continue;
            if (isDirectory(*host)) return *host;
            if (*looked || entryExists(entryPath(directory, *host))) return std::nullopt;
        }
    }
    auto found = foldedEntry(directory, name);
    if (!found || !isDirectory(*found)) return std::nullopt;
    return found;
}

void clearNameCache() {
    DirectoryCache& c = cache();
    for (auto& [key, kept] : c.kept) closeKept(c, kept);
    c = DirectoryCache{};
}

}  // namespace dos::detail
