// The command tail, the DOS environment and the start of the files-and-process half.
#include "platform/program/process.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string_view>
#include <utility>

#include "platform/files/directory_search.h"
#include "platform/files/drives.h"
#include "platform/files/streams.h"
#include "platform/pipeline/read_ahead.h"
#include "platform/pipeline/worker_thread.h"
#include "platform/testing.h"
#include "platform/text/dos_names.h"

extern char** environ;

namespace dos {
namespace {

const Bytes kBuiltInShell = "Z:\\COMMAND.COM";

struct Process {
    Bytes tail;
    std::map<Bytes, Bytes> environment;  // the DOS environment: PATH and COMSPEC
    bool driveMapped = false;            // tests: whether mapDrive has made a drive current
    unsigned textForms = textform::kDefault;
    std::string textFormsProblem;  // "" when SIFTER_TEXT_FORMS is sound or unset
    int arguments = 0;             // the tail's host arguments
    bool archives = false;
    std::string archivesProblem;  // "" when SIFTER_ARCHIVES is sound or unset
    std::string threadsProblem;   // "" when SIFTER_THREADS is sound or unset
    bool progress = false;
    std::string progressProblem;  // "" when SIFTER_PROGRESS is sound or unset
};

Process& process() {
    static Process state;
    return state;
}

// A setting's value as a diagnostic may show it, quoted: anything that is not printable ASCII
// becomes "?".
std::string shownValue(std::string_view value) {
    std::string shown = "\"";
    for (const char c : value) shown += c >= ' ' && c <= '~' ? c : '?';
    return shown + "\"";
}

constexpr const char* kTextFormsSetting = "SIFTER_TEXT_FORMS";
constexpr const char* kAcceptedForms =
    "accepted values: cp437, utf8, utf16le, utf16be, comma-separated (default cp437,utf8)";

// The forms a SIFTER_TEXT_FORMS value names, or what is wrong with it.
void readTextForms(const char* value, Process& state) {
    state.textForms = textform::kDefault;
    state.textFormsProblem.clear();
    // Empty is unset, as for the other settings.
    if (value == nullptr || *value == '\0') return;
    static constexpr std::pair<std::string_view, unsigned> kNames[] = {
        {"cp437", textform::kCp437},
        {"utf8", textform::kUtf8},
        {"utf16le", textform::kUtf16le},
        {"utf16be", textform::kUtf16be},
    };
    const std::string_view list = value;
    unsigned forms = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view name = list.substr(start, comma - start);
        unsigned bit = 0;
        for (const auto& [known, form] : kNames) {
            if (name == known) bit = form;
        }
        if (bit == 0) {
            // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) on "=" + a string.
            std::string what = "=";
            what += shownValue(list);
            what +=
                name.empty() ? " holds an empty name" : ": unknown text form " + shownValue(name);
            state.textFormsProblem = kTextFormsSetting + what + "; " + kAcceptedForms;
            return;
        }
        forms |= bit;
        if (comma == list.size()) break;
        start = comma + 1;
    }
    state.textForms = forms;
}

constexpr const char* kArchivesSetting = "SIFTER_ARCHIVES";

// Whether an on/off setting (SIFTER_ARCHIVES, SIFTER_PROGRESS) says on, or in *problem what is
// wrong with it. Empty is the default, off, as for the other settings.
bool readOnOff(const char* name, const char* value, std::string* problem) {
    const std::string_view setting = value != nullptr && *value != '\0' ? value : "off";
    if (setting == "on") return true;
    if (setting != "off") {
        *problem = std::string(name) + "=" + shownValue(setting) +
                   ": unknown value; accepted values: on, off (default off)";
    }
    return false;
}

constexpr const char* kThreadsSetting = "SIFTER_THREADS";

// What is wrong with a SIFTER_THREADS value; the read-ahead reads the number itself, the same way.
void readThreads(const char* value, Process& state) {
    if (detail::readThreadsSetting(value)) return;
    state.threadsProblem = std::string(kThreadsSetting) + "=" + shownValue(value) +
                           ": unknown value; accepted values: a whole number from 0 to " +
                           std::to_string(detail::kThreadsAtMost) +
                           " (default one per processor besides the first, at most " +
                           std::to_string(detail::kDefaultThreads) + ")";
}

constexpr const char* kProgressSetting = "SIFTER_PROGRESS";

}  // namespace

bool archivesOn() {
    return process().archives;
}

unsigned textForms() {
    return process().textForms;
}

Bytes commandTail() {
    return process().tail;
}

int commandArguments() {
    return process().arguments;
}

Bytes environment(const Bytes& name) {
    auto& values = process().environment;
    auto found = values.find(upperCase(name));
    return found == values.end() ? Bytes() : found->second;
}

namespace detail {

void startFiles(int argc, char** argv) {
    closeAllStreams();
    resetSearch();
    startDrives(argc > 0 ? argv[0] : nullptr);

    Process& state = process();
    state = Process{};
    // The host's own PATH is never a DOS PATH. Without one the PATH is the tools directory, and
    // unset when there is none (a program copied alone): no companion is then looked for there.
    const char* path = std::getenv("SIFTER_PATH");
    if (path != nullptr) {
        state.environment["PATH"] = utf8ToCp437(path);
    } else if (!driveTable().drives[25].root.empty()) {
        state.environment["PATH"] = "Z:\\";
    }
    const char* comspec = std::getenv("SIFTER_COMSPEC");
    state.environment["COMSPEC"] = comspec != nullptr ? utf8ToCp437(comspec) : kBuiltInShell;
    readTextForms(std::getenv(kTextFormsSetting), state);
    state.archives =
        readOnOff(kArchivesSetting, std::getenv(kArchivesSetting), &state.archivesProblem);
    readThreads(std::getenv(kThreadsSetting), state);
    state.progress =
        readOnOff(kProgressSetting, std::getenv(kProgressSetting), &state.progressProblem);

    state.tail = commandTailOf(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    state.arguments = std::max(argc - 1, 0);
}

Bytes commandTailOf(const std::vector<std::string>& arguments) {
    std::string tail;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        if (k > 0) tail += ' ';
        tail += arguments[k];
    }
    const std::size_t first = tail.find_first_not_of(' ');
    return utf8ToCp437(first == std::string::npos ? std::string() : tail.substr(first));
}

std::string textFormsProblem() {
    return process().textFormsProblem;
}

std::string archivesProblem() {
    return process().archivesProblem;
}

std::string threadsProblem() {
    return process().threadsProblem;
}

bool progressAsked() {
    return process().progress;
}

std::string progressProblem() {
    return process().progressProblem;
}

void startFilesForTests() {
    closeAllStreams();
    resetReadAhead();
    resetSearch();
    resetDrives();
    setErrorHandler(nullptr);
    Process& state = process();
    state = Process{};
    // The built-in interpreter is there; PATH is unset until a test sets it.
    state.environment["COMSPEC"] = kBuiltInShell;
}

std::vector<std::string> childEnvironment() {
    std::vector<std::string> variables;
    auto ours = [](const std::string& entry) {
        return entry.rfind("SIFTER_DRIVE_", 0) == 0 || entry.rfind("SIFTER_PATH=", 0) == 0 ||
               entry.rfind("SIFTER_COMSPEC=", 0) == 0;
    };
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!ours(*entry)) variables.emplace_back(*entry);
    }
    const auto& drives = driveTable().drives;
    for (int index = 0; index < kDrives; ++index) {
        if (drives[index].root.empty()) continue;
        std::string variable = "SIFTER_DRIVE_";
        variable += static_cast<char>('A' + index);
        variables.push_back(variable + "=" + drives[index].root);
    }
    auto& values = process().environment;
    if (auto found = values.find("PATH"); found != values.end()) {
        variables.push_back("SIFTER_PATH=" + hostSpelling(found->second));
    }
    variables.push_back("SIFTER_COMSPEC=" + hostSpelling(environment("COMSPEC")));
    return variables;
}

}  // namespace detail

namespace testing {

void mapDrive(char letter, const std::string& hostDirectory) {
    int index = (letter | 0x20) - 'a';
    if (index < 0 || index >= detail::kDrives) return;
    detail::mapDriveRoot(letter, hostDirectory);
    Process& state = process();
    if (!state.driveMapped) {
        state.driveMapped = true;
        detail::driveTable().current = index;
    }
}

void setEnvironment(const Bytes& name, const Bytes& value) {
    process().environment[upperCase(name)] = value;
}

}  // namespace testing

}  // namespace dos
