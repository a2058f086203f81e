// Frames of line-drawing characters and the shadowed panels of the help pages and the menu.
#include "interactive/boxes.h"

#include "platform/dos.h"

namespace sifter {

namespace {

// The six characters of one frame. The brace lists below fill them by position, so a change in the
// order of the fields has to be made in both lists too.
struct FramePieces {
    char topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

constexpr FramePieces kSingle{'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'};
constexpr FramePieces kDouble{'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};
// Indexed by the shade style less one: style 2 takes B1h.
constexpr char kShades[] = {'\xB0', '\xB1', '\xB2', '\xDB'};

bool onScreen(int row, int column) {
    return row >= 1 && row <= dos::kScreenRows && column >= 1 && column <= dos::kScreenColumns;
}

// Every piece is followed by a move to the next row, as the frames have always been drawn.
void pieceAt(int row, int column, const dos::Bytes& text) {
    dos::setCursor(row, column);
    dos::printLine(text);
}

}  // namespace

void drawBox(int top, int left, int bottom, int right, BoxStyle style) {
    // A box of one row or one column passes this test; its later corners then overwrite its
    // earlier ones.
    if ((style != 1 && style != 2) || !onScreen(top, left) || !onScreen(bottom, right) ||
        bottom < top || right < left) {
        dos::raise(dos::Condition::Other);
        return;
    }
    const FramePieces& p = style == 1 ? kSingle : kDouble;
    // The run starts at left + 1 and so reaches the right column itself. With left 18 and right 61
    // it is 43 characters, columns 19 to 61, and the corner printed afterwards replaces the last
    // one. Corners therefore have to follow the run.
    const dos::Bytes run(static_cast<std::size_t>(right - left), p.horizontal);
    pieceAt(top, left, dos::Bytes(1, p.topLeft));
    pieceAt(top, left + 1, run);
    pieceAt(top, right, dos::Bytes(1, p.topRight));
    for (int row = top + 1; row < bottom; ++row) pieceAt(row, left, dos::Bytes(1, p.vertical));
    for (int row = top + 1; row < bottom; ++row) pieceAt(row, right, dos::Bytes(1, p.vertical));
    pieceAt(bottom, left, dos::Bytes(1, p.bottomLeft));
    pieceAt(bottom, left + 1, run);
    pieceAt(bottom, right, dos::Bytes(1, p.bottomRight));
}

void drawShadowBox(int top, int left, int bottom, int right, ShadeStyle shade, int panelColour,
                   int shadowColour) {
    // The shadow starts two columns left of the panel and ends one row below it, hence the least
    // left of 3 and the test of bottom + 1.
    if (shade < 1 || shade > 4 || left < 3 || !onScreen(top, left) ||
        !onScreen(bottom + 1, right) || bottom < top || right < left || panelColour < 0 ||
        panelColour > 7 || shadowColour < 0 || shadowColour > 31) {
        dos::raise(dos::Condition::Other);
        return;
    }
    const char shadeChar = kShades[shade - 1];
    const auto width = static_cast<std::size_t>(right - left);

    dos::setColour(panelColour, 0);
    // Fills columns left to right - 1; the right column gets its colour from the frame's
    // background.
    for (int row = top; row <= bottom; ++row) pieceAt(row, left, dos::Bytes(width, '\xDB'));

    dos::setColour(shadowColour, 0);
    for (int row = top + 1; row <= bottom + 1; ++row)
        pieceAt(row, left - 2, dos::Bytes(2, shadeChar));
    pieceAt(bottom + 1, left - 2, dos::Bytes(width + 1, shadeChar));

    dos::setColour(dos::colour::kBlack, panelColour);
    drawBox(top, left, bottom, right, 1);
}

void drawPieces(std::span<const ScreenPiece> pieces) {
    for (const ScreenPiece& piece : pieces) {
        dos::setCursor(piece.row, piece.column);
        dos::setColour(piece.foreground, piece.background);
        dos::print(piece.text);
    }
}

}  // namespace sifter
