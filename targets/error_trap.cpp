/*
 * Decides, when a DOS call fails or a search finishes, whether the program carries on, goes back
 * to the form or exits. A trap that returns lets the failed operation go on without a result and
 * leaves a higher count behind for callers to compare; otherwise control leaves through
 * dos::endProgram or a thrown FormRestart. The two FrontEnd builders supply the end functions that
 * endOfSearch reaches through state.frontEnd. The trap and clean-up code share trapBusy, which
 * both traps test first.
 */
#include "targets/error_trap.h"

#include "engine/search_state.h"
#include "targets/lister.h"

namespace sifter {

namespace {

constexpr int kExitTrap = 2;

// Only grows. A failure dropped because trapBusy is set is not counted, so a caller comparing two
// readings does not see it.
std::uint64_t passedOver = 0;

// While the traps do their own work (messages, closing streams, deleting work files), a failure
// must not come back into them: it is passed over silently.
bool trapBusy = false;

// Guards may nest, as when commandLineErrorTrap calls cleanUpTempFiles: only the one that found
// trapBusy clear resets it, so the inner guard's end does not rearm the trap early. The destructor
// also resets it when an exception leaves the scope.
struct TrapWork {
    bool outer;
    TrapWork() : outer(!trapBusy) { trapBusy = true; }
    ~TrapWork() {
        if (outer) trapBusy = false;
    }
    TrapWork(const TrapWork&) = delete;
    TrapWork& operator=(const TrapWork&) = delete;
};

bool isPathError(dos::Condition condition) {
    return condition == dos::Condition::PathNotFound || condition == dos::Condition::DiskNotReady;
}

void passOver() {
    ++passedOver;
}

// The streams live in the shared state, so a thrown FormRestart would not close them by itself.
void closeAllStreams() {
    dos::close(state.copyStream);
    dos::close(state.scanStream);
    dos::close(state.listStream);
}

// Deletes a work file only when it is there, so that a missing one raises nothing.
void deleteIfPresent(const char* name) {
    if (!dos::findFirst(name, 0).empty()) dos::deleteFiles(name);
}

[[noreturn]] void endCommandLineSearch(int status) {
    clearStatusRow();
    if (state.recursive == 1) {
        // The list stream may still be reading the recursive list, so it is closed before that
        // file is deleted.
        dos::close(state.listStream);
        dos::deleteFiles(kRecursiveList);
    }
    dos::endProgram(status);
}

int commandLineStatus() {
    return state.blocksReported > 0 ? 0 : 1;
}

}  // namespace

std::uint64_t failuresPassedOver() {
    return passedOver;
}

void playWarningTones() {
    dos::queueTone(900, 2);
    dos::waitSeconds(0.1);
    dos::queueTone(1100, 3);
    dos::waitSeconds(0.1);
    dos::queueTone(900, 2);
}

void cleanUpTempFiles() {
    TrapWork work;
    dos::close(state.listStream);
    deleteIfPresent(kLevelList);
    deleteIfPresent(kRecursiveList);
}

void pathNotFoundReaction() {
    {
        TrapWork work;
        dos::setCursor(21, 25);
        dos::setColour(30);
        playWarningTones();
        dos::printLine("PATH NOT FOUND - PLEASE CHECK  ");
        if (state.recursive == 1) cleanUpTempFiles();
        dos::waitSeconds(4);
        closeAllStreams();
    }
    throw FormRestart{};
}

// pathNotFoundReaction throws, so passOver is reached only by other conditions, or by path errors
// while quietPathErrors is set.
void interactiveErrorTrap(dos::Condition condition) {
    if (trapBusy) return;
    if (isPathError(condition) && state.quietPathErrors == 0) pathNotFoundReaction();
    passOver();
}

void commandLineErrorTrap(dos::Condition condition) {
    if (trapBusy) return;
    TrapWork work;
    switch (condition) {
        case dos::Condition::PathNotFound:
        case dos::Condition::DiskNotReady:
            // runSearchFile sets quietPathErrors for the recursive list too, so recursive must
            // also be 0 here: with both at 1 a path error prints the message and ends with status
            // 2.
            if (state.quietPathErrors == 1 && state.recursive == 0) {
                passOver();
                return;
            }
            dos::printLine("PATH NOT FOUND - PLEASE CHECK");
            if (state.recursive == 1) cleanUpTempFiles();
            dos::endProgram(kExitTrap);
        case dos::Condition::FileNotFound:
            passOver();
            return;
        case dos::Condition::OutOfMemory:
            dos::printLine("NOT ENOUGH MEMORY TO RUN");
            // Memory can run out partway through the built-in walk, when some of its three work
            // files exist and others do not.
            if (state.recursive == 1) {
                deleteIfPresent(kLevelList);
                deleteIfPresent(kRecursiveList);
                deleteIfPresent(kNextLevelList);
            }
            dos::endProgram(kExitTrap);
        case dos::Condition::Other:
            break;
    }
    dos::endProgram(kExitTrap);
}

void interactiveEndOfSearch() {
    clearStatusRow();
    putStatusText(29, "Search another? (Y/N)", 14);
    for (;;) {
        std::uint8_t key = dos::waitKey();
        if (key == 'Y' || key == 'y') {
            closeAllStreams();
            throw FormRestart{};
        }
        if (key == 'N' || key == 'n') {
            dos::clearScreen();
            dos::close(state.listStream);
            if (state.recursive == 1) {
                // A failed deletion is ignored here instead of reaching the trap while the program
                // is ending.
                TrapWork work;
                deleteIfPresent(kRecursiveList);
            }
            dos::endProgram(0);
        }
    }
}

void commandLineEndOfSearch() {
    endCommandLineSearch(commandLineStatus());
}

void commandLinePageQuit() {
    clearStatusRow();
    dos::endProgram(commandLineStatus());
}

void endOfSearch() {
    if (state.frontEnd.endOfSearch != nullptr) state.frontEnd.endOfSearch();
    // A front end's end of search never returns; without one, the search ends as on the command
    // line.
    commandLineEndOfSearch();
}

FrontEnd commandLineFrontEnd() {
    FrontEnd front;
    front.searchingFor = "SEARCHING FOR ** ";
    front.quitHintNeedsNoCopy = true;
    front.waitAtEndOfFile = false;
    // Makes runSearchFile drop the leading dash itself and test that the list exists before
    // opening it.
    front.commandLine = true;
    front.clearStatusAfterEntry = false;
    front.missingEntryMessage = " DOES NOT EXIST OR IS NOT A FILE";
    front.endOfSearch = commandLineEndOfSearch;
    front.pageQuit = commandLinePageQuit;
    return front;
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
    // Quitting at a page prompt asks the same question as a finished search, so the user can still
    // start another.
    front.pageQuit = interactiveEndOfSearch;
    return front;
}

}  // namespace sifter
