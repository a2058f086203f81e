// The program-wide failure handler, the details of the last failure, and the lines a program
// leaves on standard error at its end.
#include "platform/program/errors.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/base/exit_notes.h"
#include "platform/dos.h"
#include "platform/files/drives.h"
#include "platform/files/host_io.h"
#include "platform/pipeline/read_ahead.h"
#include "platform/text/cp437.h"
#include "platform/text/dos_names.h"

namespace dos {
namespace {

ErrorHandler installedHandler = nullptr;
// A failure inside the handler's own work is not handed to it again.
bool inHandler = false;

struct HandlerActive {
    HandlerActive() { inHandler = true; }
    ~HandlerActive() { inHandler = false; }
    HandlerActive(const HandlerActive&) = delete;
    HandlerActive& operator=(const HandlerActive&) = delete;
};

FailureDetails recorded;

struct Diagnostics {
    std::string program = "sifter";
    bool writes = false;  // started as a program, not for tests
    std::string lines;
};
Diagnostics& diagnostics() {
    static Diagnostics current;
    return current;
}

// A host path as standard error shows it: its UTF-8 characters as they are, and every byte that is
// no printable UTF-8 character (a control byte, a C1 control, a byte of no sequence) as its code
// page 437 glyph, so that nothing reaches the terminal that it would take as a command.
std::string hostText(const std::string& host) {
    std::string out;
    const std::string_view rest(host);
    for (std::size_t i = 0; i < host.size();) {
        char32_t c = 0;
        const std::size_t length = detail::decodeUtf8(rest.substr(i), &c);
        if (length > 0 && c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0)) {
            out.append(host, i, length);
            i += length;
        } else {
            out += detail::cp437Utf8(static_cast<std::uint8_t>(host[i]));
            ++i;
        }
    }
    return out;
}

// The drive a DOS path names (the current one without a letter); -1 for a letter that is none.
int driveOf(const Bytes& path) {
    if (path.size() < 2 || path[1] != ':') return detail::driveTable().current;
    const int index = (path[0] | 0x20) - 'a';
    return index >= 0 && index < detail::kDrives ? index : -1;
}

// The host path a DOS path stands for: the entry it names where it can be reached, otherwise the
// way as typed (a missing directory has no host spelling of its own); "" for a drive that is not
// mapped.
std::string hostPathOf(const Bytes& path) {
    // A name holding "/" stands for no host entry: on the host it would name another one.
    if (path.find('/') != Bytes::npos) return {};
    const int drive = driveOf(path);
    if (drive < 0 || detail::driveTable().drives[drive].root.empty()) return {};
    detail::Location location = detail::locate(path);
    if (!location.failure) return location.hostPath();
    std::size_t at = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    std::vector<std::string> names;
    if (at < path.size() && path[at] == '\\') {
        ++at;
    } else {
        names = detail::driveTable().drives[drive].current;
    }
    while (at <= path.size()) {
        std::size_t end = path.find('\\', at);
        if (end == Bytes::npos) end = path.size();
        const Bytes name = path.substr(at, end - at);
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(detail::hostSpelling(name));
        }
        at = end + 1;
    }
    std::string host = detail::driveTable().drives[drive].root;
    for (const auto& name : names) {
        if (host.empty() || host.back() != '/') host += '/';
        host += name;
    }
    return host;
}

// The host path a failure concerns: for a pattern, the directory it was searched in, under its own
// host spelling (no host entry bears the pattern's name).
std::string failedHostPath(const Bytes& name) {
    const std::size_t cut = name.find_last_of("\\:");
    if (cut != Bytes::npos && detail::hasWildcards(name.substr(cut + 1))) {
        return hostPathOf(name.substr(0, cut + 1));
    }
    return hostPathOf(name);
}

// Why a failure happened when neither the host nor the operation said so.
std::string defaultReason(Condition condition, const Bytes& name) {
    switch (condition) {
        case Condition::PathNotFound:
        case Condition::FileNotFound: {
            const int drive = driveOf(name);
            if (drive >= 0 && detail::driveTable().drives[drive].root.empty()) {
                const char letter = static_cast<char>('A' + drive);
                return std::string("drive ") + letter + ": is not mapped (set SIFTER_DRIVE_" +
                       letter + ")";
            }
            return std::strerror(ENOENT);
        }
        case Condition::DiskNotReady:
            return "drive not ready: its host directory is missing";
        case Condition::OutOfMemory:
            return std::strerror(ENOMEM);
        case Condition::Other:
            break;
    }
    return "not a valid name or operation here";
}

void record(Condition condition, const detail::FailureScope* scope) {
    recorded = FailureDetails{};
    recorded.condition = condition;
    if (scope == nullptr) return;
    recorded.action = scope->action;
    recorded.name = diagnosticText(*scope->name);
    if (scope->hasHostPath) recorded.hostPath = hostText(failedHostPath(*scope->name));
    if (scope->reason != nullptr) {
        recorded.reason = scope->reason;
    } else if (scope->error != 0) {
        recorded.reason = std::strerror(scope->error);
    } else {
        recorded.reason = defaultReason(condition, *scope->name);
    }
}

// Address space kept from the installation of the handler on, let go when memory runs out: the
// trap's own work (its message, the clean-up of the work files) needs a little.
std::unique_ptr<char[]>& memoryReserve() {
    static std::unique_ptr<char[]> reserve;
    return reserve;
}
constexpr std::size_t kMemoryReserve = 1024 * 1024;

void handOver(Condition condition) {
    if (installedHandler == nullptr || inHandler) return;
    if (condition == Condition::OutOfMemory) {
        memoryReserve().reset();
        detail::restartReadAhead();
    }
    HandlerActive active;
    installedHandler(condition);
}

}  // namespace

void setErrorHandler(ErrorHandler handler) {
    installedHandler = handler;
    if (handler != nullptr && !memoryReserve()) {
        try {
            memoryReserve() = std::make_unique_for_overwrite<char[]>(kMemoryReserve);
        } catch (const std::bad_alloc&) {
        }
    }
}

namespace detail {

void failureDescribed(Condition condition, const Bytes& action, const Bytes& name,
                      const Bytes& reason) {
    if (!inHandler) {
        recorded = FailureDetails{condition, diagnosticText(action), diagnosticText(name),
                                  name.empty() ? std::string() : hostText(failedHostPath(name)),
                                  diagnosticText(reason)};
    }
    handOver(condition);
}

void failureRaised(Condition condition, const FailureScope* innermost) {
    // The trap's own failures must not replace the one it is reporting.
    if (!inHandler) record(condition, innermost);
    handOver(condition);
}

HandlerAside::HandlerAside() : handler(installedHandler), failure(recorded) {
    installedHandler = nullptr;
}

HandlerAside::~HandlerAside() {
    installedHandler = handler;
    recorded = failure;
}

}  // namespace detail

FailureDetails lastFailure() {
    return recorded;
}

std::string describeFailure(const FailureDetails& failure) {
    if (failure.action.empty()) {
        return "stopped by a failure: " + defaultReason(failure.condition, Bytes());
    }
    std::string text = failure.action;
    if (!failure.name.empty()) text += " " + failure.name;
    if (!failure.hostPath.empty()) text += " (" + failure.hostPath + ")";
    return text + ": " + failure.reason;
}

std::string diagnosticText(const Bytes& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) out += detail::cp437Utf8(static_cast<std::uint8_t>(c));
    return out;
}

std::string diagnosticName(const Bytes& path) {
    std::string text = diagnosticText(path);
    const std::string host = hostText(hostPathOf(path));
    return host.empty() ? text : text + " (" + host + ")";
}

std::string diagnosticHostPath(const Bytes& path) {
    return hostText(hostPathOf(path));
}

void setExitDiagnostic(const std::string& lines) {
    diagnostics().lines = lines;
}

std::string exitDiagnostic() {
    return diagnostics().lines;
}

Bytes dosPathOf(const Bytes& hostPath) {
    std::string host = detail::hostSpelling(hostPath);
    // A "~" the shell left as it was, in quotes, is still meant as the home directory.
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0' && (host == "~" || host.starts_with("~/"))) {
        host.replace(0, 1, home);
    }
    std::vector<std::string> names;
    const int drive = detail::driveHolding(host, &names);
    Bytes path;
    if (drive >= 0) path = Bytes(1, static_cast<char>('A' + drive)) + ":";
    path += '\\';
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0) path += '\\';
        path += upperCase(detail::dosName(names[k]));
    }
    return path;
}

namespace detail {

void startDiagnostics(const std::string& programName) {
    resetDiagnostics();
    diagnostics().program = programName;
    diagnostics().writes = true;
}

void writeExitDiagnostic() {
    Diagnostics& current = diagnostics();
    if (!current.writes) return;
    std::string text;
    std::size_t start = 0;
    while (!current.lines.empty() && start <= current.lines.size()) {
        std::size_t end = current.lines.find('\n', start);
        if (end == std::string::npos) end = current.lines.size();
        text += current.program + ": " + current.lines.substr(start, end - start) + "\n";
        start = end + 1;
    }
    for (const std::string& note : exitNotes()) text += current.program + ": " + note + "\n";
    current.lines.clear();
    exitNotes().clear();
    if (text.empty()) return;
    writeAll(STDERR_FILENO, text.data(), text.size());
}

void resetDiagnostics() {
    diagnostics() = Diagnostics{};
    exitNotes().clear();
    recorded = FailureDetails{};
}

}  // namespace detail

}  // namespace dos
