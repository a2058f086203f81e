// SIFTER's routes (recursive place, search file, pattern) and its error trap.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "cli/front_end.h"
#include "lister/recursive_list.h"
#include "platform/testing.h"
#include "tests/cli/cli_fixture.h"

namespace sifter::test {
namespace {

using dos::Bytes;

class RoutesTest : public CliTest {
  protected:
    // All three documents hold the text "total", so only names and directories decide what a
    // search reports. LIST.DAT names B.TXT first and the pattern that finds A.TXT last, with a
    // blank line between, which puts the entries in another order than a walk from DOCS downward.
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

// "?" without "*" makes a pattern too, as a place and as a search-file entry: it is searched, not
// opened as one file.
TEST_F(RoutesTest, QuestionMarkMakesAPattern) {
    // QLIST.DAT holds one entry, and its "?" stands for the one letter of B; C.LOG beside it fails
    // on the extension.
    drive->write("QLIST.DAT", "C:\\DOCS\\NOTES\\?.TXT\r\n");
    const struct {
        const char* tail;
        const char* heading;
        int wildcardMode;
    } cases[] = {
        {"C:\\DOCS\\?.TXT \"total\"", "FILE: C:\\DOCS\\A.TXT", 1},
        {"-C:\\QLIST.DAT \"total\"", "FILE: C:\\DOCS\\NOTES\\B.TXT", 0},
    };
    for (const auto& c : cases) {
        dos::testing::startForTests();
        state = SearchState{};
        dos::testing::mapDrive('C', drive->root().string());
        EXPECT_EQ(run(c.tail), kExitReported) << c.tail;
        EXPECT_GT(rowHolding(c.heading), 0) << c.tail;
        // wildcardMode describes the place in the tail alone: QLIST.DAT holds no wildcard, so it
        // stays 0 though the entry read from the file is a pattern.
        EXPECT_EQ(state.wildcardMode, c.wildcardMode) << c.tail;
    }
}

// Patterns as DOS's find-first reads them, through every route: the pattern place, a trailing
// dot, and the recursive list (the walk joins the mask to every directory).
TEST_F(RoutesTest, PatternsAsDosReadsThem) {
    // NOEXT and README have no extension, which is what a mask ending in a dot asks for. A1.TXT
    // stands beside A.TXT because "?" may also match no character at the end of a name: A?.TX* has
    // to give both.
    drive->write("DOCS/NOEXT", "no extension, total\r\n");
    drive->write("DOCS/A1.TXT", "a1 total\r\n");
    drive->write("DOCS/NOTES/README", "readme total\r\n");
    const struct {
        const char* tail;
        std::vector<std::string> files;  // the headings in the copy file, in order
    } cases[] = {
        {"C:\\DOCS\\*. \"total\" /C:\\OUT.TXT", {"C:\\DOCS\\NOEXT"}},
        {"C:\\DOCS\\A?.TX* \"total\" /C:\\OUT.TXT", {"C:\\DOCS\\A.TXT", "C:\\DOCS\\A1.TXT"}},
        {"C:\\DOCS\\??.TXT \"total\" /C:\\OUT.TXT", {"C:\\DOCS\\A.TXT", "C:\\DOCS\\A1.TXT"}},
        {"C:\\DOCS\\NOEXT. \"total\" /C:\\OUT.TXT", {"C:\\DOCS\\NOEXT."}},
        {"C:\\DOCS\\*. -r \"total\" /C:\\OUT.TXT", {"C:\\DOCS\\NOEXT", "C:\\DOCS\\NOTES\\README"}},
    };
    for (const auto& c : cases) {
        dos::testing::startForTests();
        state = SearchState{};
        dos::testing::mapDrive('C', drive->root().string());
        dos::testing::setEnvironment("PATH", "C:\\");
        // A copy file is appended to, so without this the headings of the case before would be
        // counted in this one.
        std::filesystem::remove(drive->host("OUT.TXT"));
        EXPECT_EQ(run(c.tail), kExitReported) << c.tail;
        std::vector<std::string> files;
        std::istringstream copy(drive->read("OUT.TXT"));
        for (std::string line; std::getline(copy, line);) {
            // getline leaves the carriage return on the line: "FILE: " is 6 characters and the
            // return 1, so a line of 20 characters for C:\DOCS\NOEXT gives the 13 of the name.
            if (line.starts_with("FILE: ")) files.push_back(line.substr(6, line.size() - 7));
        }
        // Comparing the whole vector also catches an extra file, a double one and a wrong order.
        EXPECT_EQ(files, c.files) << c.tail;
    }
}

TEST_F(RoutesTest, SearchFileEntriesAreSearchedInOrder) {
    EXPECT_EQ(run("-C:\\LIST.DAT -r \"total\""), kExitReported);
    const int b = rowHolding("FILE: C:\\DOCS\\NOTES\\B.TXT");
    const int a = rowHolding("FILE: C:\\DOCS\\A.TXT");
    EXPECT_GT(b, 0);
    EXPECT_GT(a, b);
    // The notice belongs to listing a tree, so its absence shows that -r was dropped for a search
    // file.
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
    // C.LOG lies beside B.TXT and holds the text as well, so only the mask can have kept it out.
    EXPECT_EQ(copy.find("C.LOG"), std::string::npos);
    EXPECT_FALSE(drive->exists("DRCT$$$2.DAT"));
    EXPECT_FALSE(drive->exists("DRCT$$$$.DAT"));
    EXPECT_FALSE(drive->exists("DRCT$$$3.DAT"));
}

// lines is the screen from row 1 down, and the row below the last has to be empty. ticks is the
// total wait of the run.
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
        // The flag is still set at the end, so the run had gone the recursive way before the
        // missing text stopped it.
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

// quietPathErrors counts only outside a recursive run: path not found with quiet 1 is passed over
// when recursive is 0 and ends the program when it is 1. The list is removed only where a
// recursive run ends with a message. An empty message differs from nullptr: the program ends, but
// says nothing on the screen, and the list stays.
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
        // Written anew for each case, because some of the ends delete it.
        drive->write("DRCT$$$2.DAT", "\r\nC:\\*.TXT\r\n");
        setUpCommandLineProgram();
        state.quietPathErrors = trap.quietPathErrors;
        state.recursive = trap.recursive;
        // Stays -1 when raise returns, which is how a failure passed over shows here.
        int status = -1;
        try {
            dos::raise(trap.condition);
        } catch (const dos::ProgramEnd& end) {
            status = end.status;
        }
        EXPECT_EQ(status, trap.message ? kExitArgumentError : -1) << name;
        EXPECT_EQ(row(1), trap.message ? trap.message : "") << name;
        EXPECT_EQ(row(2), "") << name;
        // Every end through the trap, the silent one too, leaves its line for standard error.
        EXPECT_EQ(dos::exitDiagnostic(),
                  trap.message ? dos::describeFailure(dos::lastFailure()) : "")
            << name;
        EXPECT_EQ(drive->exists("DRCT$$$2.DAT"), trap.listRemains) << name;
    }
}

// Ends through the trap on real failures, the silent ones among them: the screen shows what it
// always did, and standard error says what failed, where and why.
TEST_F(CliTest, EndsThroughTheTrapSayWhatFailed) {
    struct Case {
        std::string tail;
        const char* screen;  // "" when the trap ends without a word
        std::string diagnostic;
    };
    const std::string deep = "C:\\" + std::string(120, 'D') + "\\*.TXT";
    const Case cases[] = {
        {"C:\\A.TXT \"x\" /C:\\OUT", "", "cannot write C:\\OUT ({C}/OUT): Is a directory"},
        {"C:\\A.TXT \"x\" /C:\\NONE\\OUT.TXT", "PATH NOT FOUND - PLEASE CHECK",
         "cannot write C:\\NONE\\OUT.TXT ({C}/NONE/OUT.TXT): No such file or directory"},
        {"-C:\\LIST.DAT \"x\" //C:\\REPORT.TXT", "",
         "cannot read the search file C:\\LIST.DAT ({C}/LIST.DAT): it does not exist or cannot be "
         "opened"},
        {deep + " -r \"x\"", "READING DISK...ONE MOMENT PLEASE",
         "cannot run LSX$ " + deep +
             " > C:\\DRCT$$$2.DAT: the command line is longer than the shell's 124 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        dos::testing::startForTests();
        state = SearchState{};
        dos::testing::mapDrive('C', drive->root().string());
        drive->write("A.TXT", "x");
        drive->makeDirectory("OUT");
        drive->makeDirectory(std::string(120, 'D'));
        dos::testing::setEnvironment("PATH", "C:\\" + std::string(120, 'D'));
        drive->write(std::string(120, 'D') + "/LSX$.COM", "");
        EXPECT_EQ(run(c.tail), kExitTrap);
        std::string screen;
        for (int r = 1; r <= 3 && !row(r).empty(); ++r) {
            if (!screen.empty()) screen += '|';
            screen += row(r);
        }
        EXPECT_EQ(screen, c.screen);
        std::string diagnostic = c.diagnostic;
        for (std::size_t at; (at = diagnostic.find("{C}")) != std::string::npos;) {
            diagnostic.replace(at, 3, drive->root().string());
        }
        EXPECT_EQ(dos::exitDiagnostic(), diagnostic);
    }
}

// Memory short while the companion makes the list in-process ends the run as memory short
// anywhere does; the tree is never searched as an empty list.
TEST_F(CliTest, ListOutOfMemoryEndsTheRunAsMemoryShortAnywhere) {
    drive->write("DOCS/SUB/A.TXT", "x");
    dos::testing::mapDrive('Z', SIFTER_TOOLS_DIR);
    dos::testing::setEnvironment("PATH", "Z:\\");
    dos::setShellBuiltIn("LSX$.COM",
                         [](const Bytes&, const dos::ShellWrite&) { throw std::bad_alloc(); });
    EXPECT_EQ(run("C:\\DOCS\\*.* \"x\" -r"), kExitTrap);
    dos::setShellBuiltIn("LSX$.COM", nullptr);
    EXPECT_EQ(row(1), "READING DISK...ONE MOMENT PLEASE");
    EXPECT_EQ(row(2), "NOT ENOUGH MEMORY TO RUN");
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(dos::exitDiagnostic(), "cannot list C:\\DOCS\\*.* (" + drive->host("DOCS").string() +
                                         "): out of memory while the list was made");
    EXPECT_FALSE(drive->exists("DRCT$$$2.DAT"));
}

// The companion in-process, with a Ctrl+C that comes as it starts; walkEnded says whether its
// walk still got to the end of the tree.
bool walkEnded = false;
void walkWithCtrlC(const Bytes& tail, const dos::ShellWrite& write) {
    std::raise(SIGINT);
    lister::writeRecursiveList(tail, write);
    walkEnded = true;
}

// Ctrl+C while the companion walks a tree in-process ends the run there, with the end of a
// Ctrl+C anywhere, rather than once the whole tree is listed; nothing of the tree is searched.
// Work files kept privately go with the run; in C:, the list stays as the redirection made it.
TEST_F(CliTest, CtrlCEndsTheCompanionsWalkInProcess) {
    for (const bool privately : {false, true}) {
        SCOPED_TRACE(privately ? "work files private" : "work files in C:\\");
        drive.reset();
        dos::testing::startForTests();
        drive = std::make_unique<TempDrive>('C');
        const TempDrive tmp('T');
        setenv("TMPDIR", tmp.root().c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        if (privately) dos::testing::keepWorkFilesPrivate();
        for (int k = 0; k < 40; ++k) drive->write("DOCS/D" + std::to_string(k) + "/SUB/A.TXT", "x");
        dos::testing::mapDrive('Z', SIFTER_TOOLS_DIR);
        dos::testing::setEnvironment("PATH", "Z:\\");
        dos::setShellBuiltIn("LSX$.COM", walkWithCtrlC);
        walkEnded = false;

        EXPECT_EQ(run("C:\\DOCS\\*.* \"x\" -r"), 130);
        dos::setShellBuiltIn("LSX$.COM", nullptr);
        unsetenv("TMPDIR");
        EXPECT_FALSE(walkEnded) << "the walk went on to the end of the tree";
        for (int r = 1; r <= 24; ++r) EXPECT_EQ(row(r).find("FILE:"), std::string::npos) << r;
        EXPECT_EQ(dos::exitDiagnostic(), "");
        if (privately) {
            EXPECT_TRUE(std::filesystem::is_empty(tmp.root()));
            EXPECT_FALSE(drive->exists("DRCT$$$2.DAT"));
        } else {
            EXPECT_EQ(drive->read("DRCT$$$2.DAT"), "");  // made by the redirection, never written
        }
    }
}

}  // namespace
}  // namespace sifter::test
