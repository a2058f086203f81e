#include "engine/page_pause.h"

#include "engine/search_state.h"
#include "targets/error_trap.h"

namespace sifter {

void pageCheck() {
    SearchState& s = state;
    if (s.pagePause == 0) return;
    // After a clear screen the output begins on row 1, so this comes with 23 lines standing.
    if (dos::cursorRow() != 24) return;
    putStatusText(19, "Press any key to continue      ESC to Quit           ", 14);
    if (dos::waitKey() == 0x1B) {
        if (s.frontEnd.pageQuit != nullptr) s.frontEnd.pageQuit();
        endOfSearch();
    }
    dos::clearScreen();
    s.statusShown = 0;
}

}  // namespace sifter
