/*
 * Checks the four help pages and the key loop that moves between them. drawHelpPage() paints one
 * page over whatever is on the screen, while runHelpViewer() reads queued keys, turns pages on
 * PgUp and PgDn, and returns on Esc. The colour a page leaves current matters to the viewer,
 * because the clear at a page turn uses it.
 */
#include "interactive/help_viewer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/interactive/screen_checks.h"
#include "tests/support/golden_screen.h"

namespace sifter {
namespace {

using dos::testing::cell;
using test::attributeOf;
using test::textAt;

// An extended key arrives as two bytes, a zero and a scan code. The length must be given, since
// the plain constructor would stop at the zero and make an empty string.
const std::string kPgDn("\0\x51", 2);
const std::string kPgUp("\0\x49", 2);
const std::string kEsc = "\x1B";

class HelpViewerTest : public ::testing::Test {
  protected:
    // The starting colour differs from the blue on light grey that a page leaves, so a cleared
    // screen can be told from an untouched one.
    void SetUp() override {
        dos::testing::startForTests();
        dos::setColour(2, 0);
        dos::clearScreen();
    }
};

// Each page, cell by cell and colour by colour, as the golden files lay it out: panel, shadow,
// footer and every piece of text at its row and column.
TEST_F(HelpViewerTest, PagesMatchTheirGoldenScreens) {
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        dos::setColour(14, 1);
        dos::clearScreen();
        drawHelpPage(page);
        const std::string differences =
            test::compareWithGolden("help_page_" + std::to_string(page) + ".txt");
        EXPECT_TRUE(differences.empty()) << differences;
        // The last piece leaves blue on light grey current for the next page turn's clear.
        EXPECT_EQ(dos::foregroundColour(), 1);
        EXPECT_EQ(dos::backgroundColour(), 7);
    }
}

TEST_F(HelpViewerTest, SpotChecksOfThePages) {
    struct Spot {
        int page, row, column;
        const char* text;
        int foreground;
    };
    // The two spots on row 8 of page 4 overlap: the longer text begins at column 30, and its "
    // PLACE TO" begins at 30 + 35 = 65. Its text is continuous, but the colour changes from 1 to 4
    // there.
    const Spot spots[] = {
        {1, 3, 27, "** HELP MENU - SIFTERP **", 1},
        {1, 8, 49, " \"HIGH BIT\" CHARACTERS", 1},
        {1, 15, 20, "P", 0},
        {1, 19, 36, "N", 0},
        {1, 19, 38, "- NO PAUSE.", 1},
        {2, 11, 10, "SEARCH FILE or /r parameter).", 0},
        {2, 11, 53, "ARE ASCII FILES WHICH", 1},
        {2, 19, 59, "-C:\\SIFT.DAT", 1},
        {3, 3, 32, "/r MAY", 0},
        {3, 8, 36, "LSX$.COM MUST", 0},
        {3, 9, 29, " STATEMENT SO IT CAN BE \"SEEN\" BY THE PROGRAM.", 1},
        {4, 8, 30, "WARE\" FILE ON THE \"B\" DRIVE. USE IN PLACE TO", 1},
        {4, 8, 65, " PLACE TO", 4},
        {4, 13, 28, " /C IN THE TEXT SELECTION", 0},
        {4, 19, 30, "5 - DOS WHITE", 0},
    };
    for (const Spot& s : spots) {
        // Without this clear, text from the page drawn before could remain and satisfy a check.
        dos::clearScreen();
        drawHelpPage(s.page);
        EXPECT_EQ(textAt(s.row, s.column, std::strlen(s.text)), s.text)
            << "page " << s.page << " row " << s.row;
        // Looks at the first cell of the text, which is why a colour change within a line has a
        // spot of its own.
        EXPECT_EQ(cell(s.row, s.column).attribute, attributeOf(s.foreground, 7));
    }
}

TEST_F(HelpViewerTest, FooterOfEachPage) {
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        dos::clearScreen();
        drawHelpPage(page);
        EXPECT_EQ(textAt(20, 6, 69), std::string(69, '\xC4'));
        EXPECT_TRUE(test::runHasAttribute(20, 6, 69, attributeOf(0, 7)));
        EXPECT_EQ(textAt(21, 34, 12), "ESC - CANCEL");
        // Comparing two truth values tests both directions: the hint must be there on pages 2 to 4
        // and missing on page 1. The next check does the same for PgDn, missing on page 4.
        EXPECT_EQ(textAt(21, 7, 13) == "\x18 PgUp - MORE", page > 1);
        EXPECT_EQ(textAt(21, 61, 13) == "MORE - PgDn \x19", page < 4);
        if (page == 1) {
            // Where a hint is left out, the full blocks of the panel show through.
            EXPECT_EQ(textAt(21, 7, 13), std::string(13, '\xDB'));
        }
        if (page == 4) {
            EXPECT_EQ(textAt(21, 61, 13), std::string(13, '\xDB'));
        }
        EXPECT_TRUE(test::runHasAttribute(21, 34, 12, attributeOf(0, 7)));
    }
}

TEST_F(HelpViewerTest, OtherKeysRedrawWithoutClearing) {
    // Cell (1, 1) lies outside the panel, so the marker survives redraws and disappears if the
    // screen is cleared. PgUp counts among the other keys here because page 1 has no page before
    // it.
    dos::putCell(1, 1, 'M', 0x0E);
    dos::testing::pushKeys("x\r " + kPgUp + kEsc);
    runHelpViewer();
    EXPECT_EQ(cell(1, 1).character, 'M');
    EXPECT_EQ(textAt(3, 27, 25), "** HELP MENU - SIFTERP **");
}

TEST_F(HelpViewerTest, PageTurnClearsToLightGrey) {
    dos::putCell(1, 1, 'M', 0x0E);
    dos::testing::pushKeys(kPgDn + kEsc);
    runHelpViewer();
    EXPECT_EQ(cell(1, 1).character, ' ');
    // The first page left foreground 1 on background 7 current, and the clear spreads that to the
    // corners of the screen; the shadow is then drawn again in its own colour.
    EXPECT_EQ(cell(1, 1).attribute, attributeOf(1, 7));
    EXPECT_EQ(cell(25, 80).attribute, attributeOf(1, 7));
    EXPECT_EQ(cell(23, 3).character, 0xB1);
    EXPECT_EQ(cell(23, 3).attribute, attributeOf(4));
    EXPECT_EQ(textAt(4, 8, 16), "PLACE TO SEARCH:");
    EXPECT_EQ(textAt(3, 27, 25).find("HELP MENU"), std::string::npos);
}

TEST_F(HelpViewerTest, PagesStopAtBothEnds) {
    // PgDn on page 4 stays there; the PgUp after it reaches page 3, not a page 5 or page 1.
    dos::testing::pushKeys(kPgDn + kPgDn + kPgDn + kPgDn + kPgUp + kEsc);
    runHelpViewer();
    EXPECT_EQ(textAt(3, 8, 23), "PLACE TO SEARCH CONT. -");

    // Without the PgUp, the run ends on page 4 itself, whose footer offers no further page.
    dos::testing::pushKeys(kPgDn + kPgDn + kPgDn + kPgDn + kEsc);
    runHelpViewer();
    EXPECT_EQ(textAt(4, 8, 20), "SEARCH FILE EXAMPLE:");
    EXPECT_NE(textAt(21, 61, 4), "MORE");
}

TEST_F(HelpViewerTest, EscLeavesThePageShown) {
    // The "q" stands for a key typed ahead for whoever reads the keyboard after the viewer. Esc
    // must leave it in the queue, and must leave the page on the screen.
    dos::testing::pushKeys(kPgDn + kEsc + "q");
    runHelpViewer();
    EXPECT_EQ(textAt(4, 8, 16), "PLACE TO SEARCH:");
    EXPECT_EQ(dos::pollKey(), "q");  // nothing read after Esc
}

}  // namespace
}  // namespace sifter
