// SIFTER's routes for a recursive place, a search file and a pattern.
#include "cli/routes.h"

#include "engine/search_state.h"
#include "targets/find_lister.h"
#include "targets/lister.h"
#include "targets/pattern_place.h"
#include "targets/search_file.h"

namespace sifter {

void expandRecursivePlace(bool notices) {
    state.recursive = true;
    splitRecursivePlace(state.place);
    findLister();
    // A silent screen has no notices, nor their wait.
    if (state.listerFound) {
        if (notices) dos::printLine("READING DISK...ONE MOMENT PLEASE");
        runLister(state.place);
    } else {
        if (notices) {
            dos::printLine("LSX$.COM NOT FOUND IN \"PATH\"");
            dos::waitSeconds(2);
            dos::printLine("READING DISK...ONE MOMENT PLEASE");
        }
        buildRecursiveList();
    }
    state.searchFileMode = true;
    state.place = kRecursiveList;
}

void runPlaceRoute() {
    if (state.searchFileMode) runSearchFile();
    searchPattern(state.place);
    // Only reached when the pattern matched nothing after all (its files went away).
    endOfSearch();
}

}  // namespace sifter
