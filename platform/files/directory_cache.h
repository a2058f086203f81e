// The directories read and kept (directory_cache.cpp), what a pattern matches in them
// (directory_match.cpp) and the look-up of a typed name among a directory's entries with case
// ignored (name_lookup.cpp). Nothing outside platform/ includes this header.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/files/host_entries.h"

namespace dos::detail {

// Hashes a string and a view of one alike, so that a map keyed by paths is looked up by a part of
// a longer path without a string made for it.
struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const noexcept {
        return std::hash<std::string_view>{}(path);
    }
};

// An entry a pattern matched, by its place among its directory's entries, with its attribute
// byte: all of it when `full`, otherwise all but the read-only bit (which only a look at the entry
// gives).
struct MatchedEntry {
    std::uint32_t index;
    std::int16_t attributes;
    bool full;
};

// What a pattern matched in a directory: its entries, and those matched in find-first's order.
struct DirectoryMatch {
    const HostEntries* entries;
    const std::vector<MatchedEntry>* matches;
    const HostEntry& entry(const MatchedEntry& match) const { return (*entries)[match.index]; }
};

// Every entry of a host directory except "." and "..", in find-first's order (inSearchOrder);
// errno-style failure in *error (0 when the directory was read). A directory is read once and
// its entries kept for as long as the directory stays as it was: each later call looks at the
// directory again (one stat, or none when `fresh` is what a stat of it has just given) and
// reads it anew when it changed since, or changed so shortly before it was read that a later
// change might not show. The entries stay valid until the next call of any of these functions.
// The directory lies inside the drive directory `root`, and is opened only as far as its links
// stay inside it (EXDEV otherwise).
const HostEntries& readHostDirectory(const std::string& root, const std::string& directory,
                                     int* error, const struct stat* fresh = nullptr);
// The entries of a host directory (read as readHostDirectory reads it) that an upper-cased
// pattern matches, of every attribute, in upper-cased name order; errno-style failure in *error.
// The match is made once and kept with the directory for as long as it stays as it was and the
// same pattern is asked for; the attribute bytes that took a look at an entry only within the
// quiet stretch they were taken in. Valid until the next call of any of these functions.
DirectoryMatch matchHostDirectory(const std::string& root, const std::string& directory,
                                  const Bytes& folded, int* error,
                                  const struct stat* fresh = nullptr);
// The match of a pattern kept for a directory, as it was made (no look at the directory now);
// nothing when none is kept for that pattern.
std::optional<DirectoryMatch> keptMatches(const std::string& directory, const Bytes& folded);
// The entries kept of a directory read before, as they were read (no look at the directory
// now, so they may be old); nullptr when none are kept. Valid until the next call of
// readHostDirectory.
const HostEntries* keptEntries(const std::string& directory);
// The descriptor kept open for a directory read by readHostDirectory, to open its entries
// relative to it; -1 when none is kept (open by the whole path then).
int directoryDescriptor(const std::string& directory);
// Closes every descriptor kept for a directory (its entries stay kept): an open failed for want
// of descriptors and is to be tried once more. False when none was kept.
bool giveBackDescriptors();
// Whether an open that failed with this error may succeed once descriptors are given back.
inline bool shortOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}
// Forgets what is kept of one directory: the program itself has made or removed an entry in it.
void forgetDirectory(const std::string& directory);
// Marks the end of a quiet stretch: a file opened, closed or written, a key waited for. Within
// one stretch (a run of directory searches and look-ups with nothing else between) a directory
// kept is taken as it was read, without a new look; after it, it is looked at again.
void noteActivity();
// What a stat of a directory gave during this stretch, for the stamp of its read.
void noteDirectoryStat(const std::string& directory, const struct stat& info);

// The host name of an entry of a host directory for a typed name: the exact spelling first (as
// its host form, then as the bytes given, stand-ins taken back), then any entry whose name
// matches with case ignored (the first in byte order when several do). Nothing when there is
// none. The directory lies inside the drive directory `root`.
std::optional<std::string> findEntry(const std::string& root, const std::string& directory,
                                     const Bytes& name);
// The same for a directory below `directory`: the host name, and in *info the stat of the
// directory it leads to when one was needed (*looked tells); nothing when the entry is missing
// or no directory. A link to a directory gives its name with *leadsOut set when its target lies
// outside the drive directory `root`. A directory read in this quiet stretch answers without a
// host call.
std::optional<std::string> findDirectory(const std::string& root, const std::string& directory,
                                         const Bytes& name, struct stat* info, bool* looked,
                                         bool* leadsOut);
// Forgets every directory kept (with the drive mapping they were read under).
void clearNameCache();

}  // namespace dos::detail
