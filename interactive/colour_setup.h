#pragma once

#include "engine/search_state.h"

namespace sifter {

void runColourMenu();
void showBadPlace();
void showListerMissing();
// The menu's number reader: the nearest whole number (halves to even) of the number at the start
// of text; outside -32768..32767 gives a value outside 1-5 as well.
long readMenuNumber(const Bytes& text);

}  // namespace sifter
