// The text-match pause: its windows, the positions it leaves, the key line and the scan after it.
#include "engine/match_pause.h"

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "tests/engine/engine_fixture.h"

namespace sifter::test {
namespace {

using MatchPauseTest = EngineTest;

// 200 labelled blocks; NEEDLE at offset 10 of blocks 0, 99 and 199.
std::string pauseFile() {
    std::string bytes = EngineTest::labelledBlocks(200);
    for (int block : {0, 99, 199}) bytes.replace(block * kBlockSize + 10, 6, "NEEDLE");
    return bytes;
}

Bytes drainKeys() {
    Bytes keys;
    for (Bytes key = dos::pollKey(); !key.empty(); key = dos::pollKey()) keys += key;
    return keys;
}

TEST_F(MatchPauseTest, WindowsAndPositionsAfterEachKey) {
    struct Row {
        int row;
        std::string start;  // the first 8 characters, or "" for an empty row
    };
    struct Case {
        const char* name;
        int block;  // the reported block; the pause starts just after it
        Bytes keys;
        std::vector<Row> rows;
        std::int64_t position;
        bool interactive = false;
        Bytes left = "";
    } cases[] = {
        {"BACKSPACE once", 99, "\b\r", {{1, "    L095"}, {5, "--  L099"}, {6, ""}}, 7000},
        {"BACKSPACE three times",
         99,
         "\b\b\b\r",
         {{1, "    L085"}, {15, "--  L099"}, {16, ""}},
         7000},
        // 25 lines from row 1 scroll the first two away.
        {"BACKSPACE five times", 99, "\b\b\b\b\b\r", {{1, "    L077"}, {23, "--  L099"}}, 7000},
        {"a sixth BACKSPACE", 99, "\b\b\b\b\b\b\r", {{1, "    L072"}, {23, "    L094"}}, 6650},
        {"a seventh BACKSPACE", 99, "\b\b\b\b\b\b\b\r", {{1, "    L067"}, {23, "    L089"}}, 6300},
        {"BACKSPACE at the first block", 0, "\b\r", {{1, "--  L000"}, {5, "    L004"}}, 350},
        {"BACKSPACE again at the start",
         1,
         "\b\b\r",
         {{1, "--  L000"}, {5, "    L004"}, {6, ""}},
         350},
        {"SPACE", 99, " \r", {{1, "    L100"}, {5, "    L104"}, {6, ""}}, 7350},
        {"SPACE near the end",
         197,
         " ",
         {{1, "    L198"}, {2, "--  L199"}, {3, ""}, {5, ""}},
         14000},
        {"last block, command line: no stop", 199, "kk", {{1, ""}}, 14000, false, "k"},
        {"last block, interactive: one key", 199, "kk", {{1, ""}}, 14000, true, ""},
    };
    drive->write("FILE.BIN", pauseFile());
    state.fileName = "C:\\FILE.BIN";
    searchFor("needle");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.frontEnd = c.interactive ? interactiveFrontEnd() : commandLineFrontEnd();
        dos::openRead(state.scanStream, state.fileName);
        dos::seek(state.scanStream, (c.block + 1) * kBlockSize);
        dos::clearScreen();
        dos::testing::pushKeys(c.keys);
        state.statusShown = 1;
        textMatchPause();
        for (const Row& r : c.rows) EXPECT_EQ(row(r.row).substr(0, 8), r.start) << "row " << r.row;
        EXPECT_EQ(dos::position(state.scanStream), c.position);
        EXPECT_EQ(row(25), "");
        EXPECT_EQ(state.statusShown, 0);
        EXPECT_EQ(drainKeys(), c.left);
        dos::close(state.scanStream);
    }
}

TEST_F(MatchPauseTest, WindowLinesColours) {
    drive->write("FILE.BIN", pauseFile());
    state.fileName = "C:\\FILE.BIN";
    searchFor("needle");
    for (int colour : {7, 2}) {
        state.textColour = colour;
        dos::openRead(state.scanStream, state.fileName);
        dos::seek(state.scanStream, 100 * kBlockSize);
        dos::clearScreen();
        dos::testing::pushKeys("\b\r");
        textMatchPause();
        // Other pieces indented in green, or red when the report colour is green.
        EXPECT_EQ(attribute(1, 1), colour == 2 ? 4 : 2);
        EXPECT_EQ(attribute(1, 5), colour == 2 ? 4 : 2);
        // The match highlighted as in a report line, and its trailing cell in the report colour.
        EXPECT_EQ(attribute(5, 1), 14);
        EXPECT_EQ(attribute(5, 14), colour);
        EXPECT_EQ(attribute(5, 15), 14);
        EXPECT_EQ(attribute(5, 20), 14);
        EXPECT_EQ(attribute(5, 21), colour);
        EXPECT_EQ(attribute(5, 75), colour);
        dos::close(state.scanStream);
    }
}

TEST_F(MatchPauseTest, KeyLine) {
    const std::string keys = "ESC-Quit|<ENTER> Next Match|<SPACE> +5 Lines|<BACKSPACE> -5 Lines|";
    struct Case {
        Bytes place;
        std::string name;  // columns 68-79
    } cases[] = {{"C:\\SUB\\verylongname.txt", "VERYLONGNAME"},
                 {"C:\\A\\b.c", "B.CZZZZZZZZZ"},
                 {"a.b", "A.BZZZZZZZZZ"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        for (int column = 1; column <= 80; ++column) dos::putCell(25, column, 'Z', 7);
        state.fileName = c.place;
        showKeyLine();
        const std::string line = dos::testing::rowText(25);
        EXPECT_EQ(line.substr(1, 66), keys);
        EXPECT_EQ(line.substr(67, 12), c.name);
        EXPECT_EQ(line[0], 'Z');
        EXPECT_EQ(attribute(25, 1), 7);
        for (int column = 2; column <= 67; ++column) {
            EXPECT_EQ(attribute(25, column), line[column - 1] == '|' ? 9 : 14) << column;
        }
        for (int column : {10, 29, 46, 67}) EXPECT_EQ(line[column - 1], '|');
        for (int column = 68; column <= 79; ++column) EXPECT_EQ(attribute(25, column), 12);
        EXPECT_EQ(attribute(25, 80), 7);
    }
}

TEST_F(MatchPauseTest, SixthBackspaceAtBlock99ReportsBlocks95To99AgainAndCopiesOnce) {
    std::string file = labelledBlocks(110);
    file.replace(99 * kBlockSize + 10, 6, "NEEDLE");
    state.textPause = 1;
    openCopyFile();
    searchFor("needle");
    // A key for each poll of blocks 0-99, six BACKSPACEs and ENTER, polls of blocks 95-99, ENTER.
    dos::testing::pushKeys(std::string(100, 'x') + "\b\b\b\b\b\b\r" + std::string(5, 'x') + "\r");
    ASSERT_TRUE(scanBytes(file));
    EXPECT_EQ(state.blocksReported, 2);
    // The sixth window (blocks 70-94) stands above the second report of block 99.
    EXPECT_EQ(row(22).substr(0, 8), "    L094");
    EXPECT_EQ(row(23).substr(0, 8), "--  L099");
    EXPECT_EQ(copyFile(),
              copyHeader("needle") + "--  " + file.substr(99 * kBlockSize, 70) + "\r\n");
}

TEST_F(MatchPauseTest, TabMatchesInTheScanButNeverInAWindow) {
    state.textPause = 1;
    searchFor("a\tb");
    dos::testing::pushKeys("x\b");
    // Five blocks: the window from the start reaches the end and the pause ends by itself.
    ASSERT_TRUE(scanBytes("A\tB" + std::string(347, '.')));
    EXPECT_EQ(state.blocksReported, 1);
    EXPECT_EQ(row(1).substr(0, 7), "    A B");
    EXPECT_EQ(attribute(1, 5), 2);
}

}  // namespace
}  // namespace sifter::test
