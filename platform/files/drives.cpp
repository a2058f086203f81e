// Drive letters over host directories: the table, its start from the environment and the host's
// current directory, and drive Z:, the tools directory.
#include "platform/files/drives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/files/directory_cache.h"
#include "platform/files/inside_drive.h"

// The build says where the tools directory (drive Z:) lies, relative to the programs' directory.
#ifndef SIFTER_TOOLS_FROM_BIN
#error "SIFTER_TOOLS_FROM_BIN must name the tools directory relative to the programs' directory"
#endif

namespace dos::detail {
namespace {

// realpath needs every component to exist, so "" stands for a path that is missing or can't be
// resolved; the callers test for it.
std::string canonical(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return {};
    return resolved;
}

std::string hostCurrentDirectory() {
    std::string buffer(PATH_MAX, '\0');
    if (getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
    // getcwd ends its text with a NUL inside the PATH_MAX characters; without the cut, the zeros
    // after it would go into every path joined from this one.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

DriveTable& driveTable() {
    static DriveTable table;
    return table;
}

// What the caches and open directories hold was found under the old roots, so it goes together
// with the table.
void resetDrives() {
    driveTable() = DriveTable{};
    clearNameCache();
    forgetLocations();
    closeDriveDirectories();
}

// The result refers into the table, so a later mapping of that drive changes it; kNone is static
// so that the reference outlives the call.
const std::string& driveRootOf(const Bytes& path) {
    static const std::string kNone;
    const DriveTable& table = driveTable();
    if (path.size() < 2 || path[1] != ':') return table.drives[table.current].root;
    // Setting bit 0x20 folds the case: 'C' (0x43) becomes 'c' (0x63), index 2. Characters that
    // aren't letters fall outside 0 to 25.
    const int index = (path[0] | 0x20) - 'a';
    return index >= 0 && index < kDrives ? table.drives[index].root : kNone;
}

void mapDriveRoot(char letter, const std::string& hostDirectory) {
    int index = (letter | 0x20) - 'a';
    if (index < 0 || index >= kDrives) return;
    std::filesystem::path path(hostDirectory);
    if (path.is_relative()) path = std::filesystem::path(hostCurrentDirectory()) / path;
    // Normalising is done on the text alone, so the directory need not exist: "/srv/a/../b/"
    // becomes "/srv/b/", and the loop then takes off the last '/', though a root of "/" keeps its
    // own.
    std::string root = path.lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // The current directory starts again at the root, as names kept from before would belong to
    // the old one.
    driveTable().drives[index] = Drive{root, {}};
    forgetLocations();
    closeDriveDirectories();
}

std::string toolsDirectory(const char* argv0) {
    std::string executable;
    char buffer[PATH_MAX];
    // readlink writes no NUL at the end, hence the length given to assign.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) {
        executable.assign(buffer, static_cast<std::size_t>(length));
    } else if (argv0 != nullptr && std::string(argv0).find('/') != std::string::npos) {
        executable = canonical(argv0);
    }
    if (executable.empty()) return {};
    std::filesystem::path tools =
        std::filesystem::path(executable).parent_path() / SIFTER_TOOLS_FROM_BIN;
    return tools.lexically_normal().string();
}

// The order matters: the environment is read first, the defaults fill only letters still without a
// root, and the current drive is picked once all are mapped.
void startDrives(const char* argv0) {
    resetDrives();
    for (int index = 0; index < kDrives; ++index) {
        std::string variable = "SIFTER_DRIVE_";
        variable += static_cast<char>('A' + index);
        const char* value = std::getenv(variable.c_str());
        if (value != nullptr && *value != '\0') mapDriveRoot(static_cast<char>('A' + index), value);
    }
    auto& drives = driveTable().drives;
    std::string here = hostCurrentDirectory();
    if (drives[2].root.empty()) mapDriveRoot('C', here);
    if (drives[25].root.empty()) {
        // A program copied without its tools directory has no drive Z:.
        std::string tools = toolsDirectory(argv0);
        if (!tools.empty() && isDirectory(tools)) mapDriveRoot('Z', tools);
    }

    // The drive whose directory holds the host's current directory most closely is current.
    std::vector<std::string> names;
    const int best = driveHolding(here, &names);
    driveTable().current = best >= 0 ? best : 2;
    // With no drive found, the names are those below "/" and fit no drive, so they are dropped.
    if (best >= 0) drives[best].current = std::move(names);
}

int driveHolding(const std::string& hostPath, std::vector<std::string>* below) {
    // Links are followed as far as the path exists.
    std::filesystem::path path(hostPath);
    if (path.is_relative()) path = std::filesystem::path(hostCurrentDirectory()) / path;
    path = path.lexically_normal();
    std::string real = canonical(path.string());
    // A missing last name is put back on its resolved parent; if the parent is missing too, the
    // normalised text serves unresolved.
    if (real.empty()) {
        const std::string parent = canonical(path.parent_path().string());
        real = parent.empty() ? path.string()
                              : (parent == "/" ? "" : parent) + "/" + path.filename().string();
    }
    std::size_t bestLength = 0;
    int best = -1;
    std::string rest = real;
    const auto& drives = driveTable().drives;
    for (int k = 0; k < kDrives; ++k) {
        int index = (k + 2) % kDrives;  // C: first, so that it wins a tie
        if (drives[index].root.empty()) continue;
        std::string root = canonical(drives[index].root);
        if (root.empty()) continue;
        // The '/' test keeps "/srv/a" from holding "/srv/ab". A root of "/" is let through apart,
        // since it already ends in the '/' looked for.
        bool inside = real == root || root == "/" ||
                      (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
                       real[root.size()] == '/');
        // Only a strictly longer root replaces the best so far, so the first one tried wins a tie.
        if (!inside || (best >= 0 && root.size() <= bestLength)) continue;
        best = index;
        bestLength = root.size();
        rest = real.substr(std::min(real.size(), root.size()));
    }
    below->clear();
    std::size_t start = 0;
    // Empty pieces are skipped: "/b/c" gives "b" and "c", and an empty rest gives no names.
    while (start <= rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) below->push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return best;
}

}  // namespace dos::detail
