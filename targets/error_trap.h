// The program-wide error traps, the end of a search and the clean-up of work files.
#pragma once

#include <cstdint>

#include "engine/search_state.h"
#include "platform/dos.h"

namespace sifter {

// The settings of each program: its wording, its pauses, its search-file messages and its ends.
FrontEnd commandLineFrontEnd();
FrontEnd interactiveFrontEnd();

void interactiveErrorTrap(dos::Condition condition);
void commandLineErrorTrap(dos::Condition condition);

[[noreturn]] void pathNotFoundReaction();
void playWarningTones();
[[noreturn]] void interactiveEndOfSearch();
[[noreturn]] void commandLineEndOfSearch();
// ESC at the command-line program's page prompt.
[[noreturn]] void commandLinePageQuit();
void cleanUpTempFiles();

// Calls the installed front end's end of search.
[[noreturn]] void endOfSearch();

// How many failures the traps have passed over since the program started. A routine that must
// tell "nothing found" from "the look-up itself failed" compares it before and after.
std::uint64_t failuresPassedOver();

}  // namespace sifter
