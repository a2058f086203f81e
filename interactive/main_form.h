#pragma once

#include "engine/search_state.h"

namespace sifter {

[[noreturn]] void runInteractive();
void runSearchForm();

// The start-up of the interactive program before its first form pass: the front-end settings,
// the start directory, the report colour. runInteractive does it once; tests call it alone.
void setUpInteractive();

}  // namespace sifter
