// Small readers of the hidden test screen shared by the interactive tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos.h"
#include "platform/testing.h"

namespace sifter::test {

// The attribute byte of a colour pair as the form sets it (16-31: blinking).
inline std::uint8_t attributeOf(int foreground, int background = 0) {
    const int blink = foreground >= 16 ? 128 : 0;
    return static_cast<std::uint8_t>((foreground & 15) + 16 * background + blink);
}

inline std::string textAt(int row, int column, std::size_t length) {
    return dos::testing::rowText(row).substr(static_cast<std::size_t>(column - 1), length);
}

// True when every cell of the run has this attribute.
inline bool runHasAttribute(int row, int column, std::size_t length, std::uint8_t attribute) {
    for (std::size_t i = 0; i < length; ++i) {
        if (dos::testing::cell(row, column + static_cast<int>(i)).attribute != attribute) {
            return false;
        }
    }
    return true;
}

}  // namespace sifter::test
