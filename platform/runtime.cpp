// Start and end of a program: the terminal set up and given back on every way out, and Ctrl+C
// as the PC's Ctrl+Break.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/internal.h"
#include "platform/terminal.h"

namespace dos {

namespace detail {
volatile std::sig_atomic_t breakRequested = 0;
volatile std::sig_atomic_t resizePending = 0;
}  // namespace detail

namespace {

// True from start until the terminal has been given back.
bool terminalTaken = false;

struct TerminalSize {
    int rows;
    int columns;
};

TerminalSize terminalSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        return {size.ws_row, size.ws_col};
    }
    return {detail::kRows, detail::kColumns};  // a terminal that does not say: assume the PC's
}

void restoreTerminal() {
    if (!terminalTaken) return;
    terminalTaken = false;
    detail::stopPresenter();
    detail::stopKeyboard();
}

// A second Ctrl+C before the program reached a screen write or a key read ends it at once.
void onInterrupt(int signal) {
    if (!detail::breakRequested) {
        detail::breakRequested = 1;
        return;
    }
    detail::restorePresenterFromSignal();
    detail::restoreKeyboardFromSignal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void onResize(int) {
    detail::resizePending = 1;
}

// Termination and crash signals: give the terminal back, then die of the same signal.
void onFatalSignal(int signal) {
    detail::restorePresenterFromSignal();
    detail::restoreKeyboardFromSignal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait in poll(2) wakes up to handle it
    sigaction(signal, &action, nullptr);
}

void installSignalHandlers() {
    installHandler(SIGINT, onInterrupt);
    installHandler(SIGWINCH, onResize);
    for (int signal :
         {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        installHandler(signal, onFatalSignal);
    }
}

Bytes programName(char** argv) {
    if (argv == nullptr || argv[0] == nullptr) return "the program";
    const char* slash = std::strrchr(argv[0], '/');
    return slash ? slash + 1 : argv[0];
}

}  // namespace

void start(int argc, char** argv, Presentation presentation) {
    detail::startFiles(argc, argv);
    detail::resetVideoBuffer();
    detail::startClock(false);
    detail::breakRequested = 0;

    if (presentation == Presentation::Hidden) {
        detail::startPresenter(presentation, false, {}, detail::kRows, detail::kColumns);
        detail::startKeyboard(detail::KeySource::Stream, {});
        return;
    }

    const bool outputIsTerminal = isatty(STDOUT_FILENO) == 1;
    const bool inputIsTerminal = isatty(STDIN_FILENO) == 1;
    detail::TerminalStrings strings;
    std::vector<detail::KeyString> keys;
    const bool described =
        (outputIsTerminal || inputIsTerminal) &&
        detail::readTerminfo(outputIsTerminal ? STDOUT_FILENO : STDIN_FILENO, strings, keys);
    const TerminalSize size = terminalSize();

    installSignalHandlers();
    if (!detail::startPresenter(presentation, outputIsTerminal && described, strings, size.rows,
                                size.columns)) {
        std::fprintf(stderr,
                     "%s: the terminal has %d columns and %d rows; it needs at least %d "
                     "columns and %d rows.\n",
                     programName(argv).c_str(), size.columns, size.rows, detail::kColumns,
                     detail::kRows);
        endProgram(1);
    }
    detail::startKeyboard(inputIsTerminal ? detail::KeySource::Terminal : detail::KeySource::Stream,
                          std::move(keys));
    terminalTaken = true;
    // A way out that bypasses finish (a return from main, std::exit) still restores it.
    static bool atExitRegistered = false;
    if (!atExitRegistered) atExitRegistered = std::atexit(restoreTerminal) == 0;
}

void finish() {
    detail::flushWriteStreams();
    detail::present();
    restoreTerminal();
}

void endProgram(int status) {
    throw ProgramEnd{{}, status};
}

namespace detail {

void endAsBreak() {
    breakRequested = 0;
    flushWriteStreams();
    present();
    restoreTerminal();
    throw ProgramEnd{{}, 130};
}

void handleResize() {
    resizePending = 0;
    const TerminalSize size = terminalSize();
    resizeTerminal(size.rows, size.columns);
}

void presentNow() {
    present();
}

void suspendTerminal() {
    if (!terminalTaken) return;
    suspendPresenter();
    stopKeyboard();
}

void resumeTerminal() {
    if (!terminalTaken) return;
    resumeKeyboard();
    resumePresenter();
}

}  // namespace detail

namespace testing {

void startForTests() {
    detail::startFilesForTests();
    detail::resetVideoBuffer();
    detail::startClock(true);
    detail::startPresenter(Presentation::Hidden, false, {}, detail::kRows, detail::kColumns);
    detail::startKeyboard(detail::KeySource::Queue, {});
    detail::breakRequested = 0;
    // A test can raise SIGINT to press Ctrl+Break.
    installHandler(SIGINT, onInterrupt);
}

}  // namespace testing

}  // namespace dos
