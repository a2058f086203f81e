// The scan against a plain block-by-block scan: the same copy file and the same screen, for every
// kind of file, text and setting. The plain scan calls the engine's own header, report, pause and
// match code, so where no pause comes the scan is held to the block rules too, written out here
// on their own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "engine/file_marks.h"
#include "engine/page_pause.h"
#include "engine/stretch_search.h"
#include "platform/testing.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/case_pairs.h"

namespace sifter::test {
namespace {

// What a search without a pause shows and copies by the rules alone: blocks at bytes 0, 70,
// 140... (an empty file is one empty block), each upper-cased by the one rule and reported once
// when the text lies wholly inside it (an empty text: every non-empty block); a report line is
// "--", two blanks, the block with 01h-0Eh and 1Ah made blanks, and a 00h cell; a copy-file line
// is the same without the cell, behind the five header lines. Colours and the highlight are left
// to the comparison and to the report's own tests.
struct ByTheRules {
    Bytes copy;
    std::int64_t reported = 0;
    std::vector<std::string> rows;  // rows 1-24, each without its trailing blanks
    int cursorRow = 1;
};

char upperByTheRule(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    for (const CasePair& pair : kCasePairs) {
        if (c == pair.small) return pair.capital;
    }
    return c;
}

// Rows 1-24 of a screen cleared before the search: rows scroll, and a text that does not fit
// into the rest of its row (but into a row) starts the next.
class RowsByTheRules {
  public:
    void print(const std::string& text) {
        if (column_ - 1 + text.size() > 80 && text.size() <= 80) newLine();
        for (const char c : text) {
            if (column_ > 80) newLine();
            rows_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = c;
            ++column_;
        }
    }
    void printLine(const std::string& text) {
        print(text);
        newLine();
    }
    void newLine() {
        column_ = 1;
        if (row_ < 24) {
            ++row_;
            return;
        }
        rows_.erase(rows_.begin());
        rows_.emplace_back(80, ' ');
    }
    void into(ByTheRules& outcome) const {
        for (std::string text : rows_) {
            text.erase(text.find_last_not_of(' ') + 1);
            outcome.rows.push_back(text);
        }
        outcome.cursorRow = row_;
    }

  private:
    std::vector<std::string> rows_ = std::vector<std::string>(24, std::string(80, ' '));
    int row_ = 1;
    int column_ = 1;
};

ByTheRules byTheRules(const std::string& file, const Bytes& text, bool interactive, bool display,
                      bool copy) {
    ByTheRules outcome;
    RowsByTheRules screen;
    if (display) {
        screen.printLine(std::string(50, '\xC4'));
        screen.printLine("FILE: C:\\FILE.BIN");
        screen.print(interactive ? "SEARCHING FOR  ** " : "SEARCHING FOR ** ");
        screen.print(text);
        screen.printLine(" **");
        screen.printLine(" ");
    }
    std::size_t at = 0;
    do {
        const std::string block = file.substr(at, 70);
        std::string upper = block;
        for (char& c : upper) c = upperByTheRule(c);
        if (!block.empty() && upper.find(text) != std::string::npos) {
            std::string shown = block;
            for (char& c : shown) {
                if ((c >= '\x01' && c <= '\x0E') || c == '\x1A') c = ' ';
            }
            if (display) screen.printLine("--  " + shown + std::string(1, '\0'));
            if (copy && outcome.reported == 0) {
                outcome.copy = std::string(1, '\0') + "\r\n" + std::string(50, '\xC4') +
                               "\r\nFILE: C:\\FILE.BIN\r\nSEARCHING FOR ** " + text +
                               " **\r\n \r\n";
            }
            if (copy) outcome.copy += "--  " + shown + "\r\n";
            ++outcome.reported;
        }
        at += 70;
    } while (at < file.size());
    if (display && outcome.reported == 0) {
        screen.print(text);
        screen.printLine(" --NOT FOUND");
    }
    screen.into(outcome);
    return outcome;
}

// The scan as the block loop describes it: one read of up to 70 bytes, one key, per block.
void plainScan() {
    SearchState& s = state;
    const bool display = s.displayOff == 0;
    if (display) {
        dos::setColour(2);
        dos::printLine(Bytes(50, '\xC4'));
        pageCheck();
        dos::setColour(9);
        dos::print("FILE: ");
        dos::setColour(12);
        dos::print(upperCase(s.fileName));
        dos::newLine();
        dos::setColour(9);
        pageCheck();
        dos::print(s.frontEnd.searchingFor);
        dos::setColour(14);
        dos::print(s.searchText);
        dos::setColour(9);
        dos::print(" **");
        dos::newLine();
        pageCheck();
        dos::setColour(s.textColour);
        dos::printLine(" ");
        pageCheck();
    }
    const std::int64_t length = dos::length(s.scanStream);
    std::int64_t counter = 0;
    std::uint8_t first = 0xDF, second = 0xDC;
    bool touched = false;
    for (;;) {
        ++counter;
        if (display) {
            if (counter % 30 == 0 && length > 20000) {
                dos::putCell(25, 76, first, 4);
                dos::putCell(25, 77, second, 2);
                std::swap(first, second);
                touched = true;
            } else if (!touched) {
                dos::putAttribute(25, 76, 0);
                dos::putAttribute(25, 77, 0);
                touched = true;
            }
        }
        if (s.statusShown == 0 && !(s.frontEnd.quitHintNeedsNoCopy && s.copyFileOn == 1)) {
            showQuitHint();
        }
        if (dos::pollKey() == "\x1B") {
            clearStatusRow();
            endOfSearch();
        }
        char buffer[kBlockSize];
        std::int64_t left = length - dos::position(s.scanStream);
        std::size_t n = 0;
        if (left > 0) {
            n = dos::read(s.scanStream, buffer,
                          static_cast<std::size_t>(std::min<std::int64_t>(70, left)));
        }
        Bytes text(buffer, n);
        const Bytes upper = upperCase(text);
        const int matchPos = findText(1, upper, s.searchText);
        if (matchPos > 0) {
            if (s.copyFileOn && !s.copyHeaderDone) writeCopyHeader();
            reportBlock(text, upper,
                        PieceMatch{true, matchPos, countText(upper, s.searchText), {}});
        }
        if (dos::position(s.scanStream) >= length || n == 0) break;
    }
    if (s.foundInFile == 0 && display) {
        dos::print(s.searchText);
        dos::print(" --NOT FOUND");
        dos::newLine();
    }
}

struct Setting {
    const char* name;
    bool interactive = false;
    int displayOff = 0;
    int copyFileOn = 0;
    int pagePause = 0;
    int textPause = 0;
    int textColour = 7;
};

const Setting kSettings[] = {
    {"screen and copy file", false, 0, 1},   {"interactive, screen only", true, 0, 0, 0, 0, 3},
    {"copy file only", false, 1, 1},         {"page pause", true, 0, 1, 1, 0, 2},
    {"text-match pause", false, 0, 1, 0, 1}, {"text-match pause, interactive", true, 0, 0, 0, 1, 2},
};

struct Outcome {
    Bytes copy;
    std::string screen;             // character and attribute of every cell, then the cursor
    std::vector<std::string> rows;  // rows 1-24, each without its trailing blanks
    int cursorRow = 0;
    std::int64_t reported = 0;
    int ends = 0;
    int quits = 0;
    bool returned = false;
};

using FastScanTest = EngineTest;

Bytes keyScript(std::mt19937& random, int length) {
    const char keys[] = "xxxxxxxxxx\r\r\r\b\b \x00";
    if (length == 0) return "";
    Bytes script;
    for (int i = 0; i < length; ++i) {
        char key = keys[random() % (sizeof keys - 1)];
        // An extended key: 00h and a scan code.
        script += key == '\0' ? Bytes("\0\x49", 2) : Bytes(1, key);
    }
    // Every run ends: ESC is taken by a block or a pause before the keys run out.
    return script + "\x1B";
}

class Comparison {
  public:
    explicit Comparison(FastScanTest& test) : test_(test) {}

    Outcome run(void (*scanner)(), const Setting& setting, const Bytes& text, const Bytes& keys) {
        state = SearchState{};
        state.frontEnd = setting.interactive ? interactiveFrontEnd() : commandLineFrontEnd();
        state.searchText = text;
        // The reference scan knows the code page's bytes only.
        state.textForms = textform::kCp437;
        state.displayOff = setting.displayOff;
        state.pagePause = setting.pagePause;
        state.textPause = setting.textPause;
        state.textColour = setting.textColour;
        endsOfSearch = 0;
        pageQuits = 0;
        dos::setColour(7);
        dos::clearScreen();
        while (!dos::pollKey().empty()) {
        }
        dos::testing::pushKeys(keys);
        test_.drive->write("OUT.TXT", "");
        if (setting.copyFileOn == 1) EngineTest::openCopyFile();
        Outcome outcome;
        outcome.returned = EngineTest::scanExisting("FILE.BIN", scanner);
        outcome.copy = test_.copyFile();
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                outcome.screen += static_cast<char>(dos::testing::cell(r, c).character);
                outcome.screen += static_cast<char>(dos::testing::cell(r, c).attribute);
            }
        }
        outcome.screen +=
            std::to_string(dos::cursorRow()) + "," + std::to_string(dos::cursorColumn());
        for (int r = 1; r <= 24; ++r) outcome.rows.push_back(row(r));
        outcome.cursorRow = dos::cursorRow();
        outcome.reported = state.blocksReported;
        outcome.ends = endsOfSearch;
        outcome.quits = pageQuits;
        return outcome;
    }

    // Both scans over one file, in every setting.
    void compare(const std::string& file, const Bytes& text, std::uint32_t seed) {
        test_.drive->write("FILE.BIN", file);
        compareWritten(file, text, seed);
    }
    // The same over the file as written already.
    void compareWritten(const std::string& file, const Bytes& text, std::uint32_t seed) {
        for (const Setting& setting : kSettings) {
            SCOPED_TRACE(setting.name);
            std::mt19937 random(seed);
            const Bytes keys =
                keyScript(random, setting.pagePause + setting.textPause > 0 ? 400 : 0);
            Outcome plain = run(plainScan, setting, text, keys);
            Outcome fast = run(scanFile, setting, text, keys);
            EXPECT_EQ(fast.copy, plain.copy);
            EXPECT_TRUE(fast.screen == plain.screen);
            EXPECT_EQ(fast.reported, plain.reported);
            EXPECT_EQ(fast.ends, plain.ends);
            EXPECT_EQ(fast.quits, plain.quits);
            EXPECT_EQ(fast.returned, plain.returned);
            if (setting.pagePause == 0 && setting.textPause == 0) {
                expectTheRules(fast, file, text, setting);
            }
        }
    }

    // The scan without a pause against the rules written out above.
    static void expectTheRules(const Outcome& scan, const std::string& file, const Bytes& text,
                               const Setting& setting) {
        SCOPED_TRACE("by the rules");
        const ByTheRules rules = byTheRules(file, text, setting.interactive,
                                            setting.displayOff == 0, setting.copyFileOn == 1);
        EXPECT_TRUE(scan.copy == rules.copy);
        EXPECT_EQ(scan.reported, rules.reported);
        EXPECT_EQ(scan.rows, rules.rows);
        EXPECT_EQ(scan.cursorRow, rules.cursorRow);
        EXPECT_TRUE(scan.returned);
    }

  private:
    FastScanTest& test_;
};

std::string randomFrom(std::mt19937& random, const std::string& alphabet, std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    return bytes;
}

TEST_F(FastScanTest, SmallFilesOfEverySize) {
    std::mt19937 random(1);
    Comparison comparison(*this);
    for (std::size_t size : {0, 1, 2, 69, 70, 71, 139, 140, 141}) {
        SCOPED_TRACE(size);
        comparison.compare(randomFrom(random, "abAB\r\n x", size), "AB",
                           static_cast<std::uint32_t>(size));
        comparison.compare(randomFrom(random, "aA", size), "A", static_cast<std::uint32_t>(size));
        comparison.compare(randomFrom(random, "ab", size), "", static_cast<std::uint32_t>(size));
    }
}

TEST_F(FastScanTest, RandomBytesWithNeedlesAtBlockAndChunkBoundaries) {
    std::mt19937 random(2);
    std::string file(200000, '\0');
    for (char& c : file) c = static_cast<char>(random());
    // Across a block end, ending at a block end, across and at the reader's chunk boundaries.
    for (std::size_t at : {67u, 350u + 64u, 65520u - 3u, 65520u, 131040u - 6u, 199994u}) {
        file.replace(at, 6, at % 2 == 0 ? "NeEdLe" : "needle");
    }
    for (int i = 0; i < 40; ++i) file.replace(random() % (file.size() - 6), 6, "NEEDLE");
    Comparison comparison(*this);
    comparison.compare(file, "NEEDLE", 2);
    comparison.compare(file, upperCase(std::string(1, file[5000])), 3);
    comparison.compare(file, "", 4);
}

TEST_F(FastScanTest, NeedlesAtTheBoundariesOfLargeReads) {
    std::mt19937 random(8);
    const std::size_t chunk = kChunkSize;      // what the scan reads at once
    const std::size_t mapped = kMappedWindow;  // what it maps at once
    std::string file = randomFrom(random, "abcdefghij \r\n", mapped + 100);
    for (std::size_t at :
         {chunk - 6, chunk - 3, chunk, mapped - 6, mapped - 3, mapped, mapped + 94}) {
        file.replace(at, 6, "NeEdLe");
    }
    Comparison comparison(*this);
    comparison.compare(file, "NEEDLE", 9);
}

// A large window is searched in stretches by every worker at once: the blocks at the stretches'
// boundaries, a text found in most blocks (its stretches left to the scan), and a window of a
// size that is no multiple of a stretch give what one search of the window gives. So does a
// mapped window too small to spread, which the scan reads in stretches alone.
TEST_F(FastScanTest, LargeWindowsSearchedInStretches) {
    for (const std::size_t size : {5 * kStretch + kStretch / 2 + 30, 3 * kStretch + 100}) {
        SCOPED_TRACE(size);
        std::mt19937 random(11);
        std::string file = randomFrom(random, "abcdefghij \r\n", size);
        for (std::size_t edge = kStretch; edge < size; edge += kStretch) {
            // Ending at the boundary, across it, at it, at the end of the block after it.
            for (std::size_t at : {edge - 6, edge - 3, edge, edge + 64}) {
                file.replace(at, 6, "NeEdLe");
            }
        }
        file.replace(size - 6, 6, "needle");  // at the last byte
        Comparison comparison(*this);
        comparison.compare(file, "NEEDLE", 12);
        comparison.compare(file, "J ", 13);
    }
}

// The stretches of a window are spread over the workers: with several, more than one searches
// them (each worker, after its first stretch, holds until another has searched one, or a few
// seconds have passed), and the marks they leave are those of one search of the window.
std::atomic<int> stretchWorkers{0};
void holdForAnotherWorker() {
    thread_local bool counted = false;
    if (counted) return;
    counted = true;
    stretchWorkers.fetch_add(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (stretchWorkers.load() < 2 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(FastScanTest, StretchesAreSpreadOverTheWorkers) {
    std::mt19937 random(12);
    const std::size_t size = kStretchesAtMost * kStretch;
    std::string window = randomFrom(random, "abcdefghij \r\n", size);
    for (std::size_t at = 100; at + 6 < size; at += kStretch / 3) window.replace(at, 6, "needle");
    BlockMatcher matcher;
    prepareMatcher(matcher, "NEEDLE", textform::kDefault);
    std::vector<std::size_t> wanted;
    for (std::size_t from = 0;;) {
        const BlockMatch match = nextMatch(matcher, window.data(), size, from);
        if (match.block >= size) break;
        wanted.push_back(match.block);
        from = match.block + kBlockSize;
    }
    stretchWorkers = 0;
    testing::afterWorkerStretch(holdForAnotherWorker);
    std::vector<std::size_t> found;
    const dos::FileView unmapped{};
    {
        StretchSearch stretches(matcher, unmapped, window.data(), size);
        ASSERT_TRUE(stretches.covers(size));
        // The scan comes to them late, so that the workers take them up.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (stretchWorkers.load() < 2 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (std::size_t from = 0;;) {
            const BlockMatch match = stretches.match(from);
            if (match.block >= size) break;
            found.push_back(match.block);
            from = match.block + kBlockSize;
        }
    }
    testing::afterWorkerStretch(nullptr);
    EXPECT_GE(stretchWorkers.load(), 2);
    EXPECT_EQ(found, wanted);
}

// A window without bytes (a large file read ahead, in which the look marked nothing) is passed by
// on its marks alone: none of it goes to the workers to search.
TEST_F(FastScanTest, AWindowWithoutBytesIsNotSearchedInStretches) {
    BlockMatcher matcher;
    prepareMatcher(matcher, "NEEDLE", textform::kDefault);
    const dos::FileView unmapped{};
    StretchSearch stretches(matcher, unmapped, nullptr, 2 * kSplitAtLeast);
    EXPECT_FALSE(stretches.covers(2 * kSplitAtLeast));
    EXPECT_EQ(stretches.match(0).block, 2 * kSplitAtLeast);
}

// A large file searched again unchanged (as a link to it under another name is) gives what a search
// of it gives, in every setting (the first search keeps its matching blocks, the others take them),
// and no stretch of it is searched again; the file written again, with its text elsewhere, is
// searched afresh. The host's clock moves in ticks: the file is searched once it has settled.
TEST_F(FastScanTest, ALargeFileSearchedAgainUnchanged) {
    std::mt19937 random(21);
    const auto size = static_cast<std::size_t>(kKeepMarksAtLeast) + kStretch + 40;
    const std::string plain = randomFrom(random, "abcdefghij \r\n", size);
    std::string file = plain;
    for (std::size_t at : {kStretch - 3, 2 * kStretch, size - 6}) file.replace(at, 6, "NeEdLe");
    std::string moved = plain;
    for (std::size_t at : {kStretch + 70, 3 * kStretch - 6, size - 80}) {
        moved.replace(at, 6, "needle");
    }
    Comparison comparison(*this);
    for (const std::string* bytes : {&file, &moved}) {
        drive->write("FILE.BIN", *bytes);
        std::this_thread::sleep_for(dos::kSettledAfter + std::chrono::milliseconds(50));
        comparison.compareWritten(*bytes, "NEEDLE", 22);
        stretchWorkers = 0;
        testing::afterWorkerStretch([] { stretchWorkers.fetch_add(1); });
        comparison.compareWritten(*bytes, "NEEDLE", 23);
        testing::afterWorkerStretch(nullptr);
        EXPECT_EQ(stretchWorkers.load(), 0);
    }
    forgetKeptMarks();
}

// A file cut under the scan (truncated as its first or second window is seen) is scanned as far
// as the cut, as if it had always ended there: the blocks before it reported, the block the cut
// falls in as far as the cut.
std::filesystem::path cutFile;
std::uintmax_t cutAt = 0;
int viewsBeforeCut = 0;
void cutTheFile() {
    if (viewsBeforeCut-- > 0) {
        dos::testing::afterNextView(cutTheFile);
        return;
    }
    std::filesystem::resize_file(cutFile, cutAt);
}

TEST_F(FastScanTest, AFileCutDuringItsScanEndsAtTheCut) {
    std::mt19937 random(10);
    std::string file = randomFrom(random, "abcdefghij \r\n", kMappedWindow + 3 * 1024 * 1024);
    for (std::size_t at = 20; at + 6 < file.size(); at += 3001) file.replace(at, 6, "NeEdLe");
    struct Cut {
        std::uintmax_t at;
        int viewsBefore;
        const char* name;
    };
    const std::uintmax_t pageAndBlock = 4096 * 35;  // a multiple of both
    const Cut cuts[] = {
        {0, 0, "emptied"},
        {pageAndBlock * 3, 0, "at a page and block boundary"},
        {3001 * 100 + 20 + 30, 0, "mid-page, inside a block that holds the text"},
        {kMappedWindow + 3001 * 7 + 24, 1, "in the second window"},
        // In a stretch a worker searches (the fifth of the first window).
        {20 + 3001 * 699 + 10, 0, "mid-page in a later stretch, inside a block that holds it"},
        {kMappedWindow + kStretch, 1, "at a stretch boundary of the second window"},
    };
    const Setting settings[] = {{"copy file only", false, 1, 1},
                                {"screen and copy file", false, 0, 1}};
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        for (const Setting& setting : settings) {
            SCOPED_TRACE(setting.name);
            Comparison comparison(*this);
            drive->write("FILE.BIN", file.substr(0, cut.at));
            Outcome plain = comparison.run(plainScan, setting, "NEEDLE", "");
            drive->write("FILE.BIN", file);
            cutFile = drive->host("FILE.BIN");
            cutAt = cut.at;
            viewsBeforeCut = cut.viewsBefore;
            dos::testing::afterNextView(cutTheFile);
            Outcome fast = comparison.run(scanFile, setting, "NEEDLE", "");
            dos::testing::afterNextView(nullptr);
            EXPECT_EQ(fast.copy, plain.copy);
            EXPECT_EQ(fast.reported, plain.reported);
            EXPECT_TRUE(fast.screen == plain.screen);
            Comparison::expectTheRules(fast, file.substr(0, cut.at), "NEEDLE", setting);
        }
    }
}

TEST_F(FastScanTest, TextWithFrequentMatches) {
    std::mt19937 random(3);
    const std::string file = randomFrom(random, "abcABC \r\n\t.", 30000);
    Comparison comparison(*this);
    for (const Bytes& text :
         std::vector<Bytes>{"AB", "ABC", "A", "C\r", " ", Bytes(70, 'A'), Bytes(71, 'A')}) {
        SCOPED_TRACE(text);
        comparison.compare(file, text, 5);
    }
    // A text that was not upper-cased matches nothing.
    comparison.compare(file, "ab", 6);
}

TEST_F(FastScanTest, CodePageCasePairs) {
    std::mt19937 random(4);
    std::string alphabet = "aA\x85";  // a grave has no capital
    for (const CasePair& pair : kCasePairs) alphabet += {pair.small, pair.capital};
    const std::string file = randomFrom(random, alphabet, 25000);
    Comparison comparison(*this);
    for (Bytes text : {"\x84\x81", "\x94\x82\xA4", "\x86\x87", "\x85", "A\x81", "\x8E"}) {
        // The front ends hand the engine its text upper-cased by the rule.
        for (char& c : text) c = upperByTheRule(c);
        comparison.compare(file, text, 7);
    }
}

}  // namespace
}  // namespace sifter::test
