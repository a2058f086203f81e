// The one record of a search run, the streams beside it, and the status-row operations.
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace sifter {

using dos::Bytes;

// Restarts the interactive form from any depth. Caught only by the form loop.
struct FormRestart : dos::Unwind {};

// What tells the two programs apart inside the shared engine and target expansion. The two
// programs' values are commandLineFrontEnd() and interactiveFrontEnd() (targets/error_trap.h);
// each program installs its own once at start-up.
struct FrontEnd {
    // Screen header line 3: "SEARCHING FOR  ** " (interactive) or "SEARCHING FOR ** ".
    const char* searchingFor = "";
    // "ESC - Quit" is drawn only while no copy file is open (command line).
    bool quitHintNeedsNoCopy = false;
    // At the end of the file the text-match pause waits for a key (interactive).
    bool waitAtEndOfFile = false;
    // The command-line program's own handling of search files (dash dropped, existence test,
    // messages); see runSearchFile.
    bool commandLine = false;
    // Row 25 is cleared after each single-file entry of a search file (interactive).
    bool clearStatusAfterEntry = false;
    // Appended to a missing search-file entry.
    const char* missingEntryMessage = "";
    // The one end of every search; does not return.
    void (*endOfSearch)() = nullptr;
    // ESC at the page prompt; does not return.
    void (*pageQuit)() = nullptr;
};

struct SearchState {
    FrontEnd frontEnd;

    // Settings, written by the front ends.
    Bytes searchText;  // upper-cased
    Bytes place;
    int textColour = 7;
    int pagePause = 0;
    int textPause = 0;
    int copyFileOn = 0;
    Bytes copyFileName;
    int displayOff = 0;
    int recursive = 0;

    // Per-file fields.
    int foundInFile = 0;
    int copyHeaderDone = 0;
    std::int64_t lastCopiedEnd = 0;

    // Engine working fields.
    Bytes blockText;
    Bytes blockUpper;
    int matchPos = 0;
    int matchCount = 0;
    int statusShown = 0;
    int scrollStep = 1;

    // Front-end and target-expansion fields.
    int searchFileMode = 0;
    int wildcardMode = 0;
    Bytes startDirectory;
    int quietPathErrors = 0;
    Bytes recursiveDirectory;
    Bytes recursivePattern;
    int listerFound = 0;
    int recursiveListMade = 0;  // interactive only
    Bytes lastRecursivePlace;   // interactive only

    // Blocks reported in this run; decides the command-line program's exit status.
    std::int64_t blocksReported = 0;

    dos::Stream copyStream;
    dos::Stream scanStream;
    dos::Stream listStream;
};

// The one instance of the run.
extern SearchState state;

// Row 25, columns 1-80: blanks with attribute 0.
void clearStatusRow();
// "ESC - Quit" at row 25, columns 36-45, attribute 14; sets statusShown.
void showQuitHint();

// Writes text at row 25 from the given column, one cell per byte, with one attribute.
void putStatusText(int column, const Bytes& text, std::uint8_t attribute);

}  // namespace sifter
