/*
 * Supplies the reactions that the shared engine calls in the interactive program.
 * interactiveFrontEnd hands over the settings and the end-of-search question, while
 * interactiveErrorTrap takes failures. A bad path or the answer Y closes the streams and throws
 * FormRestart, which unwinds to the form; N ends the program.
 */
#include "interactive/front_end.h"

#include "engine/exit_status.h"
#include "targets/lister.h"
#include "targets/trap_support.h"

namespace sifter {

void playWarningTones() {
    dos::queueTone(900, 2);
    dos::waitSeconds(0.1);
    dos::queueTone(1100, 3);
    dos::waitSeconds(0.1);
    dos::queueTone(900, 2);
}

void pathNotFoundReaction() {
    {
        TrapWork work;
        dos::setCursor(21, 25);
        dos::setColour(dos::colour::kYellow + dos::colour::kBlink);
        playWarningTones();
        dos::printLine("PATH NOT FOUND - PLEASE CHECK  ");
        if (state.recursive) cleanUpTempFiles();
        dos::waitSeconds(4);
        closeAllStreams();
    }
    // Thrown outside the block, so the TrapWork has already ended when the unwinding starts.
    throw FormRestart{};
}

void interactiveErrorTrap(dos::Condition condition) {
    if (trapBusy()) return;
    // pathNotFoundReaction does not return, so passOver is reached just for failures that are not
    // path errors, or when those are quiet.
    if (isPathError(condition) && !state.quietPathErrors) pathNotFoundReaction();
    passOver();
}

void interactiveEndOfSearch() {
    clearStatusRow();
    putStatusText(29, "Search another? (Y/N)", dos::colour::kYellow);
    for (;;) {
        std::uint8_t key = dos::waitKey();
        if (key == 'Y' || key == 'y') {
            closeAllStreams();
            throw FormRestart{};
        }
        // Keys other than Y and N are ignored and the wait goes on. For N the list stream is
        // closed before the recursive list is deleted.
        if (key == 'N' || key == 'n') {
            dos::clearScreen();
            dos::close(state.listStream);
            if (state.recursive) {
                TrapWork work;
                deleteIfPresent(kRecursiveList);
            }
            dos::endProgram(kExitInteractiveEnd);
        }
    }
}

FrontEnd interactiveFrontEnd() {
    FrontEnd front;
    front.searchingFor = "SEARCHING FOR  ** ";
    front.quitHintNeedsNoCopy = false;
    front.waitAtEndOfFile = true;
    front.commandLine = false;
    front.clearStatusAfterEntry = true;
    front.missingEntryMessage = " DOES NOT EXIST OR IS NOT A FILE (OR DIRECTORY IS EMPTY)";
    front.endOfSearch = interactiveEndOfSearch;
    // Quitting from a page asks the same question as reaching the end of the search.
    front.pageQuit = interactiveEndOfSearch;
    return front;
}

}  // namespace sifter
