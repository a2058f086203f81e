// The one record of a search run, the streams beside it, the status-row operations and the one
// end of every search.
#pragma once

#include <cstdint>

#include "engine/block_matcher.h"
#include "platform/dos.h"

namespace sifter {

using dos::Bytes;

// What tells the two programs apart inside the shared engine and target expansion. The two
// programs' values are commandLineFrontEnd() (cli/front_end.h) and interactiveFrontEnd()
// (interactive/front_end.h); each program installs its own once at start-up.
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

// The one record of a run, grouped by the code that writes it. Each field says what it means and
// who puts it back.
struct SearchState {
    // --- Settings: written by a front end before the search (SIFTER once; SIFTERP on each pass
    // of its form, which resets them first), then only read.

    // The program's behaviour; installed once at start-up, never reset.
    FrontEnd frontEnd;
    // The text looked for, upper-cased.
    Bytes searchText;
    // The byte forms it is looked for in (textform bits): the host's setting, dos::textForms(),
    // set once at start-up; not reset.
    unsigned textForms = textform::kDefault;
    // Archives and compressed files are searched member by member: the host's setting,
    // dos::archivesOn(), set once at start-up; not reset.
    bool archives = false;
    // The place as given: a file, a pattern or a search file; after a recursive expansion, the
    // recursive list. Only a front end writes it.
    Bytes place;
    // The colour of report lines. SIFTERP's colour menu changes it between passes; not reset.
    int textColour = 7;
    // Pause when the screen is full / after each report line.
    bool pagePause = false;
    bool textPause = false;
    // Nothing on the screen (SIFTER's two slashes).
    bool displayOff = false;
    // Report lines also go to copyStream, opened on copyFileName.
    bool copyFileOn = false;
    Bytes copyFileName;
    // The place was a recursive one: place is the recursive list, a work file to delete at the end.
    bool recursive = false;
    // place names a search file (or the recursive list) / a pattern.
    bool searchFileMode = false;
    bool wildcardMode = false;
    // The current directory at start-up, set once; a pattern's route goes back to it (and turns
    // a root such as C:\ into a lone backslash for good).
    Bytes startDirectory;
    // SIFTER: the line standard error adds to an argument error when the shell took the tail
    // apart (it came as several words, none a quotation mark); "" when it did not.
    std::string shellHint;
    // SIFTER: the line standard error adds when the place turns out to name nothing because a
    // blank in it ended it, or the shell took the tail apart; "" when neither happened.
    std::string missingPlaceHint;

    // --- Target expansion: written by targets/ while a place is turned into files.

    // A path failure is passed over without a message: set by the search-file route; SIFTERP's
    // form resets it on each pass.
    bool quietPathErrors = false;
    // A recursive place split by splitRecursivePlace: its directory (without a final backslash)
    // and its mask. Rewritten by each split, never reset.
    Bytes recursiveDirectory;
    Bytes recursivePattern;
    // findLister found LSX$.COM on the DOS PATH. Set once found, never reset.
    bool listerFound = false;

    // --- The current file: written by the engine while one file is scanned; scanNamedFile puts
    // the flags and lastCopiedEnd back after the file.

    // The file being scanned, as it was opened; its header and the pause's key line name it.
    // scanNamedFile sets it for each file.
    Bytes fileName;
    // A block of this file was reported / the copy file has this file's header.
    bool foundInFile = false;
    bool copyHeaderDone = false;
    // The scan position after the last block written to the copy file.
    std::int64_t lastCopiedEnd = 0;

    // --- The screen and the run: written by the engine.

    // "ESC - Quit" stands on row 25. Cleared by whatever clears the row; SIFTERP's form resets it.
    bool statusShown = false;
    // The text-match pause's window: how many steps of five lines the next one moves.
    int scrollStep = 1;
    // Blocks reported in this run; decides SIFTER's exit status. Never reset.
    std::int64_t blocksReported = 0;
    // While one entry is in hand (a file opened and read, a search-file entry or a directory of
    // the walk looked up): the action of the platform's failures that concern it alone ("cannot
    // read", "cannot search"), and whether the trap has passed it over already (or is not to say
    // so). Set and put back by OneEntry.
    const char* entryAction = nullptr;
    bool entryPassedOver = false;
    // Entries SIFTER's trap passed over because they could not be read; any makes its exit
    // status 2. Never reset.
    std::int64_t filesPassedOver = 0;

    // --- The form: SIFTERP only, kept from one pass of the form to the next.

    // The recursive list was built on an earlier pass, for lastRecursivePlace.
    bool recursiveListMade = false;
    Bytes lastRecursivePlace;

    // --- The streams. Each is closed by whoever opened it, and by the ends of search and the
    // traps.
    dos::Stream copyStream;    // the copy file, open for appending
    dos::Stream scanStream;    // the file being scanned
    dos::Archive scanArchive;  // the archive scanStream is, while its members are scanned
    dos::Stream listStream;    // the search file or the recursive list being worked through
};

// The one instance of the run.
extern SearchState state;

// Stands while one entry is in hand: a failure of the given platform action in this time is a
// failure of that entry alone, which SIFTER's trap passes over (SIFTERP's passes every such failure
// over anyway), saying why on standard error unless told that a later step will. Put back when it
// goes, by any way out.
class OneEntry {
  public:
    explicit OneEntry(const char* action, bool sayWhy = true);
    ~OneEntry();
    OneEntry(const OneEntry&) = delete;
    OneEntry& operator=(const OneEntry&) = delete;

  private:
    const char* outerAction_;
    bool outerPassedOver_;
};
// The platform's action for a failed open or read, and for a failed directory search.
inline constexpr const char* kReadAction = "cannot read";
inline constexpr const char* kSearchAction = "cannot search";

// Row 25, columns 1-80: blanks with attribute 0.
void clearStatusRow();
// "ESC - Quit" at row 25, columns 36-45, attribute 14; sets statusShown.
void showQuitHint();

// Writes text at row 25 from the given column, one cell per byte, with one attribute.
void putStatusText(int column, const Bytes& text, std::uint8_t attribute);

// The one end of every search: the installed front end's. Without one (a benchmark, a fuzz run)
// the row-25 hint goes and the program ends with the status of what was reported.
[[noreturn]] void endOfSearch();

}  // namespace sifter
