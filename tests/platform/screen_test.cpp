// The video buffer: what each screen operation leaves in the 80x25 cells.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"

namespace {

using dos::testing::cell;
using dos::testing::rowText;

// Rows and columns count from 1 as on the screen, while the string from rowText counts from 0, so
// column 71 is index 70. Each test starts from a fresh platform state, and some rely on the cursor
// then being at row 1, column 1.
class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { dos::testing::startForTests(); }

    // Row r holds "ROW r" followed by blanks.
    static void fillRows() {
        for (int row = 1; row <= 25; ++row) {
            dos::setCursor(row, 1);
            dos::print("ROW " + std::to_string(row));
        }
    }

    static std::string rowStart(int row, std::size_t length) {
        return rowText(row).substr(0, length);
    }
};

// Ten characters from column 75 would need columns 75 to 84. Text that fits on one row is not
// split: it moves whole to row 2 and leaves row 1 blank.
TEST_F(ScreenTest, TextThatDoesNotFitTheRestOfTheRowStartsOnTheNext) {
    dos::setCursor(1, 75);
    dos::print("0123456789");
    EXPECT_EQ(rowText(1), std::string(80, ' '));
    EXPECT_EQ(rowStart(2, 11), "0123456789 ");
    EXPECT_EQ(dos::cursorRow(), 2);
    EXPECT_EQ(dos::cursorColumn(), 11);
}

// From column 71 ten characters end exactly at column 80, so nothing moves. The cursor still
// reports row 1, because the step to the next row waits until something more is written.
TEST_F(ScreenTest, TextThatFillsTheRowExactlyStaysOnIt) {
    dos::setCursor(1, 71);
    dos::print("0123456789");
    EXPECT_EQ(rowText(1).substr(70), "0123456789");
    EXPECT_EQ(dos::cursorRow(), 1);
    // The row is full: the next text, however short, and a new line both go to row 2.
    dos::print("X");
    EXPECT_EQ(cell(2, 1).character, 'X');
    dos::setCursor(5, 1);
    dos::print(std::string(80, 'A'));
    // The pending step and the new line count as one move: the cursor lands on row 6, not row 7.
    dos::newLine();
    EXPECT_EQ(dos::cursorRow(), 6);
    EXPECT_EQ(dos::cursorColumn(), 1);
}

// At 100 characters the text fits on no single row, so it is not moved whole. It fills columns 75
// to 80 with 6 characters, row 2 with 80 and row 3 with the last 14, leaving the cursor at column
// 15.
TEST_F(ScreenTest, TextLongerThanARowWrapsAtColumn80) {
    const std::string text = std::string(6, 'a') + std::string(80, 'b') + std::string(14, 'c');
    dos::setCursor(1, 75);
    dos::print(text);
    EXPECT_EQ(rowText(1).substr(74), std::string(6, 'a'));
    EXPECT_EQ(rowText(2), std::string(80, 'b'));
    EXPECT_EQ(rowStart(3, 15), std::string(14, 'c') + " ");
    EXPECT_EQ(dos::cursorRow(), 3);
    EXPECT_EQ(dos::cursorColumn(), 15);
}

TEST_F(ScreenTest, NewLineFromRow24ScrollsRows1To24AndLeavesRow25) {
    fillRows();
    dos::setColour(14, 1);
    dos::setCursor(24, 10);
    dos::newLine();
    EXPECT_EQ(rowStart(1, 6), "ROW 2 ");
    EXPECT_EQ(rowStart(23, 6), "ROW 24");
    EXPECT_EQ(rowText(24), std::string(80, ' '));
    EXPECT_EQ(cell(24, 1).attribute, 0x1e);  // blanked in the current colour
    EXPECT_EQ(rowStart(25, 6), "ROW 25");
    EXPECT_EQ(dos::cursorRow(), 24);
    EXPECT_EQ(dos::cursorColumn(), 1);
}

// Row 25 stays outside the scrolled area even when the cursor is on it. The new line goes to row
// 24, not below, and the "!" written after "ROW 25" stays put.
TEST_F(ScreenTest, NewLineFromRow25ScrollsRows1To24AndLeavesRow25) {
    fillRows();
    dos::setCursor(25, 7);
    dos::print("!");
    dos::newLine();
    EXPECT_EQ(rowStart(23, 6), "ROW 24");
    EXPECT_EQ(rowText(24), std::string(80, ' '));
    EXPECT_EQ(rowStart(25, 8), "ROW 25! ");
    EXPECT_EQ(dos::cursorRow(), 24);
}

TEST_F(ScreenTest, NewLineAboveRow24OnlyMovesTheCursor) {
    fillRows();
    dos::setCursor(23, 40);
    dos::newLine();
    EXPECT_EQ(rowStart(1, 6), "ROW 1 ");
    EXPECT_EQ(dos::cursorRow(), 24);
    EXPECT_EQ(dos::cursorColumn(), 1);
}

// The text does not fit after column 75, so it wraps, and a wrap from row 24 scrolls as a new line
// does. "ROW 24" has moved up to row 23 before the text lands on row 24.
TEST_F(ScreenTest, PrintingPastTheEndOfRow24Scrolls) {
    fillRows();
    dos::setCursor(24, 75);
    dos::print("0123456789");
    EXPECT_EQ(rowStart(23, 6), "ROW 24");
    EXPECT_EQ(rowStart(24, 10), "0123456789");
    EXPECT_EQ(rowStart(25, 6), "ROW 25");
}

TEST_F(ScreenTest, ClearScreenBlanksAll25RowsInTheCurrentColour) {
    fillRows();
    dos::setColour(15, 4);
    dos::clearScreen();
    for (int row = 1; row <= 25; ++row) {
        ASSERT_EQ(rowText(row), std::string(80, ' '));
        // Background 4 is the high four bits and foreground 15 the low four, giving 0x4f. ASSERT
        // ends the test at the first wrong cell instead of reporting up to 2000 of them.
        for (int column = 1; column <= 80; ++column) ASSERT_EQ(cell(row, column).attribute, 0x4f);
    }
    EXPECT_EQ(dos::cursorRow(), 1);
    EXPECT_EQ(dos::cursorColumn(), 1);
}

TEST_F(ScreenTest, DirectWritesMoveNeitherCursorNorColour) {
    dos::setColour(3, 0);
    dos::setCursor(10, 20);
    dos::putCell(25, 80, 'Z', 0x4e);
    dos::putCell(1, 1, 0xdb, 0x0c);
    // Only the colour changes here: the character 0xdb written just before must survive.
    dos::putAttribute(1, 1, 0x09);
    EXPECT_EQ(cell(25, 80).character, 'Z');
    EXPECT_EQ(cell(25, 80).attribute, 0x4e);
    EXPECT_EQ(cell(1, 1).character, 0xdb);
    EXPECT_EQ(cell(1, 1).attribute, 0x09);
    EXPECT_EQ(dos::cursorRow(), 10);
    EXPECT_EQ(dos::cursorColumn(), 20);
    EXPECT_EQ(dos::foregroundColour(), 3);
    // Off-screen cells do not exist.
    dos::putCell(26, 1, 'X', 7);
    // Column 81 must be dropped, not pulled back to column 80, where the X would show up in row 1.
    dos::putCell(1, 81, 'X', 7);
    EXPECT_EQ(rowText(1).find('X'), std::string::npos);
}

TEST_F(ScreenTest, ColoursMakeTheAttributeByte) {
    struct Case {
        int foreground, background;
        std::uint8_t attribute;
    };
    // The attribute is background * 16 plus the low four bits of the foreground, and a foreground
    // of 16 or more sets the blink bit, 0x80. So 19 on 0 gives 0x80 + 3 = 0x83, and 30 on 1 gives
    // 0x80 + 0x10 + 0x0e = 0x9e. The getters still return the full 19 and 30.
    for (const Case c : {Case{7, 0, 0x07}, Case{14, 0, 0x0e}, Case{9, 7, 0x79}, Case{19, 0, 0x83},
                         Case{30, 1, 0x9e}}) {
        dos::setColour(c.foreground, c.background);
        dos::setCursor(1, 1);
        dos::print("x");
        EXPECT_EQ(cell(1, 1).attribute, c.attribute) << c.foreground << "/" << c.background;
        EXPECT_EQ(dos::foregroundColour(), c.foreground);
        EXPECT_EQ(dos::backgroundColour(), c.background);
    }
}

TEST_F(ScreenTest, EveryByteIsOneCellControlBytesIncluded) {
    // The length is given because the text begins with a zero byte, where a plain C string would
    // end.
    const std::string text("\x00\x07\x0a\x0d\x1b[2J\xff", 9);
    dos::print(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        EXPECT_EQ(cell(1, static_cast<int>(i) + 1).character, static_cast<std::uint8_t>(text[i]));
    }
    EXPECT_EQ(dos::cursorColumn(), 10);
}

TEST_F(ScreenTest, PrintLineEndsTheLine) {
    dos::printLine("ABC");
    dos::printLine("DEF");
    EXPECT_EQ(rowStart(1, 4), "ABC ");
    EXPECT_EQ(rowStart(2, 4), "DEF ");
    EXPECT_EQ(dos::cursorRow(), 3);
}

}  // namespace
