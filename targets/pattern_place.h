#pragma once

namespace sifter {

// Scans every file matching state.place (a pattern). Returns at once when nothing matches, after
// the last file when searchFileMode is 1; otherwise ends with endOfSearch.
void searchPattern();

}  // namespace sifter
