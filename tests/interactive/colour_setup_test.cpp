/*
 * Feeds typed answers to the colour menu and checks the report colour it stores, the number reader
 * behind it, and two timed notices shown on the search form. Keys are queued before the menu runs,
 * and results are read from the shared state, the screen, and the records of tones and waited
 * ticks. The fixture resets that state, so a colour chosen in one test does not reach the next.
 */
#include "interactive/colour_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interactive/front_end.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/interactive/screen_checks.h"
#include "tests/support/golden_screen.h"

namespace sifter {
namespace {

using dos::testing::cell;
using test::attributeOf;
using test::textAt;

class ColourSetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dos::testing::startForTests();
        state = SearchState{};
        dos::setColour(2, 0);
        dos::clearScreen();
    }
};

TEST_F(ColourSetupTest, MenuAnswersSetTheReportColour) {
    struct Case {
        const char* typed;
        int colour;
    };
    // Choices 1, 2, 4 and 5 give colours 9, 2, 12 and 7; the other answers here fall back to 3.
    // Halves round to the even neighbour: "2.5" is choice 2, while "3.5" becomes choice 4 and so
    // colour 12.
    const Case cases[] = {
        {"4", 12},   {" 2", 2}, {"5abc", 7}, {"abc", 3}, {"", 3},      {"2.5", 2}, {"3.5", 12},
        {"&H4", 12}, {"0", 3},  {"6", 3},    {"-1", 3},  {"40000", 3}, {"1", 9},
    };
    for (const Case& c : cases) {
        // 99 is not among the expected colours, so a menu that stored nothing would fail even
        // where the default is expected.
        state.textColour = 99;
        dos::clearScreen();
        dos::testing::pushKeys(std::string(c.typed) + "\r");
        runColourMenu();
        EXPECT_EQ(state.textColour, c.colour) << '"' << c.typed << '"';
    }
}

TEST_F(ColourSetupTest, NumberReader) {
    struct Case {
        const char* text;
        long value;
    };
    // Reading stops at the first character that does not fit, so "1 2" is 1 and "- 4" is 0. A bare
    // "&" prefix means octal, as "&O" does: "&17" is 1 * 8 + 7 = 15, and "&8" is 0 because 8 is no
    // octal digit. "32767.4" still rounds into range.
    const Case cases[] = {
        {" \t\n7", 7}, {"+3", 3},        {"-2.5", -2},       {"1.5", 2},         {"4.", 4},
        {".5", 0},     {"1 2", 1},       {"- 4", 0},         {"&O17", 15},       {"&q17", 15},
        {"&B101", 5},  {"&17", 15},      {"&h1F", 31},       {"&", 0},           {"&8", 0},
        {"x4", 0},     {"32767", 32767}, {"-32768", -32768}, {"32767.4", 32767},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readMenuNumber(c.text), c.value) << '"' << c.text << '"';
    }
    // Beyond the 16-bit range: no choice, whatever the digits would wrap to.
    for (const char* text : {"32767.6", "-32769", "65539", "&H10003", "99999999999999999999999"}) {
        // "32767.6" rounds to 32768, one above the largest signed 16-bit value, and "-32769" is
        // one below the smallest.
        EXPECT_EQ(colourForChoice(readMenuNumber(text)), 3) << text;
    }
}

TEST_F(ColourSetupTest, MenuScreen) {
    // Starting from other colours than the fixture's lets the full comparison show cells that kept
    // the earlier colour.
    dos::setColour(14, 1);
    dos::clearScreen();
    dos::testing::pushKeys("4\r");
    runColourMenu();
    // Every cell and colour of the menu, the typed answer included.
    const std::string differences = test::compareWithGolden("colour_menu.txt");
    EXPECT_TRUE(differences.empty()) << differences;
    // Checked by hand against the menu as users know it.
    EXPECT_EQ(textAt(6, 34, 11), "COLOR SETUP");
    EXPECT_EQ(textAt(7, 27, 26), std::string(26, '\xC4'));
    EXPECT_EQ(textAt(7, 53, 1), "\xDB");
    EXPECT_EQ(textAt(15, 30, 21), " 3.)   CYAN (DEFAULT)");
    EXPECT_EQ(cell(16, 31).attribute, attributeOf(12));
    // The prompt is 24 characters long, so the typed digit is echoed at column 23 + 24 = 47.
    EXPECT_EQ(textAt(19, 23, 25), "ENTER SELECTION NUMBER: 4");
    EXPECT_TRUE(test::runHasAttribute(19, 23, 25, attributeOf(0, 7)));
    EXPECT_EQ(dos::cursorRow(), 20);
    EXPECT_EQ(dos::cursorColumn(), 1);
}

TEST_F(ColourSetupTest, BadPlaceSuffixFitsOrMovesToTheNextRow) {
    // The ticks spent on the tones are measured here, so the check below can separate them from
    // the 73 ticks the message stays up.
    const int toneTicks = [] {
        const int before = dos::testing::ticksWaited();
        playWarningTones();
        return dos::testing::ticksWaited() - before;
    }();
    struct Case {
        const char* place;
        int searchFileMode, wildcardMode;
        int suffixRow, suffixColumn;
        const char* suffix;
    };
    // The place starts at column 38. With 29 characters the suffix starts at 67 and its 14
    // characters end exactly at column 80; one character more would pass the edge, so the suffix
    // moves to column 1 of row 17.
    const Case cases[] = {
        {"C:\\SOMEWHERE\\DEEPER\\FILES.TXT", 0, 0, 16, 67, " IS NOT A FILE"},
        {"C:\\SOMEWHERE\\DEEPER\\FILES2.TXT", 0, 0, 17, 1, " IS NOT A FILE"},
        {"C:\\LISTS\\*.DAT", 1, 1, 16, 52, " IS NOT A SEARCH FILE"},
        {"C:", 0, 0, 16, 40, " IS NOT A FILE"},
        {"C:\\*.DAT", 0, 1, 16, 46, " IS NOT A FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        // Starts again for each case, since the tick count and the tone list are compared as
        // totals of a single call.
        dos::testing::startForTests();
        dos::setColour(2, 0);
        dos::clearScreen();
        dos::setCursor(16, 38);
        dos::print("C:\\SOME OLD ENTRY THAT WAS TYPED HERE");
        state.place = c.place;
        state.searchFileMode = c.searchFileMode;
        state.wildcardMode = c.wildcardMode;
        showBadPlace();

        const std::size_t placeLength = std::strlen(c.place);
        const std::size_t suffixLength = std::strlen(c.suffix);
        EXPECT_EQ(textAt(16, 38, placeLength), c.place);
        EXPECT_EQ(textAt(c.suffixRow, c.suffixColumn, suffixLength), c.suffix);
        EXPECT_TRUE(test::runHasAttribute(16, 38, placeLength, attributeOf(30)));
        EXPECT_TRUE(
            test::runHasAttribute(c.suffixRow, c.suffixColumn, suffixLength, attributeOf(30)));
        if (c.suffixRow == 16) {
            const int end = c.suffixColumn + static_cast<int>(suffixLength);
            // What is left of the old entry must be blank up to column 71. For "C:" the suffix
            // ends at column 53, so 72 - 54 = 18 cells are checked.
            if (end <= 71) {
                EXPECT_EQ(textAt(16, end, 72 - end), std::string(72 - end, ' '));
            }
        }
        EXPECT_EQ(dos::testing::tonesQueued(),
                  (std::vector<std::pair<int, int>>{{900, 2}, {1100, 3}, {900, 2}}));
        EXPECT_EQ(dos::testing::ticksWaited(), toneTicks + 73);
    }
}

TEST_F(ColourSetupTest, ListerMissingNoticeIsErasedAgain) {
    dos::setCursor(21, 29);
    dos::print(std::string(32, 'X'));
    showListerMissing();
    // The row of X shows that the notice blanks its whole 32-cell stretch and does not restore
    // what stood there.
    EXPECT_EQ(textAt(21, 29, 32), std::string(32, ' '));
    EXPECT_EQ(dos::testing::ticksWaited(), 36);
    EXPECT_TRUE(dos::testing::tonesQueued().empty());
    EXPECT_EQ(dos::foregroundColour(), 30);
}

}  // namespace
}  // namespace sifter
