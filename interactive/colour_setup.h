#pragma once

#include <span>

#include "engine/search_state.h"
#include "interactive/boxes.h"

namespace sifter {

void runColourMenu();
void showBadPlace();
void showListerMissing();
// The menu's number reader: the nearest whole number (halves to even) of the number at the start
// of text; outside -32768..32767 gives a value outside 1-5 as well.
long readMenuNumber(const Bytes& text);
// The report colour a menu choice sets: 9, 2, 3, 12, 7 for 1-5, else 3.
int colourForChoice(long choice);

// The fixed text of the colour menu, inside its panel.
std::span<const ScreenPiece> colourMenuText();

}  // namespace sifter
