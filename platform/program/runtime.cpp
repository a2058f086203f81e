// Start and end of a program: the terminal set up and given back on every way out, Ctrl+C as the
// PC's Ctrl+Break, and Ctrl+Z as a Unix program has it.
#include "platform/program/runtime.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/failures.h"
#include "platform/base/signals.h"
#include "platform/files/host_io.h"
#include "platform/files/streams.h"
#include "platform/files/work_files.h"
#include "platform/keyboard/keyboard.h"
#include "platform/pipeline/read_ahead.h"
#include "platform/program/clock.h"
#include "platform/program/errors.h"
#include "platform/program/process.h"
#include "platform/screen/glyphs.h"
#include "platform/screen/presenter.h"
#include "platform/screen/progress.h"
#include "platform/screen/terminal_modes.h"
#include "platform/screen/terminfo.h"
#include "platform/screen/video_buffer.h"
#include "platform/screen/viewport.h"
#include "platform/testing.h"

namespace dos {

namespace {

// True from start until the terminal has been given back.
bool terminalTaken = false;
// The terminal is in the program's modes: taken, and not handed to a child program.
volatile std::sig_atomic_t terminalInUse = 0;
// Back from a stop: the terminal's modes and the screen are to be set up again.
volatile std::sig_atomic_t resumePending = 0;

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
    terminalInUse = 0;
    detail::endProgress();
    detail::stopPresenter();
    detail::stopKeyboard();
}

// Termination and crash signals: give the terminal back, then die of the same signal.
void dieOfSignal(int signal) {
    detail::endProgressFromSignal();
    detail::restorePresenterFromSignal();
    detail::restoreKeyboardFromSignal();
    detail::removeWorkFilesFromSignal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Ctrl+C, SIGTERM, SIGHUP and every other signal whose own action ends a program end it at its
// next screen write or key read, where the copy file can still be written out. A second one
// before that ends it at once.
void onEndingSignal(int signal) {
    if (detail::pendingSignal) dieOfSignal(signal);
    detail::pendingSignal = signal;
}

void onResize(int) {
    detail::resizePending = 1;
}

void installStopHandler();

void installHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait in poll(2) wakes up to handle it
    sigaction(signal, &action, nullptr);
}

// Ctrl+Z (SIGTSTP): the terminal given back, then the stop itself, by the signal's own action.
// After SIGCONT the program goes on where it was; its next screen write or key look sets the
// terminal up again and draws the screen anew. A child program holds the terminal in its own
// modes: then the stop is all there is to do. A stop that comes while the presenter sends a
// change waits for its end, so the restoring bytes never come inside a frame.
//
// SIGTTOU is blocked while the handler runs: started from a script or a subshell, the program's
// shell may take the terminal back as soon as the script has stopped, and a restore from the
// background would then be stopped by SIGTTOU. The shell's fg would be spent on that stop, and the
// stop that follows would last for good.
void onStop(int signal) {
    const int savedErrno = errno;
    const bool inUse = terminalInUse != 0;
    if (inUse && detail::holdStopWhileSending()) return;
    detail::endProgressFromSignal();  // the shell's "Stopped" comes on a clean line
    if (inUse) {
        detail::restorePresenterFromSignal();
        detail::restoreKeyboardFromSignal();
    }
    // Only once the terminal is given back. The signal's own action, unlike SIGSTOP, does nothing
    // in a process group no shell looks after (a terminal that runs the program itself), where
    // nothing would ever continue it.
    installHandler(signal, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal);
    std::raise(signal);                        // pending while the handler runs...
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // ... and taken here: stopped until SIGCONT
    installStopHandler();
    if (inUse) {
        resumePending = 1;
        detail::resizePending = 1;  // the screen is redrawn where resizes are handled
    }
    errno = savedErrno;
}

void installStopHandler() {
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTTOU);
    action.sa_flags = 0;
    sigaction(SIGTSTP, &action, nullptr);
}

// A signal the program was started with ignored (nohup's SIGHUP, a background job's SIGINT)
// stays ignored, as it does for any program that leaves its signals alone.
void installUnlessIgnored(int signal, void (*handler)(int)) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
    installHandler(signal, handler);
}

void installSignalHandlers() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                       SIGXCPU, SIGPWR, SIGIO, SIGSTKFLT}) {
        installUnlessIgnored(signal, onEndingSignal);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        installUnlessIgnored(signal, onEndingSignal);
    }
    installHandler(SIGWINCH, onResize);
    installStopHandler();
    installUnlessIgnored(SIGPIPE, dieOfSignal);  // ignored, a closed pipe is a write error
    for (int signal : {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP}) {
        installHandler(signal, dieOfSignal);
    }
    // A write past the file size limit fails as a write error, which names the file, rather than
    // ending the program in the middle of a line.
    std::signal(SIGXFSZ, SIG_IGN);
}

// The full-screen program needs a screen someone looks at: otherwise it ends at once, with one
// line on standard error that says why.
constexpr int kExitCannotShow = 1;

void refuseUnshowable(const Bytes& name, bool outputIsTerminal, bool described, TerminalSize size) {
    const char* term = std::getenv("TERM");
    if (!outputIsTerminal) {
        std::fprintf(stderr, "%s: standard output is not a terminal.\n", name.c_str());
    } else if (!described) {
        std::fprintf(stderr, "%s: the terminal (TERM=%s) cannot place its cursor.\n", name.c_str(),
                     term != nullptr && *term != '\0' ? term : "unset");
    } else if (!detail::fullScreenFits(size.rows, size.columns)) {
        std::fprintf(stderr, "%s: the terminal is %dx%d; it needs at least %dx%d.\n", name.c_str(),
                     size.columns, size.rows, detail::kMinimumTerminalColumns,
                     detail::kMinimumTerminalRows);
    } else {
        return;
    }
    endProgram(kExitCannotShow);
}

Bytes programName(char** argv) {
    if (argv == nullptr || argv[0] == nullptr) return "the program";
    const char* slash = std::strrchr(argv[0], '/');
    return slash ? slash + 1 : argv[0];
}

// A setting the program cannot follow ends it before it starts.
constexpr int kExitBadSetting = 2;
// Standard output or a file written did not take what was written (as grep ends).
constexpr int kExitWriteError = 2;
// The status of the end under way (endProgram's, or Ctrl+Break's); -1 before one.
int endingStatus = -1;
// The command-line program ends on a failed write to its copy file; the full-screen one passes
// such a failure over and goes on.
bool failedCopyEnds = false;

// A descriptor 0-2 that came closed is opened on /dev/null, so that no file the program opens
// takes its number (and a line meant for standard output lands in it). Standard output is
// opened for reading only: writing to it fails, as it would with the descriptor closed.
void openClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == STDOUT_FILENO ? O_RDONLY : O_RDWR);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            ::close(opened);
        }
    }
}

// What endAsBreak, endBySignal and handleResize (base/signals.h) do in this program.
[[noreturn]] void endForBreak() {
    detail::pendingSignal = 0;
    detail::flushWriteStreams();
    detail::present();
    restoreTerminal();
    endingStatus = 130;
    throw ProgramEnd{{}, 130};
}

[[noreturn]] void endForSignal() {
    const int signal = detail::pendingSignal;
    if (signal == SIGINT) endForBreak();
    detail::pendingSignal = 0;
    if (signal == detail::kOutputFailed) endProgram(kExitWriteError);  // finish says why
    detail::flushWriteStreams();
    detail::removeWorkFiles();
    detail::present();
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);  // the signal was blocked
}

void redrawForResize() {
    detail::resizePending = 0;
    const TerminalSize size = terminalSize();
    if (resumePending) {
        resumePending = 0;
        if (terminalInUse) {
            detail::resumeKeyboard();
            detail::resumeAfterStop(size.rows, size.columns);
            return;
        }
    }
    detail::resizeTerminal(size.rows, size.columns);
}

// What the folders below hand up to the program: a failure to its record and handler, a signal to
// its end, a resize to the redraw; and the files' takes to the read-ahead. Before anything else
// at start.
void installProgramEnds() {
    detail::installFailureRaised(detail::failureRaised);
    detail::installFailureDescribed(detail::failureDescribed);
    detail::installSignalEnds({endForBreak, endForSignal, redrawForResize});
    detail::installReadAhead();
}

}  // namespace

void start(int argc, char** argv, Presentation presentation) {
    openClosedStandardDescriptors();
    installProgramEnds();
    endingStatus = -1;
    failedCopyEnds = presentation == Presentation::CommandLine;
    detail::startDiagnostics(programName(argv));
    detail::startFiles(argc, argv);
    if (const auto complaint = detail::startWorkFiles()) {
        std::fprintf(stderr, "%s: %s\n", programName(argv).c_str(), complaint->c_str());
        endProgram(kExitBadSetting);
    }
    detail::resetVideoBuffer();
    detail::startClock(false);
    detail::pendingSignal = 0;

    if (presentation == Presentation::Hidden) {
        detail::startProgress(false, detail::kColumns, true);
        detail::startPresenter(presentation, false, {}, detail::kRows, detail::kColumns);
        detail::startKeyboard(detail::KeySource::Stream, {});
        return;
    }
    // Nothing is searched or shown with settings the program does not know. The progress line
    // is the command-line program's alone; the form's program passes its setting over.
    for (const std::string& problem :
         {detail::textFormsProblem(), detail::archivesProblem(), detail::threadsProblem(),
          presentation == Presentation::CommandLine ? detail::progressProblem() : std::string()}) {
        if (problem.empty()) continue;
        std::fprintf(stderr, "%s: %s\n", programName(argv).c_str(), problem.c_str());
        endProgram(kExitBadSetting);
    }

    const bool utf8 = detail::localeIsUtf8();
    const bool outputIsTerminal = isatty(STDOUT_FILENO) == 1;
    const bool inputIsTerminal = isatty(STDIN_FILENO) == 1;
    // Output to a pipe or a file leaves the terminal to whoever reads that (a pager saves the
    // terminal's modes and puts them back when it quits): no mode of it is set, no key read.
    detail::TerminalStrings strings;
    std::vector<detail::KeyString> keys;
    const bool described = outputIsTerminal && detail::readTerminfo(STDOUT_FILENO, strings, keys);
    const TerminalSize size = terminalSize();
    if (const char* noColour = std::getenv("NO_COLOR"); noColour != nullptr && *noColour != '\0') {
        strings.colours = 0;  // shown as on a monochrome screen
    }

    if (presentation == Presentation::FullScreen) {
        refuseUnshowable(programName(argv), outputIsTerminal, described, size);
    }
    installSignalHandlers();
    // The report goes to a pipe or a file while a person watches standard error: a line there
    // says how far the search has come, but only when asked for. Unasked it would draw over
    // whatever reads the pipe on the same terminal (a pager), as grep or find never do; on a
    // terminal of its own the screen's activity indicator shows the search going on.
    winsize errorSize{};
    const bool progressShown = presentation == Presentation::CommandLine && !outputIsTerminal &&
                               isatty(STDERR_FILENO) == 1 && detail::progressAsked();
    const int progressColumns =
        ioctl(STDERR_FILENO, TIOCGWINSZ, &errorSize) == 0 && errorSize.ws_col > 0
            ? errorSize.ws_col
            : detail::kColumns;
    detail::startProgress(progressShown, progressColumns, utf8);
    detail::startPresenter(presentation, outputIsTerminal && described, strings, size.rows,
                           size.columns);
    // A pipe or a file gets UTF-8 text whatever the locale; a terminal gets what it can show.
    detail::chooseGlyphs(utf8 || !outputIsTerminal);
    const detail::KeySource keySource = !inputIsTerminal   ? detail::KeySource::Stream
                                        : outputIsTerminal ? detail::KeySource::Terminal
                                                           : detail::KeySource::None;
    detail::startKeyboard(keySource, std::move(keys));
    terminalTaken = true;
    terminalInUse = 1;
    // A way out that bypasses finish (a return from main, std::exit) still restores it.
    static bool atExitRegistered = false;
    if (!atExitRegistered) atExitRegistered = std::atexit(restoreTerminal) == 0;
}

bool answerHostOptions(int argc, char** argv, const char* name, const char* version,
                       const char* usage, const char* more) {
    // The settings this layer reads, the same for both programs; the thread default is the one
    // the read-ahead keeps to.
    const std::string settings = R"help(Drives and settings:
  SIFTER_DRIVE_x    host directory of drive x: (C: defaults to the current
                    directory, Z: to the tools directory beside the program);
                    an exported SIFTER_DRIVE_C holds in every later directory
  SIFTER_PATH       the DOS PATH where LSX$.COM is looked for (default Z:\)
  SIFTER_COMSPEC    the command interpreter (default Z:\COMMAND.COM, built in)
  SIFTER_THREADS    worker threads that may help a search: 0 (none) to )help" +
                                 std::to_string(detail::kThreadsAtMost) + R"help(
                    (default one per processor it may use besides the first,
                    at most )help" +
                                 std::to_string(detail::kDefaultThreads) +
                                 R"help(; another value stops the program)
  SIFTER_WORK_FILES where a tree search keeps its work files: private (default,
                    a directory of the run, removed at its end) or drive (C:\)
  SIFTER_TEXT_FORMS the byte forms the text is looked for in, comma-separated:
                    cp437, utf8, utf16le, utf16be (default cp437,utf8)
  SIFTER_ARCHIVES   on: search inside archives and compressed files (zip, docx,
                    tar, 7z, gz, xz, ...) member by member; off (default): every
                    file as its own bytes
  SIFTER_PROGRESS   on: while sifter's report goes to a pipe or a file, a line
                    on a terminal's standard error says how far it has come;
                    off (default): nothing there but the diagnostics

)help";
    if (argc != 2) return false;
    const std::string_view option = argv[1];
    std::string text;
    if (option == "--help" || option == "-h") {
        text = std::string(usage) + settings + more;
    } else if (option == "--version") {
        text = std::string(name) + " " + version + "\n";
    } else {
        return false;
    }
    int error = 0;
    if (detail::writeAll(STDOUT_FILENO, text.data(), text.size(), &error) < text.size()) {
        std::fprintf(stderr, "%s: write error: %s\n", name,
                     std::strerror(error != 0 ? error : EIO));
        std::exit(kExitWriteError);
    }
    return true;
}

bool refuseArguments(int argc, char** argv, const char* name) {
    if (argc < 2) return false;
    std::string given;
    for (int k = 1; k < argc; ++k) given += std::string(k > 1 ? " " : "") + argv[k];
    std::fprintf(stderr, "%s: takes no arguments (given: %s); try '%s --help'\n", name,
                 given.c_str(), name);
    return true;
}

void finish() {
    detail::stopReadAhead();
    detail::flushWriteStreams();
    // The last flush of the copy file, with no write or close left to report it.
    std::string failedWrites;
    for (const auto& [name, error] :
         failedCopyEnds ? detail::unreportedWriteFailures() : std::vector<detail::FailedWrite>{}) {
        failedWrites += (failedWrites.empty() ? "" : "\n") +
                        describeFailure({Condition::Other, "cannot write", diagnosticText(name),
                                         diagnosticHostPath(name), std::strerror(error)});
    }
    detail::removeWorkFiles();
    detail::present();
    restoreTerminal();
    if (const int error = detail::outputFailure(); error != 0) {
        failedWrites += (failedWrites.empty() ? "" : "\n") + std::string("write error: ") +
                        std::strerror(error);
    }
    if (!failedWrites.empty()) {
        const std::string before = exitDiagnostic();
        setExitDiagnostic(before.empty() ? failedWrites : before + "\n" + failedWrites);
    }
    // Below the restored screen, never inside it.
    detail::writeExitDiagnostic();
    // A search that found something, or nothing, did not end well if its report was lost.
    if (!failedWrites.empty() && (endingStatus == 0 || endingStatus == 1)) {
        std::exit(kExitWriteError);
    }
}

void deferBreak(bool deferred) {
    detail::breakDeferred = deferred;
}

void checkBreak() {
    detail::checkBreak();
}

void endProgram(int status) {
    endingStatus = status;
    throw ProgramEnd{{}, status};
}

namespace detail {

void suspendTerminal() {
    if (!terminalTaken) return;
    terminalInUse = 0;
    suspendPresenter();
    stopKeyboard();
}

void resumeTerminal() {
    if (!terminalTaken) return;
    resumeKeyboard();
    resumePresenter();
    terminalInUse = 1;
}

}  // namespace detail

namespace testing {

void startForTests() {
    installProgramEnds();
    detail::startFilesForTests();
    // The tests of the DOS algorithms look for the work files where DOS kept them.
    detail::setWorkFilePlace(detail::WorkFilePlace::Drive);
    detail::resetDiagnostics();
    detail::resetVideoBuffer();
    detail::startClock(true);
    detail::startPresenter(Presentation::Hidden, false, {}, detail::kRows, detail::kColumns);
    detail::startKeyboard(detail::KeySource::Queue, {});
    detail::pendingSignal = 0;
    // A test can raise SIGINT to press Ctrl+Break.
    installHandler(SIGINT, onEndingSignal);
}

void keepWorkFilesPrivate() {
    detail::setWorkFilePlace(detail::WorkFilePlace::Private);
}

}  // namespace testing

}  // namespace dos
