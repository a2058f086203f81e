#pragma once

#include "engine/search_state.h"

namespace sifter {

[[noreturn]] void runInteractive();
void runSearchForm();
Bytes readFieldLine(int row, int column);
Bytes readFirstItem(int row, int column);

// The start-up of the interactive program before its first form pass: the front-end settings,
// the start directory, the report colour. runInteractive does it once; tests call it alone.
void setUpInteractive();

// Waits for one key and gives all of it: one byte, or 00h and the scan code.
Bytes waitForKey();

}  // namespace sifter
