// SIFTERP's behaviour inside the shared engine: its settings, its error trap and its ends.
#pragma once

#include "engine/search_state.h"
#include "platform/dos.h"

namespace sifter {

// Restarts the form from any depth. Caught only by the form loop.
struct FormRestart : dos::Unwind {};

// The interactive program's wording, pauses, search-file messages and ends.
FrontEnd interactiveFrontEnd();

// A bad path (unless path errors are quiet) gets the form-row message and restarts the form;
// every other failure is passed over.
void interactiveErrorTrap(dos::Condition condition);

// "PATH NOT FOUND - PLEASE CHECK" at row 21 with the warning tones, then a new pass of the form.
[[noreturn]] void pathNotFoundReaction();
// Three short tones, high between low.
void playWarningTones();

// "Search another? (Y/N)": Y restarts the form, N ends the program.
[[noreturn]] void interactiveEndOfSearch();

}  // namespace sifter
