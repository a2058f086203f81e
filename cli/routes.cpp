// SIFTER's routes for a recursive place, a search file and a pattern.
#include "cli/routes.h"

#include "cli/arguments.h"
#include "engine/search_state.h"
#include "targets/error_trap.h"
#include "targets/find_lister.h"
#include "targets/lister.h"
#include "targets/pattern_place.h"
#include "targets/search_file.h"

namespace sifter {

void expandRecursivePlace() {
    state.recursive = 1;
    splitRecursivePlace(state.place);
    findLister();
    // With two slashes the screen stays silent, notices and their wait included.
    const bool notices = countSlashes(commandTail) < 2;
    if (state.listerFound == 1) {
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
    state.searchFileMode = 1;
    state.place = kRecursiveList;
}

void runPlaceRoute() {
    if (state.searchFileMode == 1) runSearchFile();
    searchPattern();
    // Only reached when the pattern matched nothing after all (its files went away).
    endOfSearch();
}

}  // namespace sifter
