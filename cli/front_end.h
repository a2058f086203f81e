// SIFTER's behaviour inside the shared engine: its settings, its error trap and its ends.
#pragma once

#include "engine/search_state.h"
#include "platform/dos.h"

namespace sifter {

// The command-line program's wording, pauses, search-file messages and ends.
FrontEnd commandLineFrontEnd();

// Fills state.frontEnd for the command-line program and installs its error trap.
void setUpCommandLineProgram();

// A bad path ends the program with "PATH NOT FOUND - PLEASE CHECK" (passed over while path errors
// are quiet, outside a recursive search), a missing file is passed over, anything else ends it.
void commandLineErrorTrap(dos::Condition condition);

// Clears row 25, deletes the recursive list, ends with the status of what was reported.
[[noreturn]] void commandLineEndOfSearch();
// ESC at the page prompt: clears row 25 and ends with the status of what was reported.
[[noreturn]] void commandLinePageQuit();

}  // namespace sifter
