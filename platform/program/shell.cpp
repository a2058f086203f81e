// The built-in command interpreter: COPY, "> FILE" and the run of a program found as NAME.COM or
// NAME.EXE. No host shell is ever started, so no character of a command line can become a host
// command: a program gets its words as plain arguments.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "platform/files/attributes.h"
#include "platform/files/directory_search.h"
#include "platform/files/drives.h"
#include "platform/files/host_io.h"
#include "platform/files/inside_drive.h"
#include "platform/files/streams.h"
#include "platform/pipeline/read_ahead.h"
#include "platform/program/errors.h"
#include "platform/program/process.h"
#include "platform/program/runtime.h"
#include "platform/screen/presenter.h"
#include "platform/text/dos_names.h"

namespace dos {
namespace {

constexpr std::size_t kLongestCommand = 124;

// Where a command's standard output goes: a file descriptor, or the screen when fd is -1.
struct Output {
    int fd = -1;
    std::string made;  // the host path of the file "> FILE" made anew for it, if it did
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() {
        if (fd >= 0) ::close(fd);
    }
};

void say(const Output& out, const Bytes& line) {
    if (out.fd < 0) return printLine(line);
    const std::string text = line + "\r\n";
    detail::writeAll(out.fd, text.data(), text.size());
}

std::vector<Bytes> splitWords(const Bytes& text) {
    std::vector<Bytes> words;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t start = text.find_first_not_of(" \t", at);
        if (start == Bytes::npos) break;
        std::size_t end = text.find_first_of(" \t", start);
        if (end == Bytes::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

// Opens an ordinary file for a command's output, replacing it (or appending). A symbolic link in
// the last name is refused, as is a read-only file: -1 then.
int openOutputFile(const detail::Location& location, bool append, int* error) {
    // A "/" in the name would divide it on the host and make the file somewhere else.
    if (location.failure || location.last.empty() || detail::hasWildcards(location.last) ||
        location.last.find('/') != Bytes::npos) {
        return -1;
    }
    return detail::openForWriting(location.root, location.hostPath(), append, false, error);
}

// What the last command showed instead of doing its work, for standard error.
std::string trouble;

void openRedirection(const Bytes& target, bool append, Output& out) {
    Bytes device = upperCase(target);
    if (device == "NUL" || device == "NUL:") {
        out.fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        return;
    }
    // The look-up notes here why the file cannot be made, when it says.
    detail::FailureScope scope("cannot write", target);
    const detail::Location location = detail::locate(target);
    const int fd = openOutputFile(location, append, &scope.error);
    out.fd = fd;
    if (fd >= 0 && !append) out.made = location.hostPath();
    if (fd < 0) {
        std::string why = scope.reason != nullptr ? scope.reason
                          : scope.error != 0      ? std::strerror(scope.error)
                          : location.failure      ? "its directory cannot be reached"
                                                  : "not a name a file can have";
        trouble =
            "\"File creation error\": " + diagnosticName(target) + " could not be made: " + why;
    }
}

void copyFile(const std::vector<Bytes>& arguments, const Output& out) {
    if (arguments.size() < 2) return say(out, "Required parameter missing");
    if (arguments.size() > 2) return say(out, "Too many parameters");
    auto notCopied = [&](const Bytes& why) {
        say(out, why);
        say(out, "        0 file(s) copied");
    };

    detail::Location source = detail::locate(arguments[0]);
    if (source.failure || source.last.empty() || !source.lastExists) {
        return notCopied("File not found");
    }
    int from = detail::openInsideDrive(source.root, source.hostPath(),
                                       O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat sourceInfo;
    if (from >= 0 && (fstat(from, &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode))) {
        ::close(from);
        from = -1;
    }
    if (from < 0) return notCopied("File not found");

    detail::Location target = detail::locate(arguments[1]);
    struct stat targetInfo;
    bool targetIsDirectory = !target.failure && (target.last.empty() || target.lastExists) &&
                             stat(target.hostPath().c_str(), &targetInfo) == 0 &&
                             S_ISDIR(targetInfo.st_mode);
    if (targetIsDirectory) {
        // Into a directory: under the source's own name.
        if (!target.last.empty()) target.dirs.push_back(target.lastHost);
        target.last = source.last;
        target.lastHost = source.lastHost;
    }
    if (!target.failure && !target.last.empty() &&
        stat(target.hostPath().c_str(), &targetInfo) == 0 &&
        targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino) {
        ::close(from);
        return notCopied("File cannot be copied onto itself");
    }
    int error = 0;
    int to = openOutputFile(target, false, &error);
    if (to < 0) {
        ::close(from);
        return notCopied("File creation error");
    }
    char buffer[64 * 1024];
    bool failed = false;
    for (;;) {
        ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        const auto size = static_cast<std::size_t>(got);
        if (detail::writeAll(to, buffer, size) < size) {
            failed = true;
            break;
        }
    }
    ::close(from);
    if (::close(to) != 0) failed = true;
    if (failed) return notCopied("Insufficient disk space");
    say(out, "        1 file(s) copied");
}

// A program file: an ordinary file (hidden ones too), not a directory or a system entry.
std::optional<std::string> programAt(const Bytes& path) {
    detail::Location location = detail::locate(path);
    if (location.failure || location.last.empty() || !location.lastExists ||
        detail::hasWildcards(location.last)) {
        return std::nullopt;
    }
    std::string host = location.hostPath();
    int attributes = detail::hostAttributes(host, location.lastHost);
    if (attributes < 0 || (attributes & (attr::kDirectory | attr::kSystem))) return std::nullopt;
    return host;
}

// NAME.COM, then NAME.EXE, in the current directory and then in each directory of PATH; a name
// with a directory is looked for there alone, and a name with an extension only as given.
std::optional<std::string> findProgram(const Bytes& name) {
    std::size_t lastPart = name.find_last_of("\\:");
    lastPart = lastPart == Bytes::npos ? 0 : lastPart + 1;
    std::size_t dot = name.find('.', lastPart);
    std::vector<Bytes> names;
    if (dot == Bytes::npos) {
        names = {name + ".COM", name + ".EXE"};
    } else {
        Bytes extension = upperCase(name.substr(dot));
        if (extension != ".COM" && extension != ".EXE") return std::nullopt;
        names = {name};
    }
    std::vector<Bytes> directories = {""};
    if (lastPart == 0) {
        Bytes path = environment("PATH");
        std::size_t start = 0;
        while (start <= path.size()) {
            std::size_t end = path.find(';', start);
            if (end == Bytes::npos) end = path.size();
            Bytes entry = path.substr(start, end - start);
            if (!entry.empty()) {
                if (entry.back() != '\\' && entry.back() != ':') {
                    entry += '\\';
                }
                directories.push_back(entry);
            }
            start = end + 1;
        }
    }
    for (const auto& directory : directories) {
        for (const auto& candidate : names) {
            if (auto found = programAt(directory + candidate)) return found;
        }
    }
    return std::nullopt;
}

void runProgram(const std::string& program, const std::vector<Bytes>& arguments,
                const Output& out) {
    std::vector<std::string> argumentText = {program};
    for (const auto& argument : arguments) argumentText.push_back(detail::hostSpelling(argument));
    std::vector<std::string> environmentText = detail::childEnvironment();
    const auto& table = detail::driveTable();
    const auto& drive = table.drives[table.current];
    std::string directory = drive.root;
    for (const auto& name : drive.current) directory += (directory == "/" ? "" : "/") + name;

    std::vector<char*> argv;
    for (auto& text : argumentText) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& text : environmentText) envp.push_back(text.data());
    envp.push_back(nullptr);

    // The child reports a failed execve through this pipe; a successful one closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        detail::noteHostError(errno);
        raise(errno == ENFILE || errno == EMFILE ? Condition::OutOfMemory : Condition::Other);
        return;
    }
    detail::present();
    detail::suspendTerminal();
    pid_t child = fork();
    if (child == 0) {
        if (out.fd >= 0) {
            if (out.fd == STDOUT_FILENO) {
                fcntl(out.fd, F_SETFD, 0);
            } else {
                dup2(out.fd, STDOUT_FILENO);
            }
        }
        if (chdir(directory.c_str()) != 0) {
            // Stays in the parent's directory; the drive mapping still holds.
        }
        struct sigaction standard = {};
        standard.sa_handler = SIG_DFL;
        for (int signal :
             {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGXFSZ}) {
            sigaction(signal, &standard, nullptr);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        detail::giveBackOpenFilesLimit();
        execve(argv[0], argv.data(), envp.data());
        const int error = errno;
        detail::writeAll(report[1], reinterpret_cast<const char*>(&error), sizeof error);
        _exit(127);
    }
    int forkError = child < 0 ? errno : 0;
    ::close(report[1]);
    int execError = 0;
    if (child > 0) {
        ssize_t got;
        do {
            got = ::read(report[0], &execError, sizeof execError);
        } while (got < 0 && errno == EINTR);
        if (got != static_cast<ssize_t>(sizeof execError)) execError = 0;
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(report[0]);
    detail::resumeTerminal();

    if (child < 0) {
        detail::noteHostError(forkError);
        raise(forkError == ENOMEM || forkError == EAGAIN ? Condition::OutOfMemory
                                                         : Condition::Other);
    } else if (execError == ENOMEM || execError == EAGAIN) {
        detail::noteHostError(execError);
        raise(Condition::OutOfMemory);
    } else if (execError != 0) {
        trouble = "\"Bad command or file name\": " + program +
                  " could not be run: " + std::strerror(execError);
        printLine("Bad command or file name");
    }
}

// The program of the tools directory run in-process, and the host file it stands for.
struct BuiltIn {
    std::string host;
    ShellBuiltIn run = nullptr;
};
BuiltIn& builtIn() {
    static BuiltIn registered;
    return registered;
}

// Whether the program found is the tools directory's own file of the built-in (the same file,
// however the PATH reached it); a copy of it elsewhere is not.
bool isBuiltIn(const std::string& program) {
    const BuiltIn& registered = builtIn();
    if (registered.run == nullptr || registered.host.empty()) return false;
    struct stat found, own;
    return stat(program.c_str(), &found) == 0 && stat(registered.host.c_str(), &own) == 0 &&
           found.st_dev == own.st_dev && found.st_ino == own.st_ino;
}

// Runs the built-in as the program would run: its command tail as the program's start would make
// it from its arguments, no error handler, and the caller's directory search, read-ahead and last
// failure left as they were. What it gives goes where the program's standard output would. Out of
// memory, the program would have died writing nothing: the file made for it goes, so that no
// empty list is taken for a tree without directories, and the caller meets its want of memory.
void runBuiltIn(const std::vector<Bytes>& arguments, Output& out) {
    std::vector<std::string> hostArguments;
    for (const Bytes& argument : arguments) hostArguments.push_back(detail::hostSpelling(argument));
    const Bytes commandTail = detail::commandTailOf(hostArguments);
    // What the screen holds now shows while the list is made, as before a program starts.
    detail::present();
    // A failed write is the program's, which nobody looks at.
    const ShellWrite write = [&out](std::string_view bytes) {
        detail::writeAll(out.fd, bytes.data(), bytes.size());
    };
    try {
        const detail::HandlerAside handler;
        const detail::KeptSearch search;
        const detail::ReadAheadAside readAhead;
        builtIn().run(commandTail, write);
    } catch (const std::bad_alloc&) {
        if (!out.made.empty()) ::unlink(out.made.c_str());
        raise(Condition::OutOfMemory, "cannot list", commandTail,
              "out of memory while the list was made");
        return;
    }
}

}  // namespace

void setShellBuiltIn(const Bytes& programName, ShellBuiltIn run) {
    const std::string tools = detail::toolsDirectory(nullptr);
    builtIn() = BuiltIn{tools.empty() ? std::string() : tools + "/" + programName, run};
}

std::string commandTrouble() {
    return trouble;
}

void runCommand(const Bytes& commandLine) {
    detail::FailureScope scope("cannot run", commandLine, false);
    trouble.clear();
    // A program run now sees every line written so far.
    detail::flushWriteStreams();
    if (environment("COMSPEC").empty()) {
        detail::noteReason("no command shell (COMSPEC is empty)");
        return raise(Condition::OutOfMemory);
    }
    // Longer lines are refused rather than cut: a cut could change what the line names.
    if (commandLine.size() > kLongestCommand) {
        detail::noteReason("the command line is longer than the shell's 124 characters");
        return raise(Condition::Other);
    }

    Bytes command = commandLine;
    Output out;
    // The last ">" redirects; the word after it is the file, anything behind that belongs to the
    // command again. An earlier ">" is an ordinary character of a word.
    std::size_t mark = command.rfind('>');
    if (mark != Bytes::npos) {
        Bytes after = command.substr(mark + 1);
        command.erase(mark);
        bool append = !command.empty() && command.back() == '>';
        if (append) command.pop_back();
        std::vector<Bytes> words = splitWords(after);
        if (words.empty()) return printLine("Syntax error");
        for (std::size_t k = 1; k < words.size(); ++k) command += " " + words[k];
        openRedirection(words[0], append, out);
        if (out.fd < 0) return printLine("File creation error");
    }

    std::vector<Bytes> words = splitWords(command);
    if (!words.empty()) {
        Bytes name = words.front();
        words.erase(words.begin());
        if (upperCase(name) == "COPY") {
            copyFile(words, out);
        } else if (auto program = findProgram(name)) {
            // In-process only into a file: on the screen the program's output would come
            // between the terminal's hand-over and its return.
            if (out.fd >= 0 && isBuiltIn(*program)) {
                runBuiltIn(words, out);
            } else {
                runProgram(*program, words, out);
            }
        } else {
            trouble = "\"Bad command or file name\": no program " + diagnosticText(name) +
                      ".COM or .EXE in the current directory or on the DOS PATH";
            printLine("Bad command or file name");
        }
    }
}

}  // namespace dos
