#include "targets/pattern_place.h"

#include "engine/file_scan.h"
#include "engine/search_state.h"
#include "targets/error_trap.h"

namespace sifter {

namespace {

// The directory the matches lie in: everything before the last backslash, but only for a place
// that names its drive. A place without a drive opens its matches in the root of the current
// drive.
Bytes directoryPart(const Bytes& place) {
    if (place.find(':') == Bytes::npos) return {};
    std::size_t backslash = place.rfind('\\');
    if (backslash == Bytes::npos) return {};
    return place.substr(0, backslash);
}

}  // namespace

void searchPattern() {
    Bytes name = dos::findFirst(state.place, dos::attr::kHidden);
    if (name.empty()) return;

    Bytes directory = directoryPart(state.place);
    // The directory search stays open across the scans: find-next goes on where it stopped.
    for (; !name.empty(); name = dos::findNext()) {
        Bytes fullName = directory + "\\" + name;
        dos::openRead(state.scanStream, fullName);
        state.place = fullName;
        state.lastCopiedEnd = 0;
        if (dos::isOpen(state.scanStream)) scanFile();
        dos::close(state.scanStream);
        state.foundInFile = 0;
        state.copyHeaderDone = 0;
    }

    if (!state.startDirectory.empty() && state.startDirectory.back() == '\\') {
        state.startDirectory = "\\";
    }
    if (!state.startDirectory.empty()) dos::changeDirectory(state.startDirectory);

    if (state.searchFileMode == 0) endOfSearch();
}

}  // namespace sifter
