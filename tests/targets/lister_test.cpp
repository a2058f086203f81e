/*
 * Checks the list of directories behind a recursive search, built either by the program's own walk
 * or by the companion lister. splitRecursivePlace stores the directory and the pattern in the
 * shared state, and buildRecursiveList turns them into DRCT$$$2.DAT, one directory with the
 * pattern per line. The tests compare that file byte for byte, or search through it and compare
 * the files reported.
 */
#include "targets/lister.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/testing.h"
#include "targets/pattern_place.h"
#include "targets/search_file.h"
#include "tests/targets/targets_fixture.h"

namespace sifter::test {
namespace {

// An empty first element gives the bare line break the list starts with: {"", "C:\T\*.X"} becomes
// "\r\nC:\T\*.X\r\n".
std::string listOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

class ListerTest : public TargetsTest {
  protected:
    // The split must come before the build, which takes its directory and pattern from the state.
    // A list that was never written reads as an empty string.
    std::string walk(const std::string& place) {
        state.recursive = 1;
        splitRecursivePlace(place);
        buildRecursiveList();
        return c().read("DRCT$$$2.DAT");
    }
};

// The cut is at the last backslash, which belongs to neither part, so the root comes out as "C:".
// A place without a backslash cannot be split and raises Other.
TEST_F(ListerTest, SplitRecursivePlace) {
    splitRecursivePlace("C:\\DOS\\*.BAS");
    EXPECT_EQ(state.recursiveDirectory, "C:\\DOS");
    EXPECT_EQ(state.recursivePattern, "*.BAS");
    splitRecursivePlace("C:\\*.DOC");
    EXPECT_EQ(state.recursiveDirectory, "C:");
    EXPECT_EQ(state.recursivePattern, "*.DOC");

    recordConditions();
    splitRecursivePlace("C:*.DOC");
    EXPECT_EQ(recordedConditions(), std::vector<dos::Condition>{dos::Condition::Other});
}

TEST_F(ListerTest, BuiltInWalkWritesTheExactList) {
    struct Case {
        const char* name;
        std::vector<std::string> directories;
        const char* place;
        std::vector<std::string> lines;
    };
    // Whole lines are sorted by byte value, not directory by directory. C:\AB\*.X comes before
    // C:\A\*.X because B (42h) is below the backslash (5Ch), and C:\!OLD comes before the root's
    // own line because ! (21h) is below * (2Ah).
    const std::vector<Case> cases = {
        {"no subdirectory", {"NOTES"}, "C:\\NOTES\\*.TXT", {"", "C:\\NOTES\\*.TXT"}},
        {"byte order",
         {"A/B", "AB", "!OLD"},
         "C:\\*.X",
         {"", "C:\\!OLD\\*.X", "C:\\*.X", "C:\\AB\\*.X", "C:\\A\\*.X", "C:\\A\\B\\*.X"}},
        // Bytes above 7Fh sort after ASCII: the host name "\u00c9" is CP437 90h.
        {"code page byte order",
         {"\xC3\x89", "Z"},
         "C:\\*.X",
         {"", "C:\\*.X", "C:\\Z\\*.X", "C:\\\x90\\*.X"}},
        // Four levels below the place: each level list comes from the shell's COPY.
        {"deep tree",
         {"D/E/F/G/H", "D/E2"},
         "C:\\D\\*.*",
         {"", "C:\\D\\*.*", "C:\\D\\E2\\*.*", "C:\\D\\E\\*.*", "C:\\D\\E\\F\\*.*",
          "C:\\D\\E\\F\\G\\*.*", "C:\\D\\E\\F\\G\\H\\*.*"}},
        {"case kept",
         {"notes/Sub"},
         "c:\\notes\\*.txt",
         {"", "c:\\notes\\*.txt", "c:\\notes\\Sub\\*.txt"}},
        {"trailing backslashes", {"T/U"}, "C:\\T\\\\*.X", {"", "C:\\T\\*.X", "C:\\T\\U\\*.X"}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        SetUp();
        for (const std::string& dir : tc.directories) c().makeDirectory(dir);
        // Plain files at the top and in the first directory must add no lines, even where their
        // names match the pattern.
        c().write("FILE.X", "a file is no directory");
        c().write(tc.directories.front() + "/F.X", "nor here");
        recordConditions();
        EXPECT_EQ(walk(tc.place), listOf(tc.lines));
        EXPECT_TRUE(recordedConditions().empty());
        EXPECT_FALSE(c().exists("DRCT$$$$.DAT"));
        EXPECT_FALSE(c().exists("DRCT$$$3.DAT"));
        TearDown();
    }
}

// A directory without write permission and one whose name starts with a dot are both left out, and
// so is the BELOW inside each.
TEST_F(ListerTest, DirectoriesThatAreNotPlainAreNeitherListedNorEntered) {
    c().makeDirectory("T/PLAIN");
    c().makeDirectory("T/RO/BELOW");
    c().makeDirectory("T/.HIDDEN/BELOW");
    ASSERT_EQ(::chmod(c().host("T/RO").c_str(), 0555), 0);
    // The list is kept in a variable so that the permissions can be restored before the check;
    // otherwise BELOW could not be removed from the read-only directory afterwards.
    std::string list = walk("C:\\T\\*.X");
    ::chmod(c().host("T/RO").c_str(), 0755);
    EXPECT_EQ(list, listOf({"", "C:\\T\\*.X", "C:\\T\\PLAIN\\*.X"}));
}

TEST_F(ListerTest, TableHoldsAtMost511Directories) {
    struct Case {
        int below;  // directories directly below the place
        int lines;
    };
    // 509 below the place, one deeper and the place's own: 511, the most that fits.
    for (const Case& tc : {Case{509, 512}, Case{600, 512}}) {
        SCOPED_TRACE(tc.below);
        SetUp();
        for (int i = 0; i < tc.below; ++i) {
            char name[16];
            // Zero padding makes the byte order of the names the same as their numeric order, so
            // the expected lines can be built by counting.
            std::snprintf(name, sizeof name, "T/D%03d", i);
            c().makeDirectory(name);
        }
        c().makeDirectory("T/D000/DEEP");  // breadth first: the deeper level comes last
        std::string list = walk("C:\\T\\*.X");
        std::vector<std::string> expected = {"", "C:\\T\\*.X"};
        for (int i = 0; i < tc.below && i < 510; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "C:\\T\\D%03d\\*.X", i);
            expected.push_back(line);
        }
        // Index 3 follows the empty line, the place and D000: DEEP is found last but sorted in
        // right behind its parent.
        if (tc.below < 510) expected.insert(expected.begin() + 3, "C:\\T\\D000\\DEEP\\*.X");
        EXPECT_EQ(expected.size(), static_cast<std::size_t>(tc.lines));
        EXPECT_EQ(list, listOf(expected));
        TearDown();
    }
}

// The trap removes the work files the walk had begun, so a failed walk leaves no partial list to
// be searched.
TEST_F(ListerTest, MissingDirectoryEndsTheCommandLineWalk) {
    dos::setErrorHandler(commandLineErrorTrap);
    state.recursive = 1;
    splitRecursivePlace("C:\\NONE\\*.X");
    EXPECT_EQ(runToEnd(buildRecursiveList), 2);
    EXPECT_EQ(dos::testing::rowText(1).substr(0, 29), "PATH NOT FOUND - PLEASE CHECK");
    EXPECT_FALSE(c().exists("DRCT$$$2.DAT"));
    EXPECT_FALSE(c().exists("DRCT$$$$.DAT"));
    EXPECT_FALSE(c().exists("DRCT$$$3.DAT"));
}

// The name goes in bare and comes back as a full path, whether or not the entry is a directory.
// What follows the last backslash of the place is ignored, so a place with or without a pattern
// works. 16 is the DOS directory attribute.
TEST_F(ListerTest, IsPlainDirectoryNamesTheEntry) {
    c().makeDirectory("DOS/SUB");
    c().write("DOS/F.TXT", "");
    Bytes name = "SUB";
    EXPECT_EQ(isPlainDirectory("C:\\DOS\\*.*", name), 16);
    EXPECT_EQ(name, "C:\\DOS\\SUB");
    name = "F.TXT";
    EXPECT_NE(isPlainDirectory("C:\\DOS\\", name), 16);
    EXPECT_EQ(name, "C:\\DOS\\F.TXT");
}

TEST_F(ListerTest, CompanionOutputIsSearchedToTheSameResult) {
    c().write("T/A.X", "KEY");
    c().write("T/U/B.X", "KEY");
    c().write("T/U/V/C.X", "KEY");
    c().write("T/W/D.X", "KEY");
    // Does not match *.X, so four files are expected and not five.
    c().write("T/W/E.Y", "KEY");

    // Runs the recursive list through the command line's search-file route and gives the files.
    auto search = [this] {
        state.recursive = 1;
        state.searchFileMode = 1;
        state.place = kRecursiveList;
        copyToLog();
        EXPECT_EQ(runToEnd(runSearchFile), 0);
        return filesReported();
    };

    walk("C:\\T\\*.X");
    Files builtIn = search();
    EXPECT_EQ(builtIn.size(), 4u);

    // The second run starts afresh, so the same files have to be written again before the
    // companion lists them.
    SetUp();
    c().write("T/A.X", "KEY");
    c().write("T/U/B.X", "KEY");
    c().write("T/U/V/C.X", "KEY");
    c().write("T/W/D.X", "KEY");
    c().write("T/W/E.Y", "KEY");
    // The companion's directory becomes the root of drive Z, which PATH then names.
    dos::testing::mapDrive('Z', SIFTER_TOOLS_DIR);
    dos::testing::setEnvironment("PATH", "Z:\\");
    runLister("C:\\T\\*.X");
    ASSERT_TRUE(c().exists("DRCT$$$2.DAT"));
    Files companion = search();
    // Only the set of files has to agree, not the order in which the two lists lead to them.
    std::sort(builtIn.begin(), builtIn.end());
    std::sort(companion.begin(), companion.end());
    EXPECT_EQ(companion, builtIn);
}

// A redirection sign in the place raises Other before any command takes effect: neither the
// redirected file nor the list appears.
TEST_F(ListerTest, PlaceCannotRedirectTheListerCommand) {
    recordConditions();
    runLister("C:\\*.X > C:\\OTHER.TXT");
    EXPECT_EQ(recordedConditions(), std::vector<dos::Condition>{dos::Condition::Other});
    EXPECT_FALSE(c().exists("OTHER.TXT"));
    EXPECT_FALSE(c().exists("DRCT$$$2.DAT"));
}

}  // namespace
}  // namespace sifter::test
