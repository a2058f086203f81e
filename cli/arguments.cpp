// SIFTER's command tail. Options are fixed texts looked for anywhere in the whole tail; only the
// place (first word), the search text (between the first two quotation marks) and the copy-file
// name (after the first slash) are taken by position.
#include "cli/arguments.h"

#include <algorithm>

#include "cli/routes.h"
#include "cli/usage.h"
#include "engine/file_scan.h"
#include "engine/search_state.h"
#include "targets/error_trap.h"

namespace sifter {

Bytes commandTail;

namespace {

bool holds(const Bytes& text, const char* piece) {
    return text.find(piece) != Bytes::npos;
}

bool endsWithPathEnd(const Bytes& text) {
    return !text.empty() && (text.back() == '\\' || text.back() == ':');
}

[[noreturn]] void refuse(const char* message) {
    dos::printLine(message);
    dos::endProgram(kExitArgumentError);
}

// Colour options: the first of " -1" to " -5" found, tested in this order, decides.
int colourFromTail(const Bytes& tail) {
    static constexpr struct {
        const char* option;
        int colour;
    } kColours[] = {{" -1", 7}, {" -2", 2}, {" -3", 9}, {" -4", 12}, {" -5", 3}};
    for (const auto& entry : kColours) {
        if (holds(tail, entry.option)) return entry.colour;
    }
    return 7;
}

void takeSearchText(const Bytes& tail) {
    const auto open = tail.find('"');
    if (open == Bytes::npos) reportNoText();
    const auto close = tail.find('"', open + 1);
    if (close == Bytes::npos) reportNoText();
    state.searchText = upperCase(tail.substr(open + 1, close - open - 1));
}

void takeCopyFile(const Bytes& tail, int extraSlash) {
    const auto slash = tail.find('/');
    if (slash == Bytes::npos) return;
    const auto blank = tail.find(' ', slash + 1);
    const auto start = slash + 1 + static_cast<std::size_t>(extraSlash);
    if (blank != Bytes::npos && blank < start) {
        // "/ /NAME": the name would have a negative length.
        dos::raise(dos::Condition::Other);
        return;
    }
    state.copyFileName = blank == Bytes::npos ? tail.substr(std::min(start, tail.size()))
                                              : tail.substr(start, blank - start);
    if (endsWithPathEnd(state.copyFileName)) {
        dos::raise(dos::Condition::PathNotFound);
        return;
    }
    state.copyFileOn = 1;
    dos::openAppend(state.copyStream, state.copyFileName);
}

int exitStatusOfSearch() {
    return state.blocksReported > 0 ? kExitReported : kExitNothingReported;
}

}  // namespace

int countSlashes(const Bytes& text) {
    int count = 0;
    for (char c : text) count += c == '/' ? 1 : 0;
    return count;
}

void setUpCommandLineProgram() {
    state.frontEnd = commandLineFrontEnd();
    dos::setErrorHandler(commandLineErrorTrap);
}

void parseCommandTail(const Bytes& tail) {
    const auto first = tail.find_first_not_of(' ');
    commandTail = first == Bytes::npos ? Bytes() : tail.substr(first);
    const Bytes& line = commandTail;
    if (line.empty()) showUsage();

    state.startDirectory = dos::currentDirectory();
    state.place = line.substr(0, line.find(' '));
    if (!holds(state.place, ":")) refuse("YOU MUST HAVE A COMPLETE FILE (PATH) NAME: C:\\..");

    const bool searchFilePlace = state.place.front() == '-';
    if ((holds(line, " -R") || holds(line, " -r")) && !searchFilePlace && holds(state.place, "*")) {
        expandRecursivePlace();
    }
    if (state.place.front() == '-') state.searchFileMode = 1;
    if (holds(state.place, "*")) state.wildcardMode = state.recursive == 1 ? 0 : 1;

    if (state.searchFileMode == 0 && dos::findFirst(state.place, dos::attr::kHidden).empty()) {
        reportNotAFile();
    }
    if (endsWithPathEnd(state.place)) reportNotAFile();

    takeSearchText(line);

    if (holds(line, " -p") || holds(line, " -P")) state.pagePause = 1;
    if (holds(line, " -tp") || holds(line, " -TP") || holds(line, " -tP") || holds(line, " -Tp")) {
        state.textPause = 1;
        state.pagePause = 0;
    }

    const int slashes = countSlashes(line);
    int extraSlash = 0;
    if (slashes == 2) {
        state.displayOff = 1;
        state.textPause = 0;
        state.pagePause = 0;
        extraSlash = 1;
    } else if (slashes > 2) {
        refuse("TOO MANY /'S (TWO MAXIMUM)");
    }
    takeCopyFile(line, extraSlash);

    state.textColour = colourFromTail(line);
    dos::setColour(state.textColour, 0);
}

void runCommandTail(const Bytes& tail) {
    setUpCommandLineProgram();
    parseCommandTail(tail);

    if (state.displayOff == 0) dos::clearScreen();
    if (state.searchFileMode == 1 || state.wildcardMode == 1) runPlaceRoute();

    dos::openRead(state.scanStream, state.place);
    state.lastCopiedEnd = 0;
    // A file that vanished since the place was tested is passed over as the other routes do.
    if (dos::isOpen(state.scanStream)) scanFile();
    dos::close(state.scanStream);
    state.foundInFile = 0;
    state.copyHeaderDone = 0;
    clearStatusRow();
    dos::endProgram(exitStatusOfSearch());
}

void runCommandLine() {
    runCommandTail(dos::commandTail());
}

}  // namespace sifter
