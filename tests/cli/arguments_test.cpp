// How SIFTER reads its command tail, and the run of a single file.
#include <filesystem>
#include <string>

#include "platform/testing.h"
#include "tests/cli/cli_fixture.h"

namespace sifter::test {
namespace {

using dos::Bytes;

struct OptionCase {
    const char* tail;
    const char* searchText;
    int pagePause;
    int textPause;
    int displayOff;
    int textColour;
    const char* copyFileName;  // nullptr: no copy file
};

const OptionCase kOptionCases[] = {
    {"C:\\A.TXT \"Total\"", "TOTAL", 0, 0, 0, 7, nullptr},
    {"C:\\A.TXT \"\"", "", 0, 0, 0, 7, nullptr},
    // Options are found anywhere, inside the search text too.
    {"C:\\A.TXT \"wait -p\"", "WAIT -P", 1, 0, 0, 7, nullptr},
    {"C:\\A.TXT -P \"x\"", "X", 1, 0, 0, 7, nullptr},
    {"C:\\A.TXT \"x\" -tp -p", "X", 0, 1, 0, 7, nullptr},
    {"C:\\A.TXT \"x\" -tP", "X", 0, 1, 0, 7, nullptr},
    {"C:\\A.TXT \"x\" -Tp", "X", 0, 1, 0, 7, nullptr},
    {"C:\\A.TXT \"x\" -TP", "X", 0, 1, 0, 7, nullptr},
    {"C:\\A.TXT \"x\" tp", "X", 0, 0, 0, 7, nullptr},
    {"C:\\A.TXT \"x\" -tp-p", "X", 0, 1, 0, 7, nullptr},
    // Colours: the first of -1 to -5 found, in that order, decides.
    {"C:\\A.TXT \"x\" -12345", "X", 0, 0, 0, 7, nullptr},
    {"C:\\A.TXT \"x\" -4 -2", "X", 0, 0, 0, 2, nullptr},
    {"C:\\A.TXT \"x\" -3", "X", 0, 0, 0, 9, nullptr},
    {"C:\\A.TXT \"x\" -4", "X", 0, 0, 0, 12, nullptr},
    {"C:\\A.TXT \"x\" -5", "X", 0, 0, 0, 3, nullptr},
    {"C:\\A.TXT \"x\"-2", "X", 0, 0, 0, 7, nullptr},
    // Copy files: one slash, or two for no screen output (both pauses off).
    {"C:\\A.TXT \"x\" -p /C:\\OUT.TXT", "X", 1, 0, 0, 7, "C:\\OUT.TXT"},
    {"C:\\A.TXT \"x\" -p //C:\\OUT.TXT -3", "X", 0, 0, 1, 9, "C:\\OUT.TXT"},
    {"C:\\A.TXT \"x\" //C:\\OUT.TXT -tp", "X", 0, 0, 1, 7, "C:\\OUT.TXT"},
    // A slash between the quotation marks belongs to the text; the other option texts there
    // keep their meaning. (On DOS the slash started a copy file named after the rest of the text.)
    {"C:\\A.TXT \"sys/types.h\"", "SYS/TYPES.H", 0, 0, 0, 7, nullptr},
    {"C:\\A.TXT \"and/or\"", "AND/OR", 0, 0, 0, 7, nullptr},
    {"C:\\A.TXT \"https://example.org\"", "HTTPS://EXAMPLE.ORG", 0, 0, 0, 7, nullptr},
    {"C:\\A.TXT \"a/b -p\"", "A/B -P", 1, 0, 0, 7, nullptr},
    {"C:\\A.TXT \"a//b\" /C:\\OUT.TXT", "A//B", 0, 0, 0, 7, "C:\\OUT.TXT"},
    {"C:\\A.TXT \"a/b\" -p //C:\\OUT.TXT", "A/B", 0, 0, 1, 7, "C:\\OUT.TXT"},
    {"C:\\A.TXT /C:\\OUT.TXT \"a/b\"", "A/B", 0, 0, 0, 7, "C:\\OUT.TXT"},
    // Past the second quotation mark a slash is the tail's again.
    {"C:\\A.TXT \"a\" \"/b\"", "A", 0, 0, 0, 7, "b\""},
};

TEST_F(CliTest, OptionsAreFixedTextsFoundAnywhereInTheTail) {
    for (const auto& option : kOptionCases) {
        dos::testing::startForTests();
        state = SearchState{};
        drive = std::make_unique<TempDrive>('C');
        drive->write("A.TXT", "x");
        EXPECT_EQ(parse(option.tail), -1) << option.tail;
        EXPECT_EQ(state.searchText, option.searchText) << option.tail;
        EXPECT_EQ(state.pagePause, option.pagePause) << option.tail;
        EXPECT_EQ(state.textPause, option.textPause) << option.tail;
        EXPECT_EQ(state.displayOff, option.displayOff) << option.tail;
        EXPECT_EQ(state.textColour, option.textColour) << option.tail;
        EXPECT_EQ(dos::foregroundColour(), option.textColour) << option.tail;
        EXPECT_EQ(state.copyFileOn, option.copyFileName ? 1 : 0) << option.tail;
        EXPECT_EQ(state.copyFileName, option.copyFileName ? option.copyFileName : "")
            << option.tail;
        EXPECT_EQ(state.recursive, 0) << option.tail;
        EXPECT_EQ(state.searchFileMode, 0) << option.tail;
    }
}

struct PlaceCase {
    const char* tail;
    const char* place;
    int searchFileMode;
    int wildcardMode;
};

// -r is taken only for a pattern that is not a search file.
const PlaceCase kPlaceCases[] = {
    {"C:\\A.TXT \"x\"", "C:\\A.TXT", 0, 0},
    {"C:\\A.TXT -r \"x\"", "C:\\A.TXT", 0, 0},
    {"C:\\*.TXT \"x\"", "C:\\*.TXT", 0, 1},
    {"-C:\\LIST.DAT \"x\"", "-C:\\LIST.DAT", 1, 0},
    {"-C:\\LIST.DAT -r \"x\"", "-C:\\LIST.DAT", 1, 0},
    {"-C:\\*.DAT -R \"x\"", "-C:\\*.DAT", 1, 1},
};

TEST_F(CliTest, KindOfPlace) {
    drive->write("A.TXT", "x");
    drive->write("LIST.DAT", "C:\\A.TXT\r\n");
    for (const auto& place : kPlaceCases) {
        state = SearchState{};
        EXPECT_EQ(parse(place.tail), -1) << place.tail;
        EXPECT_EQ(state.place, place.place) << place.tail;
        EXPECT_EQ(state.searchFileMode, place.searchFileMode) << place.tail;
        EXPECT_EQ(state.wildcardMode, place.wildcardMode) << place.tail;
        EXPECT_EQ(state.recursive, 0) << place.tail;
        EXPECT_EQ(state.startDirectory, "C:\\") << place.tail;
        EXPECT_FALSE(drive->exists("DRCT$$$2.DAT")) << place.tail;
    }
}

// Exit status: 0 when a block was reported, 1 when none was.
TEST_F(CliTest, SingleFileIsScannedAndTheStatusSaysWhetherAnythingWasFound) {
    drive->write("DOCS/A.TXT", "The total is 42.\r\nNothing else.\r\n");
    EXPECT_EQ(run("c:\\docs\\a.txt \"TOTAL\""), kExitReported);
    EXPECT_GT(rowHolding("FILE: C:\\DOCS\\A.TXT"), 0);
    EXPECT_GT(rowHolding("The total is 42."), 0);
    EXPECT_EQ(rowHolding("--NOT FOUND"), 0);
    EXPECT_EQ(dos::testing::rowText(25), std::string(80, ' '));

    dos::testing::startForTests();
    state = SearchState{};
    dos::testing::mapDrive('C', drive->root().string());
    EXPECT_EQ(run("C:\\DOCS\\A.TXT \"missing\""), kExitNothingReported);
    EXPECT_GT(rowHolding("MISSING --NOT FOUND"), 0);
}

TEST_F(CliTest, TwoSlashesFillOnlyTheCopyFile) {
    drive->write("A.TXT", "find me here");
    EXPECT_EQ(run("C:\\A.TXT \"me\" //C:\\OUT.TXT"), kExitReported);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), "") << "row " << r;
    const std::string copy = drive->read("OUT.TXT");
    EXPECT_NE(copy.find("FILE: C:\\A.TXT\r\n"), std::string::npos);
    EXPECT_NE(copy.find("--  find me here\r\n"), std::string::npos);
}

// A text with slashes is searched for and makes no file, in the current directory or elsewhere.
TEST_F(CliTest, SlashesInTheTextAreSearchedForAndMakeNoFile) {
    drive->write("STDLIB.H",
                 "#include <sys/types.h>\r\nread and/or write\r\nsee https://example.org\r\n");
    for (const char* text : {"sys/types.h", "and/or", "https://example.org"}) {
        dos::testing::startForTests();
        state = SearchState{};
        dos::testing::mapDrive('C', drive->root().string());
        EXPECT_EQ(run(Bytes("C:\\STDLIB.H \"") + text + "\""), kExitReported) << text;
        EXPECT_GT(rowHolding(dos::upperCase(text)), 0) << text;
        EXPECT_EQ(rowHolding("--NOT FOUND"), 0) << text;
        int entries = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::recursive_directory_iterator(drive->root())) {
            ++entries;
        }
        EXPECT_EQ(entries, 1) << text;
    }
}

}  // namespace
}  // namespace sifter::test
