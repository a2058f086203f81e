// Long scrolling output: the video buffer and what the terminal ends up showing.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/screen/presenter.h"
#include "platform/screen/terminfo.h"
#include "platform/testing.h"

namespace {

using dos::testing::rowText;

std::string lineText(int line) {
    return "LINE " + std::to_string(line) + " " +
           std::string(static_cast<std::size_t>(line % 9), '.');
}

std::string padded(std::string text) {
    text.resize(80, ' ');
    return text;
}

TEST(ScreenScrollTest, ManyScrollsKeepRowsInOrderAndRow25InPlace) {
    dos::testing::startForTests();
    dos::setCursor(25, 1);
    dos::print("STATUS");
    dos::setCursor(1, 1);
    constexpr int kLines = 100;
    for (int line = 1; line <= kLines; ++line) {
        dos::setColour(line % 15 + 1);
        dos::printLine(lineText(line));
    }
    // The last 23 lines on rows 1-23; row 24 blank, waiting for the next line.
    for (int row = 1; row <= 23; ++row) {
        EXPECT_EQ(rowText(row), padded(lineText(kLines - 23 + row))) << "row " << row;
        EXPECT_EQ(dos::testing::cell(row, 1).attribute, (kLines - 23 + row) % 15 + 1);
    }
    EXPECT_EQ(rowText(24), std::string(80, ' '));
    EXPECT_EQ(rowText(25), padded("STATUS"));

    // Direct writes and a clear screen after the scrolls reach the rows they name.
    dos::putCell(3, 2, 'Q', 0x1e);
    EXPECT_EQ(rowText(3)[1], 'Q');
    EXPECT_EQ(dos::testing::cell(3, 2).attribute, 0x1e);
    dos::clearScreen();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rowText(row), std::string(80, ' '));
}

// Replays the output of a terminal whose moves are "<row,column>" and whose other control
// strings are tags in angle brackets; the programs' text here is plain ASCII without '<'.
struct Terminal {
    std::array<std::string, 25> shown;
    int row = 0;
    int column = 0;
};

void replay(const std::string& output, Terminal& terminal) {
    auto& [shown, row, column] = terminal;
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '<') {
            const std::size_t end = output.find('>', i);
            const std::string tag = output.substr(i + 1, end - i - 1);
            const std::size_t comma = tag.find(',');
            if (comma != std::string::npos) {
                row = std::stoi(tag.substr(0, comma));
                column = std::stoi(tag.substr(comma + 1));
            }
            i = end;
        } else {
            shown[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = output[i];
            ++column;
        }
    }
}

TEST(ScreenScrollTest, TheTerminalShowsTheBufferAfterEveryFrameOfAScroll) {
    dos::testing::startForTests();
    dos::detail::TerminalStrings t;
    t.normal = "<n>";
    t.marginsOff = "<rmam>";
    t.newlineGlitch = true;
    t.moveTo = [](int row, int column) {
        // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on "literal" + std::string.
        std::string sequence = "<";
        sequence += std::to_string(row);
        sequence += ',';
        sequence += std::to_string(column);
        return sequence + '>';
    };
    dos::detail::startPresenterForTests(dos::detail::Output::Screen, t, 25, 80);
    Terminal terminal;
    terminal.shown.fill(std::string(80, '?'));
    replay(dos::detail::takeOutput(), terminal);
    // Frames after one line, after a few and after more than a screenful.
    for (const int lines : {1, 3, 30, 57}) {
        for (int line = 0; line < lines; ++line) dos::printLine(lineText(line));
        replay(dos::detail::takeOutput(), terminal);
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(terminal.shown[static_cast<std::size_t>(row - 1)], rowText(row))
                << lines << " lines, row " << row;
        }
    }
}

// A terminal that scrolls as real ones do: "\n" or <ind> on its last row moves every row up by one
// and its top row into the scrollback; "\r" goes to column 0, <el> blanks the rest of the row,
// <clear> blanks every row. The programs' text here is plain ASCII without '<'.
struct ScrollingTerminal {
    explicit ScrollingTerminal(int rows) : shown(static_cast<std::size_t>(rows), blank()) {}
    static std::string blank() { return std::string(80, ' '); }
    std::vector<std::string> shown;
    std::vector<std::string> scrollback;
    int row = 0;
    int column = 0;

    void lineFeed() {
        if (row + 1 < static_cast<int>(shown.size())) {
            ++row;
            return;
        }
        scrollback.push_back(shown.front());
        shown.erase(shown.begin());
        shown.push_back(blank());
    }

    void replay(const std::string& output) {
        for (std::size_t i = 0; i < output.size(); ++i) {
            const char c = output[i];
            if (c == '<') {
                const std::size_t end = output.find('>', i);
                const std::string tag = output.substr(i + 1, end - i - 1);
                i = end;
                if (const std::size_t comma = tag.find(','); comma != std::string::npos) {
                    row = std::stoi(tag.substr(0, comma));
                    column = std::stoi(tag.substr(comma + 1));
                } else if (tag == "ind") {
                    lineFeed();
                } else if (tag == "el") {
                    shown[static_cast<std::size_t>(row)].replace(
                        static_cast<std::size_t>(column), std::string::npos,
                        static_cast<std::size_t>(80 - column), ' ');
                } else if (tag == "clear") {
                    for (auto& line : shown) line = blank();
                }
            } else if (c == '\n') {
                lineFeed();
            } else if (c == '\r') {
                column = 0;
            } else if (column < 80) {
                shown[static_cast<std::size_t>(row)][static_cast<std::size_t>(column++)] = c;
            }
        }
    }
};

dos::detail::TerminalStrings scrollingStrings() {
    dos::detail::TerminalStrings t;
    t.normal = "<n>";
    t.clearScreen = "<clear>";
    t.marginsOff = "<rmam>";
    t.clearLineEnd = "<el>";
    t.scrollForward = "<ind>";
    t.newlineGlitch = true;
    t.moveTo = [](int row, int column) {
        std::string sequence = "<";
        sequence += std::to_string(row);
        sequence += ',';
        sequence += std::to_string(column);
        return sequence + '>';
    };
    return t;
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The scrollback and then the terminal's rows above row 25, each without its trailing blanks, up
// to the last one that holds something.
std::vector<std::string> everythingShown(const ScrollingTerminal& terminal, int rowsAbove) {
    std::vector<std::string> lines;
    for (const auto& line : terminal.scrollback) lines.push_back(trimmed(line));
    for (int row = 0; row < rowsAbove; ++row) {
        lines.push_back(trimmed(terminal.shown[static_cast<std::size_t>(row)]));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

TEST(ScreenScrollTest, EveryLineThatLeavesTheTopReachesTheScrollbackOnceAndInOrder) {
    for (const int rows : {25, 24, 40, 10}) {
        dos::testing::startForTests();
        dos::detail::startPresenterForTests(dos::detail::Output::Screen, scrollingStrings(), rows,
                                            80);
        ScrollingTerminal terminal(rows);
        dos::setCursor(25, 1);
        dos::print("STATUS");
        dos::setCursor(1, 1);
        terminal.replay(dos::detail::takeOutput());
        // Frames after one line, a few, and after more than a screenful at once.
        int written = 0;
        for (const int lines : {1, 3, 30, 57, 109}) {
            for (int line = 0; line < lines; ++line) dos::printLine(lineText(written++));
            terminal.replay(dos::detail::takeOutput());
            std::vector<std::string> expected;
            for (int line = 0; line < written; ++line) expected.push_back(trimmed(lineText(line)));
            EXPECT_EQ(everythingShown(terminal, std::min(rows, 25) - 1), expected)
                << rows << " rows, " << written << " lines";
            EXPECT_EQ(trimmed(terminal.shown.back()), "STATUS") << rows << " rows";
        }
    }
}

TEST(ScreenScrollTest, AClearScreenScrollsWhatTheTerminalShowedIntoTheScrollback) {
    dos::testing::startForTests();
    dos::detail::startPresenterForTests(dos::detail::Output::Screen, scrollingStrings(), 24, 80);
    ScrollingTerminal terminal(24);
    terminal.replay(dos::detail::takeOutput());
    for (int line = 0; line < 23; ++line) dos::printLine(lineText(line));  // a page
    dos::setCursor(25, 20);
    dos::print("PROMPT");
    terminal.replay(dos::detail::takeOutput());
    dos::clearScreen();  // the key at the page pause
    for (int line = 23; line < 30; ++line) dos::printLine(lineText(line));
    terminal.replay(dos::detail::takeOutput());
    std::vector<std::string> expected;
    for (int line = 0; line < 30; ++line) expected.push_back(trimmed(lineText(line)));
    EXPECT_EQ(everythingShown(terminal, 23), expected);
    EXPECT_EQ(trimmed(terminal.shown[0]), trimmed(lineText(23))) << "the new page starts on top";
    for (const auto& line : terminal.scrollback) {
        EXPECT_EQ(line.find("PROMPT"), std::string::npos) << "row 25 went into the scrollback";
    }
}

}  // namespace
