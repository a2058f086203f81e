// The presenters: how the video buffer reaches standard output.
//
// Screen: the top rows of the terminal mirror the video buffer; a frame sends only the cells that
// differ from what the terminal already shows, at most about 60 frames a second while output
// streams, and always before the program waits. Lines: the command-line program's output before
// its first clear screen, as plain lines at the terminal's own cursor. Plain: standard output is
// a pipe or a file, so UTF-8 text and one LF per new line, nothing else.
//
// Every character goes out through the code page 437 table, so no byte the program writes can
// reach the terminal as a control byte.
#include "platform/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/internal.h"

namespace dos::detail {
namespace {

constexpr std::int64_t kFrameMilliseconds = 16;
// Output that streams makes many changes a frame: after the first change since a frame, the clock
// is read only every so many. Every key look and every wait still presents what is due.
constexpr unsigned kChangesPerClockReading = 8;
constexpr int kUnknown = -1;

struct Presenter {
    Output output = Output::None;
    bool alternateScreen = false;  // the full-screen program's own screen
    bool capture = false;          // tests: output is kept in memory
    TerminalStrings strings;
    int rows = kRows;
    int columns = kColumns;
    std::string pending;  // not yet written
    std::string captured;

    // What the terminal shows (screen): cell as character | attribute << 8, or kUnknown.
    std::array<std::array<int, kColumns>, kRows> shown{};
    int cursorRow = kUnknown;  // the terminal's cursor, from 0
    int cursorColumn = kUnknown;
    int attribute = kUnknown;  // the terminal's drawing attribute, as a DOS attribute byte
    int cursorVisible = kUnknown;

    bool changed = false;  // the buffer changed since the last frame
    unsigned changesSinceClock = 0;
    std::int64_t lastFrame = 0;

    // Lines: characters written on the current terminal line.
    int lineLength = 0;
};

Presenter p;

// The restoring bytes for a signal handler, prepared whenever the mode changes.
char emergencyBytes[512];
volatile std::size_t emergencyLength = 0;

// DOS colour numbers (blue is 1, red 4) to ANSI ones (red is 1, blue 4).
int ansiColour(int dosColour) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[dosColour & 7] + (dosColour & 8);
}

void emitAttribute(int attribute, bool defaultIsPlain) {
    if (attribute == p.attribute) return;
    p.attribute = attribute;
    p.pending += p.strings.normal;
    if (defaultIsPlain && attribute == kDefaultAttribute) return;
    const int foreground = attribute & 15;
    const int background = (attribute >> 4) & 7;
    if (attribute & 0x80) p.pending += p.strings.blink;
    if (p.strings.colours >= 16 && p.strings.foreground) {
        p.pending += p.strings.foreground(ansiColour(foreground));
        p.pending += p.strings.background(ansiColour(background));
    } else if (p.strings.colours >= 8 && p.strings.foreground) {
        // Only eight colours: brightness is all such a terminal can show of colours 8-15.
        if (foreground >= 8) p.pending += p.strings.bold;
        p.pending += p.strings.foreground(ansiColour(foreground & 7));
        p.pending += p.strings.background(ansiColour(background));
    } else if (background != 0) {
        p.pending += p.strings.reverse;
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
}

// The terminal's last cell scrolls the terminal when written, unless wrapping is off or the
// terminal waits at the margin (xenl) for the next character, which never comes before a move.
bool lastCellScrolls() {
    return p.strings.autoMargin && p.strings.marginsOff.empty() && !p.strings.newlineGlitch;
}

void drawFrame() {
    const VideoBuffer& screen = videoBuffer();
    const int visibleRows = std::min(kRows, p.rows);
    const int visibleColumns = std::min(kColumns, p.columns);
    for (int row = 0; row < visibleRows; ++row) {
        const ScreenRow& cells = rowCells(screen, row);
        for (int column = 0; column < visibleColumns; ++column) {
            const testing::Cell cell = cells[static_cast<std::size_t>(column)];
            const int value = cell.character | cell.attribute << 8;
            if (p.shown[row][column] == value) continue;
            if (row == p.rows - 1 && column == p.columns - 1 && lastCellScrolls()) continue;
            moveCursor(row, column);
            emitAttribute(cell.attribute, false);
            p.pending += cp437Utf8(cell.character);
            p.shown[row][column] = value;
            // At the last column the cursor stays or wraps, depending on the terminal.
            p.cursorColumn = column + 1 < p.columns ? column + 1 : kUnknown;
        }
    }
    const int cursorRow = screen.row - 1;
    const int cursorColumn = std::min(screen.column, kColumns) - 1;
    const bool cursorOnTerminal = cursorRow < p.rows && cursorColumn < p.columns;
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
        bytes += p.strings.moveTo(std::min(kRows, p.rows) - 1, 0) + "\r\n";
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
    prepareEmergency();
}

// Writes bytes to standard output, ignoring a terminal or pipe that has gone away.
void writeOut(std::string_view bytes) {
    if (p.capture) {
        p.captured += bytes;
        return;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&out, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

void flushPending() {
    if (p.pending.empty()) return;
    writeOut(p.pending);
    p.pending.clear();
}

}  // namespace

bool startPresenter(Presentation presentation, bool isTerminal, const TerminalStrings& strings,
                    int terminalRows, int terminalColumns) {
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
        (terminalRows < kRows || terminalColumns < kColumns)) {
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
        p.pending += cp437Utf8(static_cast<std::uint8_t>(bytes[i]));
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

void presentClear() {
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
    if (!p.changed || p.capture) return;
    p.changesSinceClock = 0;
    if (coarseMilliseconds() - p.lastFrame >= kFrameMilliseconds) present();
}

void present() {
    if (p.output == Output::None) return;
    if (p.output == Output::Screen && p.changed) drawFrame();
    p.changed = false;
    p.lastFrame = coarseMilliseconds();
    flushPending();
}

void resizeTerminal(int terminalRows, int terminalColumns) {
    p.rows = terminalRows;
    p.columns = terminalColumns;
    if (p.output != Output::Screen) return;
    // Terminals rearrange their contents on a resize in their own ways: draw everything anew.
    p.pending += p.strings.normal + p.strings.clearScreen;
    forgetScreen();
    prepareEmergency();
    p.changed = true;
    present();
}

void ringBell() {
    if (p.output != Output::Lines && p.output != Output::Screen) return;
    present();
    writeOut(p.strings.audibleBell.empty() ? std::string("\a") : p.strings.audibleBell);
}

void stopPresenter() {
    if (p.output == Output::None) return;
    present();
    p.pending += restoringBytes();
    if (p.output == Output::Screen && !p.alternateScreen) {
        // As after a DOS program: the prompt comes on the cursor's row, or below a started row.
        const VideoBuffer& screen = videoBuffer();
        const int promptRow = screen.column > 1 ? screen.row : screen.row - 1;
        if (promptRow < p.rows) {
            p.pending += p.strings.moveTo(promptRow, 0);
        } else {
            p.pending += p.strings.moveTo(p.rows - 1, 0) + "\r\n";
        }
    }
    flushPending();
    p.output = Output::None;
    emergencyLength = 0;
}

void suspendPresenter() {
    if (p.output != Output::Lines && p.output != Output::Screen) return;
    present();
    p.pending +=
        p.strings.normal + p.strings.marginsOn + p.strings.showCursor + p.strings.keypadOff;
    flushPending();
}

void resumePresenter() {
    if (p.output != Output::Lines && p.output != Output::Screen) return;
    p.pending += p.strings.keypadOn;
    if (p.output == Output::Screen) {
        // The child may have written anything anywhere.
        p.pending += p.strings.marginsOff;
        forgetScreen();
        p.changed = true;
    }
    present();
}

void restorePresenterFromSignal() {
    std::size_t done = 0;
    const std::size_t length = emergencyLength;
    while (done < length) {
        const ssize_t n = ::write(STDOUT_FILENO, emergencyBytes + done, length - done);
        if (n <= 0 && errno != EINTR) return;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
}

}  // namespace dos::detail
