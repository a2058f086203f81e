#include "targets/pattern_place.h"

#include "engine/named_scan.h"
#include "engine/search_state.h"
#include "targets/read_hints.h"

namespace sifter {

namespace {

// The directory the matches lie in: everything before the last backslash, but only for a place
// that names its drive. A place without a drive opens its matches in the root of the current
// drive.
Bytes directoryPart(const Bytes& place) {
    if (place.find(':') == Bytes::npos) return {};
    return dos::splitPath(place).directory;
}

}  // namespace

void searchPattern(const Bytes& pattern) {
    Bytes name = dos::findFirst(pattern, dos::attr::kHidden);
    if (name.empty()) return;

    const Bytes directory = directoryPart(pattern);
    // A search file names its patterns ahead itself.
    if (!state.searchFileMode) hintPattern(pattern);
    // The directory search stays open across the scans: find-next goes on where it stopped. One
    // path is built for all the files (its room is kept from file to file).
    Bytes path;
    for (; !name.empty(); name = dos::findNext()) {
        path.assign(directory).append(1, '\\').append(name);
        scanNamedFile(path);
    }

    if (!state.startDirectory.empty() && state.startDirectory.back() == '\\') {
        state.startDirectory = "\\";
    }
    if (!state.startDirectory.empty()) dos::changeDirectory(state.startDirectory);

    if (!state.searchFileMode) endOfSearch();
}

}  // namespace sifter
