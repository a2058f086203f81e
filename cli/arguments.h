#pragma once

#include "engine/exit_status.h"
#include "platform/dos.h"

namespace sifter {

// The command-line program: reads the command tail and runs one search. Does not return.
[[noreturn]] void runCommandLine();

// The same run for a given tail (the tests give theirs).
[[noreturn]] void runCommandTail(const dos::Bytes& tail);

// Reads the tail into the search record: place, kind of place (with a recursive expansion),
// text, pauses, copy file (opened), colour (made current). An argument error writes its message
// and ends the program; it does not clear the screen or search anything.
void parseCommandTail(const dos::Bytes& tail);

// The number of "/" characters in a text.
int countSlashes(const dos::Bytes& text);

}  // namespace sifter
