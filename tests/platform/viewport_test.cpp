// Where the 80x25 screen stands in a terminal of another size.
#include "platform/screen/viewport.h"

#include <gtest/gtest.h>

namespace {

using dos::detail::columnShown;
using dos::detail::fullScreenFits;
using dos::detail::terminalRowOf;

TEST(Viewport, Row25IsAlwaysOnTheTerminalsLastRowAndTheTopRowsGoFirst) {
    struct Case {
        int terminalRows;
        int screenRow;  // from 0
        int shownOn;    // -1: not shown
    };
    const Case cases[] = {
        {25, 0, 0},   {25, 23, 23}, {25, 24, 24},                // the PC's own size
        {24, 0, -1},  {24, 1, 0},   {24, 23, 22}, {24, 24, 23},  // row 1 is the one not shown
        {40, 0, 0},   {40, 23, 23}, {40, 24, 39},                // a tall one: a gap above row 25
        {10, 14, -1}, {10, 15, 0},  {10, 23, 8},  {10, 24, 9},   // what fits
        {1, 23, -1},  {1, 24, 0},   {25, 25, -1}, {25, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminalRowOf(c.screenRow, c.terminalRows), c.shownOn)
            << c.terminalRows << " rows, screen row " << c.screenRow;
    }
}

TEST(Viewport, TheRowsHiddenAboveAreThePresentersChoice) {
    struct Case {
        int terminalRows;
        int hiddenAbove;
        int screenRow;
        int shownOn;
    };
    const Case cases[] = {
        {24, 0, 0, 0},  {24, 0, 22, 22}, {24, 0, 23, -1}, {24, 0, 24, 23},  // row 24 not shown
        {24, 1, 0, -1}, {24, 1, 23, 22},                                    // row 1 not shown
        {24, 5, 0, -1}, {24, 5, 1, 0},                                      // at most one hidden
        {25, 1, 0, 0},  {10, 3, 3, 0},   {10, 3, 11, 8},  {10, 3, 12, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminalRowOf(c.screenRow, c.terminalRows, c.hiddenAbove), c.shownOn)
            << c.terminalRows << " rows, " << c.hiddenAbove << " above, screen row " << c.screenRow;
    }
}

TEST(Viewport, ColumnsStartAtTheLeft) {
    EXPECT_TRUE(columnShown(79, 80));
    EXPECT_TRUE(columnShown(79, 200));
    EXPECT_FALSE(columnShown(80, 200));  // beyond the screen
    EXPECT_FALSE(columnShown(60, 60));
}

TEST(Viewport, TheFullScreenProgramNeeds80By24) {
    EXPECT_TRUE(fullScreenFits(24, 80));
    EXPECT_TRUE(fullScreenFits(60, 200));
    EXPECT_FALSE(fullScreenFits(23, 80));
    EXPECT_FALSE(fullScreenFits(24, 79));
}

}  // namespace
