// What the terminal presenter knows of the terminal, shared by its two files: terminal.cpp (the
// presenters' life, their events and what they write) and terminal_frame.cpp (a frame of the
// screen presenter: the cells that changed, the scrolling that places rows 1-24). Nothing outside
// platform/screen/ includes this header.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/screen/glyphs.h"
#include "platform/screen/presenter.h"
#include "platform/screen/terminfo.h"
#include "platform/screen/video_buffer.h"

namespace dos::detail {

constexpr int kUnknown = -1;
constexpr int kPlainAttribute = 0x100;  // the terminal's own colours, after sgr0 alone

struct Presenter {
    Output output = Output::None;
    bool alternateScreen = false;  // the full-screen program's own screen
    bool capture = false;          // tests: output is kept in memory
    TerminalStrings strings;
    int rows = kRows;
    int columns = kColumns;
    std::string pending;  // not yet written
    std::string captured;

    // What the terminal shows (screen), by terminal row for the rows that show rows 1-24 and in
    // the last entry for row 25: cell as character | attribute << 8, or kUnknown.
    std::array<std::array<int, kColumns>, kRows> shown{};
    // Of rows 1-24, those hidden above the terminal's top row (a terminal of fewer than 25 rows).
    int hiddenAbove = 0;
    int scrolls = 0;           // scrolls of rows 1-24 since the last frame
    int firstChanged = kRows;  // the top row (from 0) written since the last frame, if any
    bool cleared = false;      // the screen was cleared since the last frame
    bool freeLayout = true;    // what the terminal shows is not known: the next frame places rows
    int cursorRow = kUnknown;  // the terminal's cursor, from 0
    int cursorColumn = kUnknown;
    int attribute = kUnknown;  // the terminal's drawing attribute, as a DOS attribute byte
    int cursorVisible = kUnknown;

    bool changed = false;  // the buffer changed since the last frame
    unsigned changesSinceClock = 0;
    std::int64_t lastFrame = 0;

    // Lines: characters written on the current terminal line.
    int lineLength = 0;

    // What each code page 437 byte is sent as (UTF-8, or ASCII for another character set).
    const GlyphTable* glyphs = &utf8Glyphs();
    GlyphTable asciiTable;
    // What sets up the alternate character set before line drawing goes through it (enacs), or
    // nothing: UTF-8, or a terminal whose set needs no setting up. The terminal forgets it when
    // another program sets its own (a child program, the shell while the program is stopped).
    std::string lineDrawingSet;
    // The end of the command-line program's screen: row 25 is drawn blank.
    bool statusRowBlank = false;
    int outputError = 0;  // the first failed write's error
};

// The program's one presenter.
extern Presenter presenter;

// Sends what sets the terminal's drawing attribute to this DOS attribute byte (the terminal's own
// colours for the plain one when defaultIsPlain), unless it is set so already.
void emitAttribute(int attribute, bool defaultIsPlain);
// What the terminal shows is not known any more: the next frame draws every cell.
void forgetScreen();
// Brings the terminal's screen up to date with the video buffer.
void drawFrame();

}  // namespace dos::detail
