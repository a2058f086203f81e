// The scan of one file: blocks, matching, the copy file, the screen header, row 25 and ESC.
#include "engine/file_scan.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "tests/support/case_pairs.h"

namespace sifter::test {
namespace {

// Feeds byte strings to the scan and compares the resulting copy file, screen cells and shared
// state with expected values built by hand. Three plain tests check upperCase, findText and
// countText on their own; the others use the engine fixture, where searchFor sets the text and
// openCopyFile turns copying on before scanBytes runs the scan. Settings such as displayOff go
// into state beforehand, and results such as blocksReported are read from it afterwards. scanBytes
// returns false when ESC ends the search.
TEST(UpperCase, LettersAndTheSevenCodePageLetters) {
    // The characters ` and { lie next to a and z in ASCII, and @ and [ next to A and Z, so a range
    // one too wide would change them.
    EXPECT_EQ(upperCase("abcxyz`{@[ 09"), "ABCXYZ`{@[ 09");
    for (const CasePair& pair : kCasePairs) {
        EXPECT_EQ(upperCase(Bytes(1, pair.small)), Bytes(1, pair.capital));
        EXPECT_EQ(upperCase(Bytes(1, pair.capital)), Bytes(1, pair.capital));
    }
    // a grave and sharp s have no capital here.
    EXPECT_EQ(upperCase("\x85\xE1"), "\x85\xE1");
}

// Positions count from 1 and 0 means not found. An empty pattern is found at the start position
// itself as long as that lies within the text: start 3 in ABC gives 3, start 4 gives 0, and an
// empty text has no valid start at all.
TEST(FindText, PositionsAndTheEmptyPattern) {
    struct Case {
        int start;
        Bytes text, pattern;
        int expected;
    } cases[] = {
        {1, "ABAB", "AB", 1}, {2, "ABAB", "AB", 3}, {4, "ABAB", "AB", 0}, {1, "AB", "ABC", 0},
        {1, "ABC", "", 1},    {3, "ABC", "", 3},    {4, "ABC", "", 0},    {1, "", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findText(c.start, c.text, c.pattern), c.expected)
            << c.start << " " << c.text << " " << c.pattern;
    }
}

// A match uses up its characters: in AAA the first AA takes positions 1 and 2, and the single A
// left cannot make another. The empty pattern counts as 0 even though findText does find it in the
// same text.
TEST(CountText, NonOverlappingFromTheLeft) {
    EXPECT_EQ(countText("AAAA", "AA"), 2);
    EXPECT_EQ(countText("AAA", "AA"), 1);
    EXPECT_EQ(countText("ABxAB", "AB"), 2);
    EXPECT_EQ(countText("ABC", ""), 0);
}

using ScanTest = EngineTest;

// Overwrites filler instead of inserting, so the result stays kBlockSize long while at plus the
// text length fits in it. A longer text would lengthen the block and shift the blocks joined after
// it.
std::string blockWith(const std::string& text, std::size_t at = 10, char fill = 'x') {
    std::string block(kBlockSize, fill);
    block.replace(at, text.size(), text);
    return block;
}

// Matching sees the bytes as read, and blanking shows only in the written line: the search for CR
// LF b succeeds although the expected line has blanks there. A block is matched by itself, so AB
// with A as the last byte of block 0 and B as the first of block 1 is not found.
TEST_F(ScanTest, CopyFileFollowsTheBlockRules) {
    const std::string hundred = std::string(69, 'x') + "K" + std::string(29, 'y') + "K";
    struct Case {
        const char* name;
        std::string file;
        Bytes text;
        std::vector<std::string> lines;  // the block lines; none: the copy file stays untouched
    } cases[] = {
        {"100 bytes are 70 + 30", hundred, "k", {hundred.substr(0, 70), hundred.substr(70)}},
        {"140 bytes are two blocks, empty text reports each",
         std::string(140, 'z'),
         "",
         {std::string(70, 'z'), std::string(70, 'z')}},
        {"AB split over 69/70", std::string(69, 'x') + "AB" + std::string(69, 'x'), "ab", {}},
        {"no match", std::string(500, 'x'), "needle", {}},
        {"empty file, empty text", "", "", {}},
        {"longer than a block", std::string(300, 'a'), std::string(71, 'a'), {}},
        {"header once, before the first reported block",
         std::string(140, '.') + blockWith("ab") + std::string(140, '.') + blockWith("AB"),
         "Ab",
         {blockWith("ab"), blockWith("AB")}},
        {"control bytes blanked on the block as read, 00h kept",
         blockWith(std::string("A\r\nB\x01\x0E\x0F\x1A\x1B\x00\tZ", 12)),
         Bytes("\r\nb", 3),
         {blockWith(std::string("A  B  \x0F \x1B\x00 Z", 12))}},
        {"u diaeresis matches both its cases",
         blockWith("\x81") + blockWith("\x9A"),
         "\x81",
         {blockWith("\x81"), blockWith("\x9A")}},
        {"a grave matches only itself",
         blockWith("\x85") + blockWith("\x83"),
         "\x85",
         {blockWith("\x85")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive->write("OUT.TXT", "");
        openCopyFile();
        searchFor(c.text);
        ASSERT_TRUE(scanBytes(c.file));
        Bytes expected;
        if (!c.lines.empty()) expected = copyHeader(c.text);
        for (const std::string& line : c.lines) expected += "--  " + line + "\r\n";
        EXPECT_EQ(copyFile(), expected);
    }
}

TEST_F(ScanTest, EveryCodePageCasePairMatchesBothWays) {
    std::vector<CasePair> pairs = {{'a', 'A'}};
    pairs.insert(pairs.end(), std::begin(kCasePairs), std::end(kCasePairs));
    state.displayOff = 1;
    for (const CasePair& pair : pairs) {
        const Bytes small(1, pair.small), capital(1, pair.capital);
        for (const Bytes& text : {small, capital}) {
            SCOPED_TRACE(static_cast<int>(static_cast<std::uint8_t>(text[0])));
            state.blocksReported = 0;
            searchFor(text);
            ASSERT_TRUE(scanBytes(blockWith(small) + blockWith(capital) + blockWith("q")));
            EXPECT_EQ(state.blocksReported, 2);
        }
    }
}

TEST_F(ScanTest, AFileOfMoreThan32767BlocksIsScannedToItsEnd) {
    // The 32768 full blocks take numbers 0 to 32767, which puts NEEDLE in block 32768, one past
    // the largest signed 16-bit value. That last block has 10 bytes and is copied without padding.
    std::string file = std::string(32768 * 70, 'x') + "..NEEDLE..";
    openCopyFile();
    state.displayOff = 1;
    searchFor("needle");
    ASSERT_TRUE(scanBytes(file));
    EXPECT_EQ(copyFile(), copyHeader("needle") + "--  ..NEEDLE..\r\n");
}

// Each reported block appends a 76-byte line (4 for the marker, 70 for the block, 2 for CR LF)
// that itself holds a K. Without a fixed end the scan would keep finding its own output.
TEST_F(ScanTest, TheCopyFileIsScannedOnlyAsFarAsItReachedWhenItsScanBegan) {
    std::string original;
    // Enough lines to overflow the write buffer, so that the file grows during its scan.
    for (int i = 0; i < 2000; ++i) original += blockWith("K");
    drive->write("OUT.TXT", original);
    openCopyFile();
    searchFor("k");
    state.displayOff = 1;
    ASSERT_TRUE(scanExisting("OUT.TXT"));
    std::string expected = original + copyHeader("k", "OUT.TXT");
    for (int i = 0; i < 2000; ++i) expected += "--  " + blockWith("K") + "\r\n";
    EXPECT_EQ(copyFile(), expected);
    EXPECT_EQ(state.blocksReported, 2000);
}

TEST_F(ScanTest, ScreenHeaderAndNotFound) {
    struct Case {
        FrontEnd front;
        int colour;
        std::string searching;
    } cases[] = {{commandLineFrontEnd(), 7, "SEARCHING FOR ** "},
                 {interactiveFrontEnd(), 3, "SEARCHING FOR  ** "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.searching);
        dos::clearScreen();
        state.frontEnd = c.front;
        state.textColour = c.colour;
        searchFor("ab");
        ASSERT_TRUE(scanBytes("", scanFile, "file.bin"));
        EXPECT_EQ(row(1), std::string(50, '\xC4'));
        EXPECT_EQ(attribute(1, 1), 2);
        EXPECT_EQ(attribute(1, 50), 2);
        EXPECT_EQ(row(2), "FILE: C:\\FILE.BIN");
        EXPECT_EQ(attribute(2, 6), 9);
        EXPECT_EQ(attribute(2, 7), 12);
        // Column of the text's first character: the 17 characters of the command line form put it
        // at 18. Then text - 1 is the blank before it and text + 3 the first closing asterisk,
        // past the two letters and a blank.
        const int text = static_cast<int>(c.searching.size()) + 1;
        EXPECT_EQ(row(3), c.searching + "AB **");
        EXPECT_EQ(attribute(3, text - 1), 9);
        EXPECT_EQ(attribute(3, text), 14);
        EXPECT_EQ(attribute(3, text + 1), 14);
        EXPECT_EQ(attribute(3, text + 3), 9);
        EXPECT_EQ(row(4), "");
        EXPECT_EQ(attribute(4, 1), c.colour);
        EXPECT_EQ(row(5), "AB --NOT FOUND");
        EXPECT_EQ(attribute(5, 1), c.colour);
        EXPECT_EQ(attribute(5, 14), c.colour);
        EXPECT_EQ(dos::cursorRow(), 6);
    }
}

// 30000 bytes are more than the 20000 above which the activity indicator is drawn, so row 25 is a
// real check as well.
TEST_F(ScanTest, NothingOnTheScreenWithTheDisplayOff) {
    openCopyFile();
    state.displayOff = 1;
    searchFor("zz");
    ASSERT_TRUE(scanBytes(std::string(30000, 'x')));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), "") << r;
}

TEST_F(ScanTest, ActivityIndicatorEveryThirtyBlocksOfLongFiles) {
    struct Case {
        int size;
        std::uint8_t left, right;  // 0: hidden
    } cases[] = {
        {20000, 0, 0},        // 286 blocks, but not longer than 20000 bytes
        {20001, 0xDF, 0xDC},  // 287 blocks: drawn at 30, 60, ... 270, nine times
        {20930, 0xDF, 0xDC},  // 299 blocks
        {21000, 0xDC, 0xDF},  // 300 blocks: the tenth drawing swaps the pair
        {100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // What the previous file left there.
        dos::putCell(25, 76, 'Z', 7);
        dos::putCell(25, 77, 'Z', 7);
        searchFor("needle");
        ASSERT_TRUE(scanBytes(std::string(c.size, 'x')));
        // Hidden means attribute 0, black on black; the character in the cell is not checked. The
        // Z cells put there beforehand show that a short file hides what an earlier one left.
        if (c.left == 0) {
            EXPECT_EQ(attribute(25, 76), 0);
            EXPECT_EQ(attribute(25, 77), 0);
        } else {
            EXPECT_EQ(dos::testing::cell(25, 76).character, c.left);
            EXPECT_EQ(dos::testing::cell(25, 77).character, c.right);
            EXPECT_EQ(attribute(25, 76), 4);
            EXPECT_EQ(attribute(25, 77), 2);
        }
    }
}

TEST_F(ScanTest, QuitHintRule) {
    struct Case {
        FrontEnd front;
        int copyFileOn;
        bool shown;
    } cases[] = {{commandLineFrontEnd(), 0, true},
                 {commandLineFrontEnd(), 1, false},
                 {interactiveFrontEnd(), 1, true}};
    for (const Case& c : cases) {
        clearStatusRow();
        state.statusShown = 0;
        state.frontEnd = c.front;
        if (c.copyFileOn == 1) openCopyFile();
        searchFor("x");
        ASSERT_TRUE(scanBytes("abc"));
        // find counts from 0, so 35 is column 36, the one checked for its colour below. An absent
        // hint gives npos, which makes the comparison false.
        EXPECT_EQ(row(25).find("ESC - Quit") == 35, c.shown) << row(25);
        if (c.shown) {
            EXPECT_EQ(attribute(25, 36), 14);
        }
        EXPECT_EQ(state.statusShown, c.shown ? 1 : 0);
        dos::close(state.copyStream);
        state.copyFileOn = 0;
    }
}

TEST_F(ScanTest, EscDuringTheScanEndsTheSearchWhereItStands) {
    openCopyFile();
    searchFor("k");
    // Block 0 takes "x", block 1 takes ESC: block 3 is never reached.
    dos::testing::pushKeys("x\x1B");
    EXPECT_FALSE(scanBytes(blockWith("k") + blockWith("q") + blockWith("q") + blockWith("k")));
    EXPECT_EQ(endsOfSearch, 1);
    EXPECT_EQ(row(25), "");
    // Block 0 was reported before ESC came, and its line stays in the copy file.
    EXPECT_EQ(state.blocksReported, 1);
    EXPECT_EQ(copyFile(), copyHeader("k") + "--  " + blockWith("k") + "\r\n");
}

}  // namespace
}  // namespace sifter::test
