// The 80x25 colour text screen: the video buffer, the cursor and the current colour. This is the
// truth the programs write to; the presenters in terminal.cpp only show it.
#include <algorithm>

#include "platform/base/signals.h"
#include "platform/screen/presenter.h"
#include "platform/screen/video_buffer.h"
#include "platform/testing.h"

namespace dos {
namespace {

// Holds the cursor as 1-based row and column. Column may rest at kColumns + 1 after a row's last
// cell was written: the wrap waits until more text comes.
detail::VideoBuffer screen;

// Takes 1-based positions and checks nothing, so callers must have clamped or tested them with
// onScreen first.
testing::Cell& cellAt(int row, int column) {
    return detail::rowCells(screen, row - 1)[static_cast<std::size_t>(column - 1)];
}

bool onScreen(int row, int column) {
    return row >= 1 && row <= detail::kRows && column >= 1 && column <= detail::kColumns;
}

void blankRow(int row) {
    detail::rowCells(screen, row - 1).fill(testing::Cell{' ', screen.attribute});
}

// Column 1 of the next row. Rows 1-24 scroll up from row 24 or 25; row 25 never moves.
void advanceRow() {
    // From row 25 the cursor goes back to row 24, since the scroll covers only rows 1-24.
    if (screen.row >= detail::kRows - 1) {
        detail::presentBeforeScroll();
        // The top row's storage becomes the new row 24.
        std::rotate(screen.rowIndex.begin(), screen.rowIndex.begin() + 1,
                    screen.rowIndex.begin() + (detail::kRows - 1));
        // Has to follow the rotation: before it, row 24 still holds the text that moves up to row
        // 23.
        blankRow(detail::kRows - 1);
        screen.row = detail::kRows - 1;
        detail::presentScroll();
    } else {
        ++screen.row;
    }
    screen.column = 1;
}

}  // namespace

namespace detail {

const VideoBuffer& videoBuffer() {
    return screen;
}

void resetVideoBuffer() {
    screen = VideoBuffer{};
    // Runs after the assignment because blankRow takes its attribute from the fresh buffer.
    for (int row = 1; row <= kRows; ++row) blankRow(row);
}

}  // namespace detail

// Positions off the screen are pulled to the nearest edge: (30, 0) becomes (25, 1). This also
// drops a wrap still waiting at column 81.
void setCursor(int row, int column) {
    screen.row = std::clamp(row, 1, detail::kRows);
    screen.column = std::clamp(column, 1, detail::kColumns);
    detail::presentChange();
}

int cursorRow() {
    return screen.row;
}
int cursorColumn() {
    // A waiting wrap is reported as column 80, not 81.
    return std::min(screen.column, detail::kColumns);
}

// Affects later writes and blanked rows only; cells already written keep their attribute.
// Foregrounds 16-31 set the top bit: setColour(20, 1) gives 4 | 10h | 80h = 94h, while
// foregroundColour still returns 20.
void setColour(int foreground, int background) {
    screen.foreground = foreground & 31;
    screen.background = background & 7;
    screen.attribute = static_cast<std::uint8_t>(
        (screen.foreground & 15) | (screen.background << 4) | (screen.foreground >= 16 ? 0x80 : 0));
}

int foregroundColour() {
    return screen.foreground;
}
int backgroundColour() {
    return screen.background;
}

void showCursor(bool visible) {
    screen.cursorVisible = visible;
    detail::presentChange();
}

void print(const Bytes& text) {
    detail::checkBreakAtWrite();
    if (text.empty()) return;
    // The fit rule: a text that fits on a whole row is not split over two.
    const auto room = static_cast<std::size_t>(detail::kColumns + 1 - screen.column);
    // At column 71 there is room for 10: 11 characters start on the next row, but 81 or more start
    // here and are split. At column 81 the room is 0, so any text of up to 80 moves down.
    if (text.size() > room && text.size() <= detail::kColumns) {
        advanceRow();
        detail::presentLineEnd(true);
    }
    std::size_t next = 0;
    while (next < text.size()) {
        if (screen.column > detail::kColumns) {
            advanceRow();
            detail::presentLineEnd(true);
        }
        // Stops at the row's end: 100 characters from column 71 go out as 10, 80 and 10, leaving
        // the cursor at column 11.
        const std::size_t count = std::min(
            text.size() - next, static_cast<std::size_t>(detail::kColumns + 1 - screen.column));
        // Locals, so that the stores of character cells need not reload them.
        testing::Cell* cells = &cellAt(screen.row, screen.column);
        const char* from = text.data() + next;
        const std::uint8_t attribute = screen.attribute;
        for (std::size_t i = 0; i < count; ++i) {
            cells[i] = testing::Cell{static_cast<std::uint8_t>(from[i]), attribute};
        }
        screen.column += static_cast<int>(count);
        detail::presentRowWritten(screen.row - 1);
        detail::presentText(text.data() + next, count, screen.attribute);
        next += count;
    }
    detail::presentChange();
}

void newLine() {
    detail::checkBreakAtWrite();
    advanceRow();
    detail::presentLineEnd(false);
    detail::presentChange();
}

// A text that exactly fills the row leaves its wrap waiting, so newLine advances just once and no
// blank row follows.
void printLine(const Bytes& text) {
    print(text);
    newLine();
}

void clearScreen() {
    detail::checkBreakAtWrite();
    // Row 25 is blanked too, though it never scrolls, and all rows take the current colour.
    for (int row = 1; row <= detail::kRows; ++row) blankRow(row);
    screen.row = 1;
    screen.column = 1;
    detail::presentClear();
    detail::presentChange();
}

// Leaves the cursor and current colour alone. A position off the screen is ignored, but only after
// the break check.
void putCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    detail::checkBreakAtWrite();
    if (!onScreen(row, column)) return;
    cellAt(row, column) = testing::Cell{character, attribute};
    detail::presentRowWritten(row - 1);
    detail::presentChange();
}

void putAttribute(int row, int column, std::uint8_t attribute) {
    detail::checkBreakAtWrite();
    if (!onScreen(row, column)) return;
    cellAt(row, column).attribute = attribute;
    detail::presentRowWritten(row - 1);
    detail::presentChange();
}

namespace testing {

Cell cell(int row, int column) {
    return onScreen(row, column) ? cellAt(row, column) : Cell{' ', detail::kDefaultAttribute};
}

Bytes rowText(int row) {
    Bytes text;
    if (row < 1 || row > detail::kRows) return text;
    for (const Cell& c : detail::rowCells(screen, row - 1))
        text.push_back(static_cast<char>(c.character));
    return text;
}

}  // namespace testing

}  // namespace dos
