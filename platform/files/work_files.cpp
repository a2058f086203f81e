// The work files' place: the root of C: or a private directory of the run, made on first use and
// removed at every end of the program.
#include "platform/files/work_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dos::detail {
namespace {

// The three names, as they stand in the root of C: (and in the private directory).
constexpr const char* kWorkNames[] = {"DRCT$$$2.DAT", "DRCT$$$$.DAT", "DRCT$$$3.DAT"};
constexpr int kWorkNameCount = 3;

WorkFilePlace place = WorkFilePlace::Private;

// The private directory and its files' host paths, kept as plain characters so that a signal
// handler can remove them.
volatile std::sig_atomic_t directoryMade = 0;
char directoryPath[PATH_MAX];
char filePaths[kWorkNameCount][PATH_MAX];

// Where the directory is made: under $XDG_RUNTIME_DIR, else $TMPDIR, else the system's temporary
// directory; the first of them that is set and lets this user make a directory in it.
std::string makeDirectory(std::string* why) {
    const char* candidates[] = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), P_tmpdir};
    for (const char* base : candidates) {
        if (base == nullptr || *base == '\0') continue;
        std::string pattern = base;
        while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
        pattern += "/sifter-XXXXXX";
        if (pattern.size() + 1 + std::strlen(kWorkNames[0]) >= PATH_MAX) continue;
        // mkdtemp makes it with mode 0700, under a name no other run has.
        if (mkdtemp(pattern.data()) != nullptr) return pattern;
        if (why->empty()) {
            *why = "no private directory for the work files could be made in " + std::string(base) +
                   ": " + std::strerror(errno);
        }
    }
    if (why->empty()) *why = "no directory for the work files' private directory";
    return {};
}

}  // namespace

std::optional<std::string> startWorkFiles() {
    removeWorkFiles();
    const char* setting = std::getenv("SIFTER_WORK_FILES");
    const std::string value = setting != nullptr ? setting : "";
    if (value.empty() || value == "private") {
        place = WorkFilePlace::Private;
    } else if (value == "drive") {
        place = WorkFilePlace::Drive;
    } else {
        return "SIFTER_WORK_FILES=" + value +
               " is no setting: \"private\" (the default) keeps the work files in a directory of "
               "the run's own, \"drive\" in the root of C: as on DOS";
    }
    return std::nullopt;
}

void setWorkFilePlace(WorkFilePlace newPlace) {
    removeWorkFiles();
    place = newPlace;
}

std::string privateWorkFileName(const Bytes& name) {
    if (place != WorkFilePlace::Private) return {};
    const Bytes upper = upperCase(name);
    for (const char* work : kWorkNames) {
        if (upper == work) return work;
    }
    return {};
}

std::string privateWorkDirectory(std::string* why) {
    if (directoryMade) return directoryPath;
    const std::string made = makeDirectory(why);
    if (made.empty()) return {};
    std::snprintf(directoryPath, sizeof directoryPath, "%s", made.c_str());
    for (int k = 0; k < kWorkNameCount; ++k) {
        std::snprintf(filePaths[k], sizeof filePaths[k], "%s/%s", made.c_str(), kWorkNames[k]);
    }
    directoryMade = 1;
    // An end that passes by finish (a return from main, std::exit) removes it too.
    static bool atExitRegistered = false;
    if (!atExitRegistered) atExitRegistered = std::atexit(removeWorkFiles) == 0;
    return directoryPath;
}

bool privateWorkFileMade(const std::string& host) {
    if (!directoryMade) return false;
    const std::string path = std::string(directoryPath) + "/" + host;
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

void removeWorkFiles() {
    removeWorkFilesFromSignal();
}

void removeWorkFilesFromSignal() {
    if (!directoryMade) return;
    directoryMade = 0;
    // unlink and rmdir are async-signal-safe; only the run's own names are ever in there.
    for (const char* path : filePaths) unlink(path);
    rmdir(directoryPath);
}

}  // namespace dos::detail
