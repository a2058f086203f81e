#pragma once

#include "engine/search_state.h"

namespace sifter {

// Scans every file matching pattern (the place, or an entry of a search file). Returns at once
// when nothing matches, after the last file when searchFileMode is set; otherwise ends with
// endOfSearch.
void searchPattern(const Bytes& pattern);

}  // namespace sifter
