// The presenters, rendered into memory with a terminal whose control strings are readable tags:
// <r,c> moves the cursor (from 0), <f n>/<b n> set ANSI colours, <n> resets the attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "platform/dos.h"
#include "platform/screen/presenter.h"
#include "platform/screen/terminal_modes.h"
#include "platform/screen/terminfo.h"
#include "platform/testing.h"

namespace {

using dos::detail::Output;
using dos::detail::takeOutput;
using dos::detail::TerminalStrings;

TerminalStrings taggedTerminal() {
    TerminalStrings t;
    t.clearScreen = "<clear>";
    t.normal = "<n>";
    t.blink = "<blink>";
    t.bold = "<bold>";
    t.reverse = "<rev>";
    t.hideCursor = "<civis>";
    t.showCursor = "<cnorm>";
    t.enterAlternate = "<smcup>";
    t.leaveAlternate = "<rmcup>";
    t.marginsOff = "<rmam>";
    t.marginsOn = "<smam>";
    t.autoMargin = true;
    t.newlineGlitch = true;
    t.colours = 256;
    t.moveTo = [](int row, int column) {
        return "<" + std::to_string(row) + "," + std::to_string(column) + ">";
    };
    t.foreground = [](int colour) { return "<f" + std::to_string(colour) + ">"; };
    t.background = [](int colour) { return "<b" + std::to_string(colour) + ">"; };
    return t;
}

bool hasControlBytes(const std::string& bytes, const std::string& allowed = "") {
    return std::any_of(bytes.begin(), bytes.end(), [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 || byte == 0x7f) && allowed.find(c) == std::string::npos;
    });
}

class PresenterTest : public ::testing::Test {
  protected:
    void SetUp() override { dos::testing::startForTests(); }

    // A screen presenter that has already drawn the whole (blank) screen.
    static void startScreen(TerminalStrings strings = taggedTerminal(), int rows = 25,
                            int columns = 80) {
        dos::detail::startPresenterForTests(Output::Screen, strings, rows, columns);
        takeOutput();
    }
};

TEST_F(PresenterTest, ScreenSendsOnlyTheChangedCells) {
    startScreen();
    dos::putCell(5, 10, 'A', 0x1e);  // yellow on blue
    dos::putCell(5, 11, 'B', 0x1e);
    EXPECT_EQ(takeOutput(), "<4,9><f11><b4>AB<0,0>");  // from light grey on black
    dos::putCell(5, 10, 'A', 0x1e);                    // no change
    EXPECT_EQ(takeOutput(), "");
}

TEST_F(PresenterTest, ScreenShowsDosColoursAsTerminalColoursNeverBold) {
    startScreen();
    struct Case {
        std::uint8_t attribute;
        const char* shown;  // after a cell in light grey on black: only what changed
    };
    for (const Case c : {Case{0x70, "<f0><b7>"}, Case{0x01, "<f4>"}, Case{0x04, "<f1>"},
                         Case{0x06, "<f3>"}, Case{0x09, "<f12>"}, Case{0x0c, "<f9>"},
                         Case{0x71, "<f4><b7>"}, Case{0x8e, "<n><blink><f11><b0>"}}) {
        dos::putCell(1, 1, 'x', c.attribute);
        const std::string shown = takeOutput();
        EXPECT_NE(shown.find(std::string(c.shown) + "x"), std::string::npos)
            << int{c.attribute} << ": " << shown;
        EXPECT_EQ(shown.find("<bold>"), std::string::npos);
        dos::putCell(1, 1, ' ', 0x07);
        takeOutput();
    }
}

TEST_F(PresenterTest, AChangedRowCostsLittleMoreThanItsText) {
    startScreen();
    dos::setCursor(3, 1);
    dos::setColour(14);
    dos::print("--  ");
    dos::setColour(7);
    dos::print("one two three");
    takeOutput();
    // The same row with other words: a short run of unchanged cells is written again rather
    // than moved over, and the colours are not sent again.
    dos::setCursor(3, 5);
    dos::print("ONE two THREE");
    EXPECT_EQ(takeOutput(), "<2,4>ONE two THREE");
    // Blinking on and off again: everything anew, after the reset.
    dos::putCell(3, 1, '*', 0x8e);
    dos::putCell(3, 2, '*', 0x0e);
    EXPECT_EQ(takeOutput(), "<2,0><n><blink><f11><b0>*<n><f11><b0>*<2,17>");
}

TEST_F(PresenterTest, EightColourTerminalsShowBrightColoursAsBold) {
    TerminalStrings strings = taggedTerminal();
    strings.colours = 8;
    startScreen(strings);
    dos::putCell(1, 1, 'x', 0x0e);
    EXPECT_NE(takeOutput().find("<n><bold><f3><b0>x"), std::string::npos);
}

TEST_F(PresenterTest, ScreenFollowsTheCursorAndItsVisibility) {
    startScreen();
    dos::setCursor(10, 20);
    dos::showCursor(false);
    EXPECT_EQ(takeOutput(), "<9,19><civis>");
    dos::showCursor(true);
    EXPECT_EQ(takeOutput(), "<cnorm>");
}

TEST_F(PresenterTest, NoByteOfTheProgramReachesTheTerminalAsAControlByte) {
    startScreen();
    std::string hostile = "\x1b]0;owned\x07\x1b[2J\x0d\x0a\x08\x7f";
    hostile += std::string(1, '\0') + "\x9b" + "\x90";
    dos::print(hostile);
    dos::putCell(25, 1, 0x1b, 0x07);
    const std::string shown = takeOutput();
    EXPECT_FALSE(hasControlBytes(shown)) << shown;
    EXPECT_NE(shown.find("\xe2\x86\x90]0;owned\xe2\x80\xa2\xe2\x86\x90[2J"), std::string::npos)
        << "ESC and BEL are shown as their glyphs";
}

TEST_F(PresenterTest, TheBottomRightCellIsDrawnOnlyWhereItCannotScroll) {
    // A terminal that waits at the margin (xenl): drawn, and nothing follows it but a move.
    startScreen();
    dos::putCell(25, 80, 'Z', 0x07);
    EXPECT_EQ(takeOutput(), "<24,79>Z<0,0>");

    // One that wraps at once and cannot stop wrapping: the cell is left out.
    TerminalStrings strings = taggedTerminal();
    strings.newlineGlitch = false;
    strings.marginsOff.clear();
    startScreen(strings);
    dos::putCell(25, 80, 'Z', 0x07);
    dos::putCell(25, 79, 'Y', 0x07);
    EXPECT_EQ(takeOutput(), "<24,78>Y<0,0>");
}

TEST_F(PresenterTest, ASmallTerminalShowsWhatFitsWithRow25OnItsLastRow) {
    startScreen(taggedTerminal(), 20, 60);
    dos::putCell(5, 1, 'A', 0x07);   // above what fits once row 24 is in use
    dos::putCell(6, 61, 'B', 0x07);  // right of it
    dos::putCell(6, 60, 'C', 0x07);  // the top right corner of what is shown
    dos::putCell(24, 3, 'E', 0x07);  // the lowest row in use, on the row above the status row
    dos::putCell(25, 2, 'D', 0x07);  // the status row, on the last row
    dos::setCursor(24, 1);
    EXPECT_EQ(takeOutput(), "<0,59>C<18,2>E<19,1>D<18,0>");
}

TEST_F(PresenterTest, With24RowsTheRowNotShownIsRow24UntilItIsInUseThenRow1) {
    startScreen(taggedTerminal(), 24, 80);
    // A page pause: rows 1-23 in use, the cursor waiting on the empty row 24. All of them show.
    for (int row = 1; row <= 23; ++row) {
        dos::putCell(row, 1, static_cast<std::uint8_t>('a' + row - 1), 0x07);
    }
    dos::putCell(25, 1, 'P', 0x07);
    dos::setCursor(24, 1);
    std::string shown = takeOutput();
    EXPECT_EQ(shown.substr(0, 7), "a<1,0>b") << shown;  // the cursor stood on (1, 1) already
    EXPECT_NE(shown.find("<22,0>w<23,0>P"), std::string::npos) << shown;
    EXPECT_NE(shown.find("<civis>"), std::string::npos) << "the cursor is on the row not shown";

    // Something on row 24: rows 2-24 show, and row 1 is the one not shown.
    dos::putCell(24, 1, 'X', 0x07);
    shown = takeOutput();
    EXPECT_NE(shown.find("<0,0>b"), std::string::npos) << shown;
    EXPECT_NE(shown.find("<21,0>w<22,0>X"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("P"), std::string::npos) << "row 25 stays where it is: " << shown;
}

TEST_F(PresenterTest, ATallTerminalKeepsRows1To24AtTheTopAndRow25AtTheBottom) {
    startScreen(taggedTerminal(), 40, 120);
    dos::putCell(24, 80, 'A', 0x07);
    dos::putCell(25, 1, 'P', 0x07);
    dos::setCursor(25, 2);
    EXPECT_EQ(takeOutput(), "<23,79>A<39,0>P");
    // A resize draws everything anew where the new size puts it.
    dos::detail::resizeTerminal(25, 80);
    const std::string shown = takeOutput();
    EXPECT_NE(shown.find("<24,0>P"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 13), "<24,1><cnorm>") << shown;
}

// The stop's handler as the program has it, reduced to what the presenter tells it.
volatile std::sig_atomic_t stopsHeld = 0;
volatile std::sig_atomic_t stopsTaken = 0;
volatile std::sig_atomic_t stopInFrame = 0;  // the next move to terminal row 3 presses Ctrl+Z
void countStop(int) {
    if (dos::detail::holdStopWhileSending()) {
        stopsHeld = stopsHeld + 1;
    } else {
        stopsTaken = stopsTaken + 1;
    }
}

TEST_F(PresenterTest, CtrlZDuringAFrameIsTakenOnceTheFrameIsOut) {
    struct sigaction action {};
    struct sigaction before {};
    action.sa_handler = countStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, &action, &before);
    TerminalStrings strings = taggedTerminal();
    // A move after the stop is marked.
    strings.moveTo = [](int row, int column) {
        if (row == 3 && stopInFrame != 0) {
            stopInFrame = 0;
            std::raise(SIGTSTP);
        }
        return "<" + std::to_string(row) + "," + std::to_string(column) +
               (stopsTaken != 0 ? "!" : "") + ">";
    };
    startScreen(strings);
    std::raise(SIGTSTP);  // between frames: at once
    const int takenAtOnce = stopsTaken;
    stopsHeld = 0;
    stopsTaken = 0;
    stopInFrame = 1;
    for (int row = 1; row <= 8; ++row) dos::putCell(row, 1, 'x', 0x07);
    const std::string shown = takeOutput();
    const int held = stopsHeld;
    const int taken = stopsTaken;
    sigaction(SIGTSTP, &before, nullptr);
    EXPECT_EQ(takenAtOnce, 1);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(shown, "x<1,0>x<2,0>x<3,0>x<4,0>x<5,0>x<6,0>x<7,0>x<0,0>") << shown;
}

TEST_F(PresenterTest, LineModeWritesPlainLinesUntilTheFirstClearScreen) {
    dos::detail::startPresenterForTests(Output::Lines, taggedTerminal(), 40, 100);
    dos::printLine("USAGE");
    dos::setColour(14, 1);
    dos::print("ERROR");
    dos::setColour(7, 0);
    dos::newLine();
    dos::putCell(25, 36, 'E', 14);  // kept in the model, not drawn
    dos::printLine(std::string(80, 'x') + "yz");
    std::string shown = takeOutput();
    EXPECT_EQ(shown, "<n>USAGE\r\n<n><f11><b4>ERROR<n>\r\n" + std::string(80, 'x') + "\r\nyz\r\n");
    EXPECT_EQ(dos::testing::cell(25, 36).character, 'E');

    dos::clearScreen();
    shown = takeOutput();
    // The lines scroll away into the history, and the screen is drawn from then on.
    EXPECT_EQ(shown.rfind("\r" + std::string(40, '\n') + "<clear><n><rmam>", 0), 0u) << shown;
    EXPECT_NE(shown.find("<39,0>" + std::string(80, ' ')), std::string::npos);  // row 25
    EXPECT_EQ(dos::detail::currentOutput(), Output::Screen);
}

TEST_F(PresenterTest, PlainTextHasOneLineFeedPerNewLineAndNothingElse) {
    dos::detail::startPresenterForTests(Output::Plain, taggedTerminal(), 25, 80);
    dos::clearScreen();
    dos::setColour(14, 4);
    dos::print("A\x01");
    dos::print(std::string(1, '\0'));
    dos::newLine();
    dos::setCursor(5, 75);
    dos::print("0123456789");  // the fit rule's move is not shown
    dos::putCell(25, 1, 'Q', 14);
    dos::newLine();
    dos::newLine();
    EXPECT_EQ(takeOutput(), "A\xe2\x98\xba \n0123456789\n\n");
}

TEST_F(PresenterTest, WithoutColoursAttributesShowAsOnAMonochromeScreen) {
    // No colours (NO_COLOR, or a terminal without them): a background is reverse video, a bright
    // colour bold, so the highlight (14 on 0) and a message on a background stay visible.
    TerminalStrings strings = taggedTerminal();
    strings.colours = 0;
    startScreen(strings);
    struct Case {
        std::uint8_t attribute;
        const char* shown;
    };
    for (const Case c : {Case{0x0e, "<n><bold>x"}, Case{0x03, "<n>x"}, Case{0x70, "<n><rev>x"},
                         Case{0x1f, "<n><rev><bold>x"}, Case{0x9e, "<n><blink><rev><bold>x"}}) {
        dos::putCell(1, 1, 'x', c.attribute);
        const std::string shown = takeOutput();
        EXPECT_NE(shown.find(c.shown), std::string::npos) << int{c.attribute} << ": " << shown;
        EXPECT_EQ(shown.find("<f"), std::string::npos) << shown;
    }
}

TEST_F(PresenterTest, ANonUtf8TerminalGetsAsciiAndItsOwnLineDrawing) {
    TerminalStrings strings = taggedTerminal();
    // The terminal draws the corner, the horizontal and the vertical, by characters of its own.
    strings.lineDrawing = "lAqBxC";
    strings.lineDrawingOn = "<acs>";
    strings.lineDrawingOff = "</acs>";
    startScreen(strings);
    dos::detail::chooseGlyphs(false);
    takeOutput();
    dos::setCursor(2, 1);
    dos::print("\xda\xc4\xbf\xb3\xc9\xcdR\x81\x82SUM\xdc\xdf\xe4\x01");
    const std::string shown = takeOutput();
    // Double lines as single ones; a line the terminal cannot draw, accented letters, blocks and
    // the PC's other glyphs as ASCII look-alikes.
    EXPECT_NE(shown.find("<acs>A</acs><acs>B</acs>+<acs>C</acs><acs>A</acs><acs>B</acs>"
                         "RueSUM_\"So"),
              std::string::npos)
        << shown;
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << shown;

    // Line mode too.
    dos::detail::startPresenterForTests(Output::Lines, strings, 25, 80);
    dos::detail::chooseGlyphs(false);
    dos::print("\x84\xc4");
    EXPECT_EQ(takeOutput(), "<n>a<acs>B</acs>");
}

TEST_F(PresenterTest, TheAlternateSetIsSetUpBeforeItsFirstLineAndAfterEveryRedraw) {
    TerminalStrings strings = taggedTerminal();
    strings.lineDrawing = "qB";
    strings.lineDrawingOn = "<acs>";
    strings.lineDrawingOff = "</acs>";
    strings.lineDrawingSet = "<enacs>";
    const auto setUpBeforeLines = [](const std::string& shown) {
        const std::size_t set = shown.find("<enacs>");
        return set != std::string::npos && set < shown.find("<acs>");
    };
    for (const Output output : {Output::Lines, Output::Screen}) {
        dos::detail::startPresenterForTests(output, strings, 25, 80);
        takeOutput();
        dos::detail::chooseGlyphs(false);
        dos::setCursor(1, 1);
        dos::print("\xc4");
        EXPECT_TRUE(setUpBeforeLines(takeOutput()));
        dos::detail::resumeAfterStop(25, 80);  // the shell may have set the terminal's own
        dos::print("\xc4");
        EXPECT_TRUE(setUpBeforeLines(takeOutput()));
    }
    dos::detail::resizeTerminal(40, 120);
    EXPECT_TRUE(setUpBeforeLines(takeOutput()));
    dos::detail::suspendPresenter();  // a child program
    takeOutput();
    dos::detail::resumePresenter();
    EXPECT_TRUE(setUpBeforeLines(takeOutput()));
    // In UTF-8 the lines are characters of their own: nothing to set up.
    dos::detail::startPresenterForTests(Output::Screen, strings, 25, 80);
    dos::detail::chooseGlyphs(true);
    dos::print("\xc4");
    dos::detail::resizeTerminal(25, 80);
    EXPECT_EQ(takeOutput().find("<enacs>"), std::string::npos);
}

TEST_F(PresenterTest, AtTheEndOfTheCommandLineScreenRow25IsCleared) {
    startScreen();
    dos::setCursor(24, 1);
    for (int column = 20; column < 30; ++column) dos::putCell(25, column, 'P', 14);
    takeOutput();
    dos::detail::stopPresenter();
    const std::string shown = takeOutput();
    // The prompt, blanked in the default colour; the shell's prompt then starts the row the
    // cursor stood on.
    EXPECT_NE(shown.find("<24,19><f7>" + std::string(10, ' ')), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 6), "<23,0>") << shown;
}

TEST_F(PresenterTest, AtTheEndThePromptComesBelowTheScreensCursor) {
    startScreen();
    dos::setCursor(10, 5);
    dos::print("x");
    dos::detail::stopPresenter();
    const std::string shown = takeOutput();
    EXPECT_EQ(shown.substr(shown.size() - 6), "<10,0>") << shown;
    EXPECT_NE(shown.find("<smam><cnorm>"), std::string::npos);
}

}  // namespace
