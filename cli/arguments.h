#pragma once

#include "platform/dos.h"

namespace sifter {

// Exit statuses of SIFTER, as grep has them: 0 something reported, 1 nothing reported,
// 2 an argument error (the usage box included) or an end through the error trap.
inline constexpr int kExitReported = 0;
inline constexpr int kExitNothingReported = 1;
inline constexpr int kExitArgumentError = 2;

// The command tail being run, leading blanks removed; the routes count its slashes.
extern dos::Bytes commandTail;

// The command-line program: reads the command tail and runs one search. Does not return.
[[noreturn]] void runCommandLine();

// The same run for a given tail (the tests give theirs).
[[noreturn]] void runCommandTail(const dos::Bytes& tail);

// Fills state.frontEnd for the command-line program and installs its error trap.
void setUpCommandLineProgram();

// Reads the tail into the search record: place, kind of place (with a recursive expansion),
// text, pauses, copy file (opened), colour (made current). An argument error writes its message
// and ends the program; it does not clear the screen or search anything.
void parseCommandTail(const dos::Bytes& tail);

// The number of "/" characters in a text.
int countSlashes(const dos::Bytes& text);

}  // namespace sifter
