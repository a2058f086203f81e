// Readers of the hidden test screen's text, shared by the subsystems' fixtures.
#pragma once

#include <string>

#include "platform/dos.h"
#include "platform/testing.h"

namespace sifter::test {

// Row r without its trailing blanks.
inline std::string row(int r) {
    std::string text = dos::testing::rowText(r);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Rows 1-25, one line each.
inline std::string screen() {
    std::string text;
    for (int r = 1; r <= 25; ++r) text += dos::testing::rowText(r) + "\n";
    return text;
}

// The first row that holds the text; 0 when none does.
inline int rowHolding(const std::string& text) {
    for (int r = 1; r <= 25; ++r) {
        if (dos::testing::rowText(r).find(text) != std::string::npos) return r;
    }
    return 0;
}

}  // namespace sifter::test
