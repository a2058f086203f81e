// The program-wide error traps, the end of a search and the clean-up of work files.
#pragma once

#include "platform/dos.h"

namespace sifter {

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

}  // namespace sifter
