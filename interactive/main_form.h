#pragma once

#include "engine/search_state.h"

namespace sifter {

[[noreturn]] void runInteractive();
void runSearchForm();
Bytes readFieldLine(int row, int column);
Bytes readFirstItem(int row, int column);

}  // namespace sifter
