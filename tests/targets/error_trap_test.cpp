/*
 * Raises DOS error conditions under the command-line and interactive traps, and runs the
 * end-of-search routines, then checks how the run ended, what the screen shows and which work
 * files are left. runToEnd turns an ending into a number: an exit status, kReturned when the
 * failure was passed over, or kFormRestart. The tables call SetUp again for each case, so whatever
 * a case needs must be set up after that call.
 */
#include "platform/testing.h"
#include "targets/lister.h"
#include "targets/trap_support.h"
#include "tests/targets/targets_fixture.h"

namespace sifter::test {
namespace {

using dos::Condition;

class ErrorTrapTest : public TargetsTest {
  protected:
    void makeWorkFiles() {
        c().write("DRCT$$$2.DAT", "\r\nC:\\*.X\r\n");
        c().write("DRCT$$$$.DAT", "C:\\A\\*.*\r\n");
        c().write("DRCT$$$3.DAT", "");
    }
    // Joins the names still on the drive in the fixed order of the loop, so one string comparison
    // shows both what was deleted and what was kept. With only the list gone it gives
    // "DRCT$$$$.DAT DRCT$$$3.DAT"; with nothing left, an empty string.
    std::string workFiles() {
        std::string present;
        for (const char* name : {"DRCT$$$2.DAT", "DRCT$$$$.DAT", "DRCT$$$3.DAT"}) {
            if (c().exists(name)) present += std::string(present.empty() ? "" : " ") + name;
        }
        return present;
    }
};

TEST_F(ErrorTrapTest, CommandLineTrap) {
    struct Case {
        Condition condition;
        int quietPathErrors;
        int recursive;
        int ends;  // exit status, or kReturned when passed over
        const char* message;
        const char* workFilesLeft;
    };
    const std::vector<Case> cases = {
        {Condition::PathNotFound, 0, 0, 2, "PATH NOT FOUND - PLEASE CHECK",
         "DRCT$$$2.DAT DRCT$$$$.DAT DRCT$$$3.DAT"},
        {Condition::PathNotFound, 1, 0, kReturned, "", "DRCT$$$2.DAT DRCT$$$$.DAT DRCT$$$3.DAT"},
        {Condition::DiskNotReady, 1, 0, kReturned, "", "DRCT$$$2.DAT DRCT$$$$.DAT DRCT$$$3.DAT"},
        {Condition::PathNotFound, 1, 1, 2, "PATH NOT FOUND - PLEASE CHECK", "DRCT$$$3.DAT"},
        {Condition::DiskNotReady, 0, 1, 2, "PATH NOT FOUND - PLEASE CHECK", "DRCT$$$3.DAT"},
        {Condition::FileNotFound, 0, 1, kReturned, "", "DRCT$$$2.DAT DRCT$$$$.DAT DRCT$$$3.DAT"},
        {Condition::OutOfMemory, 0, 0, 2, "NOT ENOUGH MEMORY TO RUN",
         "DRCT$$$2.DAT DRCT$$$$.DAT DRCT$$$3.DAT"},
        {Condition::OutOfMemory, 1, 1, 2, "NOT ENOUGH MEMORY TO RUN", ""},
        {Condition::Other, 1, 1, 2, "", "DRCT$$$2.DAT DRCT$$$$.DAT DRCT$$$3.DAT"},
    };
    for (const Case& tc : cases) {
        // The last two digits of the trace are quietPathErrors and recursive: a trace ending in 10
        // is a quiet case without recursion.
        SCOPED_TRACE(static_cast<int>(tc.condition) * 100 + tc.quietPathErrors * 10 + tc.recursive);
        SetUp();
        makeWorkFiles();
        // The list is open when the condition is raised, so the cases that expect DRCT$$$2.DAT
        // gone also cover deleting a file that was in use.
        dos::openLines(state.listStream, "C:\\DRCT$$$2.DAT");
        state.quietPathErrors = tc.quietPathErrors;
        state.recursive = tc.recursive;
        EXPECT_EQ(runToEnd([&] { dos::raise(tc.condition); }), tc.ends);
        EXPECT_EQ(dos::testing::rowText(1).substr(0, std::string(tc.message).size()), tc.message);
        // An empty message makes the comparison above hold for whatever row 1 contains, so a
        // silent case needs the whole screen checked for blanks.
        if (std::string(tc.message).empty()) {
            EXPECT_EQ(screen().find_first_not_of(" \n"), std::string::npos);
        }
        EXPECT_EQ(workFiles(), tc.workFilesLeft);
        TearDown();
    }
}

// Only one of the three work files exists here: the two missing ones must not disturb the clean-up
// or the exit status.
TEST_F(ErrorTrapTest, OutOfMemoryAfterTheListerDeletesTheListAlone) {
    c().write("DRCT$$$2.DAT", "C:\\*.X\r\n");
    state.recursive = 1;
    EXPECT_EQ(runToEnd([] { dos::raise(Condition::OutOfMemory); }), 2);
    EXPECT_EQ(workFiles(), "");
}

// Only an unquieted PathNotFound or DiskNotReady leads back to the form; the other conditions
// return to the caller even with quietPathErrors 0.
TEST_F(ErrorTrapTest, InteractiveTrapPassesEverythingButPathErrorsBeforeASearchFile) {
    struct Case {
        Condition condition;
        int quietPathErrors;
        int ends;
    };
    const std::vector<Case> cases = {
        {Condition::PathNotFound, 0, kFormRestart}, {Condition::DiskNotReady, 0, kFormRestart},
        {Condition::PathNotFound, 1, kReturned},    {Condition::DiskNotReady, 1, kReturned},
        {Condition::FileNotFound, 0, kReturned},    {Condition::OutOfMemory, 0, kReturned},
        {Condition::Other, 0, kReturned},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(static_cast<int>(tc.condition) * 10 + tc.quietPathErrors);
        SetUp();
        useInteractive();
        state.quietPathErrors = tc.quietPathErrors;
        // Taken as a starting point because only the difference is checked: one more for a failure
        // passed over, none for a form restart.
        std::uint64_t passedBefore = failuresPassedOver();
        EXPECT_EQ(runToEnd([&] { dos::raise(tc.condition); }), tc.ends);
        EXPECT_EQ(failuresPassedOver() - passedBefore, tc.ends == kReturned ? 1u : 0u);
        TearDown();
    }
}

TEST_F(ErrorTrapTest, PathNotFoundReaction) {
    for (int recursive : {0, 1}) {
        SCOPED_TRACE(recursive);
        SetUp();
        useInteractive();
        makeWorkFiles();
        c().write("A.TXT", "text");
        state.recursive = recursive;
        // Three streams are open when the failure comes, so that the checks below can tell that
        // the trap closes each of them.
        copyToLog();
        dos::openRead(state.scanStream, "C:\\A.TXT");
        dos::openLines(state.listStream, "C:\\DRCT$$$2.DAT");

        EXPECT_EQ(runToEnd([] { dos::raise(Condition::PathNotFound); }), kFormRestart);

        // String offset 24 is screen column 25, the first cell checked below. The message has 29
        // characters, and the two blanks after it make up the 31.
        EXPECT_EQ(dos::testing::rowText(21).substr(24, 31), "PATH NOT FOUND - PLEASE CHECK  ");
        EXPECT_EQ(dos::testing::cell(21, 25).attribute, 14 + 128);  // blinking yellow on black
        EXPECT_EQ(dos::cursorRow(), 22);
        EXPECT_EQ(dos::testing::tonesQueued(),
                  (std::vector<std::pair<int, int>>{{900, 2}, {1100, 3}, {900, 2}}));
        EXPECT_EQ(dos::testing::ticksWaited(), 2 + 2 + 73);
        EXPECT_FALSE(dos::isOpen(state.copyStream));
        EXPECT_FALSE(dos::isOpen(state.scanStream));
        EXPECT_FALSE(dos::isOpen(state.listStream));
        EXPECT_EQ(workFiles(),
                  recursive == 1 ? "DRCT$$$3.DAT" : "DRCT$$$2.DAT DRCT$$$$.DAT DRCT$$$3.DAT");
        TearDown();
    }
}

TEST_F(ErrorTrapTest, SearchAnotherTakesOnlyYesOrNo) {
    useInteractive();
    dos::setCursor(5, 7);
    dos::testing::pushKeys("\x1b\r x");
    // The queue runs dry while the prompt still waits.
    EXPECT_EQ(runToEnd(interactiveEndOfSearch), 130);
    // The 21 characters from offset 28 fill columns 29 to 49, the same range whose attribute is
    // checked next.
    EXPECT_EQ(dos::testing::rowText(25).substr(28, 21), "Search another? (Y/N)");
    for (int column = 29; column <= 49; ++column)
        EXPECT_EQ(dos::testing::cell(25, column).attribute, 14);
    // The position set before the call: the prompt on row 25 must leave the cursor where it was.
    EXPECT_EQ(dos::cursorRow(), 5);
    EXPECT_EQ(dos::cursorColumn(), 7);

    // Either letter case is accepted. The first string also puts Esc, Return and a space before
    // the answer, which must be skipped and not taken as a reply.
    for (const char* keys : {"\x1b\r Y", "y"}) {
        SetUp();
        useInteractive();
        copyToLog();
        dos::testing::pushKeys(keys);
        EXPECT_EQ(runToEnd(interactiveEndOfSearch), kFormRestart);
        EXPECT_FALSE(dos::isOpen(state.copyStream));
    }
    for (const char* keys : {"\x1b\r N", "n"}) {
        SetUp();
        useInteractive();
        dos::testing::pushKeys(keys);
        EXPECT_EQ(runToEnd(interactiveEndOfSearch), 0);
        EXPECT_EQ(screen().find_first_not_of(" \n"), std::string::npos);  // cleared
    }
}

TEST_F(ErrorTrapTest, RecursiveListKeptAfterYesRemovedAfterNoAndByTheCleanUp) {
    struct Case {
        const char* keys;  // "" for cleanUpTempFiles
        const char* left;
    };
    // Yes keeps all three files for the next search, No deletes the list alone, and the clean-up
    // routine deletes the list and DRCT$$$$.DAT.
    for (const Case& tc : {Case{"Y", "DRCT$$$2.DAT DRCT$$$$.DAT DRCT$$$3.DAT"},
                           Case{"N", "DRCT$$$$.DAT DRCT$$$3.DAT"}, Case{"", "DRCT$$$3.DAT"}}) {
        SCOPED_TRACE(tc.keys);
        SetUp();
        useInteractive();
        makeWorkFiles();
        state.recursive = 1;
        dos::openLines(state.listStream, "C:\\DRCT$$$2.DAT");
        dos::testing::pushKeys(tc.keys);
        recordConditions();
        // An empty key string selects the clean-up. The ending's value is not checked here, since
        // the files left are the point of this test.
        runToEnd(*tc.keys ? interactiveEndOfSearch : cleanUpTempFiles);
        EXPECT_EQ(workFiles(), tc.left);
        if (!*tc.keys) {
            EXPECT_FALSE(dos::isOpen(state.listStream));
        }
        EXPECT_TRUE(recordedConditions().empty());
        TearDown();
    }
}

TEST_F(ErrorTrapTest, NothingToCleanUpRaisesNothing) {
    // The unary plus turns the lambda into a plain function pointer; without it the two list
    // elements would differ in type and the loop would not compile. The clean-up run leaves the
    // queued N unread.
    for (void (*routine)() : {cleanUpTempFiles, +[] { runToEnd(interactiveEndOfSearch); }}) {
        SetUp();
        useInteractive();
        state.recursive = 1;
        dos::testing::pushKeys("N");
        recordConditions();
        routine();
        EXPECT_TRUE(recordedConditions().empty());
        TearDown();
    }
}

// The exit status tells whether anything was found: 1 with no blocks reported, 0 with 3 or 1. The
// list is deleted only in the recursive case.
TEST_F(ErrorTrapTest, CommandLineEndOfSearch) {
    struct Case {
        int recursive;
        std::int64_t blocks;
        int status;
        const char* left;
    };
    for (const Case& tc : {Case{0, 0, 1, "DRCT$$$2.DAT DRCT$$$$.DAT DRCT$$$3.DAT"},
                           Case{0, 3, 0, "DRCT$$$2.DAT DRCT$$$$.DAT DRCT$$$3.DAT"},
                           Case{1, 1, 0, "DRCT$$$$.DAT DRCT$$$3.DAT"}}) {
        SetUp();
        makeWorkFiles();
        dos::openLines(state.listStream, "C:\\DRCT$$$2.DAT");
        // A leftover character in the bottom row, which the end of the search must replace by a
        // blank with attribute 0.
        dos::putCell(25, 36, 'E', 14);
        state.recursive = tc.recursive;
        state.blocksReported = tc.blocks;
        EXPECT_EQ(runToEnd(endOfSearch), tc.status);
        EXPECT_EQ(dos::testing::cell(25, 36).character, ' ');
        EXPECT_EQ(dos::testing::cell(25, 36).attribute, 0);
        EXPECT_EQ(workFiles(), tc.left);
        TearDown();
    }
}

}  // namespace
}  // namespace sifter::test
