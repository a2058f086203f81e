// Notes for standard error at the program's end (dos::addExitNote, which any part may give): kept
// here, below every folder that gives one, and written with the exit lines (program/errors.cpp).
// Nothing outside platform/ includes this header.
#pragma once

#include <string>
#include <vector>

namespace dos::detail {

// The notes given so far, each once, in the order given.
std::vector<std::string>& exitNotes();

}  // namespace dos::detail
