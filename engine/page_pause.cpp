#include "engine/page_pause.h"

#include "engine/search_state.h"

namespace sifter {

void pageCheck() {
    SearchState& s = state;
    // Nobody sees a prompt in plain output (a pipe, a file): no pause, as with "//".
    if (!s.pagePause || dos::plainOutput()) return;
    // After a clear screen the output begins on row 1, so this comes with 23 lines standing.
    if (dos::cursorRow() != 24) return;
    putStatusText(19, "Press any key to continue      ESC to Quit           ",
                  dos::colour::kYellow);
    if (dos::waitKey() == 0x1B) {
        if (s.frontEnd.pageQuit != nullptr) s.frontEnd.pageQuit();
        endOfSearch();
    }
    dos::clearScreen();
    s.statusShown = false;
}

}  // namespace sifter
