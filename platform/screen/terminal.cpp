// The presenters: how the video buffer reaches standard output.
//
// Screen: the top rows of the terminal mirror the video buffer; a frame sends only the cells that
// differ from what the terminal already shows, at most about 60 frames a second while output
// streams, and always before the program waits. When rows 1-24 have scrolled, the frame lets the
// terminal scroll as well, so that the lines leaving its top go into its scrollback as any
// line-mode program's output does; a frame comes before a line could leave the screen unseen.
// Lines: the command-line program's output before its first clear screen, as plain lines at the
// terminal's own cursor. Plain: standard output is a pipe or a file, so UTF-8 text and one LF per
// new line, nothing else.
//
// Every character goes out through the code page 437 table, so no byte the program writes can
// reach the terminal as a control byte.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/base/coarse_clock.h"
#include "platform/base/signals.h"
#include "platform/files/host_io.h"
#include "platform/screen/glyphs.h"
#include "platform/screen/presenter.h"
#include "platform/screen/progress.h"
#include "platform/screen/terminal_modes.h"
#include "platform/screen/terminfo.h"
#include "platform/screen/video_buffer.h"
#include "platform/screen/viewport.h"
#include "platform/testing.h"
#include "platform/text/cp437.h"

namespace dos::detail {
namespace {

constexpr std::int64_t kFrameMilliseconds = 16;
// Output that streams makes many changes a frame: after the first change since a frame, the clock
// is read only every so many. Every key look and every wait still presents what is due.
constexpr unsigned kChangesPerClockReading = 8;
constexpr int kUnknown = -1;
constexpr int kPlainAttribute = 0x100;  // the terminal's own colours, after sgr0 alone

struct Presenter {
    Output output = Output::None;
    bool alternateScreen = false;  // the full-screen program's own screen
    bool capture = false;          // tests: output is kept in memory
    TerminalStrings strings;
    int rows = kRows;
    int columns = kColumns;
    std::string pending;  // not yet written
    std::string captured;

    // What the terminal shows (screen), by terminal row for the rows that show rows 1-24 and in
    // the last entry for row 25: cell as character | attribute << 8, or kUnknown.
    std::array<std::array<int, kColumns>, kRows> shown{};
    // Of rows 1-24, those hidden above the terminal's top row (a terminal of fewer than 25 rows).
    int hiddenAbove = 0;
    int scrolls = 0;           // scrolls of rows 1-24 since the last frame
    int firstChanged = kRows;  // the top row (from 0) written since the last frame, if any
    bool cleared = false;      // the screen was cleared since the last frame
    bool freeLayout = true;    // what the terminal shows is not known: the next frame places rows
    int cursorRow = kUnknown;  // the terminal's cursor, from 0
    int cursorColumn = kUnknown;
    int attribute = kUnknown;  // the terminal's drawing attribute, as a DOS attribute byte
    int cursorVisible = kUnknown;

    bool changed = false;  // the buffer changed since the last frame
    unsigned changesSinceClock = 0;
    std::int64_t lastFrame = 0;

    // Lines: characters written on the current terminal line.
    int lineLength = 0;

    // What each code page 437 byte is sent as (UTF-8, or ASCII for another character set).
    const GlyphTable* glyphs = &utf8Glyphs();
    GlyphTable asciiTable;
    // What sets up the alternate character set before line drawing goes through it (enacs), or
    // nothing: UTF-8, or a terminal whose set needs no setting up. The terminal forgets it when
    // another program sets its own (a child program, the shell while the program is stopped).
    std::string lineDrawingSet;
    // The end of the command-line program's screen: row 25 is drawn blank.
    bool statusRowBlank = false;
    int outputError = 0;  // the first failed write's error
};

Presenter p;

// The restoring bytes for a signal handler, prepared whenever the mode changes.
char emergencyBytes[512];
volatile std::size_t emergencyLength = 0;

// Ctrl+Z held back while the presenter makes a change on the terminal, from the first byte it
// puts together to the last it writes: the stop gives the terminal back to the shell, and what
// was still to come of the change would land on the shell's screen. The stop's handler asks
// holdStopWhileSending; a stop held comes as soon as the change is out. The signal itself is not
// blocked meanwhile: Ctrl+Z throws away what the terminal had not yet taken, and a write waiting
// for room wakes only by a signal.
volatile std::sig_atomic_t sending = 0;  // how deep in changes on the terminal
volatile std::sig_atomic_t stopHeld = 0;

class StopsHeld {
  public:
    explicit StopsHeld(bool onTerminal = true) : holds(onTerminal) {
        if (holds) sending = sending + 1;
    }
    ~StopsHeld() {
        if (!holds) return;
        sending = sending - 1;
        if (sending != 0 || !stopHeld) return;
        sigset_t stop;
        sigset_t before;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTSTP);
        pthread_sigmask(SIG_BLOCK, &stop, &before);
        // Looked at again with the signal blocked: a stop may have been taken meanwhile.
        if (stopHeld) {
            stopHeld = 0;
            std::raise(SIGTSTP);  // taken as the mask is put back
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;

  private:
    bool holds;
};

// DOS colour numbers (blue is 1, red 4) to ANSI ones (red is 1, blue 4).
int ansiColour(int dosColour) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[dosColour & 7] + (dosColour & 8);
}

void emitAttribute(int attribute, bool defaultIsPlain) {
    // The terminal's own colours (line mode's default) are not light grey on black.
    const int wanted =
        defaultIsPlain && attribute == kDefaultAttribute ? kPlainAttribute : attribute;
    if (wanted == p.attribute) return;
    const int previous = p.attribute;
    p.attribute = wanted;
    const int foreground = attribute & 15;
    const int background = (attribute >> 4) & 7;
    const bool sixteenColours = p.strings.colours >= 16 && p.strings.foreground;
    if (sixteenColours && wanted != kPlainAttribute && previous >= 0 &&
        previous != kPlainAttribute && ((previous ^ attribute) & 0x80) == 0) {
        // The same blinking: only the colour that changed, which keeps a line of the report
        // short on the way to the terminal.
        if ((previous & 15) != foreground) {
            p.pending += p.strings.foreground(ansiColour(foreground));
        }
        if (((previous >> 4) & 7) != background) {
            p.pending += p.strings.background(ansiColour(background));
        }
        return;
    }
    p.pending += p.strings.normal;
    if (wanted == kPlainAttribute) return;
    if (attribute & 0x80) p.pending += p.strings.blink;
    if (sixteenColours) {
        p.pending += p.strings.foreground(ansiColour(foreground));
        p.pending += p.strings.background(ansiColour(background));
    } else if (p.strings.colours >= 8 && p.strings.foreground) {
        // Only eight colours: brightness is all such a terminal can show of colours 8-15.
        if (foreground >= 8) p.pending += p.strings.bold;
        p.pending += p.strings.foreground(ansiColour(foreground & 7));
        p.pending += p.strings.background(ansiColour(background));
    } else {
        // No colours (or NO_COLOR): as on a monochrome screen, a background is reverse video
        // and a bright colour is bold, so the highlight and the messages still stand out.
        if (background != 0) p.pending += p.strings.reverse;
        if (foreground >= 8) p.pending += p.strings.bold;
    }
}

void moveCursor(int row, int column) {
    if (row == p.cursorRow && column == p.cursorColumn) return;
    p.pending += p.strings.moveTo(row, column);
    p.cursorRow = row;
    p.cursorColumn = column;
}

void forgetScreen() {
    for (auto& row : p.shown) row.fill(kUnknown);
    p.cursorRow = p.cursorColumn = kUnknown;
    p.attribute = kUnknown;
    p.cursorVisible = kUnknown;
    p.scrolls = 0;
    p.firstChanged = 0;
    p.cleared = false;
    p.freeLayout = true;
}

constexpr int kStatusEntry = kRows - 1;  // row 25's entry in shown

bool blankCell(testing::Cell cell) {
    return (cell.character == ' ' || cell.character == 0) && (cell.attribute & 0x70) == 0;
}

bool blankRow(const ScreenRow& cells) {
    return std::all_of(cells.begin(), cells.end(), blankCell);
}

// How many of rows 1-24 to hide above the terminal's top row: as few as still show the lowest row
// in use (a row with something on it, or the cursor's once it has moved past column 1). So a
// page pause, which waits with the cursor on the empty row 24, shows the whole page above it.
int wantedHiddenAbove(const VideoBuffer& screen) {
    const int hidden = hiddenScreenRows(p.rows);
    if (hidden == 0) return 0;
    int lowest = -1;
    for (int row = kRows - 2; row >= 0 && lowest < 0; --row) {
        const bool cursorHere = row == screen.row - 1 && screen.column > 1;
        if (cursorHere || !blankRow(rowCells(screen, row))) lowest = row;
    }
    return std::clamp(lowest - shownScreenRows(p.rows) + 1, 0, hidden);
}

// Whether the terminal can scroll its whole screen up from its last row (ind), after erasing
// that row (el) so that row 25 does not move with the rest.
bool canScroll() {
    return !p.strings.scrollForward.empty() && !p.strings.clearLineEnd.empty() &&
           shownScreenRows(p.rows) > 0;
}

// The terminal scrolls up by count rows: the top rows it shows go into its scrollback, and what
// it showed below moves up with them.
void scrollTerminal(int count) {
    const int shownRows = shownScreenRows(p.rows);
    count = std::min(count, shownRows);
    if (count <= 0) return;
    p.pending += p.strings.normal;  // new rows come in the terminal's own blank
    p.attribute = kPlainAttribute;
    moveCursor(p.rows - 1, 0);
    p.pending += p.strings.clearLineEnd;
    for (int i = 0; i < count; ++i) p.pending += p.strings.scrollForward;
    p.cursorRow = p.cursorColumn = kUnknown;
    for (int row = 0; row < shownRows; ++row) {
        if (row + count < shownRows) {
            p.shown[row] = p.shown[row + count];
        } else {
            p.shown[row].fill(kUnknown);
        }
    }
    p.shown[kStatusEntry].fill(kUnknown);
}

// How many of the terminal's top rows hold something, up to its last row in use.
int rowsInUse() {
    for (int row = shownScreenRows(p.rows) - 1; row >= 0; --row) {
        const bool used = std::any_of(p.shown[row].begin(), p.shown[row].end(), [](int value) {
            return value != kUnknown &&
                   !blankCell(testing::Cell{static_cast<std::uint8_t>(value & 0xff),
                                            static_cast<std::uint8_t>(value >> 8)});
        });
        if (used) return row + 1;
    }
    return 0;
}

// The terminal's last cell scrolls the terminal when written, unless wrapping is off or the
// terminal waits at the margin (xenl) for the next character, which never comes before a move.
bool lastCellScrolls() {
    return p.strings.autoMargin && p.strings.marginsOff.empty() && !p.strings.newlineGlitch;
}

// A few unchanged cells between the cursor and the next changed one, in the current colour, are
// written again when that is shorter than the cursor move over them.
void rewriteShortGap(const ScreenRow& cells, int terminalRow, int column) {
    constexpr int kLongestGap = 8;
    if (terminalRow != p.cursorRow || p.cursorColumn == kUnknown) return;
    const int from = p.cursorColumn;
    if (column <= from || column - from > kLongestGap) return;
    std::string gap;
    for (int cell = from; cell < column; ++cell) {
        if (cells[static_cast<std::size_t>(cell)].attribute != p.attribute) return;
        gap += (*p.glyphs)[cells[static_cast<std::size_t>(cell)].character];
    }
    if (gap.size() >= p.strings.moveTo(terminalRow, column).size()) return;
    p.pending += gap;
    p.cursorColumn = column;
}

void drawCells(const VideoBuffer& screen) {
    const int visibleColumns = std::min(kColumns, p.columns);
    const ScreenRow blankStatusRow = [] {
        ScreenRow row;
        row.fill(testing::Cell{' ', kDefaultAttribute});
        return row;
    }();
    for (int row = 0; row < kRows; ++row) {
        const int terminalRow = terminalRowOf(row, p.rows, p.hiddenAbove);
        if (terminalRow < 0) continue;
        const bool statusRow = row == kRows - 1;
        const ScreenRow& cells =
            statusRow && p.statusRowBlank ? blankStatusRow : rowCells(screen, row);
        auto& shown = p.shown[statusRow ? kStatusEntry : terminalRow];
        for (int column = 0; column < visibleColumns; ++column) {
            const testing::Cell cell = cells[static_cast<std::size_t>(column)];
            const int value = cell.character | cell.attribute << 8;
            if (shown[column] == value) continue;
            if (terminalRow == p.rows - 1 && column == p.columns - 1 && lastCellScrolls()) continue;
            rewriteShortGap(cells, terminalRow, column);
            moveCursor(terminalRow, column);
            emitAttribute(cell.attribute, false);
            p.pending += (*p.glyphs)[cell.character];
            shown[column] = value;
            // At the last column the cursor stays or wraps, depending on the terminal.
            p.cursorColumn = column + 1 < p.columns ? column + 1 : kUnknown;
        }
    }
}

// Scrolls the terminal to where this frame puts rows 1-24, drawing on the way whatever would
// otherwise pass above its top row unseen.
void placeRows(const VideoBuffer& screen) {
    const int wanted = wantedHiddenAbove(screen);
    if (p.freeLayout) {
        p.hiddenAbove = wanted;
        return;
    }
    int from = p.hiddenAbove;  // where the terminal's rows stand, as far as it can stay
    int moved = 0;             // rows the terminal scrolls to get there
    if (p.cleared) {
        // A clear screen on the terminal's own screen: what it showed scrolls away into its
        // scrollback, as at the first one, rather than being erased.
        if (!p.alternateScreen && canScroll()) scrollTerminal(rowsInUse());
        from = 0;
    } else {
        // The rows moved up with the scrolls; fewer rows are hidden above only as far as that
        // keeps the terminal from moving down, which would show a line of its scrollback again.
        from = std::max(0, p.hiddenAbove - p.scrolls);
        moved = p.scrolls + from - p.hiddenAbove;
    }
    const int to = std::max(wanted, from);
    if (canScroll()) {
        // Rows written since the last frame that would pass above the terminal's top row unseen
        // are shown on the way, a terminal's height at a time, and so reach its scrollback.
        while (to > from && p.firstChanged < to) {
            scrollTerminal(moved);
            p.hiddenAbove = from;
            drawCells(screen);
            moved = std::min(to - from, shownScreenRows(p.rows));
            from += moved;
        }
        scrollTerminal(moved + to - from);
    }
    p.hiddenAbove = to;
}

void drawFrame() {
    const VideoBuffer& screen = videoBuffer();
    placeRows(screen);
    p.scrolls = 0;
    p.firstChanged = kRows;
    p.cleared = false;
    p.freeLayout = false;
    drawCells(screen);
    const int cursorRow = terminalRowOf(screen.row - 1, p.rows, p.hiddenAbove);
    const int cursorColumn = std::min(screen.column, kColumns) - 1;
    const bool cursorOnTerminal = cursorRow >= 0 && columnShown(cursorColumn, p.columns);
    if (cursorOnTerminal) moveCursor(cursorRow, cursorColumn);
    const int visible = screen.cursorVisible && cursorOnTerminal ? 1 : 0;
    if (visible != p.cursorVisible) {
        p.pending += visible ? p.strings.showCursor : p.strings.hideCursor;
        p.cursorVisible = visible;
    }
}

// What undoes the current mode, for the end of the program and for a signal handler.
std::string restoringBytes() {
    std::string bytes;
    switch (p.output) {
        case Output::None:
        case Output::Plain:
            break;
        case Output::Lines:
            bytes = p.strings.normal + p.strings.keypadOff;
            if (p.lineLength > 0) bytes += "\r\n";
            break;
        case Output::Screen:
            bytes =
                p.strings.normal + p.strings.marginsOn + p.strings.showCursor + p.strings.keypadOff;
            if (p.alternateScreen) {
                bytes += p.strings.enterAlternate.empty() ? p.strings.clearScreen
                                                          : p.strings.leaveAlternate;
            }
            break;
    }
    return bytes;
}

void prepareEmergency() {
    std::string bytes = restoringBytes();
    if (p.output == Output::Screen && !p.alternateScreen) {
        // Row 25 (a prompt, the activity indicator) is cleared where the shell's prompt comes.
        bytes += p.strings.moveTo(terminalRowOf(kRows - 1, p.rows), 0);
        bytes += p.strings.clearLineEnd.empty() ? std::string("\r\n") : p.strings.clearLineEnd;
    }
    emergencyLength = 0;
    const std::size_t length = std::min(bytes.size(), sizeof emergencyBytes);
    std::memcpy(emergencyBytes, bytes.data(), length);
    emergencyLength = length;
}

void enterScreen() {
    p.output = Output::Screen;
    p.pending += p.strings.normal + p.strings.marginsOff;
    forgetScreen();
    // The terminal has just been cleared: blank, its rows where the first frame puts them.
    p.freeLayout = false;
    p.cleared = true;
    prepareEmergency();
}

// Writes bytes to standard output; the first failure ends the run (a pipe that has gone away ends
// it by SIGPIPE first, unless that was ignored).
void writeOut(std::string_view bytes) {
    if (p.capture) {
        p.captured += bytes;
        return;
    }
    if (p.outputError != 0) return;
    int error = 0;
    if (writeAll(STDOUT_FILENO, bytes.data(), bytes.size(), &error) == bytes.size()) return;
    p.outputError = error != 0 ? error : EIO;
    if (pendingSignal == 0) pendingSignal = kOutputFailed;
}

void flushPending() {
    if (p.pending.empty()) return;
    writeOut(p.pending);
    p.pending.clear();
}

}  // namespace

bool startPresenter(Presentation presentation, bool isTerminal, const TerminalStrings& strings,
                    int terminalRows, int terminalColumns) {
    StopsHeld held;
    p = Presenter{};
    p.strings = strings;
    p.rows = terminalRows;
    p.columns = terminalColumns;
    emergencyLength = 0;
    if (presentation == Presentation::Hidden) return true;
    if (!isTerminal) {
        p.output = Output::Plain;
        return true;
    }
    if (presentation == Presentation::FullScreen &&
        !fullScreenFits(terminalRows, terminalColumns)) {
        return false;
    }
    p.pending += p.strings.keypadOn;
    if (presentation == Presentation::CommandLine) {
        p.output = Output::Lines;
        prepareEmergency();
    } else {
        p.alternateScreen = true;
        p.pending += p.strings.enterAlternate + p.strings.clearScreen;
        enterScreen();
        p.changed = true;
    }
    flushPending();
    return true;
}

void startPresenterForTests(Output output, const TerminalStrings& strings, int terminalRows,
                            int terminalColumns) {
    p = Presenter{};
    p.strings = strings;
    p.rows = terminalRows;
    p.columns = terminalColumns;
    p.capture = true;
    if (output == Output::Screen) {
        enterScreen();
        p.changed = true;
    } else {
        p.output = output;
    }
}

std::string takeOutput() {
    present();
    return std::exchange(p.captured, {});
}

Output currentOutput() {
    return p.output;
}

void presentText(const char* bytes, std::size_t count, std::uint8_t attribute) {
    if (p.output != Output::Lines && p.output != Output::Plain) return;
    if (p.output == Output::Lines) emitAttribute(attribute, true);
    for (std::size_t i = 0; i < count; ++i) {
        p.pending += (*p.glyphs)[static_cast<std::uint8_t>(bytes[i])];
    }
    p.lineLength += static_cast<int>(count);
}

void presentLineEnd(bool wrapped) {
    if (p.output == Output::Plain) {
        if (!wrapped) p.pending += '\n';
    } else if (p.output == Output::Lines) {
        emitAttribute(kDefaultAttribute, true);
        // A terminal that wraps at once (no xenl) has already begun the next line.
        const bool terminalWrapped = p.lineLength > 0 && p.lineLength % p.columns == 0 &&
                                     p.strings.autoMargin && !p.strings.newlineGlitch;
        if (!terminalWrapped) p.pending += "\r\n";
    } else {
        return;
    }
    p.lineLength = 0;
}

void presentRowWritten(int row) {
    p.firstChanged = std::min(p.firstChanged, row);
}

void presentBeforeScroll() {
    if (p.output != Output::Screen) return;
    // A row written since the last frame is about to pass above every row the terminal could
    // show it on: it is shown now, so that it reaches the scrollback.
    if (p.firstChanged <= hiddenScreenRows(p.rows)) present();
}

void presentScroll() {
    if (p.output != Output::Screen) return;
    ++p.scrolls;
    p.changed = true;
    if (p.firstChanged < kRows) --p.firstChanged;
}

void presentClear() {
    StopsHeld held;
    if (p.output == Output::Screen) {
        p.cleared = true;
        p.scrolls = 0;
        p.firstChanged = 0;
        return;
    }
    if (p.output != Output::Lines) return;
    // One line feed per terminal row from the cursor's line: the lines above it and its own
    // scroll up into the terminal's history, and the screen starts blank.
    emitAttribute(kDefaultAttribute, true);
    p.pending += '\r';
    p.pending.append(static_cast<std::size_t>(p.rows), '\n');
    p.pending += p.strings.clearScreen;
    p.lineLength = 0;
    enterScreen();
}

void presentChange() {
    if (p.output == Output::None) return;
    // The first change since a frame always looks at the clock: a lone change shows at once.
    const bool first = !p.changed;
    p.changed = true;
    if (resizePending) handleResize();
    if (!first && ++p.changesSinceClock < kChangesPerClockReading) return;
    presentIfDue();
}

void presentIfDue() {
    showProgressIfDue();
    if (!p.changed || p.capture) return;
    p.changesSinceClock = 0;
    if (coarseMilliseconds() - p.lastFrame >= kFrameMilliseconds) present();
}

void present() {
    if (p.output == Output::None) return;
    StopsHeld held(p.output != Output::Plain);
    // Back from a stop, the terminal is set up again before anything is drawn on it.
    if (resizePending) handleResize();
    if (p.output == Output::Screen && p.changed) drawFrame();
    p.changed = false;
    p.lastFrame = coarseMilliseconds();
    flushPending();
}

void resizeTerminal(int terminalRows, int terminalColumns) {
    StopsHeld held;
    p.rows = terminalRows;
    p.columns = terminalColumns;
    if (p.output != Output::Screen) return;
    // Terminals rearrange their contents on a resize in their own ways: draw everything anew.
    p.pending += p.strings.normal + p.strings.clearScreen + p.lineDrawingSet;
    forgetScreen();
    prepareEmergency();
    p.changed = true;
    present();
}

void ringBell() {
    StopsHeld held;
    if (p.output != Output::Lines && p.output != Output::Screen) return;
    present();
    writeOut(p.strings.audibleBell.empty() ? std::string("\a") : p.strings.audibleBell);
}

void stopPresenter() {
    StopsHeld held;
    if (p.output == Output::None) return;
    const bool leftOnTerminal = p.output == Output::Screen && !p.alternateScreen;
    if (leftOnTerminal) {
        // What row 25 showed (a prompt, the hint, the activity indicator) means nothing once the
        // program has ended.
        p.statusRowBlank = true;
        p.changed = true;
    }
    present();
    p.pending += restoringBytes();
    if (leftOnTerminal) {
        // As after a DOS program: the prompt comes on the cursor's row, or below a started row.
        const VideoBuffer& screen = videoBuffer();
        const int promptRow = std::min(screen.column > 1 ? screen.row : screen.row - 1, kRows - 1);
        const int terminalRow = promptRow == kRows - 1
                                    ? p.rows - 1
                                    : std::clamp(promptRow - p.hiddenAbove, 0, p.rows - 1);
        p.pending += p.strings.moveTo(terminalRow, 0);
    }
    flushPending();
    p.output = Output::None;
    emergencyLength = 0;
}

void suspendPresenter() {
    StopsHeld held;
    if (p.output != Output::Lines && p.output != Output::Screen) return;
    present();
    p.pending +=
        p.strings.normal + p.strings.marginsOn + p.strings.showCursor + p.strings.keypadOff;
    p.attribute = kPlainAttribute;
    flushPending();
}

void resumePresenter() {
    StopsHeld held;
    if (p.output != Output::Lines && p.output != Output::Screen) return;
    p.pending += p.strings.keypadOn + p.lineDrawingSet;
    if (p.output == Output::Screen) {
        // The child may have written anything anywhere.
        p.pending += p.strings.marginsOff;
        forgetScreen();
        p.changed = true;
    }
    present();
}

void chooseGlyphs(bool utf8) {
    p.lineDrawingSet.clear();
    if (utf8) {
        p.glyphs = &utf8Glyphs();
        return;
    }
    p.asciiTable =
        asciiGlyphs(p.strings.lineDrawing, p.strings.lineDrawingOn, p.strings.lineDrawingOff);
    p.glyphs = &p.asciiTable;
    if (!p.strings.lineDrawingOn.empty() && !p.strings.lineDrawingOff.empty()) {
        p.lineDrawingSet = p.strings.lineDrawingSet;
        if (p.output == Output::Lines || p.output == Output::Screen) p.pending += p.lineDrawingSet;
    }
    forgetScreen();
    p.changed = true;
}

void resumeAfterStop(int terminalRows, int terminalColumns) {
    StopsHeld held;
    if (p.output != Output::Lines && p.output != Output::Screen) return;
    p.pending += p.strings.keypadOn;
    p.lineLength = 0;  // the stop began a fresh line
    if (p.output == Output::Screen) {
        p.pending += p.strings.marginsOff;
        if (p.alternateScreen) p.pending += p.strings.enterAlternate;
        resizeTerminal(terminalRows, terminalColumns);  // clears and draws everything anew
    } else {
        p.pending += p.lineDrawingSet;
        p.rows = terminalRows;
        p.columns = terminalColumns;
        present();
    }
}

int outputFailure() {
    return p.outputError;
}

bool holdStopWhileSending() {
    if (sending != 0) {
        stopHeld = 1;
        return true;
    }
    stopHeld = 0;
    return false;
}

void restorePresenterFromSignal() {
    writeAll(STDOUT_FILENO, emergencyBytes, emergencyLength);
}

}  // namespace dos::detail

namespace dos {

bool plainOutput() {
    return detail::currentOutput() == detail::Output::Plain;
}

}  // namespace dos
