/*
 * Draws frames, shadow panels and coloured text on the emulated text screen and reads the cells
 * back. The frame tests set a colour, clear the screen, draw, and then compare characters and
 * attributes both on the shape and just outside it. The colour and cursor that a drawing call
 * leaves current are checked too, because the next print would start from them.
 */
#include "interactive/boxes.h"

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/interactive/screen_checks.h"

namespace sifter {
namespace {

using dos::testing::cell;
using test::attributeOf;

class BoxesTest : public ::testing::Test {
  protected:
    void SetUp() override { dos::testing::startForTests(); }
};

TEST_F(BoxesTest, DoubleFrameLeavesInsideAndColourAlone) {
    dos::setColour(3, 0);
    dos::clearScreen();
    // The marker lies inside the frame and has an attribute of its own, so a frame that filled its
    // interior or recoloured it would be caught.
    dos::putCell(10, 30, 'M', 0x1E);
    drawBox(4, 7, 22, 74, 2);

    const std::uint8_t cyan = attributeOf(3);
    struct Expected {
        int row, column;
        std::uint8_t character;
    };
    for (const Expected& e : {Expected{4, 7, 0xC9}, {4, 74, 0xBB}, {22, 7, 0xC8}, {22, 74, 0xBC}}) {
        EXPECT_EQ(cell(e.row, e.column).character, e.character) << e.row << "," << e.column;
        EXPECT_EQ(cell(e.row, e.column).attribute, cyan);
    }
    // The corners take columns 7 and 74, which leaves 8 to 73 for the horizontal run.
    for (int column = 8; column <= 73; ++column) {
        EXPECT_EQ(cell(4, column).character, 0xCD) << column;
        EXPECT_EQ(cell(22, column).character, 0xCD) << column;
    }
    // Columns 8 and 75, directly right of the two sides, must stay blank: a side is one cell wide.
    for (int row = 5; row <= 21; ++row) {
        EXPECT_EQ(cell(row, 7).character, 0xBA) << row;
        EXPECT_EQ(cell(row, 74).character, 0xBA) << row;
        EXPECT_EQ(cell(row, 8).character, ' ') << row;
        EXPECT_EQ(cell(row, 75).character, ' ') << row;
    }
    EXPECT_EQ(cell(10, 30).character, 'M');
    EXPECT_EQ(cell(10, 30).attribute, 0x1E);
    EXPECT_EQ(dos::foregroundColour(), 3);
    EXPECT_EQ(dos::backgroundColour(), 0);
    // The cursor ends at the start of the row below the frame, 22 + 1 = 23.
    EXPECT_EQ(dos::cursorRow(), 23);
    EXPECT_EQ(dos::cursorColumn(), 1);
}

TEST_F(BoxesTest, SmallestFramesKeepTheirCorners) {
    struct Case {
        int top, left, bottom, right, style;
        const char* row1;
        const char* row2;
    };
    // row1 and row2 are the top row and the one under it. In the first case the second row is
    // already the bottom (4 = 3 + 1); in the second it is the single row of sides.
    const Case cases[] = {
        {3, 10, 4, 13, 1, "\xDA\xC4\xC4\xBF", "\xC0\xC4\xC4\xD9"},  // no vertical pieces
        {3, 10, 5, 11, 2, "\xC9\xBB", "\xBA\xBA"},                  // corners side by side
    };
    for (const Case& c : cases) {
        dos::setColour(7, 0);
        dos::clearScreen();
        drawBox(c.top, c.left, c.bottom, c.right, c.style);
        const auto width = static_cast<std::size_t>(c.right - c.left + 1);
        EXPECT_EQ(test::textAt(c.top, c.left, width), c.row1);
        EXPECT_EQ(test::textAt(c.top + 1, c.left, width), c.row2);
        EXPECT_EQ(test::textAt(c.top, c.right + 1, 1), " ");
    }
}

TEST_F(BoxesTest, ShadowBoxOfTheHelpPages) {
    dos::setColour(2, 0);
    dos::clearScreen();
    drawShadowBox(2, 5, 22, 75, 2, 7, 4);

    const std::uint8_t frame = attributeOf(0, 7);
    // The panel is 75 - 5 + 1 = 71 cells wide, so 69 lie between its corners.
    EXPECT_EQ(test::textAt(2, 5, 71), "\xDA" + std::string(69, '\xC4') + "\xBF");
    EXPECT_EQ(test::textAt(22, 5, 71), "\xC0" + std::string(69, '\xC4') + "\xD9");
    EXPECT_TRUE(test::runHasAttribute(2, 5, 71, frame));
    EXPECT_TRUE(test::runHasAttribute(22, 5, 71, frame));
    for (int row = 3; row <= 21; ++row) {
        EXPECT_EQ(cell(row, 5).character, 0xB3);
        EXPECT_EQ(cell(row, 75).character, 0xB3);
        EXPECT_EQ(cell(row, 75).attribute, frame);
        // The inside is made of full blocks in foreground 7, not of blanks on background 7, hence
        // the different attribute from the frame.
        EXPECT_EQ(test::textAt(row, 6, 69), std::string(69, '\xDB')) << row;
        EXPECT_TRUE(test::runHasAttribute(row, 6, 69, attributeOf(7))) << row;
    }
    // The shadow is shifted two columns left and one row down: columns 3 and 4 on rows 3 to 23,
    // then row 23 from column 3 to 73.
    for (int row = 3; row <= 23; ++row) {
        EXPECT_EQ(test::textAt(row, 3, 2), "\xB1\xB1") << row;
        EXPECT_TRUE(test::runHasAttribute(row, 3, 2, attributeOf(4))) << row;
    }
    EXPECT_EQ(test::textAt(23, 3, 71), std::string(71, '\xB1'));
    EXPECT_TRUE(test::runHasAttribute(23, 3, 71, attributeOf(4)));
    // Nothing beyond the panel and its shadow.
    EXPECT_EQ(test::textAt(2, 3, 2), "  ");
    EXPECT_EQ(test::textAt(23, 74, 7), "       ");
    EXPECT_EQ(test::textAt(3, 76, 5), "     ");
    EXPECT_EQ(dos::foregroundColour(), 0);
    EXPECT_EQ(dos::backgroundColour(), 7);
}

TEST_F(BoxesTest, PiecesEndInTheColourOfTheLast) {
    // The pieces touch: "AB" fills columns 10 and 11 and "CD" starts at 12, so the two attribute
    // checks sit on both sides of the colour change.
    const ScreenPiece pieces[] = {{5, 10, 4, 7, "AB"}, {5, 12, 1, 7, "CD"}};
    drawPieces(pieces);
    EXPECT_EQ(test::textAt(5, 10, 4), "ABCD");
    EXPECT_EQ(cell(5, 11).attribute, attributeOf(4, 7));
    EXPECT_EQ(cell(5, 12).attribute, attributeOf(1, 7));
    EXPECT_EQ(dos::foregroundColour(), 1);
    EXPECT_EQ(dos::backgroundColour(), 7);
}

}  // namespace
}  // namespace sifter
