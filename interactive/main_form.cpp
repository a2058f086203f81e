// The SIFTERP form: four entries, their tests, the recursive list, and the hand-over to a route.
#include "interactive/main_form.h"

#include <utility>
#include <vector>

#include "engine/file_scan.h"
#include "interactive/boxes.h"
#include "interactive/colour_setup.h"
#include "interactive/help_viewer.h"
#include "platform/dos.h"
#include "targets/error_trap.h"
#include "targets/find_lister.h"
#include "targets/lister.h"
#include "targets/pattern_place.h"
#include "targets/search_file.h"

namespace sifter {

namespace {

constexpr int kGreen = 2;
constexpr int kPrompt = 12;
constexpr int kHint = 13;

constexpr ScreenPiece kFormText[] = {
    {6, 23, kGreen, 0, "** SIFTERP - TEXT SEARCH PROGRAM **"},
    {7, 25, kGreen, 0, "VERSION 1.0 - THE SIFTER PROJECT"},
    {9, 15, kPrompt, 0, "ENTER TEXT TO SEARCH FOR: "},
    {10, 15, kPrompt, 0, "(Q)uit, (?)-HELP, (/c)-Color selection"},
    {12, 15, kPrompt, 0, "ENTER PAUSE MODE (P,T,N,Q): "},
    {13, 15, kPrompt, 0, "(P)ause-page, (T)ext-match pause"},
    {14, 15, kPrompt, 0, "(N)one, (Q)uit"},
    {16, 15, kPrompt, 0, "ENTER PLACE TO SEARCH: "},
    {17, 15, kPrompt, 0, "Directory/file(full path) [/r](subdirs) or (-)search file"},
    {19, 15, kPrompt, 0, "COPY FILE: "},
    {20, 15, kPrompt, 0, "Full path or (N)one, (Q)uit"},
    {21, 27, kHint, 0, "  Enter Data,  Press <ENTER>  "},
};

constexpr int kPlaceRow = 16;
constexpr int kPlaceColumn = 38;
constexpr std::size_t kPlaceWidth = 34;
constexpr std::size_t kMaxLine = 255;

[[noreturn]] void restartForm() {
    throw FormRestart{};
}

[[noreturn]] void quitProgram(bool clearFirst) {
    if (clearFirst) dos::clearScreen();
    cleanUpTempFiles();
    if (!clearFirst) dos::clearScreen();
    dos::endProgram(0);
}

Bytes withoutLeadingBlanks(const Bytes& text) {
    const auto first = text.find_first_not_of(' ');
    return first == Bytes::npos ? Bytes() : text.substr(first);
}

Bytes withoutTrailingBlanks(const Bytes& text) {
    const auto last = text.find_last_not_of(' ');
    return last == Bytes::npos ? Bytes() : text.substr(0, last + 1);
}

bool endsWith(const Bytes& text, char c) {
    return !text.empty() && text.back() == c;
}

void resetPerSearchFields() {
    state.copyFileOn = 0;
    state.wildcardMode = 0;
    state.searchFileMode = 0;
    state.pagePause = 0;
    state.textPause = 0;
    state.quietPathErrors = 0;
    state.recursive = 0;
    state.foundInFile = 0;
    state.copyHeaderDone = 0;
    state.statusShown = 0;
    state.lastCopiedEnd = 0;
}

void drawForm() {
    dos::setColour(1, 0);
    drawBox(3, 5, 23, 76, 2);
    dos::setColour(3, 0);
    drawBox(4, 7, 22, 74, 2);
    drawPieces(kFormText);
    dos::setColour(kGreen, 0);
}

void eraseEntryLine() {
    dos::setCursor(kPlaceRow, kPlaceColumn);
    dos::print(Bytes(kPlaceWidth, ' '));
    dos::setCursor(kPlaceRow, kPlaceColumn);
}

void readTextField() {
    const Bytes typed = readFieldLine(9, 41);
    if (typed.empty()) restartForm();
    const Bytes text = upperCase(withoutLeadingBlanks(withoutTrailingBlanks(typed)));
    if (text == "Q") quitProgram(true);
    if (text.starts_with("/C")) {
        dos::clearScreen();
        runColourMenu();
        dos::clearScreen();
        restartForm();
    }
    if (text.starts_with("?")) {
        dos::clearScreen();
        runHelpViewer();
        dos::clearScreen();
        restartForm();
    }
    state.searchText = text;
}

void readPauseField() {
    const Bytes item = withoutLeadingBlanks(readFirstItem(12, 43));
    const char answer = item.empty() ? '\0' : item[0];
    switch (answer) {
        case 'P':
        case 'p':
            state.pagePause = 1;
            break;
        case 'T':
        case 't':
            state.textPause = 1;
            break;
        case 'Q':
        case 'q':
            quitProgram(true);
        default:
            break;
    }
}

// A " /r" entry becomes the recursive list, built anew unless the same entry built it before.
void expandRecursiveEntry() {
    state.place = state.place.substr(0, state.place.find(' '));
    if (state.recursiveListMade == 1 && state.place == state.lastRecursivePlace &&
        !dos::findFirst(kRecursiveList, 0).empty()) {
        state.recursive = 1;
        state.searchFileMode = 1;
        state.place = kRecursiveList;
        return;
    }
    state.lastRecursivePlace = state.place;
    state.recursive = 1;
    splitRecursivePlace(state.place);

    eraseEntryLine();
    dos::showCursor(false);
    dos::setColour(19, 0);
    findLister();
    if (state.listerFound == 1) {
        dos::setCursor(kPlaceRow, kPlaceColumn);
        dos::print("READING DISK...ONE MOMENT PLEASE");
        runLister(state.place);
    } else {
        showListerMissing();
        dos::setCursor(kPlaceRow, kPlaceColumn);
        dos::setColour(19, 0);
        dos::print("READING DISK...ONE MOMENT PLEASE");
        buildRecursiveList();
    }
    eraseEntryLine();
    dos::setColour(3, 0);
    dos::print("FINISHED - PROCEED");
    dos::setColour(kGreen, 0);

    state.searchFileMode = 1;
    state.recursiveListMade = 1;
    state.place = kRecursiveList;
}

bool placeIsAcceptable() {
    const Bytes& place = state.place;
    Bytes searched = place;
    if (endsWith(searched, ':') || endsWith(searched, '\\')) searched += "*.*";
    // Directories, system files and volume labels do not count as a match.
    if (dos::findFirst(searched, dos::attr::kHidden).empty()) return false;
    if (endsWith(place, '\\') || endsWith(place, ':')) return false;
    if (place.find(':') == Bytes::npos) return false;
    if (place.size() <= 3) return false;
    return !(state.searchFileMode == 1 && state.wildcardMode == 1);
}

void readPlaceField() {
    dos::setColour(kGreen, 0);
    state.place = withoutLeadingBlanks(readFieldLine(kPlaceRow, kPlaceColumn));
    const bool recursiveEntry =
        (state.place.find(" /R") != Bytes::npos || state.place.find(" /r") != Bytes::npos) &&
        !state.place.starts_with("-");
    if (recursiveEntry) {
        expandRecursiveEntry();
    } else {
        if (state.place.starts_with("-")) {
            state.searchFileMode = 1;
            state.place.erase(0, 1);
        }
        if (state.place.find('*') != Bytes::npos) state.wildcardMode = 1;
    }
    if (state.recursive == 1) state.wildcardMode = 0;

    if (!placeIsAcceptable()) {
        showBadPlace();
        state.place.clear();
        restartForm();
    }
}

void readCopyField() {
    dos::setCursor(19, 26);
    dos::showCursor(true);
    state.copyFileName = withoutLeadingBlanks(readFieldLine(19, 26));
    const Bytes& name = state.copyFileName;
    if (name.empty() || name == "N" || name == "n") return;
    if (name == "Q" || name == "q") quitProgram(false);
    if (name.find(":\\") == Bytes::npos || endsWith(name, '\\') || name.size() <= 3) {
        pathNotFoundReaction();
    }
    state.copyFileOn = 1;
    dos::openAppend(state.copyStream, name);
}

[[noreturn]] void runSearch() {
    dos::clearScreen();
    dos::setColour(state.textColour, 0);
    if (state.searchFileMode == 1) runSearchFile();
    if (state.wildcardMode == 1) {
        searchPattern();
        // Only when the files vanished after the place test: the search simply has no result.
        endOfSearch();
    }
    dos::openRead(state.scanStream, state.place);
    state.lastCopiedEnd = 0;
    scanFile();
    dos::close(state.scanStream);
    state.foundInFile = 0;
    state.copyHeaderDone = 0;
    endOfSearch();
}

void closeStreams() {
    dos::close(state.copyStream);
    dos::close(state.scanStream);
    dos::close(state.listStream);
}

}  // namespace

Bytes waitForKey() {
    // Polling, not waitKey: a wait gives only the first byte, and PgUp, PgDn and Left need both.
    // The platform lets a loop that only polls sleep between its looks.
    for (;;) {
        Bytes key = dos::pollKey();
        if (!key.empty()) return key;
    }
}

Bytes readFieldLine(int row, int column) {
    dos::setCursor(row, column);
    Bytes text;
    std::vector<std::pair<int, int>> cells;  // where each typed character stands
    const auto eraseLast = [&] {
        const auto [r, c] = cells.back();
        dos::setCursor(r, c);
        dos::print(" ");
        dos::setCursor(r, c);
        cells.pop_back();
        text.pop_back();
    };
    for (;;) {
        const Bytes key = waitForKey();
        if (key.empty()) continue;
        if (key[0] == '\0') {
            if (key.size() == 2 && key[1] == '\x4B' && !text.empty()) eraseLast();  // Left
            continue;
        }
        const char c = key[0];
        if (c == '\r') break;
        if (c == '\b') {
            if (!text.empty()) eraseLast();
            continue;
        }
        if (c == '\x1B') {
            while (!text.empty()) eraseLast();
            continue;
        }
        if (text.size() >= kMaxLine) continue;
        int r = dos::cursorRow();
        int col = dos::cursorColumn();
        if (col > 80) {
            r = r < 24 ? r + 1 : 24;
            col = 1;
        }
        dos::print(Bytes(1, c));
        cells.emplace_back(r, col);
        text += c;
    }
    dos::newLine();
    return text;
}

Bytes readFirstItem(int row, int column) {
    const Bytes line = readFieldLine(row, column);
    const auto start = line.find_first_not_of(" \t\n");
    if (start == Bytes::npos) return {};
    if (line[start] == '"') {
        const auto close = line.find('"', start + 1);
        return line.substr(start + 1, close == Bytes::npos ? Bytes::npos : close - start - 1);
    }
    const auto comma = line.find(',', start);
    return line.substr(start, comma == Bytes::npos ? Bytes::npos : comma - start);
}

void setUpInteractive() {
    state.frontEnd = interactiveFrontEnd();

    state.startDirectory = dos::currentDirectory();
    state.textColour = 3;
    state.recursiveListMade = 0;
}

void runSearchForm() {
    dos::setColour(1, 0);
    dos::clearScreen();
    resetPerSearchFields();
    dos::setErrorHandler(interactiveErrorTrap);
    drawForm();

    readTextField();
    readPauseField();
    readPlaceField();
    readCopyField();
    runSearch();
}

void runInteractive() {
    setUpInteractive();
    for (;;) {
        try {
            runSearchForm();
        } catch (const FormRestart&) {
            // Nothing of the abandoned pass goes on; its files are let go before the next one.
            closeStreams();
        }
    }
}

}  // namespace sifter
