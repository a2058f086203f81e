#include "targets/search_file.h"

#include <string_view>
#include <utility>

#include "engine/exit_status.h"
#include "engine/file_scan.h"
#include "engine/named_scan.h"
#include "engine/page_pause.h"
#include "engine/search_state.h"
#include "targets/pattern_place.h"
#include "targets/place_route.h"
#include "targets/read_hints.h"
#include "targets/trap_support.h"

namespace sifter {

namespace {

bool showsMessages() {
    return !state.displayOff;
}

void reportMissingEntry(const Bytes& entry) {
    dos::setColour(state.textColour);
    dos::printLine(Bytes(50, '\xC4'));
    pageCheck();
    dos::printLine(upperCase(entry) + state.frontEnd.missingEntryMessage);
    pageCheck();
}

// The name a line gives ends at its first NUL byte (entryName): a list saved as UTF-16 or with
// junk after a NUL then gives names that are reported missing one by one instead of a name no
// call takes, which would end the whole run.

// Every so many entries, the files named by the next ones (and those their patterns find) are
// read ahead.
constexpr int kEntriesPerHint = 64;
constexpr std::size_t kEntriesAhead = 128;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

void runSearchFile() {
    Bytes path = state.place;
    if (state.frontEnd.commandLine) {
        state.quietPathErrors = true;
        // The command tail names a search file with its dash; the recursive list has none.
        if (!state.recursive && !path.empty()) path.erase(0, 1);
        if (showsMessages() && dos::findFirst(path, 0).empty()) {
            dos::printLine(upperCase(path) + " DOES NOT EXIST OR IS NOT A FILE - PLEASE CHECK");
            std::string lines =
                (state.recursive ? "the recursive list " : "search file ") +
                dos::diagnosticName(path) +
                (state.recursive ? " was not made" : " does not exist or is not a file");
            // Why the shell made no list, when it said.
            if (state.recursive && !dos::commandTrouble().empty()) {
                lines += ": the shell showed " + dos::commandTrouble();
            }
            if (!state.recursive && !state.missingPlaceHint.empty()) {
                lines += "\n" + state.missingPlaceHint;
            }
            dos::setExitDiagnostic(lines);
            dos::endProgram(kExitArgumentError);
        }
    }

    dos::openLines(state.listStream, path);
    if (!state.frontEnd.commandLine) state.quietPathErrors = true;
    // Pattern entries hand control back here after their last file.
    state.searchFileMode = true;

    if (!dos::isOpen(state.listStream)) {
        // Reading a list that could not be opened is a failure of its own; if the trap passes it
        // over, there is nothing to search.
        dos::raise(dos::Condition::Other, "cannot read the search file", path,
                   "it does not exist or cannot be opened");
        endOfSearch();
    }

    ListHints hints(ListHints::Kind::Reads, kEntriesPerHint, kEntriesAhead);
    bool firstLine = true;
    while (dos::isOpen(state.listStream) && !dos::atEnd(state.listStream)) {
        hints.beforeLine(state.listStream);
        Bytes line = dos::readLine(state.listStream);
        // An editor that saves the list as UTF-8 may put the byte-order mark first: it marks the
        // file, it names nothing.
        if (std::exchange(firstLine, false) && line.starts_with(kUtf8Mark)) {
            line.erase(0, kUtf8Mark.size());
        }
        if (line.empty()) continue;
        const Bytes entry = entryName(line);
        if (entry.empty()) {
            // An empty name names nothing (an existence test of it would find the current
            // directory's files).
            if (showsMessages()) reportMissingEntry(entry);
            continue;
        }

        // A failed existence test (a missing directory, a drive not ready) that the trap passed
        // over passes the entry over without a message.
        std::uint64_t failuresBefore = failuresPassedOver();
        bool entryFound = false;
        {
            // A directory that may not be read fails this entry alone.
            const OneEntry inHand(kSearchAction);
            entryFound = !dos::findFirst(entry, 0).empty();
        }
        if (failuresPassedOver() != failuresBefore) continue;

        if (!entryFound && showsMessages()) reportMissingEntry(entry);

        if (namesPattern(entry)) {
            // Hidden files count here: a pattern reported missing may still scan them.
            searchPattern(entry);
        } else if (entryFound) {
            scanNamedFile(entry);
            if (state.frontEnd.clearStatusAfterEntry) clearStatusRow();
        }
    }

    endOfSearch();
}

}  // namespace sifter
