#include "targets/place_route.h"

#include "engine/named_scan.h"
#include "targets/find_lister.h"
#include "targets/lister.h"
#include "targets/pattern_place.h"
#include "targets/search_file.h"

namespace sifter {

namespace {

void show(void (*notice)()) {
    if (notice != nullptr) notice();
}

}  // namespace

bool namesPattern(const Bytes& place) {
    if (place.find('*') != Bytes::npos) return true;
    // "?" too: the place test's find-first takes it as a pattern, and an open of it cannot work.
    return dos::splitPath(place).name.find('?') != Bytes::npos;
}

void settlePlaceKind(bool dropDash) {
    if (!state.recursive && !state.place.empty() && state.place.front() == '-') {
        state.searchFileMode = true;
        if (dropDash) state.place.erase(0, 1);
    }
    state.wildcardMode = !state.recursive && namesPattern(state.place);
}

bool placeMatchesAFile(const Bytes& place) {
    Bytes searched = place;
    if (!searched.empty() && (searched.back() == ':' || searched.back() == '\\')) searched += "*.*";
    // Directories, system files and volume labels do not count as a match.
    return !dos::findFirst(searched, dos::attr::kHidden).empty();
}

void expandRecursivePlace(const ExpansionNotices& notices) {
    state.recursive = true;
    splitRecursivePlace(state.place);
    show(notices.beforeLookingForLister);
    findLister();
    if (state.listerFound) {
        show(notices.listerFound);
        runLister(state.place);
    } else {
        show(notices.listerMissing);
        buildRecursiveList();
    }
    show(notices.finished);
    state.searchFileMode = true;
    state.place = kRecursiveList;
}

void runPlaceRoute() {
    if (state.searchFileMode) runSearchFile();
    if (state.wildcardMode) {
        // Returns only when the files went away after the place was tested: no result then.
        searchPattern(state.place);
    } else {
        scanNamedFile(state.place);
    }
    endOfSearch();
}

}  // namespace sifter
