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
#include "platform/screen/terminal_state.h"
#include "platform/screen/terminfo.h"
#include "platform/screen/video_buffer.h"
#include "platform/screen/viewport.h"
#include "platform/testing.h"
#include "platform/text/cp437.h"

namespace dos::detail {

Presenter presenter;

namespace {

constexpr std::int64_t kFrameMilliseconds = 16;
// Output that streams makes many changes a frame: after the first change since a frame, the clock
// is read only every so many. Every key look and every wait still presents what is due.
constexpr unsigned kChangesPerClockReading = 8;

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

// What undoes the current mode, for the end of the program and for a signal handler.
std::string restoringBytes() {
    std::string bytes;
    switch (presenter.output) {
        case Output::None:
        case Output::Plain:
            break;
        case Output::Lines:
            bytes = presenter.strings.normal + presenter.strings.keypadOff;
            if (presenter.lineLength > 0) bytes += "\r\n";
            break;
        case Output::Screen:
            bytes = presenter.strings.normal + presenter.strings.marginsOn +
                    presenter.strings.showCursor + presenter.strings.keypadOff;
            if (presenter.alternateScreen) {
                bytes += presenter.strings.enterAlternate.empty()
                             ? presenter.strings.clearScreen
                             : presenter.strings.leaveAlternate;
            }
            break;
    }
    return bytes;
}

void prepareEmergency() {
    std::string bytes = restoringBytes();
    if (presenter.output == Output::Screen && !presenter.alternateScreen) {
        // Row 25 (a prompt, the activity indicator) is cleared where the shell's prompt comes.
        bytes += presenter.strings.moveTo(terminalRowOf(kRows - 1, presenter.rows), 0);
        bytes += presenter.strings.clearLineEnd.empty() ? std::string("\r\n")
                                                        : presenter.strings.clearLineEnd;
    }
    emergencyLength = 0;
    const std::size_t length = std::min(bytes.size(), sizeof emergencyBytes);
    std::memcpy(emergencyBytes, bytes.data(), length);
    emergencyLength = length;
}

void enterScreen() {
    presenter.output = Output::Screen;
    presenter.pending += presenter.strings.normal + presenter.strings.marginsOff;
    forgetScreen();
    // The terminal has just been cleared: blank, its rows where the first frame puts them.
    presenter.freeLayout = false;
    presenter.cleared = true;
    prepareEmergency();
}

// Writes bytes to standard output; the first failure ends the run (a pipe that has gone away ends
// it by SIGPIPE first, unless that was ignored).
void writeOut(std::string_view bytes) {
    if (presenter.capture) {
        presenter.captured += bytes;
        return;
    }
    if (presenter.outputError != 0) return;
    int error = 0;
    if (writeAll(STDOUT_FILENO, bytes.data(), bytes.size(), &error) == bytes.size()) return;
    presenter.outputError = error != 0 ? error : EIO;
    if (pendingSignal == 0) pendingSignal = kOutputFailed;
}

void flushPending() {
    if (presenter.pending.empty()) return;
    writeOut(presenter.pending);
    presenter.pending.clear();
}

}  // namespace

bool startPresenter(Presentation presentation, bool isTerminal, const TerminalStrings& strings,
                    int terminalRows, int terminalColumns) {
    StopsHeld held;
    presenter = Presenter{};
    presenter.strings = strings;
    presenter.rows = terminalRows;
    presenter.columns = terminalColumns;
    emergencyLength = 0;
    if (presentation == Presentation::Hidden) return true;
    if (!isTerminal) {
        presenter.output = Output::Plain;
        return true;
    }
    if (presentation == Presentation::FullScreen &&
        !fullScreenFits(terminalRows, terminalColumns)) {
        return false;
    }
    presenter.pending += presenter.strings.keypadOn;
    if (presentation == Presentation::CommandLine) {
        presenter.output = Output::Lines;
        prepareEmergency();
    } else {
        presenter.alternateScreen = true;
        presenter.pending += presenter.strings.enterAlternate + presenter.strings.clearScreen;
        enterScreen();
        presenter.changed = true;
    }
    flushPending();
    return true;
}

void startPresenterForTests(Output output, const TerminalStrings& strings, int terminalRows,
                            int terminalColumns) {
    presenter = Presenter{};
    presenter.strings = strings;
    presenter.rows = terminalRows;
    presenter.columns = terminalColumns;
    presenter.capture = true;
    if (output == Output::Screen) {
        enterScreen();
        presenter.changed = true;
    } else {
        presenter.output = output;
    }
}

std::string takeOutput() {
    present();
    return std::exchange(presenter.captured, {});
}

Output currentOutput() {
    return presenter.output;
}

void presentText(const char* bytes, std::size_t count, std::uint8_t attribute) {
    if (presenter.output != Output::Lines && presenter.output != Output::Plain) return;
    if (presenter.output == Output::Lines) emitAttribute(attribute, true);
    for (std::size_t i = 0; i < count; ++i) {
        presenter.pending += (*presenter.glyphs)[static_cast<std::uint8_t>(bytes[i])];
    }
    presenter.lineLength += static_cast<int>(count);
}

void presentLineEnd(bool wrapped) {
    if (presenter.output == Output::Plain) {
        if (!wrapped) presenter.pending += '\n';
    } else if (presenter.output == Output::Lines) {
        emitAttribute(kDefaultAttribute, true);
        // A terminal that wraps at once (no xenl) has already begun the next line.
        const bool terminalWrapped =
            presenter.lineLength > 0 && presenter.lineLength % presenter.columns == 0 &&
            presenter.strings.autoMargin && !presenter.strings.newlineGlitch;
        if (!terminalWrapped) presenter.pending += "\r\n";
    } else {
        return;
    }
    presenter.lineLength = 0;
}

void presentRowWritten(int row) {
    presenter.firstChanged = std::min(presenter.firstChanged, row);
}

void presentBeforeScroll() {
    if (presenter.output != Output::Screen) return;
    // A row written since the last frame is about to pass above every row the terminal could
    // show it on: it is shown now, so that it reaches the scrollback.
    if (presenter.firstChanged <= hiddenScreenRows(presenter.rows)) present();
}

void presentScroll() {
    if (presenter.output != Output::Screen) return;
    ++presenter.scrolls;
    presenter.changed = true;
    if (presenter.firstChanged < kRows) --presenter.firstChanged;
}

void presentClear() {
    StopsHeld held;
    if (presenter.output == Output::Screen) {
        presenter.cleared = true;
        presenter.scrolls = 0;
        presenter.firstChanged = 0;
        return;
    }
    if (presenter.output != Output::Lines) return;
    // One line feed per terminal row from the cursor's line: the lines above it and its own
    // scroll up into the terminal's history, and the screen starts blank.
    emitAttribute(kDefaultAttribute, true);
    presenter.pending += '\r';
    presenter.pending.append(static_cast<std::size_t>(presenter.rows), '\n');
    presenter.pending += presenter.strings.clearScreen;
    presenter.lineLength = 0;
    enterScreen();
}

void presentChange() {
    if (presenter.output == Output::None) return;
    // The first change since a frame always looks at the clock: a lone change shows at once.
    const bool first = !presenter.changed;
    presenter.changed = true;
    if (resizePending) handleResize();
    if (!first && ++presenter.changesSinceClock < kChangesPerClockReading) return;
    presentIfDue();
}

void presentIfDue() {
    showProgressIfDue();
    if (!presenter.changed || presenter.capture) return;
    presenter.changesSinceClock = 0;
    if (coarseMilliseconds() - presenter.lastFrame >= kFrameMilliseconds) present();
}

void present() {
    if (presenter.output == Output::None) return;
    StopsHeld held(presenter.output != Output::Plain);
    // Back from a stop, the terminal is set up again before anything is drawn on it.
    if (resizePending) handleResize();
    if (presenter.output == Output::Screen && presenter.changed) drawFrame();
    presenter.changed = false;
    presenter.lastFrame = coarseMilliseconds();
    flushPending();
}

void resizeTerminal(int terminalRows, int terminalColumns) {
    StopsHeld held;
    presenter.rows = terminalRows;
    presenter.columns = terminalColumns;
    if (presenter.output != Output::Screen) return;
    // Terminals rearrange their contents on a resize in their own ways: draw everything anew.
    presenter.pending +=
        presenter.strings.normal + presenter.strings.clearScreen + presenter.lineDrawingSet;
    forgetScreen();
    prepareEmergency();
    presenter.changed = true;
    present();
}

void ringBell() {
    StopsHeld held;
    if (presenter.output != Output::Lines && presenter.output != Output::Screen) return;
    present();
    writeOut(presenter.strings.audibleBell.empty() ? std::string("\a")
                                                   : presenter.strings.audibleBell);
}

void stopPresenter() {
    StopsHeld held;
    if (presenter.output == Output::None) return;
    const bool leftOnTerminal = presenter.output == Output::Screen && !presenter.alternateScreen;
    if (leftOnTerminal) {
        // What row 25 showed (a prompt, the hint, the activity indicator) means nothing once the
        // program has ended.
        presenter.statusRowBlank = true;
        presenter.changed = true;
    }
    present();
    presenter.pending += restoringBytes();
    if (leftOnTerminal) {
        // As after a DOS program: the prompt comes on the cursor's row, or below a started row.
        const VideoBuffer& screen = videoBuffer();
        const int promptRow = std::min(screen.column > 1 ? screen.row : screen.row - 1, kRows - 1);
        const int terminalRow =
            promptRow == kRows - 1
                ? presenter.rows - 1
                : std::clamp(promptRow - presenter.hiddenAbove, 0, presenter.rows - 1);
        presenter.pending += presenter.strings.moveTo(terminalRow, 0);
    }
    flushPending();
    presenter.output = Output::None;
    emergencyLength = 0;
}

void suspendPresenter() {
    StopsHeld held;
    if (presenter.output != Output::Lines && presenter.output != Output::Screen) return;
    present();
    presenter.pending += presenter.strings.normal + presenter.strings.marginsOn +
                         presenter.strings.showCursor + presenter.strings.keypadOff;
    presenter.attribute = kPlainAttribute;
    flushPending();
}

void resumePresenter() {
    StopsHeld held;
    if (presenter.output != Output::Lines && presenter.output != Output::Screen) return;
    presenter.pending += presenter.strings.keypadOn + presenter.lineDrawingSet;
    if (presenter.output == Output::Screen) {
        // The child may have written anything anywhere.
        presenter.pending += presenter.strings.marginsOff;
        forgetScreen();
        presenter.changed = true;
    }
    present();
}

void chooseGlyphs(bool utf8) {
    presenter.lineDrawingSet.clear();
    if (utf8) {
        presenter.glyphs = &utf8Glyphs();
        return;
    }
    presenter.asciiTable =
        asciiGlyphs(presenter.strings.lineDrawing, presenter.strings.lineDrawingOn,
                    presenter.strings.lineDrawingOff);
    presenter.glyphs = &presenter.asciiTable;
    if (!presenter.strings.lineDrawingOn.empty() && !presenter.strings.lineDrawingOff.empty()) {
        presenter.lineDrawingSet = presenter.strings.lineDrawingSet;
        if (presenter.output == Output::Lines || presenter.output == Output::Screen)
            presenter.pending += presenter.lineDrawingSet;
    }
    forgetScreen();
    presenter.changed = true;
}

void resumeAfterStop(int terminalRows, int terminalColumns) {
    StopsHeld held;
    if (presenter.output != Output::Lines && presenter.output != Output::Screen) return;
    presenter.pending += presenter.strings.keypadOn;
    presenter.lineLength = 0;  // the stop began a fresh line
    if (presenter.output == Output::Screen) {
        presenter.pending += presenter.strings.marginsOff;
        if (presenter.alternateScreen) presenter.pending += presenter.strings.enterAlternate;
        resizeTerminal(terminalRows, terminalColumns);  // clears and draws everything anew
    } else {
        presenter.pending += presenter.lineDrawingSet;
        presenter.rows = terminalRows;
        presenter.columns = terminalColumns;
        present();
    }
}

int outputFailure() {
    return presenter.outputError;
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
