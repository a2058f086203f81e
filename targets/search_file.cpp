#include "targets/search_file.h"

#include "engine/file_scan.h"
#include "engine/page_pause.h"
#include "engine/search_state.h"
#include "targets/error_trap.h"
#include "targets/pattern_place.h"

namespace sifter {

namespace {

constexpr int kExitMissingSearchFile = 2;

bool showsMessages() {
    return state.displayOff == 0;
}

void reportMissingEntry() {
    dos::setColour(state.textColour);
    dos::printLine(Bytes(50, '\xC4'));
    pageCheck();
    dos::printLine(upperCase(state.place) + state.frontEnd.missingEntryMessage);
    pageCheck();
}

void scanSingleEntry() {
    dos::openRead(state.scanStream, state.place);
    state.lastCopiedEnd = 0;
    if (dos::isOpen(state.scanStream)) scanFile();
    dos::close(state.scanStream);
    if (state.frontEnd.clearStatusAfterEntry) clearStatusRow();
    state.foundInFile = 0;
    state.copyHeaderDone = 0;
}

}  // namespace

void runSearchFile() {
    Bytes path = state.place;
    if (state.frontEnd.commandLine) {
        state.quietPathErrors = 1;
        // The command tail names a search file with its dash; the recursive list has none.
        if (state.recursive == 0 && !path.empty()) path.erase(0, 1);
        if (showsMessages() && dos::findFirst(path, 0).empty()) {
            dos::printLine(upperCase(path) + " DOES NOT EXIST OR IS NOT A FILE - PLEASE CHECK");
            dos::endProgram(kExitMissingSearchFile);
        }
    }

    dos::openLines(state.listStream, path);
    if (!state.frontEnd.commandLine) state.quietPathErrors = 1;
    // Pattern entries hand control back here after their last file.
    state.searchFileMode = 1;

    if (!dos::isOpen(state.listStream)) {
        // Reading a list that could not be opened is a failure of its own; if the trap passes it
        // over, there is nothing to search.
        dos::raise(dos::Condition::Other);
        endOfSearch();
    }

    while (dos::isOpen(state.listStream) && !dos::atEnd(state.listStream)) {
        state.place = dos::readLine(state.listStream);
        if (state.place.empty()) continue;

        // A failed existence test (a missing directory, a drive not ready) that the trap passed
        // over passes the entry over without a message.
        std::uint64_t failuresBefore = failuresPassedOver();
        bool entryFound = !dos::findFirst(state.place, 0).empty();
        if (failuresPassedOver() != failuresBefore) continue;

        if (!entryFound && showsMessages()) reportMissingEntry();

        if (state.place.find('*') != Bytes::npos) {
            // Hidden files count here: a pattern reported missing may still scan them.
            searchPattern();
        } else if (entryFound) {
            scanSingleEntry();
        }
    }

    endOfSearch();
}

}  // namespace sifter
