// Report lines drawn in runs of one colour must look exactly as if drawn character by character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/report.h"
#include "engine/search_state.h"
#include "platform/dos.h"
#include "platform/testing.h"

namespace sifter::test {
namespace {

// One match: the highlight starts at matchPos and the text colour returns after the match.
void writeCharacterByCharacter(const Bytes& text, int matchPos) {
    const int length = static_cast<int>(state.searchText.size());
    int colour = dos::foregroundColour();
    for (int i = 1; i <= static_cast<int>(text.size()); ++i) {
        if (i == matchPos) colour = 14;
        // Tested after the start of the match, so that an empty search text, where both positions
        // are equal, ends in the text colour and highlights nothing. With NEE at 2, characters 2
        // to 4 are yellow and 5 is back in the text colour.
        if (i == matchPos + length) colour = state.textColour;
        dos::setColour(colour);
        dos::print(Bytes(1, text[static_cast<std::size_t>(i - 1)]));
    }
    dos::setColour(colour);
}

// Takes all 80 columns, so that anything drawn outside the text also counts as a difference.
std::vector<dos::testing::Cell> rowCells(int row) {
    std::vector<dos::testing::Cell> cells;
    for (int column = 1; column <= 80; ++column) cells.push_back(dos::testing::cell(row, column));
    return cells;
}

// Walks the length of a, so b must be at least as long; both come from rowCells here.
bool sameCells(const std::vector<dos::testing::Cell>& a, const std::vector<dos::testing::Cell>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].character != b[i].character || a[i].attribute != b[i].attribute) return false;
    }
    return true;
}

TEST(ReportRunsTest, OneMatchLooksAsDrawnCharacterByCharacter) {
    dos::testing::startForTests();
    state = SearchState{};
    for (const int size : {0, 1, 6, 70}) {
        for (const Bytes& search : {Bytes(), Bytes("N"), Bytes("NEE")}) {
            for (const int textColour : {3, 14}) {
                // Runs from before the text to beyond it, and so includes matches cut off by its
                // end.
                for (int matchPos = -1; matchPos <= size + 2; ++matchPos) {
                    SCOPED_TRACE(std::to_string(size) + " '" + search + "' " +
                                 std::to_string(textColour) + " " + std::to_string(matchPos));
                    state.searchText = search;
                    state.textColour = textColour;
                    Bytes text;
                    // These lower-case letters never hold N or NEE, so the match comes from
                    // matchPos and not from the content.
                    for (int i = 0; i < size; ++i) text.push_back(static_cast<char>('a' + i % 26));

                    // Both drawings start from a screen cleared in colour 7; otherwise untouched
                    // cells could differ in attribute.
                    dos::setColour(7);
                    dos::clearScreen();
                    dos::setCursor(1, 5);
                    dos::setColour(textColour);
                    writeCharacterByCharacter(text, matchPos);
                    const auto expected = rowCells(1);
                    // A match that reaches the end leaves 14 set, as with NEE at 4 in 6
                    // characters: the return at 7 never comes. writeHighlighted must leave the
                    // same colour for what is printed next.
                    const int expectedColour = dos::foregroundColour();

                    dos::setColour(7);
                    dos::clearScreen();
                    dos::setCursor(1, 5);
                    dos::setColour(textColour);
                    writeHighlighted(text, text, PieceMatch{true, matchPos, 1, {}});
                    EXPECT_TRUE(sameCells(rowCells(1), expected));
                    EXPECT_EQ(dos::foregroundColour(), expectedColour);
                    EXPECT_EQ(dos::cursorColumn(), 5 + size);
                }
            }
        }
    }
}

TEST(ReportRunsTest, OnlyBytes01To0EAnd1AAreBlanked) {
    Bytes all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    Bytes blanked = all;
    blankControlBytes(blanked);
    for (int b = 0; b < 256; ++b) {
        // 00h, 0Fh and 1Bh lie just outside the blanked values and must come through unchanged.
        const bool control = (b >= 0x01 && b <= 0x0E) || b == 0x1A;
        EXPECT_EQ(blanked[static_cast<std::size_t>(b)],
                  control ? ' ' : all[static_cast<std::size_t>(b)])
            << "byte " << b;
    }
}

}  // namespace
}  // namespace sifter::test
