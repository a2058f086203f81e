// Long scrolling output: the video buffer and what the terminal ends up showing.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/dos.h"
#include "platform/screen/presenter.h"
#include "platform/screen/terminfo.h"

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

}  // namespace
