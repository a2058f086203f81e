#include "targets/pattern_place.h"

#include "engine/named_scan.h"
#include "engine/search_state.h"
#include "targets/read_hints.h"

namespace sifter {

namespace {

// What the matches' names begin with: their directory and a backslash, but only for a place that
// names its drive; a place without a drive opens its matches in the root of the current drive. A
// place relative to its drive's current directory with no directory of its own (C:*.TXT) gives
// the drive alone: its matches are C:NAME, in that directory, where the search found them.
Bytes namePrefix(const Bytes& place) {
    const std::size_t colon = place.find(':');
    if (colon == Bytes::npos) return "\\";
    const dos::PathParts parts = dos::splitPath(place);
    if (!parts.split) return colon == 1 ? place.substr(0, 2) : Bytes("\\");
    return parts.directory + '\\';
}

}  // namespace

void searchPattern(const Bytes& pattern) {
    Bytes name = dos::findFirst(pattern, dos::attr::kHidden);
    if (name.empty()) return;

    const Bytes prefix = namePrefix(pattern);
    // A search file names its patterns ahead itself.
    if (!state.searchFileMode) hintPattern(pattern);
    // The directory search stays open across the scans: find-next goes on where it stopped. One
    // path is built for all the files (its room is kept from file to file).
    Bytes path;
    for (; !name.empty(); name = dos::findNext()) {
        path.assign(prefix).append(name);
        scanNamedFile(path);
    }

    if (!state.startDirectory.empty() && state.startDirectory.back() == '\\') {
        state.startDirectory = "\\";
    }
    if (!state.startDirectory.empty()) dos::changeDirectory(state.startDirectory);

    if (!state.searchFileMode) endOfSearch();
}

}  // namespace sifter
