// SIFTER's routes (recursive place, search file, pattern) and its error trap.
#include <string>

#include "cli/front_end.h"
#include "tests/cli/cli_fixture.h"

namespace sifter::test {
namespace {

using dos::Bytes;

class RoutesTest : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        drive->write("DOCS/A.TXT", "alpha total\r\n");
        drive->write("DOCS/NOTES/B.TXT", "beta total\r\n");
        drive->write("DOCS/NOTES/C.LOG", "gamma total\r\n");
        drive->write("LIST.DAT", "C:\\DOCS\\NOTES\\B.TXT\r\n\r\nC:\\DOCS\\*.TXT\r\n");
    }
};

TEST_F(RoutesTest, PatternSearchesOnlyItsOwnDirectory) {
    EXPECT_EQ(run("C:\\DOCS\\*.TXT \"total\""), kExitReported);
    EXPECT_GT(rowHolding("FILE: C:\\DOCS\\A.TXT"), 0);
    EXPECT_EQ(rowHolding("B.TXT"), 0);
}

TEST_F(RoutesTest, SearchFileEntriesAreSearchedInOrder) {
    EXPECT_EQ(run("-C:\\LIST.DAT -r \"total\""), kExitReported);
    const int b = rowHolding("FILE: C:\\DOCS\\NOTES\\B.TXT");
    const int a = rowHolding("FILE: C:\\DOCS\\A.TXT");
    EXPECT_GT(b, 0);
    EXPECT_GT(a, b);
    EXPECT_EQ(rowHolding("READING DISK"), 0);
    EXPECT_FALSE(drive->exists("DRCT$$$2.DAT"));
}

TEST_F(RoutesTest, MinusRWithoutAPatternIsASingleFile) {
    EXPECT_EQ(run("C:\\DOCS\\A.TXT -r \"nothing\""), kExitNothingReported);
    EXPECT_EQ(rowHolding("READING DISK"), 0);
    EXPECT_GT(rowHolding("NOTHING --NOT FOUND"), 0);
    EXPECT_EQ(state.recursive, 0);
}

TEST_F(RoutesTest, RecursivePlaceSearchesTheTreeAndRemovesItsList) {
    EXPECT_EQ(run("C:\\DOCS\\*.TXT -r \"total\" /C:\\OUT.TXT"), kExitReported);
    const std::string copy = drive->read("OUT.TXT");
    EXPECT_NE(copy.find("FILE: C:\\DOCS\\A.TXT"), std::string::npos);
    EXPECT_NE(copy.find("FILE: C:\\DOCS\\NOTES\\B.TXT"), std::string::npos);
    EXPECT_EQ(copy.find("C.LOG"), std::string::npos);
    EXPECT_FALSE(drive->exists("DRCT$$$2.DAT"));
    EXPECT_FALSE(drive->exists("DRCT$$$$.DAT"));
    EXPECT_FALSE(drive->exists("DRCT$$$3.DAT"));
}

struct NoticeCase {
    const char* tail;
    std::vector<std::string> lines;
    int ticks;
};

// Without quotation marks the tree is listed first, then the missing text is reported and the
// list removed; two slashes silence the notices and their wait.
const NoticeCase kNoticeCases[] = {
    {"C:\\DOCS\\*.TXT -r",
     {"LSX$.COM NOT FOUND IN \"PATH\"", "READING DISK...ONE MOMENT PLEASE",
      "YOU MUST ENTER A TEXT PHRASE FOR THE PROGRAM TO SEARCH FOR AND/OR",
      "THE PHRASE MUST BE IN QUOTATION MARKS."},
     36},
    {"C:\\DOCS\\*.TXT -r //C:\\OUT.TXT",
     {"YOU MUST ENTER A TEXT PHRASE FOR THE PROGRAM TO SEARCH FOR AND/OR",
      "THE PHRASE MUST BE IN QUOTATION MARKS."},
     0},
};

TEST_F(RoutesTest, RecursiveNoticesAndMissingText) {
    for (const auto& notice : kNoticeCases) {
        dos::testing::startForTests();
        state = SearchState{};
        dos::testing::mapDrive('C', drive->root().string());
        dos::testing::setEnvironment("PATH", "C:\\");
        EXPECT_EQ(run(notice.tail), kExitArgumentError) << notice.tail;
        for (std::size_t i = 0; i < notice.lines.size(); ++i) {
            EXPECT_EQ(row(static_cast<int>(i) + 1), notice.lines[i]) << notice.tail;
        }
        EXPECT_EQ(row(static_cast<int>(notice.lines.size()) + 1), "") << notice.tail;
        EXPECT_EQ(dos::testing::ticksWaited(), notice.ticks) << notice.tail;
        EXPECT_EQ(state.recursive, 1) << notice.tail;
        EXPECT_FALSE(drive->exists("DRCT$$$2.DAT")) << notice.tail;
        EXPECT_FALSE(drive->exists("DRCT$$$$.DAT")) << notice.tail;
    }
}

struct TrapCase {
    dos::Condition condition;
    int quietPathErrors;
    int recursive;
    const char* message;  // nullptr: passed over
    bool listRemains;
};

const TrapCase kTrapCases[] = {
    {dos::Condition::PathNotFound, 0, 0, "PATH NOT FOUND - PLEASE CHECK", true},
    {dos::Condition::PathNotFound, 1, 0, nullptr, true},
    {dos::Condition::PathNotFound, 1, 1, "PATH NOT FOUND - PLEASE CHECK", false},
    {dos::Condition::PathNotFound, 0, 1, "PATH NOT FOUND - PLEASE CHECK", false},
    {dos::Condition::DiskNotReady, 0, 0, "PATH NOT FOUND - PLEASE CHECK", true},
    {dos::Condition::DiskNotReady, 1, 0, nullptr, true},
    {dos::Condition::FileNotFound, 0, 1, nullptr, true},
    {dos::Condition::OutOfMemory, 0, 0, "NOT ENOUGH MEMORY TO RUN", true},
    {dos::Condition::OutOfMemory, 0, 1, "NOT ENOUGH MEMORY TO RUN", false},
    {dos::Condition::Other, 0, 1, "", true},
};

TEST_F(CliTest, ErrorTrapOfTheCommandLineProgram) {
    for (const auto& trap : kTrapCases) {
        const std::string name = std::to_string(static_cast<int>(trap.condition)) + " quiet " +
                                 std::to_string(trap.quietPathErrors) + " recursive " +
                                 std::to_string(trap.recursive);
        dos::testing::startForTests();
        state = SearchState{};
        dos::testing::mapDrive('C', drive->root().string());
        drive->write("DRCT$$$2.DAT", "\r\nC:\\*.TXT\r\n");
        setUpCommandLineProgram();
        state.quietPathErrors = trap.quietPathErrors;
        state.recursive = trap.recursive;
        int status = -1;
        try {
            dos::raise(trap.condition);
        } catch (const dos::ProgramEnd& end) {
            status = end.status;
        }
        EXPECT_EQ(status, trap.message ? kExitArgumentError : -1) << name;
        EXPECT_EQ(row(1), trap.message ? trap.message : "") << name;
        EXPECT_EQ(row(2), "") << name;
        EXPECT_EQ(drive->exists("DRCT$$$2.DAT"), trap.listRemains) << name;
    }
}

}  // namespace
}  // namespace sifter::test
