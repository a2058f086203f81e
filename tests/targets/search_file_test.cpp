/*
 * Drives runSearchFile with lists of file names and patterns, and checks which entries are
 * scanned, which are reported missing and what status ends the run. Most cases go through runList,
 * which writes LIST.DAT on B:, points state.place at it and lets runToEnd turn the end of the
 * program into a number. Scanned files are then read back from the copy file on D:, messages from
 * the screen rows. Everything is set through the shared state, which SetUp replaces, so a test
 * chooses the front end, sets its fields and calls copyToLog after SetUp and before the run.
 */
#include "targets/search_file.h"

#include "tests/targets/targets_fixture.h"

namespace sifter::test {
namespace {

// Drive B: holds the search file (and the help pages' B:\HARDWARE).
class SearchFileTest : public TargetsTest {
  protected:
    // The base set-up comes first because it restarts the DOS layer, as it does before it makes C:
    // and D: itself.
    void SetUp() override {
        TargetsTest::SetUp();
        b_ = std::make_unique<TempDrive>('B');
    }
    TempDrive& b() { return *b_; }
    void writeList(const std::string& bytes) { b().write("LIST.DAT", bytes); }
    // The search file as the running front end names it: with its dash on the command line.
    void nameList() { state.place = state.frontEnd.commandLine ? "-B:\\LIST.DAT" : "B:\\LIST.DAT"; }
    // The front end must be chosen before this call, since nameList looks at it to decide on the
    // dash.
    int runList(const std::string& bytes) {
        writeList(bytes);
        nameList();
        return runToEnd(runSearchFile);
    }

  private:
    std::unique_ptr<TempDrive> b_;
};

const std::string kRule(50, '\xC4');

TEST_F(SearchFileTest, TheHelpPagesExampleInOrder) {
    c().write("DOS/A.BAS", "KEY");
    c().write("DOS/B.BAS", "KEY");
    c().write("LETTERS/X.DOC", "KEY");
    c().write("MEMO/FEB/M1.TXT", "KEY");
    c().write("MEMO/FEB/M2", "KEY");
    b().write("HARDWARE", "KEY");
    // filesReported finds names only in the copy file's headers, so the log has to be open before
    // the run.
    copyToLog();
    EXPECT_EQ(
        runList("C:\\DOS\\*.BAS\r\nC:\\LETTERS\\*.DOC\r\nC:\\MEMO\\FEB\\*.*\r\nB:\\HARDWARE\r\n"),
        0);
    EXPECT_EQ(filesReported(),
              (Files{"C:\\DOS\\A.BAS", "C:\\DOS\\B.BAS", "C:\\LETTERS\\X.DOC",
                     "C:\\MEMO\\FEB\\M1.TXT", "C:\\MEMO\\FEB\\M2", "B:\\HARDWARE"}));
}

TEST_F(SearchFileTest, LineEndsEmptyLinesAndCtrlZ) {
    // Some literals are split after \x1a or \xBF because the C that follows is a hex digit and
    // would be read as part of the escape.
    const std::vector<std::pair<const char*, std::string>> lists = {
        {"last line ended", "C:\\A.TXT\r\nC:\\B.TXT\r\n"},
        {"last line open", "C:\\A.TXT\r\nC:\\B.TXT"},
        {"empty lines", "\r\nC:\\A.TXT\r\n\r\n\r\nC:\\B.TXT\r\n\r\n\r\n"},
        {"Ctrl-Z",
         "C:\\A.TXT\r\nC:\\B.TXT\r\n\x1a"
         "C:\\C.TXT\r\n"},
        {"repeated entry", "C:\\A.TXT\r\nC:\\A.TXT\r\n"},
        {"empty list", ""},
        {"empty lines only", "\r\n\r\n"},
        // An editor's UTF-8 mark belongs to the file, not to its first name; anywhere else it is
        // part of a name.
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "C:\\A.TXT\r\nC:\\B.TXT\r\n"},
        {"mark before an empty line", "\xEF\xBB\xBF\r\nC:\\B.TXT\r\n"},
        {"mark on a later line",
         "C:\\A.TXT\r\n\xEF\xBB\xBF"
         "C:\\B.TXT\r\n"},
    };
    // Matched to lists by index, so a case added to one table needs its partner at the same place
    // in the other. A repeated entry is scanned twice, and a mark on the second line spoils that
    // name, leaving only A.TXT.
    const std::vector<Files> expected = {
        {"C:\\A.TXT", "C:\\B.TXT"},
        {"C:\\A.TXT", "C:\\B.TXT"},
        {"C:\\A.TXT", "C:\\B.TXT"},
        {"C:\\A.TXT", "C:\\B.TXT"},
        {"C:\\A.TXT", "C:\\A.TXT"},
        {},
        {},
        {"C:\\A.TXT", "C:\\B.TXT"},
        {"C:\\B.TXT"},
        {"C:\\A.TXT"},
    };
    for (std::size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(lists[i].first);
        // The framework has already called SetUp once; calling it for each case gives fresh drives
        // and state, so headers from an earlier case cannot be counted again.
        SetUp();
        c().write("A.TXT", "KEY");
        c().write("B.TXT", "KEY");
        c().write("C.TXT", "KEY");
        copyToLog();
        // Status 0 means that some file matched, 1 that none did, as with the empty lists.
        EXPECT_EQ(runList(lists[i].second), expected[i].empty() ? 1 : 0);
        EXPECT_EQ(filesReported(), expected[i]);
        TearDown();
    }
}

TEST_F(SearchFileTest, MissingEntriesAreReportedInBothPrograms) {
    struct Program {
        const char* name;
        void (*use)();
        const char* message;
        int ends;
    };
    const std::vector<Program> programs = {
        {"command line", useCommandLine, " DOES NOT EXIST OR IS NOT A FILE", 0},
        {"interactive", useInteractive, " DOES NOT EXIST OR IS NOT A FILE (OR DIRECTORY IS EMPTY)",
         kKeysRanDry},
    };
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        SetUp();
        // Must follow SetUp, which puts the command-line front end back.
        program.use();
        c().write("DOS/A.BAS", "KEY");
        c().write(".SECRET.TXT", "KEY");
        state.textColour = 12;
        copyToLog();
        // A directory, a missing file, a " /r" that is part of the name and a "/" that divides
        // nothing (both name no file), a hidden file (missing, not scanned), a pattern matching
        // only the hidden file (missing, then scanned), a file.
        EXPECT_EQ(runList("C:\\dos\r\nC:\\NONE.TXT\r\nC:\\DOS\\A.BAS /r\r\nC:\\DOS/A.BAS\r\n"
                          "C:\\.SECRET.TXT\r\nC:\\.S*.TXT\r\nC:\\DOS\\A.BAS\r\n"),
                  program.ends);
        EXPECT_EQ(filesReported(), (Files{"C:\\.SECRET.TXT", "C:\\DOS\\A.BAS"}));
        // Each missing entry takes two rows, a rule and then its message, so six entries fill rows
        // 1 to 12. Names are shown in upper case: C:\dos appears as C:\DOS.
        int row = 1;
        for (const char* entry : {"C:\\DOS", "C:\\NONE.TXT", "C:\\DOS\\A.BAS /R", "C:\\DOS/A.BAS",
                                  "C:\\.SECRET.TXT", "C:\\.S*.TXT"}) {
            SCOPED_TRACE(entry);
            // The 51st column must be blank, which proves the rule is exactly 50 wide.
            EXPECT_EQ(dos::testing::rowText(row).substr(0, 51), kRule + " ");
            EXPECT_EQ(dos::testing::cell(row, 1).attribute, 12);
            std::string line = entry + std::string(program.message);
            EXPECT_EQ(dos::testing::rowText(row + 1).substr(0, line.size() + 1), line + " ");
            EXPECT_EQ(dos::testing::cell(row + 1, 1).attribute, 12);
            row += 2;
        }
        TearDown();
    }
}

TEST_F(SearchFileTest, ANameEndsAtItsFirstNulByte) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        // Built from literals with the s suffix, which keep their length; a plain literal would be
        // cut at its first NUL and the rest of the list lost.
        std::string list;
        // Repeats count: the cut pattern becomes C:\*.TXT and yields A.TXT and B.TXT, then the
        // closing line yields B.TXT again.
        Files scanned;
        std::vector<std::string> missing;  // rows of missing-entry messages, in order
    };
    // Each list ends with C:\B.TXT: whatever stands before it, the run goes on to it.
    const std::vector<Case> cases = {
        {"junk after a NUL", "C:\\A.TXT\0junk\r\nC:\\B.TXT\r\n"s, {"C:\\A.TXT", "C:\\B.TXT"}, {}},
        {"a pattern cut by a NUL",
         "C:\\*.TXT\0\\*.*\r\nC:\\B.TXT\r\n"s,
         {"C:\\A.TXT", "C:\\B.TXT", "C:\\B.TXT"},
         {}},
        {"a line that starts with a NUL", "\0junk\r\nC:\\B.TXT\r\n"s, {"C:\\B.TXT"}, {""}},
        {"a control byte", "C:\\A\x01.TXT\r\nC:\\B.TXT\r\n"s, {"C:\\B.TXT"}, {"C:\\A\x01.TXT"}},
        // The bytes of "C:\A.TXT" CR LF in UTF-16: "C", then a line of one NUL.
        {"a line in UTF-16",
         "C\0:\0\\\0A\0.\0T\0X\0T\0\r\0\n\0\r\nC:\\B.TXT\r\n"s,
         {"C:\\B.TXT"},
         {"C", ""}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        c().write("A.TXT", "KEY");
        c().write("B.TXT", "KEY");
        copyToLog();
        EXPECT_EQ(runList(test.list), 0);
        EXPECT_EQ(filesReported(), test.scanned);
        int row = 1;
        for (const std::string& entry : test.missing) {
            SCOPED_TRACE(entry);
            EXPECT_EQ(dos::testing::rowText(row).substr(0, 50), kRule);
            const std::string line = entry + " DOES NOT EXIST OR IS NOT A FILE";
            EXPECT_EQ(dos::testing::rowText(row + 1).substr(0, line.size() + 1), line + " ");
            row += 2;
        }
        // Sought in upper case because that is how entries are displayed.
        EXPECT_EQ(screen().find("JUNK"), std::string::npos);
        TearDown();
    }
}

TEST_F(SearchFileTest, TwoSlashesSilenceTheMissingEntries) {
    state.displayOff = 1;
    EXPECT_EQ(runList("C:\\NONE.TXT\r\n"), 1);
    EXPECT_EQ(screen().find("NONE"), std::string::npos);
}

TEST_F(SearchFileTest, MissingSearchFileOnTheCommandLine) {
    state.place = "-c:\\nolist.dat";
    EXPECT_EQ(runToEnd(runSearchFile), 2);
    // The message is 60 characters long and the 61st must be blank. It starts on row 1 with no
    // rule above it, and the dash is gone from the name.
    EXPECT_EQ(dos::testing::rowText(1).substr(0, 61),
              "C:\\NOLIST.DAT DOES NOT EXIST OR IS NOT A FILE - PLEASE CHECK ");

    // With the screen off there is no test: the read of the unopened list ends the run silently.
    SetUp();
    state.displayOff = 1;
    state.place = "-C:\\NOLIST.DAT";
    EXPECT_EQ(runToEnd(runSearchFile), 2);
    EXPECT_EQ(screen().find("NOLIST"), std::string::npos);
}

TEST_F(SearchFileTest, PathErrorsArePassedOverWithoutAMessage) {
    for (void (*use)() : {useCommandLine, useInteractive}) {
        SetUp();
        use();
        c().write("A.TXT", "KEY");
        copyToLog();
        // A missing directory, a drive that is not set up and a pattern in a missing directory are
        // all skipped, and the run still reaches A.TXT.
        EXPECT_EQ(runList("C:\\NODIR\\X.TXT\r\nQ:\\X.TXT\r\nC:\\NODIR\\*.TXT\r\nC:\\A.TXT\r\n"),
                  use == useCommandLine ? 0 : kKeysRanDry);
        // Status 130 alone says only that a wait for a key was broken off; the prompt on row 25
        // shows the run had got to its end.
        if (use == useInteractive) {
            EXPECT_TRUE(askedSearchAnother());
        }
        EXPECT_EQ(filesReported(), Files{"C:\\A.TXT"});
        EXPECT_EQ(screen().find("X.TXT"), std::string::npos);
        EXPECT_EQ(screen().find("DOES NOT EXIST"), std::string::npos);
        TearDown();
    }
}

// The same bad pattern that an ordinary list passes over is fatal once state.recursive is set.
TEST_F(SearchFileTest, PathErrorInTheRecursiveListEndsTheCommandLineRun) {
    c().write("A.TXT", "KEY");
    c().write("DRCT$$$2.DAT", "\r\nC:\\NODIR\\*.TXT\r\nC:\\*.TXT\r\n");
    copyToLog();
    state.recursive = 1;
    state.place = "C:\\DRCT$$$2.DAT";
    EXPECT_EQ(runToEnd(runSearchFile), 2);
    EXPECT_NE(screen().find("PATH NOT FOUND - PLEASE CHECK"), std::string::npos);
    // C:\*.TXT stands after the bad line and would have matched A.TXT, so an empty result proves
    // the run stopped there.
    EXPECT_EQ(filesReported(), Files{});
    // The list is deleted even when an error ends the run.
    EXPECT_FALSE(c().exists("DRCT$$$2.DAT"));
}

TEST_F(SearchFileTest, RecursiveListIsRemovedAtTheEnd) {
    c().write("A.TXT", "KEY");
    // The list lies on the searched drive, but its .DAT ending keeps it out of C:\*.TXT.
    c().write("DRCT$$$2.DAT", "\r\nC:\\*.TXT\r\n");
    copyToLog();
    state.recursive = 1;
    state.place = "C:\\DRCT$$$2.DAT";
    EXPECT_EQ(runToEnd(runSearchFile), 0);
    EXPECT_EQ(filesReported(), Files{"C:\\A.TXT"});
    EXPECT_FALSE(c().exists("DRCT$$$2.DAT"));
}

}  // namespace
}  // namespace sifter::test
