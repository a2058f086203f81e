/*
 * Ties the command-line program to the shared engine through state.frontEnd and the DOS error
 * handler. setUpCommandLineProgram sets both, and runCommandTail calls it before the tail is
 * parsed, so a failure to open the copy file already reaches this trap. Once at work, the trap
 * either passes over the entry at fault and returns, or ends the program with kExitTrap. A search
 * that runs to its end or is quit at the page prompt takes its exit status from the counters in
 * state instead.
 */
#include "cli/front_end.h"

#include "engine/exit_status.h"
#include "targets/lister.h"
#include "targets/trap_support.h"

namespace sifter {

namespace {

// Reads the counters as they stand at the call, so it belongs at the very end, when no more blocks
// can be reported or files passed over.
int statusOfSearch() {
    return exitStatusOfSearch(state.blocksReported, state.filesPassedOver);
}

}  // namespace

void commandLineErrorTrap(dos::Condition condition) {
    if (trapBusy()) return;
    TrapWork work;
    switch (condition) {
        case dos::Condition::PathNotFound:
        case dos::Condition::DiskNotReady:
            if (state.quietPathErrors && !state.recursive) {
                passOver();
                return;
            }
            noteTrapEnd();
            dos::printLine("PATH NOT FOUND - PLEASE CHECK");
            if (state.recursive) cleanUpTempFiles();
            // endProgram does not return, so control cannot run on into the missing-file case
            // below; the temporary files have to be gone before it.
            dos::endProgram(kExitTrap);
        case dos::Condition::FileNotFound:
            passOver();
            return;
        case dos::Condition::OutOfMemory:
            noteTrapEnd();
            dos::printLine("NOT ENOUGH MEMORY TO RUN");
            if (state.recursive) {
                deleteIfPresent(kLevelList);
                deleteIfPresent(kRecursiveList);
                deleteIfPresent(kNextLevelList);
            }
            dos::endProgram(kExitTrap);
        case dos::Condition::Other:
            // A file or directory that may not be read ends nothing: it is passed over, as grep
            // does.
            if (failureOfOneEntry()) {
                passOverEntry();
                return;
            }
            break;
    }
    // No word on the screen here; standard error says what it was.
    noteTrapEnd();
    dos::endProgram(kExitTrap);
}

void commandLineEndOfSearch() {
    clearStatusRow();
    if (state.recursive) {
        // The stream is closed first, so that the list is not deleted while it is still open.
        dos::close(state.listStream);
        dos::deleteFiles(kRecursiveList);
    }
    dos::endProgram(statusOfSearch());
}

void commandLinePageQuit() {
    clearStatusRow();
    dos::endProgram(statusOfSearch());
}

FrontEnd commandLineFrontEnd() {
    FrontEnd front;
    front.searchingFor = "SEARCHING FOR ** ";
    front.quitHintNeedsNoCopy = true;
    front.waitAtEndOfFile = false;
    front.commandLine = true;
    front.clearStatusAfterEntry = false;
    front.missingEntryMessage = " DOES NOT EXIST OR IS NOT A FILE";
    front.endOfSearch = commandLineEndOfSearch;
    front.pageQuit = commandLinePageQuit;
    return front;
}

void setUpCommandLineProgram() {
    state.frontEnd = commandLineFrontEnd();
    state.textForms = dos::textForms();
    state.archives = dos::archivesOn();
    dos::setErrorHandler(commandLineErrorTrap);
}

}  // namespace sifter
