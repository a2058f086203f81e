// A frame of the screen presenter: the cells of rows 1-25 that changed since the last one are
// sent, the terminal scrolled first where rows 1-24 moved up (so what scrolls off goes into its
// scrollback), and only as much as the terminal's size shows.
#include <algorithm>
#include <string>

#include "platform/screen/terminal_state.h"
#include "platform/screen/viewport.h"
#include "platform/testing.h"

namespace dos::detail {
namespace {

// DOS colour numbers (blue is 1, red 4) to ANSI ones (red is 1, blue 4).
int ansiColour(int dosColour) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[dosColour & 7] + (dosColour & 8);
}

}  // namespace

void emitAttribute(int attribute, bool defaultIsPlain) {
    // The terminal's own colours (line mode's default) are not light grey on black.
    const int wanted =
        defaultIsPlain && attribute == kDefaultAttribute ? kPlainAttribute : attribute;
    if (wanted == presenter.attribute) return;
    const int previous = presenter.attribute;
    presenter.attribute = wanted;
    const int foreground = attribute & 15;
    const int background = (attribute >> 4) & 7;
    const bool sixteenColours = presenter.strings.colours >= 16 && presenter.strings.foreground;
    if (sixteenColours && wanted != kPlainAttribute && previous >= 0 &&
        previous != kPlainAttribute && ((previous ^ attribute) & 0x80) == 0) {
        // The same blinking: only the colour that changed, which keeps a line of the report
        // short on the way to the terminal.
        if ((previous & 15) != foreground) {
            presenter.pending += presenter.strings.foreground(ansiColour(foreground));
        }
        if (((previous >> 4) & 7) != background) {
            presenter.pending += presenter.strings.background(ansiColour(background));
        }
        return;
    }
    presenter.pending += presenter.strings.normal;
    if (wanted == kPlainAttribute) return;
    if (attribute & 0x80) presenter.pending += presenter.strings.blink;
    if (sixteenColours) {
        presenter.pending += presenter.strings.foreground(ansiColour(foreground));
        presenter.pending += presenter.strings.background(ansiColour(background));
    } else if (presenter.strings.colours >= 8 && presenter.strings.foreground) {
        // Only eight colours: brightness is all such a terminal can show of colours 8-15.
        if (foreground >= 8) presenter.pending += presenter.strings.bold;
        presenter.pending += presenter.strings.foreground(ansiColour(foreground & 7));
        presenter.pending += presenter.strings.background(ansiColour(background));
    } else {
        // No colours (or NO_COLOR): as on a monochrome screen, a background is reverse video
        // and a bright colour is bold, so the highlight and the messages still stand out.
        if (background != 0) presenter.pending += presenter.strings.reverse;
        if (foreground >= 8) presenter.pending += presenter.strings.bold;
    }
}

namespace {

void moveCursor(int row, int column) {
    if (row == presenter.cursorRow && column == presenter.cursorColumn) return;
    presenter.pending += presenter.strings.moveTo(row, column);
    presenter.cursorRow = row;
    presenter.cursorColumn = column;
}

}  // namespace

void forgetScreen() {
    for (auto& row : presenter.shown) row.fill(kUnknown);
    presenter.cursorRow = presenter.cursorColumn = kUnknown;
    presenter.attribute = kUnknown;
    presenter.cursorVisible = kUnknown;
    presenter.scrolls = 0;
    presenter.firstChanged = 0;
    presenter.cleared = false;
    presenter.freeLayout = true;
}

namespace {

constexpr int kStatusEntry = kRows - 1;  // row 25's entry in shown

bool blankCell(testing::Cell cell) {
    return (cell.character == ' ' || cell.character == 0) && (cell.attribute & 0x70) == 0;
}

bool blankRow(const ScreenRow& cells) {
    return std::all_of(cells.begin(), cells.end(), blankCell);
}

// How many of rows 1-24 to hide above the terminal's top row: as few as still show the lowest row
// in use (a row with something on it, or the cursor's once it has moved past column 1). So a
// page pause, which waits with the cursor on the empty row 24, shows the whole page above it.
int wantedHiddenAbove(const VideoBuffer& screen) {
    const int hidden = hiddenScreenRows(presenter.rows);
    if (hidden == 0) return 0;
    int lowest = -1;
    for (int row = kRows - 2; row >= 0 && lowest < 0; --row) {
        const bool cursorHere = row == screen.row - 1 && screen.column > 1;
        if (cursorHere || !blankRow(rowCells(screen, row))) lowest = row;
    }
    return std::clamp(lowest - shownScreenRows(presenter.rows) + 1, 0, hidden);
}

// Whether the terminal can scroll its whole screen up from its last row (ind), after erasing
// that row (el) so that row 25 does not move with the rest.
bool canScroll() {
    return !presenter.strings.scrollForward.empty() && !presenter.strings.clearLineEnd.empty() &&
           shownScreenRows(presenter.rows) > 0;
}

// The terminal scrolls up by count rows: the top rows it shows go into its scrollback, and what
// it showed below moves up with them.
void scrollTerminal(int count) {
    const int shownRows = shownScreenRows(presenter.rows);
    count = std::min(count, shownRows);
    if (count <= 0) return;
    presenter.pending += presenter.strings.normal;  // new rows come in the terminal's own blank
    presenter.attribute = kPlainAttribute;
    moveCursor(presenter.rows - 1, 0);
    presenter.pending += presenter.strings.clearLineEnd;
    for (int i = 0; i < count; ++i) presenter.pending += presenter.strings.scrollForward;
    presenter.cursorRow = presenter.cursorColumn = kUnknown;
    for (int row = 0; row < shownRows; ++row) {
        if (row + count < shownRows) {
            presenter.shown[row] = presenter.shown[row + count];
        } else {
            presenter.shown[row].fill(kUnknown);
        }
    }
    presenter.shown[kStatusEntry].fill(kUnknown);
}

// How many of the terminal's top rows hold something, up to its last row in use.
int rowsInUse() {
    for (int row = shownScreenRows(presenter.rows) - 1; row >= 0; --row) {
        const bool used =
            std::any_of(presenter.shown[row].begin(), presenter.shown[row].end(), [](int value) {
                return value != kUnknown &&
                       !blankCell(testing::Cell{static_cast<std::uint8_t>(value & 0xff),
                                                static_cast<std::uint8_t>(value >> 8)});
            });
        if (used) return row + 1;
    }
    return 0;
}

// The terminal's last cell scrolls the terminal when written, unless wrapping is off or the
// terminal waits at the margin (xenl) for the next character, which never comes before a move.
bool lastCellScrolls() {
    return presenter.strings.autoMargin && presenter.strings.marginsOff.empty() &&
           !presenter.strings.newlineGlitch;
}

// A few unchanged cells between the cursor and the next changed one, in the current colour, are
// written again when that is shorter than the cursor move over them.
void rewriteShortGap(const ScreenRow& cells, int terminalRow, int column) {
    constexpr int kLongestGap = 8;
    if (terminalRow != presenter.cursorRow || presenter.cursorColumn == kUnknown) return;
    const int from = presenter.cursorColumn;
    if (column <= from || column - from > kLongestGap) return;
    std::string gap;
    for (int cell = from; cell < column; ++cell) {
        if (cells[static_cast<std::size_t>(cell)].attribute != presenter.attribute) return;
        gap += (*presenter.glyphs)[cells[static_cast<std::size_t>(cell)].character];
    }
    if (gap.size() >= presenter.strings.moveTo(terminalRow, column).size()) return;
    presenter.pending += gap;
    presenter.cursorColumn = column;
}

void drawCells(const VideoBuffer& screen) {
    const int visibleColumns = std::min(kColumns, presenter.columns);
    const ScreenRow blankStatusRow = [] {
        ScreenRow row;
        row.fill(testing::Cell{' ', kDefaultAttribute});
        return row;
    }();
    for (int row = 0; row < kRows; ++row) {
        const int terminalRow = terminalRowOf(row, presenter.rows, presenter.hiddenAbove);
        if (terminalRow < 0) continue;
        const bool statusRow = row == kRows - 1;
        const ScreenRow& cells =
            statusRow && presenter.statusRowBlank ? blankStatusRow : rowCells(screen, row);
        auto& shown = presenter.shown[statusRow ? kStatusEntry : terminalRow];
        for (int column = 0; column < visibleColumns; ++column) {
            const testing::Cell cell = cells[static_cast<std::size_t>(column)];
            const int value = cell.character | cell.attribute << 8;
            if (shown[column] == value) continue;
            if (terminalRow == presenter.rows - 1 && column == presenter.columns - 1 &&
                lastCellScrolls())
                continue;
            rewriteShortGap(cells, terminalRow, column);
            moveCursor(terminalRow, column);
            emitAttribute(cell.attribute, false);
            presenter.pending += (*presenter.glyphs)[cell.character];
            shown[column] = value;
            // At the last column the cursor stays or wraps, depending on the terminal.
            presenter.cursorColumn = column + 1 < presenter.columns ? column + 1 : kUnknown;
        }
    }
}

// Scrolls the terminal to where this frame puts rows 1-24, drawing on the way whatever would
// otherwise pass above its top row unseen.
void placeRows(const VideoBuffer& screen) {
    const int wanted = wantedHiddenAbove(screen);
    if (presenter.freeLayout) {
        presenter.hiddenAbove = wanted;
        return;
    }
    int from = presenter.hiddenAbove;  // where the terminal's rows stand, as far as it can stay
    int moved = 0;                     // rows the terminal scrolls to get there
    if (presenter.cleared) {
        // A clear screen on the terminal's own screen: what it showed scrolls away into its
        // scrollback, as at the first one, rather than being erased.
        if (!presenter.alternateScreen && canScroll()) scrollTerminal(rowsInUse());
        from = 0;
    } else {
        // The rows moved up with the scrolls; fewer rows are hidden above only as far as that
        // keeps the terminal from moving down, which would show a line of its scrollback again.
        from = std::max(0, presenter.hiddenAbove - presenter.scrolls);
        moved = presenter.scrolls + from - presenter.hiddenAbove;
    }
    const int to = std::max(wanted, from);
    if (canScroll()) {
        // Rows written since the last frame that would pass above the terminal's top row unseen
        // are shown on the way, a terminal's height at a time, and so reach its scrollback.
        while (to > from && presenter.firstChanged < to) {
            scrollTerminal(moved);
            presenter.hiddenAbove = from;
            drawCells(screen);
            moved = std::min(to - from, shownScreenRows(presenter.rows));
            from += moved;
        }
        scrollTerminal(moved + to - from);
    }
    presenter.hiddenAbove = to;
}

}  // namespace

void drawFrame() {
    const VideoBuffer& screen = videoBuffer();
    placeRows(screen);
    presenter.scrolls = 0;
    presenter.firstChanged = kRows;
    presenter.cleared = false;
    presenter.freeLayout = false;
    drawCells(screen);
    const int cursorRow = terminalRowOf(screen.row - 1, presenter.rows, presenter.hiddenAbove);
    const int cursorColumn = std::min(screen.column, kColumns) - 1;
    const bool cursorOnTerminal = cursorRow >= 0 && columnShown(cursorColumn, presenter.columns);
    if (cursorOnTerminal) moveCursor(cursorRow, cursorColumn);
    const int visible = screen.cursorVisible && cursorOnTerminal ? 1 : 0;
    if (visible != presenter.cursorVisible) {
        presenter.pending += visible ? presenter.strings.showCursor : presenter.strings.hideCursor;
        presenter.cursorVisible = visible;
    }
}

}  // namespace dos::detail
