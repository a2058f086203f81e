// What kind of place a front end was given, its recursive expansion, and the route that searches
// it. Both programs decide this the same way; each keeps only its own option syntax, messages and
// end.
#pragma once

#include "engine/search_state.h"

namespace sifter {

// A place, or an entry of a search file, names a pattern of files when it holds "*", or when its
// last part holds "?".
bool namesPattern(const Bytes& place);

// The kind of a place that was not expanded into the recursive list: a leading "-" names a search
// file (the dash is dropped when dropDash is set; SIFTER's search-file reader drops it itself),
// and a pattern that is not the recursive list is searched as one.
void settlePlaceKind(bool dropDash);

// Whether the place names a file at all: an ordinary or hidden file matches it. A place that
// ends with ":" or "\" is searched as its directory's "*.*".
bool placeMatchesAFile(const Bytes& place);

// What a front end shows while a recursive place is expanded; a null hook shows nothing.
struct ExpansionNotices {
    void (*beforeLookingForLister)() = nullptr;
    void (*listerFound)() = nullptr;    // before the companion runs
    void (*listerMissing)() = nullptr;  // before the built-in walk
    void (*finished)() = nullptr;
};

// Turns the recursive place in state.place into the recursive list, through the companion lister
// when it lies on the PATH and the built-in walk otherwise. Afterwards recursive and
// searchFileMode are set and place is the recursive list.
void expandRecursivePlace(const ExpansionNotices& notices);

// Searches the place by its kind: a search file, a pattern, or one file; then endOfSearch.
[[noreturn]] void runPlaceRoute();

}  // namespace sifter
