// Where the 80x25 screen stands in a terminal of another size. Nothing outside platform/ (and its
// tests) includes this header.
//
// Row 25 holds what a person must see to go on (the pause prompts, the key line, "Search
// another?"), so it is always on the terminal's last row. Rows 1-24 stand at the top: in a
// taller terminal the rows between them and row 25 stay blank, in a terminal of fewer than 25
// rows the top screen rows are the ones not shown. Columns start at the left; those beyond a
// narrow terminal are not shown.
#pragma once

#include "platform/dos.h"

namespace dos::detail {

// The smallest terminal the full-screen program runs in: with 24 rows only screen row 1 is lost,
// and the form's frames begin on row 2.
inline constexpr int kMinimumTerminalRows = kScreenRows - 1;
inline constexpr int kMinimumTerminalColumns = kScreenColumns;

// The terminal row (from 0) that shows screen row screenRow (from 0), or -1 when it is not shown.
constexpr int terminalRowOf(int screenRow, int terminalRows) {
    if (terminalRows <= 0 || screenRow < 0 || screenRow >= kScreenRows) return -1;
    if (screenRow == kScreenRows - 1) return terminalRows - 1;
    const int hidden = terminalRows >= kScreenRows ? 0 : kScreenRows - terminalRows;
    return screenRow >= hidden ? screenRow - hidden : -1;
}

// Whether screen column column (from 0) is shown.
constexpr bool columnShown(int column, int terminalColumns) {
    return column >= 0 && column < kScreenColumns && column < terminalColumns;
}

constexpr bool fullScreenFits(int terminalRows, int terminalColumns) {
    return terminalRows >= kMinimumTerminalRows && terminalColumns >= kMinimumTerminalColumns;
}

}  // namespace dos::detail
