#include "engine/match_pause.h"

#include "engine/file_scan.h"
#include "engine/report.h"

namespace sifter {

namespace {

constexpr int kStepBytes = 5 * kBlockSize;

// The window's own piece of the file, so that the scan's working fields stay as they are.
Bytes piece;
Bytes pieceUpper;

}  // namespace

void showKeyLine() {
    const Bytes keys = "ESC-Quit|<ENTER> Next Match|<SPACE> +5 Lines|<BACKSPACE> -5 Lines|";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto character = static_cast<std::uint8_t>(keys[i]);
        dos::putCell(dos::kStatusRow, 2 + static_cast<int>(i), character,
                     character == '|' ? dos::colour::kLightBlue : dos::colour::kYellow);
    }
    const Bytes name = upperCase(dos::splitPath(state.fileName).name);
    for (int column = 68; column <= 79; ++column) {
        auto i = static_cast<std::size_t>(column - 68);
        if (i < name.size()) {
            dos::putCell(dos::kStatusRow, column, static_cast<std::uint8_t>(name[i]),
                         dos::colour::kLightRed);
        } else {
            dos::putAttribute(dos::kStatusRow, column, dos::colour::kLightRed);
        }
    }
}

void showWindow() {
    SearchState& s = state;
    if (s.scrollStep > 5) s.scrollStep = 5;
    char buffer[kBlockSize];
    for (int line = 0; line < 5 * s.scrollStep; ++line) {
        piece.assign(buffer, readScanned(buffer, sizeof buffer));
        // Unlike the scan, the window matches what it shows: control bytes already blank.
        blankControlBytes(piece);
        pieceUpper = upperCase(piece);
        const PieceMatch match = matchPiece(piece);
        if (match.matched) {
            dos::setColour(dos::colour::kYellow);
            dos::print("--  ");
            dos::setColour(s.textColour);
            writeHighlighted(piece, pieceUpper, match);
            if (s.copyFileOn) copyBlockLine(piece, streamPosition());
            dos::setColour(s.textColour);
            dos::print(Bytes(1, '\0'));
            dos::newLine();
        } else {
            dos::setColour(s.textColour == 2 ? 4 : 2);
            dos::print("    ");
            dos::print(piece);
            dos::newLine();
        }
    }
}

void textMatchPause() {
    // Nobody sees the key line in plain output (a pipe, a file): no pause, as with "//".
    if (dos::plainOutput()) return;
    SearchState& s = state;
    clearStatusRow();
    showKeyLine();
    s.scrollStep = 1;
    for (;;) {
        // pollKey waits briefly in the platform when no key is there, so this loop sleeps.
        Bytes key = dos::pollKey();
        if (key == "\x1B") {
            clearStatusRow();
            endOfSearch();
        } else if (key == "\r") {
            clearStatusRow();
            s.statusShown = false;
            return;
        } else if (key == "\b") {
            std::int64_t back = streamPosition() - std::int64_t{kStepBytes} * s.scrollStep;
            if (back <= 1) {
                s.scrollStep = 1;
                back = 0;
            }
            seekStream(back);
            dos::clearScreen();
            showKeyLine();
            showWindow();
            ++s.scrollStep;
        } else if (key == " ") {
            s.scrollStep = 1;
            showWindow();
        }
        if (streamPosition() >= scanLimit()) {
            dos::setColour(s.textColour);
            if (s.frontEnd.waitAtEndOfFile) dos::waitKey();
            clearStatusRow();
            s.statusShown = false;
            return;
        }
    }
}

}  // namespace sifter
