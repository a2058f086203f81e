#include "targets/pattern_place.h"

#include "tests/targets/targets_fixture.h"

namespace sifter::test {
namespace {

class PatternTest : public TargetsTest {};

// The pattern route as the front ends take it: the place is the pattern.
void searchPlace() {
    searchPattern(state.place);
}

struct PatternCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // host path, contents
    std::vector<std::string> directories;
    const char* place;
    Files scanned;
    const char* current = nullptr;  // the current directory, when not the root
};

TEST_F(PatternTest, ScansEveryMatchingFileOfTheDirectory) {
    const std::vector<PatternCase> cases = {
        {"root with drive",
         {{"A.TXT", "KEY"}, {"B.DAT", "a key"}, {"SUB/C.TXT", "KEY"}},
         {"EMPTY"},
         "C:\\*.*",
         {"C:\\A.TXT", "C:\\B.DAT"}},
        {"directory part",
         {{"DOS/X.BAS", "KEY"}, {"DOS/Y.BAS", "KEY"}, {"DOS/Z.TXT", "KEY"}},
         {},
         "C:\\DOS\\*.BAS",
         {"C:\\DOS\\X.BAS", "C:\\DOS\\Y.BAS"}},
        {"lower-case place", {{"DOS/X.BAS", "KEY"}}, {}, "c:\\dos\\*.bas", {"C:\\DOS\\X.BAS"}},
        {"hidden files scanned", {{".H.TXT", "KEY"}}, {}, "C:\\*.TXT", {"C:\\.H.TXT"}},
        {"directories never scanned",
         {{"DIR.TXT/INNER.TXT", "KEY"}, {"F.TXT", "KEY"}},
         {},
         "C:\\*.TXT",
         {"C:\\F.TXT"}},
        // No drive: the matches are opened in the root of the current drive; one not there is
        // passed over.
        {"no drive",
         {{"DOS/X.BAS", "KEY"}, {"DOS/Y.BAS", "KEY"}, {"X.BAS", "KEY"}},
         {},
         "\\DOS\\*.BAS",
         {"\\X.BAS"}},
        // Relative to the drive's current directory: the matches are opened there, by the names
        // they were found under.
        {"drive and pattern alone",
         {{"SUB/A.TXT", "KEY"}, {"A.TXT", "KEY"}},
         {},
         "C:*.TXT",
         {"C:A.TXT"},
         "C:\\SUB"},
        {"drive and a directory below the current one",
         {{"SUB/DEEP/D.TXT", "KEY"}, {"DEEP/D.TXT", "KEY"}},
         {},
         "C:DEEP\\*.TXT",
         {"C:DEEP\\D.TXT"},
         "C:\\SUB"},
    };
    for (const PatternCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        SetUp();
        for (const auto& [path, bytes] : tc.files) c().write(path, bytes);
        for (const auto& dir : tc.directories) c().makeDirectory(dir);
        copyToLog();
        if (tc.current != nullptr) dos::changeDirectory(tc.current);
        state.searchFileMode = 1;
        state.place = tc.place;
        EXPECT_EQ(runToEnd(searchPlace), kReturned);
        EXPECT_EQ(filesReported(), tc.scanned);
        TearDown();
    }
}

TEST_F(PatternTest, NoMatchReturnsAtOnceAndKeepsTheDirectory) {
    c().makeDirectory("SUB");
    dos::changeDirectory("C:\\SUB");
    state.startDirectory = "C:\\";
    state.place = "C:\\*.NONE";
    EXPECT_EQ(runToEnd(searchPlace), kReturned);  // searchFileMode 0, yet no end of search
    EXPECT_EQ(dos::currentDirectory(), "C:\\SUB");
    EXPECT_EQ(state.startDirectory, "C:\\");
}

TEST_F(PatternTest, ChangesBackToTheStartDirectoryAndEndsTheSearch) {
    c().write("A.TXT", "KEY");
    c().makeDirectory("SUB");
    ASSERT_EQ(state.startDirectory, "C:\\");
    dos::changeDirectory("C:\\SUB");
    state.place = "C:\\*.TXT";
    copyToLog();
    EXPECT_EQ(runToEnd(searchPlace), 0);  // the command line's end: a block was reported
    EXPECT_EQ(state.startDirectory, "\\");
    EXPECT_EQ(dos::currentDirectory(), "C:\\");
    EXPECT_EQ(filesReported(), Files{"C:\\A.TXT"});
}

TEST_F(PatternTest, StartDirectoryBelowTheRootIsKept) {
    c().write("WORK/A.TXT", "KEY");
    c().makeDirectory("OTHER");
    // Below the root the start directory is not shortened: it keeps its drive and path, and the
    // search changes back to it from C:\OTHER.
    state.startDirectory = "C:\\WORK";
    dos::changeDirectory("C:\\OTHER");
    state.searchFileMode = 1;
    state.place = "C:\\WORK\\*.TXT";
    EXPECT_EQ(runToEnd(searchPlace), kReturned);
    EXPECT_EQ(state.startDirectory, "C:\\WORK");
    EXPECT_EQ(dos::currentDirectory(), "C:\\WORK");
}

TEST_F(PatternTest, EscInTheSecondOfThreeFilesEndsTheSearch) {
    // The first file is empty, so no key is polled before the second one.
    c().write("A.TXT", "");
    // Has content but not the text, so the scan polls for a key here and meets the Esc without
    // anything having been reported.
    c().write("B.TXT", std::string(700, 'x'));
    c().write("C.TXT", "KEY");
    c().makeDirectory("SUB");
    dos::changeDirectory("C:\\SUB");
    copyToLog();
    dos::testing::pushKeys("\x1b");
    state.place = "C:\\*.TXT";
    // Status 1 is the end of a search without a reported block: C.TXT holds the text but is not
    // reached. Unlike a completed search, this one leaves the current directory and the start
    // directory as they were.
    EXPECT_EQ(runToEnd(searchPlace), 1);
    EXPECT_EQ(filesReported(), Files{});
    EXPECT_EQ(dos::currentDirectory(), "C:\\SUB");
    EXPECT_EQ(state.startDirectory, "C:\\");
}

}  // namespace
}  // namespace sifter::test
