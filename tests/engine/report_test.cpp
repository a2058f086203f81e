// Report lines: the marker, the highlight and the trailing cell.
#include "engine/report.h"

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "tests/engine/engine_fixture.h"

namespace sifter::test {
namespace {

using ReportTest = EngineTest;

// The blank 00h cell that ends every report line.
const std::string kEnd(1, '\0');

TEST_F(ReportTest, HighlightFollowsItsFourSubSteps) {
    struct Case {
        Bytes text;
        std::string block;
        std::string yellow;  // 'Y' for each highlighted character, then the trailing cell
    } cases[] = {
        {"ab", "xxABxxABxx", "..YY..YY..."}, {"ab", "ABAB", "YY..."},
        {"ab", "ABxAB", "YY...."},           {"aa", "AAAA", "YY..."},
        {"ab", "ABxxAB", "YY..YYY"},         {"ab", "xxAB", "..YYY"},
        {"ab", "ABxABxxAB", "YY.....YYY"},   {"", "xyz", "...."},
    };
    state.textColour = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + c.block);
        dos::clearScreen();
        searchFor(c.text);
        ASSERT_TRUE(scanBytes(c.block));
        // Rows 1-4 hold the header; the report line is row 5.
        EXPECT_EQ(row(5), "--  " + c.block + kEnd);
        for (int column = 1; column <= 4; ++column) EXPECT_EQ(attribute(5, column), 14);
        for (std::size_t i = 0; i < c.yellow.size(); ++i) {
            EXPECT_EQ(attribute(5, 5 + static_cast<int>(i)), c.yellow[i] == 'Y' ? 14 : 3)
                << "position " << i + 1;
        }
        EXPECT_EQ(dos::testing::cell(5, 5 + static_cast<int>(c.block.size())).character, 0);
    }
}

TEST_F(ReportTest, ControlBytesShowAsBlanksAndEndedLinesStayOneRow) {
    searchFor("b");
    ASSERT_TRUE(scanBytes(std::string("A\r\nB\x00\x1A\x1B", 7)));
    EXPECT_EQ(row(5), std::string("--  A  B\x00 \x1B", 11) + kEnd);
    EXPECT_EQ(row(6), "");
}

TEST_F(ReportTest, AShortLastBlockMakesAShortLine) {
    searchFor("k");
    ASSERT_TRUE(scanBytes(std::string(70, 'x') + "K" + std::string(29, 'y')));
    EXPECT_EQ(row(5), "--  K" + std::string(29, 'y') + kEnd);
    EXPECT_EQ(dos::testing::cell(5, 35).character, 0);
    EXPECT_EQ(row(6), "");
}

}  // namespace
}  // namespace sifter::test
