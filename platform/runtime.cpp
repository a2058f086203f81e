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
volatile std::sig_atomic_t pendingSignal = 0;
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

// Termination and crash signals: give the terminal back, then die of the same signal.
void dieOfSignal(int signal) {
    detail::restorePresenterFromSignal();
    detail::restoreKeyboardFromSignal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Ctrl+C, SIGTERM and SIGHUP end the program at its next screen write or key read, where the
// copy file can still be written out. A second one before that ends it at once.
void onEndingSignal(int signal) {
    if (detail::pendingSignal) dieOfSignal(signal);
    detail::pendingSignal = signal;
}

void onResize(int) {
    detail::resizePending = 1;
}

void installHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait in poll(2) wakes up to handle it
    sigaction(signal, &action, nullptr);
}

void installSignalHandlers() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) installHandler(signal, onEndingSignal);
    installHandler(SIGWINCH, onResize);
    for (int signal : {SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        installHandler(signal, dieOfSignal);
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
    detail::pendingSignal = 0;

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
    pendingSignal = 0;
    flushWriteStreams();
    present();
    restoreTerminal();
    throw ProgramEnd{{}, 130};
}

void endBySignal() {
    const int signal = pendingSignal;
    if (signal == SIGINT) endAsBreak();
    pendingSignal = 0;
    flushWriteStreams();
    present();
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);  // the signal was blocked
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
    detail::pendingSignal = 0;
    // A test can raise SIGINT to press Ctrl+Break.
    installHandler(SIGINT, onEndingSignal);
}

}  // namespace testing

}  // namespace dos
