// The presenters (terminal.cpp): how the video buffer reaches standard output. Nothing outside
// platform/ (and its tests) includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos.h"
#include "platform/screen/terminfo.h"

namespace dos::detail {

enum class Output {
    None,    // nothing shown (Presentation::Hidden)
    Plain,   // standard output is no terminal: UTF-8 text, one LF per new line
    Lines,   // command line before its first clear screen: plain lines at the terminal's cursor
    Screen,  // the top 25 rows of the terminal (or its alternate screen), redrawn by difference
};

// Sets up standard output for a program (stdout is a terminal when isTerminal). A full-screen
// program on a terminal smaller than 80x25 is refused: false.
bool startPresenter(Presentation presentation, bool isTerminal, const TerminalStrings& strings,
                    int terminalRows, int terminalColumns);
// Tests: a presenter whose output is kept in memory; takeOutput returns it and starts anew.
void startPresenterForTests(Output output, const TerminalStrings& strings, int terminalRows,
                            int terminalColumns);
std::string takeOutput();
Output currentOutput();

// Events from the video buffer. Text and line ends feed the line and plain presenters; the
// screen presenter only needs to know that something changed.
void presentText(const char* bytes, std::size_t count, std::uint8_t attribute);
void presentLineEnd(bool wrapped);  // wrapped: the row was full, not a new line of the program
void presentClear();
// Cells of row (from 0) were written.
void presentRowWritten(int row);
// Rows 1-24 are about to scroll up by one, and have done so.
void presentBeforeScroll();
void presentScroll();
// Called after every change; it brings the terminal up to date at most about 60 times a second.
void presentChange();
// Brings the terminal up to date if a change has waited for longer than a frame.
void presentIfDue();

// Brings the terminal up to date now, whatever the rate (before a key wait, before a program run
// by the shell).
void present();
// A change in the terminal's size (from SIGWINCH): the whole screen is drawn again.
void resizeTerminal(int terminalRows, int terminalColumns);
// The terminal bell, when the program is shown on a terminal.
void ringBell();
// Leaves the terminal as the program found it (the shell prompt below the screen's cursor row).
void stopPresenter();
// Around a child program: the terminal's own modes while it runs, then everything drawn anew.
void suspendPresenter();
void resumePresenter();
// From a signal handler: writes the prepared bytes that restore the terminal (async-signal-safe).
void restorePresenterFromSignal();

// A write to standard output that fails (a full disk, a closed descriptor, a terminal gone) ends
// the run as a write error, at the next screen write or key read as a signal does: pendingSignal
// then holds kOutputFailed. Nothing more is written to it from then on.
constexpr int kOutputFailed = -1;
// The host's error of that write; 0 while every write went out.
int outputFailure();

}  // namespace dos::detail
