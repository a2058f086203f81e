#pragma once

#include <span>

namespace sifter {

using BoxStyle = int;    // 1 single, 2 double
using ShadeStyle = int;  // 1 B0h, 2 B1h, 3 B2h, 4 DBh

void drawBox(int top, int left, int bottom, int right, BoxStyle style);
void drawShadowBox(int top, int left, int bottom, int right, ShadeStyle shade, int panelColour,
                   int shadowColour);

// One piece of fixed screen text: written at (row, column) in foreground on background.
struct ScreenPiece {
    int row;
    int column;
    int foreground;
    int background;
    const char* text;
};

// Writes the pieces in order; the colour of the last one stays current.
void drawPieces(std::span<const ScreenPiece> pieces);

}  // namespace sifter
