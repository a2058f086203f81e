// The video buffer: what each screen operation leaves in the 80x25 cells.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"

namespace {

using dos::testing::cell;
using dos::testing::rowText;

// Checks how printing, new lines, clearing and direct cell writes change the 80x25 screen model,
// reading it back through rowText and cell rather than from terminal output. Rows and columns
// count from 1, and row 25 stays outside scrolling, which moves rows 1-24 only. SetUp restarts the
// screen before each test, and some tests rely on that by printing at once and expecting their
// text at row 1, column 1. The usual path is to place the cursor, act, then compare rows,
// attribute bytes and cursor.
class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { dos::testing::startForTests(); }

    // Row r holds "ROW r" followed by blanks.
    static void fillRows() {
        for (int row = 1; row <= 25; ++row) {
            // Each row is addressed directly, because ending the lines with new lines would scroll
            // the screen from row 24 on.
            dos::setCursor(row, 1);
            dos::print("ROW " + std::to_string(row));
        }
    }

    static std::string rowStart(int row, std::size_t length) {
        return rowText(row).substr(0, length);
    }
};

// Where a text printed, or a new line, from a place on the screen leaves the rows and the
// cursor. Rows 1-25 hold "ROW 1" to "ROW 25" beforehand where the case says so.
TEST_F(ScreenTest, PrintsAndNewLinesLeaveRowsAndCursor) {
    struct Place {
        int row, column;
    };
    struct Case {
        const char* what;
        bool filled;
        Place from;
        std::string text;
        bool newLine;                                   // after the text
        std::vector<std::pair<int, std::string>> rows;  // the start of these rows afterwards
        Place cursor;
    };
    const std::string blank(80, ' ');
    // 100 characters printed from column 75: the six a's fill columns 75-80, the b's take all of
    // row 2, and the c's end at column 14 of row 3, so the cursor waits at column 15. Being longer
    // than a row, the text is not moved to a fresh row first, unlike the ten digits of the case
    // before it.
    const std::string wide = std::string(6, 'a') + std::string(80, 'b') + std::string(14, 'c');
    const Case cases[] = {
        {"a text that does not fit the rest of its row starts on the next",
         false,
         {1, 75},
         "0123456789",
         false,
         {{1, blank}, {2, "0123456789 "}},
         {2, 11}},
        {"a text longer than a row wraps at column 80",
         false,
         {1, 75},
         wide,
         false,
         {{1, blank.substr(6) + "aaaaaa"}, {2, std::string(80, 'b')}, {3, wide.substr(86) + " "}},
         {3, 15}},
        {"a new line from row 24 scrolls rows 1-24 and leaves row 25",
         true,
         {24, 10},
         "",
         true,
         {{1, "ROW 2 "}, {23, "ROW 24"}, {24, blank}, {25, "ROW 25"}},
         {24, 1}},
        {"a new line from row 25 scrolls rows 1-24 and leaves row 25",
         true,
         {25, 7},
         "!",
         true,
         {{23, "ROW 24"}, {24, blank}, {25, "ROW 25! "}},
         {24, 1}},
        {"a new line above row 24 only moves the cursor",
         true,
         {23, 40},
         "",
         true,
         {{1, "ROW 1 "}, {23, "ROW 23"}},
         {24, 1}},
        {"printing past the end of row 24 scrolls",
         true,
         {24, 75},
         "0123456789",
         false,
         {{23, "ROW 24"}, {24, "0123456789 "}, {25, "ROW 25"}},
         {24, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole table, so each case needs its own restart to lose the rows
        // and cursor of the case before.
        dos::testing::startForTests();
        if (c.filled) fillRows();
        dos::setCursor(c.from.row, c.from.column);
        dos::print(c.text);
        if (c.newLine) dos::newLine();
        // Only the listed rows are compared, and only as far as the expected text goes. The blank
        // that ends "ROW 2 " or "ROW 1 " matters: without it, "ROW 20" or "ROW 10" would match
        // too.
        for (const auto& [row, start] : c.rows) {
            EXPECT_EQ(rowStart(row, start.size()), start) << "row " << row;
        }
        EXPECT_EQ(dos::cursorRow(), c.cursor.row);
        EXPECT_EQ(dos::cursorColumn(), c.cursor.column);
    }
}

TEST_F(ScreenTest, TextThatFillsTheRowExactlyStaysOnIt) {
    // Ten characters from column 71 end exactly at column 80, so the fit rule must not move them
    // to row 2.
    dos::setCursor(1, 71);
    dos::print("0123456789");
    EXPECT_EQ(rowText(1).substr(70), "0123456789");
    EXPECT_EQ(dos::cursorRow(), 1);
    // The row is full: the next text, however short, and a new line both go to row 2.
    dos::print("X");
    EXPECT_EQ(cell(2, 1).character, 'X');
    dos::setCursor(5, 1);
    // A full row leaves the wrap pending. The new line uses it up and lands on row 6; wrapping at
    // once and then adding a line would give row 7.
    dos::print(std::string(80, 'A'));
    dos::newLine();
    EXPECT_EQ(dos::cursorRow(), 6);
    EXPECT_EQ(dos::cursorColumn(), 1);
}

TEST_F(ScreenTest, TheRowScrolledInIsBlankInTheCurrentColour) {
    fillRows();
    dos::setColour(14, 1);
    dos::setCursor(24, 10);
    dos::newLine();
    EXPECT_EQ(rowText(24), std::string(80, ' '));
    // Background 1 is the high four bits and foreground 14 the low four, giving 0x1e. The rows
    // were filled before setColour, so this value can only come from the scroll.
    EXPECT_EQ(cell(24, 1).attribute, 0x1e);
}

TEST_F(ScreenTest, ClearScreenBlanksAll25RowsInTheCurrentColour) {
    fillRows();
    dos::setColour(15, 4);
    dos::clearScreen();
    for (int row = 1; row <= 25; ++row) {
        // ASSERT stops at the first bad cell; EXPECT could report up to 2000 of them.
        ASSERT_EQ(rowText(row), std::string(80, ' '));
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
    // Replaces only the colour: the cell keeps character 0xdb from the write before, while 0x0c
    // gives way to 0x09.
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
    dos::putCell(1, 81, 'X', 7);
    EXPECT_EQ(rowText(1).find('X'), std::string::npos);
}

TEST_F(ScreenTest, ColoursMakeTheAttributeByte) {
    struct Case {
        int foreground, background;
        std::uint8_t attribute;
    };
    // Foregrounds from 16 up set the blink bit, 0x80. So 19 is 16 + 3 and gives 0x83, and 30 on 1
    // gives 0x80 + 0x10 + 0x0e = 0x9e.
    for (const Case c : {Case{7, 0, 0x07}, Case{14, 0, 0x0e}, Case{9, 7, 0x79}, Case{19, 0, 0x83},
                         Case{30, 1, 0x9e}}) {
        dos::setColour(c.foreground, c.background);
        dos::setCursor(1, 1);
        dos::print("x");
        EXPECT_EQ(cell(1, 1).attribute, c.attribute) << c.foreground << "/" << c.background;
        // The colour is reported as it was set, 19 and not 3, so it cannot be worked out from the
        // low four bits of the attribute alone.
        EXPECT_EQ(dos::foregroundColour(), c.foreground);
        EXPECT_EQ(dos::backgroundColour(), c.background);
    }
}

TEST_F(ScreenTest, EveryByteIsOneCellControlBytesIncluded) {
    // The explicit length is needed because the text starts with a zero byte, at which a plain C
    // string would end.
    const std::string text("\x00\x07\x0a\x0d\x1b[2J\xff", 9);
    dos::print(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast keeps 0xff at 255 where char is signed; it would otherwise compare as -1.
        EXPECT_EQ(cell(1, static_cast<int>(i) + 1).character, static_cast<std::uint8_t>(text[i]));
    }
    EXPECT_EQ(dos::cursorColumn(), 10);
}

TEST_F(ScreenTest, PrintLineEndsTheLine) {
    dos::printLine("ABC");
    dos::printLine("DEF");
    // The fourth character shows that nothing of the line end was stored as a cell.
    EXPECT_EQ(rowStart(1, 4), "ABC ");
    EXPECT_EQ(rowStart(2, 4), "DEF ");
    EXPECT_EQ(dos::cursorRow(), 3);
}

}  // namespace
