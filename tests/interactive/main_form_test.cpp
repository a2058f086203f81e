/*
 * Runs the search form, and the whole interactive program around it, with queued keys against a
 * temporary drive C. A run that uses up its keys ends with status 130 at the field then waiting,
 * so a test picks the stopping point by how many answers it queues. Results are then read from the
 * cursor, the screen, the shared state and the files on the drive. Status 0 marks a regular quit,
 * and a restart means that the form gave up the current entries and wants to begin again.
 */
#include "interactive/main_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "interactive/field_editor.h"
#include "interactive/front_end.h"
#include "platform/dos.h"
#include "targets/lister.h"
#include "tests/interactive/screen_checks.h"
#include "tests/support/temp_drive.h"

namespace sifter {
namespace {

using dos::testing::cell;
using test::attributeOf;
using test::textAt;

constexpr const char* kListName = "DRCT$$$2.DAT";

// How one form pass, or a whole run, came to its end.
struct Outcome {
    // Set when the form asked to begin again by throwing FormRestart. If neither member is set,
    // the form returned normally.
    bool restarted = false;
    std::optional<int> status;  // the program ended (130: the keys ran out at a key wait)
};

class MainFormTest : public ::testing::Test {
  protected:
    // The drive is made after startForTests(); CopyFileRules likewise maps its drives again after
    // each further call. The shared state is reset so that a colour or a recursive entry from an
    // earlier test does not carry over.
    void SetUp() override {
        dos::testing::startForTests();
        state = SearchState{};
        drive_.emplace('C');
        drive_->write("A.TXT", "alpha beta gamma\r\n");
        drive_->write("X.TXT", "x\r\n");
        drive_->write("LIST.DAT", "C:\\A.TXT\r\n");
        drive_->write("DOS/ONE.COM", "one\r\n");
        drive_->write("DOCS/X.DOC", "a doc with beta\r\n");
        drive_->write("DOCS/SUB/Y.DOC", "another beta doc\r\n");
        setUpInteractive();
    }

    // One pass of the form with these keys.
    Outcome pass(const std::string& keys) {
        dos::testing::pushKeys(keys);
        Outcome outcome;
        // Both exceptions leave the screen and the shared state as they were at that moment, which
        // is what the tests go on to examine.
        try {
            runSearchForm();
        } catch (const FormRestart&) {
            outcome.restarted = true;
        } catch (const dos::ProgramEnd& end) {
            outcome.status = end.status;
        }
        return outcome;
    }

    // The whole program with these keys, to its end.
    int run(const std::string& keys) {
        dos::testing::pushKeys(keys);
        try {
            // FormRestart is not caught here: the program has to deal with it itself by showing
            // the next form, and one that escaped would fail the test.
            runInteractive();
        } catch (const dos::ProgramEnd& end) {
            return end.status;
        }
    }

    bool listExists() const { return drive_->exists(kListName); }

    // Optional so that the drive can be made inside SetUp(); a plain member would be constructed
    // before SetUp() runs.
    std::optional<test::TempDrive> drive_;
};

// Keys up to the place field.
const std::string kTextAndPause = "beta\rn\r";

// An answer to "Search another? (Y/N)" typed ahead: the scan polls the keyboard once per block
// and takes what it finds, and the prompt passes over every key but Y and N.
std::string answer(char yesOrNo) {
    // The filler has to last as long as the scan polls. If it ran out sooner, the scan would take
    // the Y or N and the prompt would find no answer.
    return std::string(40, 'x') + yesOrNo;
}

TEST_F(MainFormTest, FormIsDrawnCellForCell) {
    // With no keys the run ends in the first field, which leaves the freshly drawn form on the
    // screen.
    EXPECT_EQ(pass("").status, 130);

    // Two double frames are nested: the outer on rows 3 to 23 in colour 1, the inner on rows 4 to
    // 22 in colour 3. The cells just outside the outer one must be blank.
    EXPECT_EQ(cell(3, 5).character, 0xC9);
    EXPECT_EQ(cell(23, 76).character, 0xBC);
    EXPECT_EQ(cell(12, 5).character, 0xBA);
    EXPECT_EQ(cell(3, 40).attribute, attributeOf(1));
    EXPECT_EQ(cell(4, 7).character, 0xC9);
    EXPECT_EQ(cell(22, 74).character, 0xBC);
    EXPECT_EQ(cell(4, 40).character, 0xCD);
    EXPECT_EQ(cell(12, 74).attribute, attributeOf(3));
    EXPECT_EQ(cell(3, 4).character, ' ');
    EXPECT_EQ(cell(24, 40).character, ' ');

    struct Prompt {
        int row, column, colour;
        const char* text;
    };
    const Prompt prompts[] = {
        {6, 23, 2, "** SIFTERP - TEXT SEARCH PROGRAM **"},
        {9, 15, 12, "ENTER TEXT TO SEARCH FOR: "},
        {10, 15, 12, "(Q)uit, (?)-HELP, (/c)-Color selection"},
        {12, 15, 12, "ENTER PAUSE MODE (P,T,N,Q): "},
        {13, 15, 12, "(P)ause-page, (T)ext-match pause"},
        {14, 15, 12, "(N)one, (Q)uit"},
        {16, 15, 12, "ENTER PLACE TO SEARCH: "},
        {17, 15, 12, "Directory/file(full path) [/r](subdirs) or (-)search file"},
        {19, 15, 12, "COPY FILE: "},
        {20, 15, 12, "Full path or (N)one, (Q)uit"},
        {21, 27, 13, "  Enter Data,  Press <ENTER>  "},
    };
    for (const Prompt& p : prompts) {
        const std::size_t length = std::string(p.text).size();
        EXPECT_EQ(textAt(p.row, p.column, length), p.text);
        EXPECT_TRUE(test::runHasAttribute(p.row, p.column, length, attributeOf(p.colour)))
            << p.text;
    }
    // The wording on row 7 is left open; the checks ask that something is shown there and that it
    // starts in colour 2.
    EXPECT_NE(textAt(7, 25, 20), std::string(20, ' '));
    EXPECT_EQ(cell(7, 25).attribute, attributeOf(2));
    EXPECT_EQ(dos::cursorRow(), 9);
    EXPECT_EQ(dos::cursorColumn(), 41);
}

TEST_F(MainFormTest, EachFieldIsReadBehindItsPrompt) {
    struct Case {
        const char* keys;
        int row, column;
    };
    // A field begins right behind its prompt. The pause prompt starts at column 15 and has 28
    // characters, so its field is at 43; the place field is at 15 + 23 = 38 and the copy field at
    // 15 + 11 = 26.
    const Case cases[] = {
        {"beta\r", 12, 43},
        {"beta\rn\r", 16, 38},
        {"beta\rn\rC:\\A.TXT\r", 19, 26},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pass(c.keys).status, 130) << c.keys;
        EXPECT_EQ(dos::cursorRow(), c.row) << c.keys;
        EXPECT_EQ(dos::cursorColumn(), c.column) << c.keys;
    }
    // The last case filled the earlier fields, so their echoed text can be checked here in the
    // entry colour, which differs from that of the prompts.
    EXPECT_EQ(textAt(9, 41, 4), "beta");
    EXPECT_TRUE(test::runHasAttribute(9, 41, 4, attributeOf(2)));
    EXPECT_EQ(textAt(16, 38, 8), "C:\\A.TXT");
    EXPECT_TRUE(test::runHasAttribute(16, 38, 8, attributeOf(2)));
}

TEST_F(MainFormTest, LineEditor) {
    struct Case {
        std::string keys;
        std::string text;
    };
    // Left arrow (0, 0x4B) deletes like backspace, Esc empties the line, and backspace on an empty
    // line does nothing. Up arrow (0, 0x48) is ignored, while tabs, blanks and bytes above 0x7F
    // are kept. A line holds 255 characters: of 300 typed, the last 45 are dropped and Enter still
    // ends the entry. Strings with a zero byte need their explicit lengths.
    const Case cases[] = {
        {"ab\bc\r", "ac"},
        {std::string("ab\0\x4B", 4) + "d\r", "ad"},
        {"abc\x1Bxy\r", "xy"},
        {"\b\x1B q \r", " q "},
        {std::string("\x84\x94", 2) + "\r", "\x84\x94"},
        {std::string("a\0\x48", 3) + "\tb\r", "a\tb"},
        {std::string(300, 'z') + "\r", std::string(255, 'z')},
    };
    for (const Case& c : cases) {
        dos::setColour(2, 0);
        dos::clearScreen();
        dos::testing::pushKeys(c.keys);
        EXPECT_EQ(readFieldLine(9, 41), c.text);
        EXPECT_EQ(dos::cursorColumn(), 1);
    }
    dos::clearScreen();
    // Deleted characters must also vanish from the screen, so "cd" turns into two blanks. Enter
    // then moves the cursor from row 5 to row 6.
    dos::testing::pushKeys("abcd\b\b\r");
    readFieldLine(5, 10);
    EXPECT_EQ(textAt(5, 10, 4), "ab  ");
    EXPECT_EQ(dos::cursorRow(), 6);
}

TEST_F(MainFormTest, FirstItemOfALine) {
    struct Case {
        const char* keys;
        const char* item;
    };
    // Leading blanks and tabs are skipped and a comma ends the item. Quotes protect blanks inside
    // them, and what follows the closing quote is dropped; a quote that is not closed runs to the
    // end of the line.
    const Case cases[] = {
        {"  \"T\" rest\r", "T"}, {"N,T\r", "N"}, {"\t x,y\r", "x"},
        {"\"abc\r", "abc"},      {"  \r", ""},   {"\" P\"\r", " P"},
    };
    for (const Case& c : cases) {
        dos::testing::pushKeys(c.keys);
        EXPECT_EQ(readFirstItem(12, 43), c.item) << c.keys;
    }
}

TEST_F(MainFormTest, PauseAnswers) {
    struct Case {
        const char* answer;
        int pagePause, textPause;
    };
    // The first letter of the first item decides, in either case, so "pause" acts as P and "N,T"
    // as N. An empty or unknown answer turns both pauses off instead of asking again.
    const Case cases[] = {
        {"p", 1, 0}, {"P", 1, 0}, {"pause", 1, 0}, {" P", 1, 0}, {"x", 0, 0},
        {"", 0, 0},  {"t", 0, 1}, {"N,T", 0, 0},   {"n", 0, 0},  {"\"T\"", 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pass("beta\r" + std::string(c.answer) + "\r").status, 130) << c.answer;
        EXPECT_EQ(state.pagePause, c.pagePause) << c.answer;
        EXPECT_EQ(state.textPause, c.textPause) << c.answer;
        EXPECT_EQ(dos::cursorRow(), 16) << c.answer;  // waiting in the place field
    }
}

TEST_F(MainFormTest, QuitFromEveryField) {
    for (const char* keys :
         {"q\r", "  Q  \r", "beta\rq\r", "beta\rQ\r", "beta\rn\rC:\\A.TXT\rq\r"}) {
        EXPECT_EQ(pass(keys).status, 0) << keys;
        // Row 9 held the first prompt and the typed text, so a blank row shows that the form was
        // taken off the screen on quitting.
        EXPECT_EQ(dos::testing::rowText(9), std::string(80, ' ')) << keys;
    }
}

TEST_F(MainFormTest, TextRules) {
    // An empty line restarts the form, but a line of blanks is accepted: it is trimmed to an empty
    // search text and the pause field on row 12 comes next.
    EXPECT_TRUE(pass("\r").restarted);

    EXPECT_EQ(pass("   \r").status, 130);
    EXPECT_EQ(state.searchText, "");
    EXPECT_EQ(dos::cursorRow(), 12);

    // A whole word beginning with Q is search text, not a request to quit. It is trimmed and put
    // in capitals.
    EXPECT_EQ(pass("  quit \r").status, 130);
    EXPECT_EQ(state.searchText, "QUIT");

    // Capitals go beyond ASCII: in code page 437, 0x84 is a small a with two dots and 0x8E its
    // capital.
    EXPECT_EQ(pass(std::string("  b\x84ta\r", 7)).status, 130);
    EXPECT_EQ(state.searchText, "B\x8ETA");

    // The start "/c" is enough to open the colour menu. The first pass runs out of keys there; the
    // second answers 4, which stores colour 12 and restarts the form.
    EXPECT_EQ(pass("/cyan\r").status, 130);
    EXPECT_EQ(textAt(6, 34, 11), "COLOR SETUP");
    EXPECT_TRUE(pass("/cyan\r4\r").restarted);
    EXPECT_EQ(state.textColour, 12);

    // A leading question mark opens the help whatever follows it, and Esc returns by way of a
    // restart.
    EXPECT_EQ(pass("?x\r").status, 130);
    EXPECT_EQ(textAt(3, 27, 25), "** HELP MENU - SIFTERP **");
    EXPECT_TRUE(pass("?x\r\x1B").restarted);
}

TEST_F(MainFormTest, PlaceRules) {
    struct Case {
        const char* entry;
        const char* rejection;  // nullptr: accepted, the copy file is asked for next
    };
    // X.TXT exists in the root of the drive but is refused when entered without its path. A
    // directory, a root and a bare drive are refused too. The "-" that marks a search file is
    // missing from the rejection because it is cut off before the test.
    const Case cases[] = {
        {"  C:\\A.TXT", nullptr},
        {"C:\\DOS\\*.*", nullptr},
        {"C:\\DOS\\???.COM", nullptr},
        {"-C:\\LIST.DAT", nullptr},
        {"C:\\DOS", "C:\\DOS IS NOT A FILE"},
        {"C:\\", "C:\\ IS NOT A FILE"},
        {"C:", "C: IS NOT A FILE"},
        {"X.TXT", "X.TXT IS NOT A FILE"},
        {"C:\\NONE.TXT", "C:\\NONE.TXT IS NOT A FILE"},
        {"-C:\\*.DAT", "C:\\*.DAT IS NOT A SEARCH FILE"},
        // The " /r" stays part of a search file's name, and "/" divides no path: no such file.
        {"-C:\\LIST.DAT /r", "C:\\LIST.DAT /r IS NOT A FILE"},
        {"C:\\DOS/ONE.COM", "C:\\DOS/ONE.COM IS NOT A FILE"},  // not DOS\ONE.COM
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const Outcome outcome = pass(kTextAndPause + c.entry + "\r");
        if (c.rejection == nullptr) {
            EXPECT_EQ(outcome.status, 130);
            EXPECT_EQ(dos::cursorRow(), 19);
        } else {
            EXPECT_TRUE(outcome.restarted);
            // The rejection stands where the entry was typed and is still there when the restart
            // is thrown. The stored place has been emptied by then.
            EXPECT_EQ(textAt(16, 38, std::string(c.rejection).size()), c.rejection);
            EXPECT_EQ(cell(16, 38).attribute, attributeOf(30));
            EXPECT_EQ(state.place, "");
        }
        EXPECT_EQ(state.recursive, 0);
    }
    EXPECT_EQ(pass(kTextAndPause + "C:\\DOS\\*.*\r").status, 130);
    EXPECT_EQ(state.wildcardMode, 1);
    EXPECT_EQ(state.searchFileMode, 0);
    // "?" without "*" is a pattern place as well.
    EXPECT_EQ(pass(kTextAndPause + "C:\\DOS\\???.COM\r").status, 130);
    EXPECT_EQ(state.wildcardMode, 1);
    EXPECT_EQ(pass(kTextAndPause + "-C:\\LIST.DAT\r").status, 130);
    // The stored place has lost its "-"; from here on searchFileMode alone tells that it names a
    // search file.
    EXPECT_EQ(state.place, "C:\\LIST.DAT");
    EXPECT_EQ(state.searchFileMode, 1);
}

// "*." is the files without an extension, as DOS's find-first reads it: the place test accepts
// it and the search takes them alone.
TEST_F(MainFormTest, PatternOfFilesWithoutAnExtension) {
    drive_->write("NOEXT", "beta without an extension\r\n");
    drive_->write("README", "beta again\r\n");
    EXPECT_EQ(run(kTextAndPause + "C:\\*.\rC:\\OUT.TXT\r" + answer('N')), 0);
    const std::string copy = drive_->read("OUT.TXT");
    const auto noext = copy.find("FILE: C:\\NOEXT\r\n");
    EXPECT_NE(noext, std::string::npos);
    EXPECT_GT(copy.find("FILE: C:\\README\r\n"), noext);
    // A.TXT contains the search text as well, so its absence from the copy is the work of the
    // pattern.
    EXPECT_EQ(copy.find("A.TXT"), std::string::npos);
}

TEST_F(MainFormTest, SlashWithoutBlankIsNoRecursiveEntry) {
    // The blank before "/r" is what makes an entry recursive. Without it the whole entry is tested
    // as an ordinary place and refused, and no list is written.
    const Outcome outcome = pass(kTextAndPause + "C:\\DOCS\\*.DOC/r\r");
    EXPECT_TRUE(outcome.restarted);
    EXPECT_EQ(state.recursive, 0);
    EXPECT_EQ(state.lastRecursivePlace, "");
    EXPECT_FALSE(listExists());
}

TEST_F(MainFormTest, RecursiveEntryIsCutAndListed) {
    // The entry is cut at " /r" and the rest is dropped. The list file then takes the place of the
    // entry: it is handled as a search file, so wildcardMode is 0 although the user typed a
    // pattern.
    EXPECT_EQ(pass(kTextAndPause + "C:\\DOCS\\*.DOC /r and more\r").status, 130);
    EXPECT_EQ(state.lastRecursivePlace, "C:\\DOCS\\*.DOC");
    EXPECT_EQ(state.recursive, 1);
    EXPECT_EQ(state.searchFileMode, 1);
    EXPECT_EQ(state.wildcardMode, 0);
    EXPECT_EQ(state.recursiveListMade, 1);
    EXPECT_EQ(state.place, kRecursiveList);
    EXPECT_TRUE(listExists());
    EXPECT_NE(drive_->read(kListName).find("C:\\DOCS\\SUB\\*.DOC"), std::string::npos);
    // The message has 18 characters and 16 blanks follow it, covering columns 38 to 71, so nothing
    // of the longer entry shows behind it.
    EXPECT_EQ(textAt(16, 38, 34), "FINISHED - PROCEED" + std::string(16, ' '));
    EXPECT_TRUE(test::runHasAttribute(16, 38, 18, attributeOf(3)));
    EXPECT_EQ(dos::cursorRow(), 19);
}

TEST_F(MainFormTest, CopyFileRules) {
    test::TempDrive d('D');
    const int toneTicks = [] {
        const int before = dos::testing::ticksWaited();
        playWarningTones();
        return dos::testing::ticksWaited() - before;
    }();
    struct Case {
        const char* answer;
        bool accepted;
    };
    // A full path is accepted and so is a file that does not exist yet; "n" and an empty answer
    // mean no copy. The refused ones lack the backslash after the drive, a file name or the drive
    // letter.
    const Case cases[] = {
        {"D:\\XX", true}, {" n", true},         {"", true},
        {"D:XX", false},  {"D:\\DIR\\", false}, {":\\X", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case starts afresh because ticks and tones are compared as totals. The drives, the
        // shared state and the interactive setup have to be put back afterwards.
        dos::testing::startForTests();
        dos::testing::mapDrive('C', drive_->root().string());
        dos::testing::mapDrive('D', d.root().string());
        state = SearchState{};
        setUpInteractive();
        const Outcome outcome = pass(kTextAndPause + "C:\\A.TXT\r" + c.answer + "\r");
        if (c.accepted) {
            // The search ran and waits at "Search another? (Y/N)".
            EXPECT_EQ(outcome.status, 130);
            EXPECT_EQ(state.copyFileOn, std::string(c.answer) == "D:\\XX" ? 1 : 0);
            EXPECT_EQ(textAt(25, 29, 21), "Search another? (Y/N)");
            continue;
        }
        EXPECT_TRUE(outcome.restarted);
        EXPECT_EQ(state.copyFileOn, 0);
        // The message replaces the hint on row 21. It ends at column 53, but the closing ">" of
        // the hint stood at 54, so the blanks behind it are needed.
        EXPECT_EQ(textAt(21, 25, 31), "PATH NOT FOUND - PLEASE CHECK  ");
        EXPECT_TRUE(test::runHasAttribute(21, 25, 29, attributeOf(30)));
        EXPECT_EQ(dos::testing::tonesQueued(),
                  (std::vector<std::pair<int, int>>{{900, 2}, {1100, 3}, {900, 2}}));
        EXPECT_EQ(dos::testing::ticksWaited(), toneTicks + 73);
        // Then the empty form.
        EXPECT_EQ(pass("").status, 130);
        EXPECT_EQ(textAt(21, 27, 30), "  Enter Data,  Press <ENTER>  ");
        EXPECT_EQ(textAt(9, 41, 30), std::string(30, ' '));
    }
    // The accepted path was really created on drive D, not just noted in the state.
    EXPECT_TRUE(d.exists("XX"));
}

TEST_F(MainFormTest, RecursiveListKeptAfterYRemovedAfterNAndQ) {
    // The list outlives a search answered with Y, because the same entry may be given again in the
    // next form. It is removed when the program ends, be it by N at the prompt or by Q in the
    // following form.
    const std::string search = kTextAndPause + "C:\\DOCS\\*.DOC /r\rn\r";
    EXPECT_EQ(run(search + answer('Y')), 130);
    EXPECT_TRUE(listExists());
    EXPECT_EQ(dos::cursorRow(), 9);  // the next form

    EXPECT_EQ(run(search + answer('N')), 0);
    EXPECT_FALSE(listExists());

    EXPECT_EQ(run(search + answer('Y') + "q\r"), 0);
    EXPECT_FALSE(listExists());
}

TEST_F(MainFormTest, SameRecursiveEntryBuildsTheListOnce) {
    const std::string entry = kTextAndPause + "C:\\DOCS\\*.DOC /r\r";
    // The second pass stops at its copy field: the entry still stands, nothing was built.
    EXPECT_EQ(run(entry + "n\r" + answer('Y') + entry), 130);
    // A build would have replaced the typed entry with its finished message, so the entry still
    // standing shows that the existing list was used again. The place is switched to the list all
    // the same.
    EXPECT_EQ(textAt(16, 38, 16), "C:\\DOCS\\*.DOC /r");
    EXPECT_EQ(state.place, kRecursiveList);
    EXPECT_EQ(state.recursive, 1);

    // Another entry builds anew.
    EXPECT_EQ(run(entry + "n\r" + answer('Y') + kTextAndPause + "C:\\DOCS\\SUB\\*.DOC /r\r"), 130);
    EXPECT_EQ(textAt(16, 38, 18), "FINISHED - PROCEED");
}

TEST_F(MainFormTest, ListIsBuiltAgainAfterThePathNotFoundReaction) {
    const std::string entry = kTextAndPause + "C:\\DOCS\\*.DOC /r\r";
    // The refused copy path also makes the program forget the remembered recursive entry, so
    // typing the same entry again builds the list a second time.
    EXPECT_EQ(run(entry + "D:XX\r" + entry), 130);
    EXPECT_EQ(textAt(16, 38, 18), "FINISHED - PROCEED");
    EXPECT_TRUE(listExists());
}

TEST_F(MainFormTest, ColourChoiceHoldsForLaterSearches) {
    // Choice 1 is colour 9. It has to survive the restart after the menu, a complete search and
    // the start of another form.
    EXPECT_EQ(run("/c\r1\r" + kTextAndPause + "C:\\A.TXT\rn\r" + answer('Y') + kTextAndPause), 130);
    EXPECT_EQ(state.textColour, 9);
}

TEST_F(MainFormTest, MissingDirectoryGetsThePathNotFoundReaction) {
    // A missing directory gets this reaction, while a missing file in an existing directory is
    // reported in the place field as not being a file.
    EXPECT_TRUE(pass(kTextAndPause + "C:\\NOWHERE\\A.TXT\r").restarted);
    EXPECT_EQ(textAt(21, 25, 31), "PATH NOT FOUND - PLEASE CHECK  ");
}

// A refused key leaves the prompt waiting: once the keys run out the run ends there as Ctrl+Break
// ends it (130), the prompt still on row 25.
TEST_F(MainFormTest, OnlyYAndNAnswerSearchAnother) {
    const std::string search = kTextAndPause + "C:\\A.TXT\rn\r";
    for (const char refused : {'x', '\x1B', '\r', ' ', '\b', 'q', '1'}) {
        // Shown as a number because Esc, Enter and backspace would be unreadable in a failure
        // message.
        SCOPED_TRACE(static_cast<int>(refused));
        EXPECT_EQ(run(search + answer(refused)), 130);
        EXPECT_EQ(textAt(25, 29, 21), "Search another? (Y/N)");
    }
    // The refused keys typed first must not spoil the valid answer after them, and small letters
    // count as well.
    for (const char no : {'N', 'n'}) EXPECT_EQ(run(search + "\x1B\r " + answer(no)), 0);
    for (const char yes : {'Y', 'y'}) {
        // Y also ends with 130, since the keys run out in the next form; the first prompt on row 9
        // tells this from a run still waiting at the question.
        EXPECT_EQ(run(search + "\x1B\r " + answer(yes)), 130);
        EXPECT_EQ(textAt(9, 15, 26), "ENTER TEXT TO SEARCH FOR: ");
    }
}

}  // namespace
}  // namespace sifter
