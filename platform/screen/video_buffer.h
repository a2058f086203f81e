// The video buffer (screen.cpp): what the programs wrote, cell by cell. The presenters read it;
// nothing outside platform/ (and its tests) includes this header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"
#include "platform/testing.h"

namespace dos::detail {

inline constexpr int kRows = kScreenRows;
inline constexpr int kColumns = kScreenColumns;
inline constexpr std::uint8_t kDefaultAttribute = 0x07;  // light grey on black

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
    int foreground = colour::kLightGrey;
    int background = colour::kBlack;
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

}  // namespace dos::detail
