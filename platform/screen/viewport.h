// Where the 80x25 screen stands in a terminal of another size. Nothing outside platform/ (and its
// tests) includes this header.
//
// Row 25 holds what a person must see to go on (the pause prompts, the key line, "Search
// another?"), so it is always on the terminal's last row. Rows 1-24 stand at the top: in a
// taller terminal the rows between them and row 25 stay blank. A terminal of fewer than 25 rows
// shows as many of rows 1-24 as fit, one after the other; which ones is the presenter's choice
// (the rows above them are hidden), so that what a page of the report holds is on the terminal.
// Columns start at the left; those beyond a narrow terminal are not shown.
#pragma once

#include <algorithm>

#include "platform/dos.h"

namespace dos::detail {

// The smallest terminal the full-screen program runs in: with 24 rows only one of rows 1-24 is
// lost, and the form's frames still fit.
inline constexpr int kMinimumTerminalRows = kScreenRows - 1;
inline constexpr int kMinimumTerminalColumns = kScreenColumns;

// How many of rows 1-24 a terminal of terminalRows rows shows, and how many it cannot.
constexpr int shownScreenRows(int terminalRows) {
    return std::clamp(terminalRows - 1, 0, kScreenRows - 1);
}
constexpr int hiddenScreenRows(int terminalRows) {
    return kScreenRows - 1 - shownScreenRows(terminalRows);
}

// The terminal row (from 0) that shows screen row screenRow (from 0), or -1 when it is not shown,
// with hiddenAbove of rows 1-24 hidden above the terminal's top row (the others not shown are
// below the last one). By default the top rows are the ones hidden.
constexpr int terminalRowOf(int screenRow, int terminalRows, int hiddenAbove) {
    if (terminalRows <= 0 || screenRow < 0 || screenRow >= kScreenRows) return -1;
    if (screenRow == kScreenRows - 1) return terminalRows - 1;
    const int row = screenRow - std::clamp(hiddenAbove, 0, hiddenScreenRows(terminalRows));
    return row >= 0 && row < shownScreenRows(terminalRows) ? row : -1;
}
constexpr int terminalRowOf(int screenRow, int terminalRows) {
    return terminalRowOf(screenRow, terminalRows, hiddenScreenRows(terminalRows));
}

// Whether screen column column (from 0) is shown.
constexpr bool columnShown(int column, int terminalColumns) {
    return column >= 0 && column < kScreenColumns && column < terminalColumns;
}

constexpr bool fullScreenFits(int terminalRows, int terminalColumns) {
    return terminalRows >= kMinimumTerminalRows && terminalColumns >= kMinimumTerminalColumns;
}

}  // namespace dos::detail
