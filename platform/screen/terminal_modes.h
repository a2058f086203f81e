// The presenter's answers to the terminal it runs in (terminal.cpp): its character set, and its
// return after the program was stopped (Ctrl+Z). Nothing outside platform/ (and its tests)
// includes this header.
#pragma once

namespace dos::detail {

// UTF-8, or ASCII with the terminal's line-drawing characters (for a locale whose character set
// is another). Chosen after startPresenter, which starts with UTF-8.
void chooseGlyphs(bool utf8);

// Back from a stop (SIGTSTP, then SIGCONT): the program's terminal modes again and the whole
// screen drawn anew at the terminal's size now.
void resumeAfterStop(int terminalRows, int terminalColumns);

// From the stop's handler (async-signal-safe): true while a change is on its way to the terminal,
// which must not be cut by the stop; SIGTSTP is then raised again once the change is out.
bool holdStopWhileSending();

}  // namespace dos::detail
