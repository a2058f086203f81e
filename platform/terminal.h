// The screen half of the platform: the seams between the screen model, the terminal presenters,
// the key decoder, the clock and the start-up code. Nothing outside platform/ (and its tests)
// includes this header.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace dos::detail {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr std::uint8_t kDefaultAttribute = 0x07;  // light grey on black

// ---------------------------------------------------------------------------------------------
// The video buffer (screen.cpp): what the programs wrote, cell by cell.

using ScreenRow = std::array<testing::Cell, kColumns>;

struct VideoBuffer {
    // Rows are kept through an index table, so that scrolling moves indices, not cells.
    std::array<ScreenRow, kRows> storage;
    // Screen row (from 0) to its place in storage.
    std::array<std::uint8_t, kRows> rowIndex = [] {
        std::array<std::uint8_t, kRows> identity{};
        for (int i = 0; i < kRows; ++i) identity[i] = static_cast<std::uint8_t>(i);
        return identity;
    }();
    int row = 1;
    int column = 1;  // kColumns + 1 once a text has filled the row up to column 80
    int foreground = 7;
    int background = 0;
    std::uint8_t attribute = kDefaultAttribute;
    bool cursorVisible = true;
};

// The cells of a screen row, counted from 0.
inline ScreenRow& rowCells(VideoBuffer& buffer, int row) {
    return buffer.storage[buffer.rowIndex[static_cast<std::size_t>(row)]];
}
inline const ScreenRow& rowCells(const VideoBuffer& buffer, int row) {
    return buffer.storage[buffer.rowIndex[static_cast<std::size_t>(row)]];
}

const VideoBuffer& videoBuffer();
// Blank cells in the default colour, cursor at (1, 1), cursor shown.
void resetVideoBuffer();

// ---------------------------------------------------------------------------------------------
// Ctrl+Break and the end of the program (runtime.cpp).

// SIGINT (Ctrl+Break), SIGTERM or SIGHUP, received and not yet honoured.
extern volatile std::sig_atomic_t pendingSignal;

// Ctrl+Break's end: flushes the write streams, restores the terminal, ends with status 130.
[[noreturn]] void endAsBreak();
// Honours the pending signal: Ctrl+Break's end, or for SIGTERM and SIGHUP the same clean-up
// followed by death by that signal.
[[noreturn]] void endBySignal();

// Every screen write and key read calls it first.
inline void checkBreak() {
    if (pendingSignal) [[unlikely]]
        endBySignal();
}

// ---------------------------------------------------------------------------------------------
// Terminal capabilities, already expanded (terminfo.cpp reads them; tests give their own).

struct TerminalStrings {
    std::string clearScreen;     // clear: home and erase
    std::string normal;          // sgr0
    std::string blink;           // blink
    std::string bold;            // bold (brightness on terminals with only 8 colours)
    std::string reverse;         // rev (background on terminals without colours)
    std::string hideCursor;      // civis
    std::string showCursor;      // cnorm
    std::string enterAlternate;  // smcup
    std::string leaveAlternate;  // rmcup
    std::string keypadOn;        // smkx: cursor keys send the strings in keys below
    std::string keypadOff;       // rmkx
    std::string marginsOff;      // rmam: writing the last column never wraps
    std::string marginsOn;       // smam
    std::string audibleBell;     // bel
    bool autoMargin = true;      // am
    bool newlineGlitch = false;  // xenl: the cursor waits at the last column
    int colours = 0;             // colors
    std::function<std::string(int row, int column)> moveTo;  // cup, both from 0
    std::function<std::string(int colour)> foreground;       // setaf, ANSI colour numbers
    std::function<std::string(int colour)> background;       // setab
};

// A sequence a key sends, and the DOS key it stands for (00h and the scan code for an extended
// key).
struct KeyString {
    std::string sequence;
    Bytes key;
};

// Reads the terminal description for TERM (output on fd). False when there is none usable.
bool readTerminfo(int fd, TerminalStrings& strings, std::vector<KeyString>& keys);

// ---------------------------------------------------------------------------------------------
// Presenters (terminal.cpp): how the video buffer reaches standard output.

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
// Called after every change; it brings the terminal up to date at most about 60 times a second.
void presentChange();
// Brings the terminal up to date if a change has waited for longer than a frame.
void presentIfDue();

// Brings the terminal up to date now, whatever the rate.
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

// ---------------------------------------------------------------------------------------------
// Keyboard (keyboard.cpp; the decoder in keys.cpp).

struct DecodedKeys {
    Bytes keys;            // DOS key bytes; an extended key is 00h and its scan code
    std::size_t consumed;  // input bytes used; the rest is the start of an unfinished key
};

// Turns raw terminal input into DOS keys. An unfinished escape sequence or UTF-8 character at the
// end of input is left unconsumed, unless final (no more input came in time): then a lone Esc is
// the Esc key.
DecodedKeys decodeKeys(std::string_view input, const std::vector<KeyString>& keys, bool final);
// The built-in sequences of common terminals, tried after the terminal's own.
const std::vector<KeyString>& commonKeyStrings();

enum class KeySource {
    Queue,     // tests: pushKeys only
    Terminal,  // raw input from the terminal on stdin, decoded
    Stream,    // stdin is no terminal: raw DOS key bytes
};
void startKeyboard(KeySource source, std::vector<KeyString> terminalKeys);
// Gives the terminal its own modes back (at the end, and around a child program).
void stopKeyboard();
void resumeKeyboard();
// From a signal handler (async-signal-safe).
void restoreKeyboardFromSignal();

// ---------------------------------------------------------------------------------------------
// Clock and speaker (clock.cpp).

void startClock(bool fake);
// Monotonic milliseconds from a clock cheap enough to read on every screen change.
std::int64_t coarseMilliseconds();

// ---------------------------------------------------------------------------------------------
// Signals (runtime.cpp): a resize to handle at the next occasion.

extern volatile std::sig_atomic_t resizePending;
// Reads the terminal's new size and redraws.
void handleResize();

}  // namespace dos::detail
