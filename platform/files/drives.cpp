// Drive letters over host directories, DOS paths and the attribute bytes of host entries.
#include "platform/files/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "platform/base/failures.h"
#include "platform/files/directory_cache.h"
#include "platform/files/work_files.h"
#include "platform/text/dos_names.h"

// The build says where the tools directory (drive Z:) lies, relative to the programs' directory.
#ifndef SIFTER_TOOLS_FROM_BIN
#error "SIFTER_TOOLS_FROM_BIN must name the tools directory relative to the programs' directory"
#endif

namespace dos::detail {
namespace {

// Only "\\" divides a DOS path: "/" starts an option or the copy file in a command tail, and
// inside a name it is a character like any other (one no host name holds).
bool isSeparator(char c) {
    return c == '\\';
}

// The host path of the directories below root into path, with room for `more` bytes after it.
void joinHostInto(std::string& path, const std::string& root, const HostDirectories& dirs,
                  std::size_t more = 0) {
    // A '/' before the names, but none doubled after a root that ends in one; none after the last.
    const std::string& joined = dirs.joined();
    const bool rootSlash = !root.empty() && root.back() == '/';
    path.reserve(root.size() + joined.size() + more + 1);
    path.assign(root);
    if (joined.empty()) return;
    if (!rootSlash) path += '/';
    path.append(joined, 0, joined.size() - 1);
}

std::string joinHost(const std::string& root, const HostDirectories& dirs, std::size_t more = 0) {
    std::string path;
    joinHostInto(path, root, dirs, more);
    return path;
}

std::string canonical(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return {};
    return resolved;
}

std::string hostCurrentDirectory() {
    std::string buffer(PATH_MAX, '\0');
    if (getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace {

// The attribute byte from an lstat of an entry; follow stats the link's target.
template <typename Follow>
int attributesFromStat(struct stat info, const std::string& name, Follow follow) {
    int attributes = !name.empty() && name[0] == '.' ? attr::kHidden : 0;
    if (S_ISLNK(info.st_mode)) {
        // A link is seen as its target, except that a link to a directory is a system entry so
        // that no walk follows it (into a loop, or out of the drive).
        if (!follow(&info)) return attributes | attr::kSystem;
        if (S_ISDIR(info.st_mode)) attributes |= attr::kSystem | attr::kDirectory;
    }
    if (S_ISDIR(info.st_mode)) {
        attributes |= attr::kDirectory;
    } else if (!S_ISREG(info.st_mode)) {
        attributes |= attr::kSystem;
    }
    if ((info.st_mode & S_IWUSR) == 0) attributes |= attr::kReadOnly;
    return attributes;
}

}  // namespace

int hostAttributes(const std::string& path, const std::string& name) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return -1;
    // A directory looked at is often read next (a walk's next level): this serves as its stamp.
    if (S_ISDIR(info.st_mode)) noteDirectoryStat(path, info);
    return attributesFromStat(info, name,
                              [&](struct stat* target) { return stat(path.c_str(), target) == 0; });
}

int followedAttributes(const struct stat& info, const std::string& name) {
    return attributesFromStat(info, name, [](struct stat*) { return false; });
}

int hostAttributesAt(int directory, const std::string& name) {
    struct stat info;
    if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    return attributesFromStat(info, name, [&](struct stat* target) {
        return fstatat(directory, name.c_str(), target, 0) == 0;
    });
}

bool quickAttributes(unsigned char type, std::string_view name, int* attributes) {
    int hidden = !name.empty() && name[0] == '.' ? attr::kHidden : 0;
    switch (type) {
        case DT_REG:
            *attributes = hidden;
            return true;
        case DT_DIR:
            *attributes = hidden | attr::kDirectory;
            return true;
        case DT_FIFO:
        case DT_SOCK:
        case DT_CHR:
        case DT_BLK:
            *attributes = hidden | attr::kSystem;
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------

DriveTable& driveTable() {
    static DriveTable table;
    return table;
}

void resetDrives() {
    driveTable() = DriveTable{};
    clearNameCache();
    forgetLocations();
}

void mapDriveRoot(char letter, const std::string& hostDirectory) {
    int index = (letter | 0x20) - 'a';
    if (index < 0 || index >= kDrives) return;
    std::filesystem::path path(hostDirectory);
    if (path.is_relative()) path = std::filesystem::path(hostCurrentDirectory()) / path;
    std::string root = path.lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    driveTable().drives[index] = Drive{root, {}};
    forgetLocations();
}

std::string toolsDirectory(const char* argv0) {
    std::string executable;
    char buffer[PATH_MAX];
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
    if (best >= 0) drives[best].current = std::move(names);
}

int driveHolding(const std::string& hostPath, std::vector<std::string>* below) {
    // Links are followed as far as the path exists.
    std::filesystem::path path(hostPath);
    if (path.is_relative()) path = std::filesystem::path(hostCurrentDirectory()) / path;
    path = path.lexically_normal();
    std::string real = canonical(path.string());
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
        bool inside = real == root || root == "/" ||
                      (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
                       real[root.size()] == '/');
        if (!inside || (best >= 0 && root.size() <= bestLength)) continue;
        best = index;
        bestLength = root.size();
        rest = real.substr(std::min(real.size(), root.size()));
    }
    below->clear();
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) below->push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return best;
}

// ---------------------------------------------------------------------------------------------

std::string_view HostDirectories::back() const {
    if (joined_.empty()) return {};
    const std::size_t end = joined_.size() - 1;  // its '/'
    const std::size_t slash = end == 0 ? std::string::npos : joined_.rfind('/', end - 1);
    const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    return std::string_view(joined_).substr(from, end - from);
}

void HostDirectories::pop_back() {
    joined_.resize(joined_.size() - back().size() - 1);
}

void HostDirectories::assignNames(const std::vector<std::string>& names) {
    joined_.clear();
    for (const std::string& name : names) push_back(name);
}

std::vector<std::string> HostDirectories::names() const {
    std::vector<std::string> names;
    for (std::size_t from = 0; from < joined_.size();) {
        const std::size_t end = joined_.find('/', from);
        names.emplace_back(joined_, from, end - from);
        from = end + 1;
    }
    return names;
}

std::string Location::directoryPath() const {
    return joinHost(root, dirs);
}

void Location::directoryPathInto(std::string& path) const {
    joinHostInto(path, root, dirs);
}

std::string Location::hostPath() const {
    std::string path = joinHost(root, dirs, last.empty() ? 0 : lastHost.size() + 1);
    if (last.empty()) return path;
    if (path.back() != '/') path += '/';
    path += lastHost;
    return path;
}

namespace {

// Directory parts looked up before: (drive, current directory for a relative part, the names as
// typed) to the host names they led to, each followed by a '/' (no host name holds one): a tree
// remembers thousands. Only successes are kept; a remembered one that fails later is looked up
// afresh by its user.
using RememberedLocations = std::unordered_map<std::string, std::string, PathHash, std::equal_to<>>;

RememberedLocations& rememberedLocations() {
    // Never destroyed, as the directory cache.
    static auto* remembered = new RememberedLocations;
    return *remembered;
}

}  // namespace

void forgetLocations() {
    rememberedLocations().clear();
}

namespace {

// The rest of locate: the last name, once the directories are found.
void lastNameOf(Location& location, const std::vector<std::string_view>& names,
                std::size_t directoryNames, bool lastName) {
    if (directoryNames == names.size()) return;

    location.last = names.back();
    if (location.last.find('/') != Bytes::npos) {
        // On the host a "/" would divide the name, even lead out of the drive: such a name stands
        // for no entry, and its host spelling holds none.
        Bytes spelled = location.last;
        for (char& c : spelled) c = c == '/' ? '\x7F' : c;
        location.lastHost = hostSpelling(spelled);
        return;
    }
    if (hasWildcards(location.last)) {
        location.lastHost = hostSpelling(location.last);
        return;
    }
    if (!lastName) {
        auto spellings = exactSpellings(location.last);
        location.lastHost = std::move(spellings.first);
        location.exact = spellings.second.empty();
        return;
    }
    Bytes name = location.last;
    auto found = findEntry(location.directoryPath(), name);
    if (!found && name.back() == '.' && name.find_first_not_of('.') != Bytes::npos) {
        // A DOS name never ends with a dot: "NAME." names NAME, for an open as for a test, and
        // makes NAME. A host entry spelt with the dot is still taken first. A name of dots alone
        // keeps them: "..." must not become the directory above.
        name.pop_back();
        found = findEntry(location.directoryPath(), name);
    }
    location.lastExists = found.has_value();
    location.lastHost = found ? *found : hostSpelling(withoutStandIns(name));
}

// A work file whose bytes are kept in the private directory: there under its own name, which is
// also its one exact spelling.
Location privateWorkFile(Location location, const Bytes& name, const std::string& host,
                         bool lastName) {
    static std::string why;
    why.clear();
    location.root = privateWorkDirectory(&why);
    if (location.root.empty()) {
        noteReason(why.c_str());
        location.failure = Condition::Other;
        return location;
    }
    location.last = name;
    location.lastHost = host;
    location.exact = true;
    struct stat info;
    if (lastName) location.lastExists = lstat(location.hostPath().c_str(), &info) == 0;
    return location;
}

}  // namespace

Location locate(const Bytes& path, Lookup lookup, bool lastName) {
    Location location;
    auto& table = driveTable();
    std::size_t at = 0;
    location.drive = table.current;
    if (path.size() >= 2 && path[1] == ':') {
        char letter = static_cast<char>(path[0] | 0x20);
        if (letter < 'a' || letter > 'z') {
            location.failure = Condition::PathNotFound;
            return location;
        }
        location.drive = letter - 'a';
        at = 2;
    }
    const Drive& drive = table.drives[location.drive];
    if (drive.root.empty()) {
        location.failure = Condition::PathNotFound;
        return location;
    }
    if (path.find('\0') != Bytes::npos) {
        location.failure = Condition::Other;
        return location;
    }
    location.root = drive.root;
    const bool absolute = at < path.size() && isSeparator(path[at]);
    if (absolute) ++at;

    // The names of the path, as parts of it; one list for every look-up of the thread, which
    // keeps its room.
    thread_local std::vector<std::string_view> names;
    names.clear();
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        if (end > at) names.emplace_back(path.data() + at, end - at);
        at = end + 1;
    }
    bool endsInDirectory =
        path.empty() || isSeparator(path.back()) || (path.size() == 2 && path[1] == ':');
    std::size_t directoryNames = endsInDirectory ? names.size() : names.size() - 1;
    if (!endsInDirectory && (names.back() == "." || names.back() == "..")) {
        directoryNames = names.size();
    }

    // A work file in the root of C: may be kept in the run's private directory instead.
    if (location.drive == 2 && names.size() == 1 && directoryNames == 0 &&
        (absolute || drive.current.empty())) {
        const Bytes name(names[0]);
        if (std::string work = privateWorkFileName(name); !work.empty()) {
            return privateWorkFile(std::move(location), name, work, lastName);
        }
    }

    // The keys of the directory part and of each part of it, remembered under every one: one
    // string, whose first ends[0] bytes stand for the drive's directory itself (or the current
    // one) and first ends[k] bytes for the first k names. Both keep their room for the thread's
    // next look-up.
    thread_local std::string key;
    thread_local std::vector<std::size_t> ends;
    key.clear();
    ends.clear();
    key += static_cast<char>('A' + location.drive);
    if (!absolute) {
        for (const auto& name : drive.current) {
            key += '/';
            key += name;
        }
    }
    key += '\x01';
    ends.push_back(key.size());
    for (std::size_t k = 0; k < directoryNames; ++k) {
        key += names[k];
        key += '\\';
        ends.push_back(key.size());
    }
    auto& remembered = rememberedLocations();
    auto keyOf = [&](std::size_t k) { return std::string_view(key).substr(0, ends[k]); };
    auto remember = [&](std::size_t k) {
        if (auto hit = remembered.find(keyOf(k)); hit != remembered.end()) {
            hit->second = location.dirs.joined();
        } else {
            remembered.emplace(keyOf(k), location.dirs.joined());
        }
    };
    std::size_t done = 0;
    bool recalled = false;
    if (lookup == Lookup::Remembered) {
        // The longest part of it looked up before: most often all of it (the files of one
        // directory, one after the other).
        for (std::size_t k = directoryNames + 1; k > 0 && !recalled; --k) {
            auto hit = remembered.find(keyOf(k - 1));
            if (hit == remembered.end()) continue;
            location.dirs.assignJoined(hit->second);
            location.remembered = true;
            done = k - 1;
            recalled = true;
        }
    }
    if (!recalled) {
        if (stat(location.root.c_str(), &location.directoryInfo) != 0 ||
            !S_ISDIR(location.directoryInfo.st_mode)) {
            location.failure = Condition::DiskNotReady;
            return location;
        }
        location.directoryLooked = true;
        if (!absolute) location.dirs.assignNames(drive.current);
        remember(0);
    }

    for (std::size_t k = done; k < directoryNames; ++k) {
        const std::string_view name = names[k];
        if (name == "..") {
            // Never above the drive's own directory.
            if (location.dirs.empty()) {
                location.failure = Condition::PathNotFound;
                return location;
            }
            location.dirs.pop_back();
            location.directoryLooked = false;
        } else if (name != ".") {
            bool looked = false;
            auto found = findDirectory(location.directoryPath(), Bytes(name),
                                       &location.directoryInfo, &looked);
            if (!found) {
                location.failure = Condition::PathNotFound;
                return location;
            }
            location.dirs.push_back(*found);
            location.directoryLooked = looked;
        }
        if (remembered.size() > 16 * 1024) remembered.clear();
        remember(k + 1);
    }
    lastNameOf(location, names, directoryNames, lastName);
    return location;
}

Bytes directoryText(int drive) {
    Bytes text;
    text += static_cast<char>('A' + drive);
    text += ":\\";
    const auto& names = driveTable().drives[drive].current;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0) text += '\\';
        text += dosName(names[k]);
    }
    return text;
}

Condition conditionFor(int error, bool lastName) {
    switch (error) {
        case ENOENT:
            return lastName ? Condition::FileNotFound : Condition::PathNotFound;
        case ENOTDIR:
            return Condition::PathNotFound;
        default:
            return Condition::Other;
    }
}

}  // namespace dos::detail

namespace dos {

PathParts splitPath(const Bytes& path) {
    const std::size_t backslash = path.rfind('\\');
    if (backslash == Bytes::npos) return {Bytes(), path, false};
    return {path.substr(0, backslash), path.substr(backslash + 1), true};
}

Bytes directoryPrefix(const Bytes& directory) {
    Bytes prefix = directory;
    while (!prefix.empty() && prefix.back() == '\\') prefix.pop_back();
    prefix += '\\';
    return prefix;
}

}  // namespace dos
