// The SIFTERP form: four entries, their tests, the recursive list, and the hand-over to a route.
#include "interactive/main_form.h"

#include "engine/exit_status.h"
#include "engine/file_scan.h"
#include "interactive/boxes.h"
#include "interactive/colour_setup.h"
#include "interactive/field_editor.h"
#include "interactive/front_end.h"
#include "interactive/help_viewer.h"
#include "platform/dos.h"
#include "targets/lister.h"
#include "targets/place_route.h"
#include "targets/trap_support.h"

namespace sifter {

namespace {

// One pass draws the form and fills the shared `state` in a fixed order: text, pause mode, place,
// copy file. Each reader may quit the program, and all but the pause reader may also give the pass
// up by throwing FormRestart. The loop in runInteractive catches that, closes the streams and
// starts a fresh pass, so no reader has to undo what it set. A pass that gets through all four
// entries goes to runPlaceRoute and doesn't come back.
constexpr int kGreen = dos::colour::kGreen;
constexpr int kPrompt = dos::colour::kLightRed;
constexpr int kHint = dos::colour::kLightMagenta;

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

[[noreturn]] void restartForm() {
    throw FormRestart{};
}

// The screen is cleared once either way; clearFirst only decides whether that comes before or
// after the temporary files are removed.
[[noreturn]] void quitProgram(bool clearFirst) {
    if (clearFirst) dos::clearScreen();
    cleanUpTempFiles();
    if (!clearFirst) dos::clearScreen();
    dos::endProgram(kExitInteractiveEnd);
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

// The settings of the last pass, and what a search abandoned mid-file left of its current file.
void resetPerSearchFields() {
    // recursiveListMade, lastRecursivePlace and textColour are left out on purpose: the first two
    // let a later pass reuse the list, and the report colour outlasts a restart.
    state.copyFileOn = false;
    state.wildcardMode = false;
    state.searchFileMode = false;
    state.pagePause = false;
    state.textPause = false;
    state.quietPathErrors = false;
    state.recursive = false;
    state.foundInFile = false;
    state.copyHeaderDone = false;
    state.statusShown = false;
    state.lastCopiedEnd = 0;
}

void drawForm() {
    dos::setColour(dos::colour::kBlue, dos::colour::kBlack);
    drawBox(3, 5, 23, 76, 2);
    dos::setColour(dos::colour::kCyan, dos::colour::kBlack);
    drawBox(4, 7, 22, 74, 2);
    drawPieces(kFormText);
    // drawPieces leaves the colour of its last piece current, here the hint's light magenta, so
    // green is set again for what follows.
    dos::setColour(kGreen, 0);
}

void eraseEntryLine() {
    dos::setCursor(kPlaceRow, kPlaceColumn);
    // 34 blanks from column 38 reach column 71, which stays clear of the inner box's right edge at
    // 74.
    dos::print(Bytes(kPlaceWidth, ' '));
    dos::setCursor(kPlaceRow, kPlaceColumn);
}

void readTextField() {
    const Bytes typed = readFieldLine(9, 41);
    if (typed.empty()) restartForm();
    const Bytes text = upperCase(withoutLeadingBlanks(withoutTrailingBlanks(typed)));
    if (text == "Q") quitProgram(true);
    // Q must be the whole entry, but /C and ? need only begin it, so "?abc" opens the help and is
    // never searched for.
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
    noteTextLongerThanABlock();
}

void readPauseField() {
    const Bytes item = withoutLeadingBlanks(readFirstItem(12, 43));
    // A NUL stands for an empty entry and falls to the default, which, as for N, leaves both pause
    // flags off as the reset set them.
    const char answer = item.empty() ? '\0' : item[0];
    switch (answer) {
        case 'P':
        case 'p':
            state.pagePause = true;
            break;
        case 'T':
        case 't':
            state.textPause = true;
            break;
        case 'Q':
        case 'q':
            quitProgram(true);
        default:
            break;
    }
}

void hideEntryForTheList() {
    eraseEntryLine();
    dos::showCursor(false);
    // The blinking cyan stays current for the message readingDisk prints; the cursor stays hidden
    // until readCopyField shows it.
    dos::setColour(dos::colour::kCyan + dos::colour::kBlink, dos::colour::kBlack);
}

void readingDisk() {
    dos::setCursor(kPlaceRow, kPlaceColumn);
    dos::print("READING DISK...ONE MOMENT PLEASE");
}

void listerMissing() {
    showListerMissing();
    dos::setCursor(kPlaceRow, kPlaceColumn);
    dos::setColour(dos::colour::kCyan + dos::colour::kBlink, dos::colour::kBlack);
    readingDisk();
}

void listFinished() {
    // The 32-character waiting message is longer than the 18 characters printed next, so its tail
    // would stay without this.
    eraseEntryLine();
    dos::setColour(dos::colour::kCyan, dos::colour::kBlack);
    dos::print("FINISHED - PROCEED");
    dos::setColour(kGreen, 0);
}

// A " /r" entry becomes the recursive list, built anew unless the same entry built it before.
void expandRecursiveEntry() {
    // "C:\DOCS\*.TXT /r" becomes "C:\DOCS\*.TXT". The caller has found a blank before the switch,
    // so there is one to cut at.
    state.place = state.place.substr(0, state.place.find(' '));
    // The comparison is of exact bytes, so the same place typed in another case builds the list
    // again. The findFirst makes sure the list file is still there.
    if (state.recursiveListMade && state.place == state.lastRecursivePlace &&
        !dos::findFirst(kRecursiveList, 0).empty()) {
        // The reset cleared these modes, so reusing the list has to set them again.
        state.recursive = true;
        state.searchFileMode = true;
        state.place = kRecursiveList;
        return;
    }
    state.lastRecursivePlace = state.place;
    ExpansionNotices notices;
    notices.beforeLookingForLister = hideEntryForTheList;
    notices.listerFound = readingDisk;
    notices.listerMissing = listerMissing;
    notices.finished = listFinished;
    expandRecursivePlace(notices);
    state.recursiveListMade = true;
}

// "C:\DOCS\" fails by its last character, "A.TXT" by its missing colon and "C:A" by its length of
// 3. A search file can't be combined with wildcard mode either.
bool placeIsAcceptable() {
    const Bytes& place = state.place;
    if (!placeMatchesAFile(place)) return false;
    if (endsWith(place, '\\') || endsWith(place, ':')) return false;
    if (place.find(':') == Bytes::npos) return false;
    if (place.size() <= 3) return false;
    return !(state.searchFileMode && state.wildcardMode);
}

void readPlaceField() {
    dos::setColour(kGreen, 0);
    state.place = withoutLeadingBlanks(readFieldLine(kPlaceRow, kPlaceColumn));
    // An entry beginning with "-" names a search file, so a " /r" inside it isn't taken as the
    // switch.
    const bool recursiveEntry =
        (state.place.find(" /R") != Bytes::npos || state.place.find(" /r") != Bytes::npos) &&
        !state.place.starts_with("-");
    if (recursiveEntry) expandRecursiveEntry();
    // Comes after the expansion, so that it works on the place the expansion left, and before the
    // test below.
    settlePlaceKind(true);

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
    // Returning here leaves copyFileOn false, as the reset set it.
    if (name.empty() || name == "N" || name == "n") return;
    if (name == "Q" || name == "q") quitProgram(false);
    if (name.find(":\\") == Bytes::npos || endsWith(name, '\\') || name.size() <= 3) {
        // Doesn't return, so a name such as "COPY.LOG", without ":\", never reaches openAppend.
        pathNotFoundReaction();
    }
    // If a bad path makes the error trap restart the form, the next pass's reset turns this off
    // again.
    state.copyFileOn = true;
    dos::openAppend(state.copyStream, name);
}

[[noreturn]] void runSearch() {
    dos::clearScreen();
    dos::setColour(state.textColour, 0);
    runPlaceRoute();
}

}  // namespace

void setUpInteractive() {
    state.frontEnd = interactiveFrontEnd();
    state.textForms = dos::textForms();
    state.archives = dos::archivesOn();

    state.startDirectory = dos::currentDirectory();
    state.textColour = 3;
    // Makes the first /r entry of a run build its list, whatever file is already there.
    state.recursiveListMade = false;
}

void runSearchForm() {
    dos::setColour(dos::colour::kBlue, dos::colour::kBlack);
    dos::clearScreen();
    // Has to come before the readers: the pause and copy readers only turn their flags on, so an
    // old setting would carry over.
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
        // Only FormRestart is caught, so any other exception leaves the endless loop.
        try {
            runSearchForm();
        } catch (const FormRestart&) {
            // Nothing of the abandoned pass goes on; its files are let go before the next one.
            closeAllStreams();
        }
    }
}

}  // namespace sifter
