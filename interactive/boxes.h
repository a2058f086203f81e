#pragma once

namespace sifter {

using BoxStyle = int;    // 1 single, 2 double
using ShadeStyle = int;  // 1 B0h, 2 B1h, 3 B2h, 4 DBh

void drawBox(int top, int left, int bottom, int right, BoxStyle style);
void drawShadowBox(int top, int left, int bottom, int right, ShadeStyle shade, int panelColour,
                   int shadowColour);

}  // namespace sifter
