/*
 * Sets PATH, runs findLister and checks through state.listerFound whether LSX$.COM was found in
 * one of the listed directories. Conditions raised on the way are recorded, so the tests can tell
 * a quiet miss from a directory that does not exist.
 */
#include "targets/find_lister.h"

#include "platform/testing.h"
#include "tests/targets/targets_fixture.h"

namespace sifter::test {
namespace {

class FindListerTest : public TargetsTest {
  protected:
    void SetUp() override {
        TargetsTest::SetUp();
        c().makeDirectory("DOS");
        c().makeDirectory("UTIL");
        recordConditions();
    }
    // The flag is reset first because findLister leaves a 1 from an earlier search standing.
    int found(const std::string& path) {
        dos::testing::setEnvironment("PATH", path);
        state.listerFound = 0;
        findLister();
        return state.listerFound;
    }
};

// Each entry brings its own semicolon, so a last entry can be appended directly: 98 times C:\DOS
// plus C:\UTIL makes 99 entries.
std::string repeated(const std::string& entry, int times) {
    std::string path;
    for (int i = 0; i < times; ++i) path += entry + ";";
    return path;
}

TEST_F(FindListerTest, PathTable) {
    struct Case {
        const char* where;  // host directory of LSX$.COM ("" for the root)
        std::string path;
        int found;
    };
    const std::vector<Case> cases = {
        {"UTIL", "C:\\DOS;C:\\UTIL", 1},
        {"UTIL", "C:\\UTIL", 1},
        {"UTIL", "C:\\DOS", 0},
        {"UTIL", "c:\\util", 1},
        // Empty entries test the root of the current drive.
        {"", "C:\\DOS;;C:\\UTIL", 1},
        {"", "C:\\DOS;C:\\UTIL;", 1},
        {"", "", 1},
        {"UTIL", "C:\\DOS;;C:\\DOS", 0},
        // A final backslash cuts the entry to its drive.
        {"UTIL", "C:\\UTIL\\", 0},
        {"", "C:\\UTIL\\", 1},
        {"", "C:\\", 1},
        // 99 entries are all tested; 100 are not tested at all.
        {"UTIL", repeated("C:\\DOS", 98) + "C:\\UTIL", 1},
        {"UTIL", repeated("C:\\DOS", 99) + "C:\\UTIL", 0},
        {"UTIL", "C:\\UTIL;" + repeated("C:\\DOS", 98) + "C:\\DOS", 0},
    };
    for (const Case& tc : cases) {
        // Cut to 40 characters because the longest path here runs to 700.
        SCOPED_TRACE(tc.path.substr(0, 40) + " with LSX$.COM in \\" + tc.where);
        SetUp();
        // The root case must not start with a slash: joining an absolute path to the drive's
        // directory would replace that directory and write elsewhere on the host.
        c().write(std::string(tc.where) + (*tc.where ? "/" : "") + "LSX$.COM", "lister");
        EXPECT_EQ(found(tc.path), tc.found);
        EXPECT_TRUE(recordedConditions().empty());
        TearDown();
    }
}

TEST_F(FindListerTest, MissingPathTestsTheRoot) {
    c().write("LSX$.COM", "lister");
    state.listerFound = 0;
    findLister();  // PATH unset
    EXPECT_EQ(state.listerFound, 1);
}

TEST_F(FindListerTest, OnlyOrdinaryFilesCount) {
    c().makeDirectory("UTIL/LSX$.COM");
    EXPECT_EQ(found("C:\\UTIL"), 0);
}

// No LSX$.COM exists on the drive, so the 1 can only be the one set beforehand.
TEST_F(FindListerTest, FoundOnceStaysFound) {
    state.listerFound = 1;
    dos::testing::setEnvironment("PATH", "C:\\DOS");
    findLister();
    EXPECT_EQ(state.listerFound, 1);
}

TEST_F(FindListerTest, MissingDirectoryRaisesPathNotFoundAndEveryEntryIsTested) {
    c().write("UTIL/LSX$.COM", "lister");
    // The first order shows that the search goes on after a failure, the second that it goes on
    // after a hit.
    for (const char* path : {"C:\\GONE;C:\\UTIL", "C:\\UTIL;C:\\GONE"}) {
        SCOPED_TRACE(path);
        recordedConditions().clear();
        EXPECT_EQ(found(path), 1);
        EXPECT_EQ(recordedConditions(), std::vector<dos::Condition>{dos::Condition::PathNotFound});
    }
    // Not tested at all beyond 99 entries.
    recordedConditions().clear();
    EXPECT_EQ(found(repeated("C:\\GONE", 100)), 0);
    EXPECT_TRUE(recordedConditions().empty());
}

TEST_F(FindListerTest, MissingDirectoryEndsARecursiveCommandLineSearch) {
    c().write("UTIL/LSX$.COM", "lister");
    c().write("DRCT$$$2.DAT", "");
    c().write("DRCT$$$$.DAT", "");
    // With the real trap in place the missing first entry ends the run, although the second entry
    // holds the lister.
    dos::setErrorHandler(commandLineErrorTrap);
    state.recursive = 1;
    dos::testing::setEnvironment("PATH", "C:\\GONE;C:\\UTIL");
    EXPECT_EQ(runToEnd(findLister), 2);
    EXPECT_EQ(dos::testing::rowText(1).substr(0, 29), "PATH NOT FOUND - PLEASE CHECK");
    EXPECT_FALSE(c().exists("DRCT$$$2.DAT"));
    EXPECT_FALSE(c().exists("DRCT$$$$.DAT"));
}

}  // namespace
}  // namespace sifter::test
