// The usage box and the argument errors that end SIFTER.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace sifter::test {
namespace {

using dos::Bytes;

// One text the box must show. The line counts from 1 at the top border and the column is the
// screen column, also from 1, with the left border in column 1.
struct BoxText {
    int line;
    int column;
    const char* text;
};

const BoxText kBoxTexts[] = {
    {3, 31, "SIFTER.EXE"},
    {5, 3, "FORMAT:"},
    {6, 3, "SIFTER [-]FILENAME(path) [-r] \"TEXT\" [-12345] [-(t)p] [(/)/d:xx]"},
    {8, 3, "Text may be word or phrase or letters and MUST BE IN QUOTATION"},
    {9, 3, "MARKS.  This program is CASE INSENSITIVE.  SIFTER.EXE will"},
    {10, 3, "search ANY file, ANY format, for text.  SIFTER.EXE will display"},
    {11, 3, "the text, even if it is part of a larger phrase.  FILENAME (FULL"},
    {12, 3, "PATH of file to be searched) MUST come after SIFTER. Output"},
    {13, 3, "may be directed to a file by specifying /(full path): /d:\\xx.  You"},
    {14, 3, "may turn off the screen display while directing output to a file by"},
    {15, 3, "using two //'s: //d:\\xx. -(t)p pauses display every page/text match."},
    {16, 3, "-12345 (text color): -1(wht-def) -2(green) -3(blue) -4(red) -5(cyan)"},
    {17, 3, "DOS wild cards (*.*) ARE ALLOWED for your convenience. You may"},
    {18, 3, "specify a searchfile (file of directories and files to be searched)"},
    {19, 3, "in place of FILENAME: (USE HYPHEN) SIFTER -c:\\search.dat \"anytext\"."},
    {20, 3, "-r causes subdirectories below specified directory to be searched."},
    {21, 3, "EXAMPLE: SIFTER c:\\dos\\*.bas -r \"anytext\" //d:\\hold"},
    {22, 3, "EXAMPLE: SIFTER -c:\\hold\\search.dat \"anytext\" -4 -p /c:\\data"},
};

// Where the cursor stands before the run, and the command tail that must bring up the box.
struct UsageStart {
    int cursorRow;
    const char* tail;
};

class UsageTest : public CliTest, public ::testing::WithParamInterface<UsageStart> {};

// From row 1 the box fills rows 1-23; from row 24 it scrolls up line by line into the same rows.
TEST_P(UsageTest, BoxIs71By23WithEachTextAtItsColumn) {
    dos::setCursor(GetParam().cursorRow, 1);
    EXPECT_EQ(run(GetParam().tail), kExitArgumentError);
    // The borders are code page 437 characters: a corner, 69 horizontal bars and a corner make the
    // 71 columns.
    EXPECT_EQ(row(1), "\xDA" + std::string(69, '\xC4') + "\xBF");
    EXPECT_EQ(row(23), "\xC0" + std::string(69, '\xC4') + "\xD9");
    EXPECT_EQ(row(24), "");
    // A tail of nothing but blanks has to give this same line as an empty one.
    EXPECT_EQ(dos::exitDiagnostic(), "nothing to search for; try 'sifter --help'");
    std::vector<std::string> inner(23);
    for (int line = 2; line <= 22; ++line) {
        const std::string text = dos::testing::rowText(line);
        EXPECT_EQ(text[0], '\xB3') << "line " << line;
        EXPECT_EQ(text[70], '\xB3') << "line " << line;
        // Columns 72 to 80 must be blank, so nothing spills past the right border at index 70.
        EXPECT_EQ(text.substr(71), std::string(9, ' ')) << "line " << line;
        inner[static_cast<std::size_t>(line)] = text.substr(1, 69);
    }
    EXPECT_EQ(inner[2], std::string(69, ' '));
    EXPECT_EQ(inner[7], std::string(69, ' '));
    EXPECT_EQ(inner[4].find_first_not_of(' '), 21u);  // the credit line, from column 23
    for (const auto& box : kBoxTexts) {
        const std::string& line = inner[static_cast<std::size_t>(box.line)];
        const std::string text = box.text;
        // Two is taken off because the string counts from 0 and the left border has been cut away.
        // SIFTER.EXE in column 31 is thus expected at index 29.
        const auto at = static_cast<std::size_t>(box.column - 2);
        EXPECT_EQ(line.find_first_not_of(' '), at) << "line " << box.line;
        EXPECT_EQ(line.substr(at, text.size()), text) << "line " << box.line;
        // Only blanks may follow the text up to the right border, so a longer text on the screen
        // fails even when it begins as expected.
        EXPECT_EQ(line.find_first_not_of(' ', at + text.size()), std::string::npos)
            << "line " << box.line;
    }
}

INSTANTIATE_TEST_SUITE_P(EmptyTail, UsageTest,
                         ::testing::Values(UsageStart{1, ""}, UsageStart{24, ""},
                                           UsageStart{1, "    "}));

// A command tail and all it must leave behind. The lines are screen rows from row 1 down, and an
// empty list means the screen must stay without a message.
struct ArgumentError {
    const char* tail;
    std::vector<std::string> lines;
    // Standard error's lines; {C} stands for the host directory of drive C:.
    const char* diagnostic;
};

// The hints are macros rather than constants because the table joins them to neighbouring string
// literals, which works only between literals.
#define NO_DRIVE_HINT                                                                          \
    "places are written C:\\DIR\\FILE.TXT; C: is the current directory unless SIFTER_DRIVE_C " \
    "says otherwise (now {C})"
#define SLASH_HINT "\"\\\" separates directories; \"/\" starts the copy file in the command tail"
// A directory named as the place (given with or without its final backslash).
#define DIRECTORY_HINT(place)                                                                  \
    place                                                                                      \
        " is a directory: C:\\DOCS\\*.* searches the files in it, C:\\DOCS\\*.* -r its whole " \
        "tree"
#define NO_TEXT                                                                        \
    "no search text: put it between quotation marks, and quote those from the shell: " \
    "sifter 'C:\\FILE.TXT \"text\"'"

// The screen shows names in capitals while standard error keeps them as typed. In the host path, a
// part that exists has the host's spelling and a missing one stays as typed: c:\docs\b.txt becomes
// {C}/DOCS/b.txt, since DOCS is there and b.txt is not.
const ArgumentError kArgumentErrors[] = {
    {"\"TEXT\" C:\\DOCS\\A.TXT",
     {"YOU MUST HAVE A COMPLETE FILE (PATH) NAME: C:\\.."},
     "\"TEXT\" is not a DOS place: it names no drive\n" NO_DRIVE_HINT},
    {"DOCS\\A.TXT \"x\"",
     {"YOU MUST HAVE A COMPLETE FILE (PATH) NAME: C:\\.."},
     "DOCS\\A.TXT is not a DOS place: it names no drive\n" NO_DRIVE_HINT},
    // A Linux path: the DOS name it has (HOME is C:'s directory here).
    {"~/notes.txt \"x\"",
     {"YOU MUST HAVE A COMPLETE FILE (PATH) NAME: C:\\.."},
     "~/notes.txt is not a DOS place: it names no drive\n~/notes.txt lies on drive C: as "
     "C:\\NOTES.TXT: sifter 'C:\\NOTES.TXT \"x\"'"},
    {"c:\\docs\\*.xyz \"x\"",
     {"C:\\DOCS\\*.XYZ DOES NOT EXIST OR IS NOT A FILE"},
     "c:\\docs\\*.xyz ({C}/DOCS/*.xyz) does not exist or is not a file"},
    {"c:\\docs\\b.txt \"x\"",
     {"C:\\DOCS\\B.TXT DOES NOT EXIST OR IS NOT A FILE"},
     "c:\\docs\\b.txt ({C}/DOCS/b.txt) does not exist or is not a file"},
    {"C:\\DOCS \"x\"",
     {"C:\\DOCS DOES NOT EXIST OR IS NOT A FILE"},
     "C:\\DOCS ({C}/DOCS) does not exist or is not a file\n" DIRECTORY_HINT("C:\\DOCS")},
    // "/" divides no path: DOCS/A.TXT is one name, and no file.
    {"C:\\DOCS/A.TXT \"x\"",
     {"C:\\DOCS/A.TXT DOES NOT EXIST OR IS NOT A FILE"},
     "C:\\DOCS/A.TXT does not exist or is not a file\n" SLASH_HINT},
    {"C:\\DOCS\\ \"x\"",
     {"C:\\DOCS\\ DOES NOT EXIST OR IS NOT A FILE"},
     "C:\\DOCS\\ ({C}/DOCS) does not exist or is not a file\n" DIRECTORY_HINT("C:\\DOCS\\")},
    {"C: \"x\"",
     {"C: DOES NOT EXIST OR IS NOT A FILE"},
     "C: ({C}) does not exist or is not a file\nC: is a drive: C:\\*.* searches the files in "
     "its root, C:\\*.* -r the whole drive"},
    {"-c:\\lists\\ \"x\"",
     {"-C:\\LISTS\\ DOES NOT EXIST OR IS NOT A FILE"},
     "search file c:\\lists\\ ({C}/LISTS) does not exist or is not a file"},
    {"-C:\\LIST.DAT \"x\"",
     {"C:\\LIST.DAT DOES NOT EXIST OR IS NOT A FILE - PLEASE CHECK"},
     "search file C:\\LIST.DAT ({C}/LIST.DAT) does not exist or is not a file"},
    {"C:\\DOCS\\A.TXT",
     {"YOU MUST ENTER A TEXT PHRASE FOR THE PROGRAM TO SEARCH FOR AND/OR",
      "THE PHRASE MUST BE IN QUOTATION MARKS."},
     NO_TEXT},
    {"C:\\DOCS\\A.TXT \"x -p",
     {"YOU MUST ENTER A TEXT PHRASE FOR THE PROGRAM TO SEARCH FOR AND/OR",
      "THE PHRASE MUST BE IN QUOTATION MARKS."},
     NO_TEXT},
    {"C:\\DOCS\\A.TXT \"x\" /C:\\1 /C:\\2 /C:\\3",
     {"TOO MANY /'S (TWO MAXIMUM)"},
     "more than two \"/\" in the command tail: \"/NAME\" appends to a copy file, \"//NAME\" also "
     "turns the screen off"},
    {"C:\\DOCS\\A.TXT \"x\" /C:\\OUT\\",
     {"PATH NOT FOUND - PLEASE CHECK"},
     "cannot write C:\\OUT\\ ({C}/OUT): a copy file's name cannot end with \"\\\" or \":\""},
    {"C:\\DOCS\\A.TXT \"x\" /C:",
     {"PATH NOT FOUND - PLEASE CHECK"},
     "cannot write C: ({C}): a copy file's name cannot end with \"\\\" or \":\""},
    {"C:\\NONE\\A.TXT \"x\"",
     {"PATH NOT FOUND - PLEASE CHECK"},
     "cannot search C:\\NONE\\A.TXT ({C}/NONE/A.TXT): No such file or directory"},
    // The trap ends these without a word on the screen; standard error says what it was.
    {"C:\\DOCS\\A.TXT \"x\" / /C:\\OUT.TXT", {}, "no copy file: a blank follows the first \"/\""},
    {"C:*.TXT -r \"x\" //C:\\OUT.TXT",
     {},
     "cannot search the tree of C:*.TXT ({C}): the place holds no \"\\\" before its "
     "pattern"},
};

// Runs each tail on a drive of its own that holds just DOCS/A.TXT and an empty LISTS, then
// compares the status, the screen and standard error with the table.
TEST_F(CliTest, EachArgumentErrorWritesItsMessageAndEndsWithStatus2) {
    const char* home = std::getenv("HOME");
    // The value is copied because the setenv calls below may overwrite or free what getenv's
    // pointer refers to. Afterwards the pointer is only compared with null.
    const std::string homeFound = home != nullptr ? home : "";
    for (const auto& error : kArgumentErrors) {
        dos::testing::startForTests();
        state = SearchState{};
        drive = std::make_unique<TempDrive>('C');
        // Set anew for each case because the drive's root changes. The ~/notes.txt case can be
        // named C:\NOTES.TXT only while HOME is that root.
        setenv("HOME", drive->root().c_str(), 1);
        // This file really exists, so C:\DOCS/A.TXT fails because of its slash and not because the
        // file is missing.
        drive->write("DOCS/A.TXT", "x marks the spot\r\n");
        drive->makeDirectory("LISTS");
        EXPECT_EQ(run(error.tail), kExitArgumentError) << error.tail;
        for (std::size_t i = 0; i < error.lines.size(); ++i) {
            EXPECT_EQ(row(static_cast<int>(i) + 1), error.lines[i]) << error.tail;
        }
        // The row after the last message must be blank, so an extra message fails too. For a case
        // without lines this is row 1.
        EXPECT_EQ(row(static_cast<int>(error.lines.size()) + 1), "") << error.tail;
        std::string diagnostic = error.diagnostic;
        // Each {C} gives way to this case's root, which is known only at run time. The search
        // restarts from the front each time, so it relies on the root's path not holding {C}
        // itself.
        for (std::size_t at; (at = diagnostic.find("{C}")) != std::string::npos;) {
            diagnostic.replace(at, 3, drive->root().string());
        }
        EXPECT_EQ(dos::exitDiagnostic(), diagnostic) << error.tail;
        // Holds also for the tails that name a copy file: an argument error must not leave copying
        // switched on.
        EXPECT_EQ(state.copyFileOn, 0) << error.tail;
    }
    // An unset HOME and an empty one are different, so a variable that was not there is removed
    // again instead of being set to an empty string.
    if (home != nullptr) {
        setenv("HOME", homeFound.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

TEST_F(CliTest, MissingTextRemovesTheWorkFiles) {
    // The place has to exist, so that the missing text is the only thing wrong with the tail.
    drive->write("A.TXT", "abc");
    drive->write("DRCT$$$$.DAT", "\r\nC:\\*.*\r\n");
    drive->write("DRCT$$$2.DAT", "\r\nC:\\*.TXT\r\n");
    EXPECT_EQ(run("C:\\A.TXT -p"), kExitArgumentError);
    EXPECT_FALSE(drive->exists("DRCT$$$$.DAT"));
    EXPECT_FALSE(drive->exists("DRCT$$$2.DAT"));

    // With none there, nothing is deleted and nothing else is reported.
    dos::testing::startForTests();
    state = SearchState{};
    // The same host directory is mapped again, so the second run finds A.TXT but neither work
    // file.
    dos::testing::mapDrive('C', drive->root().string());
    EXPECT_EQ(run("C:\\A.TXT"), kExitArgumentError);
    EXPECT_EQ(row(2), "THE PHRASE MUST BE IN QUOTATION MARKS.");
    // The message about the text takes rows 1 and 2, so a complaint about the absent work files
    // would show here.
    EXPECT_EQ(row(3), "");
    EXPECT_TRUE(drive->exists("A.TXT"));
}

}  // namespace
}  // namespace sifter::test
