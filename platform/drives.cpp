// Drive letters over host directories, DOS paths, and host names seen in code page 437.
#include "platform/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>

#include "platform/internal.h"

namespace dos::detail {
namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Decodes one UTF-8 character at text[i]; returns its length, or 0 when the bytes there are not
// a well-formed character.
std::size_t decodeUtf8(const std::string& text, std::size_t i, char32_t* codePoint) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
    // upset the comparisons and shifts below.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char first = byte(i);
    if (first < 0x80) {
        *codePoint = first;
        return 1;
    }
    std::size_t length;
    char32_t value;
    char32_t minimum;
    // The leading bits give the length and the remaining bits start the value. For the bytes C3
    // A9, the first leaves 3, and the second adds its low six bits: (3 << 6) | 0x29 is 0xE9.
    if ((first & 0xE0) == 0xC0) {
        length = 2, value = first & 0x1Fu, minimum = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, value = first & 0x0Fu, minimum = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, value = first & 0x07u, minimum = 0x10000;
    } else {
        // A continuation byte, or a lead byte of 0xF8 and above, cannot start a character.
        return 0;
    }
    // This must come before the loop, which reads up to length - 1 bytes past the first one.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i + k) & 0x3Fu);
    }
    // Refuses overlong forms, surrogates and values beyond Unicode. C0 80, for example, decodes to
    // 0, which is below the two-byte minimum of 0x80. Accepting such forms would let different
    // byte sequences stand for the same character.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}

// Works on code page 437 bytes, not on Unicode. Bytes outside a-z and the listed cases map to
// themselves, so names that differ in those bytes stay different when compared.
unsigned char foldByte(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
    switch (c) {
        case 0x84:
            return 0x8E;
        case 0x94:
            return 0x99;
        case 0x81:
            return 0x9A;
        case 0x82:
            return 0x90;
        case 0xA4:
            return 0xA5;
        case 0x86:
            return 0x8F;
        case 0x87:
            return 0x80;
        default:
            return c;
    }
}

// Iterative matching with a single fallback point: starAt remembers the latest "*" and resumeAt
// the first name character it has not taken. Earlier stars need no retry, because a later star can
// absorb whatever they could have absorbed. Both arguments must already be folded, as characters
// are compared exactly.
bool globMatch(const Bytes& pattern, const Bytes& name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = Bytes::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != Bytes::npos) {
            // The star takes one more character and the rest of the pattern is tried again from
            // there. Since resumeAt only grows, the loop ends.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up here, so what is left of the pattern may consist of stars only: "AB*"
    // matches "AB", but "AB?" does not.
    return p == pattern.size();
}

std::string joinHost(const std::string& root, const std::vector<std::string>& names) {
    std::string path = root;
    for (const auto& name : names) {
        // Avoids a double slash when the root is "/": that root with "a" and "b" gives "/a/b".
        // With no names the root comes back unchanged.
        if (path.empty() || path.back() != '/') path += '/';
        path += name;
    }
    return path;
}

// Resolves links and dot components through the file system, so the path must exist. An empty
// string reports failure, and the callers test for it or compare against it.
std::string canonical(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return {};
    return resolved;
}

std::string hostCurrentDirectory() {
    std::string buffer(PATH_MAX, '\0');
    if (getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
    // getcwd writes a terminated string into a larger buffer. Without this cut the result would
    // keep its trailing zero bytes and spoil later joins and comparisons.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

// The tools directory: <directory of the executable>/../libexec/sifter.
std::string toolsDirectory(const char* argv0) {
    std::string executable;
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) {
        // readlink does not terminate its result, so the returned length has to be used.
        executable.assign(buffer, static_cast<std::size_t>(length));
    } else if (argv0 != nullptr && std::string(argv0).find('/') != std::string::npos) {
        // Used only when the link cannot be read. A bare command name was found through PATH and
        // says nothing about its directory, so argv0 counts only if it contains a slash.
        executable = canonical(argv0);
    }
    if (executable.empty()) return {};
    std::filesystem::path tools =
        std::filesystem::path(executable).parent_path() / ".." / "libexec" / "sifter";
    // The ".." is removed by text alone: /opt/x/bin/app leads to /opt/x/libexec/sifter, whether or
    // not that directory exists.
    return tools.lexically_normal().string();
}

// Positive results of case-insensitive look-ups: (host directory, folded name) to host name.
// An entry is always checked again before it is used, so a stale one costs one look-up.
std::unordered_map<std::string, std::string>& foldCache() {
    static std::unordered_map<std::string, std::string> cache;
    return cache;
}

bool entryExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The host name of an entry of a directory for a typed name: the exact spelling first (as its
// host form, then as the bytes given), then any entry whose name matches with case ignored.
std::optional<std::string> findEntry(const std::string& directory, const Bytes& name) {
    std::string spelled = hostSpelling(name);
    std::string prefix = directory.back() == '/' ? directory : directory + '/';
    if (entryExists(prefix + spelled)) return spelled;
    // Finds entries whose host name is not valid UTF-8, or has characters outside code page 437.
    // dosName shows those bytes unchanged, so they can come back here as they are.
    if (spelled != name && entryExists(prefix + name)) return name;

    Bytes folded = foldName(name);
    std::string key = directory + '\0' + folded;
    auto& cache = foldCache();
    if (auto hit = cache.find(key); hit != cache.end()) {
        // The file may have been renamed or removed since it was cached. In that case the entry is
        // dropped and the directory is read afresh.
        if (entryExists(prefix + hit->second)) return hit->second;
        cache.erase(hit);
    }
    int error = 0;
    std::optional<std::string> best;
    for (const auto& entry : readHostDirectory(directory, &error)) {
        // Several host names can fold to the same form. Keeping the lowest in byte order gives the
        // same answer however the directory happens to be ordered.
        if (entry.folded == folded && (!best || entry.host < *best)) best = entry.host;
    }
    if (best) {
        if (cache.size() > 4096) cache.clear();
        cache.emplace(std::move(key), *best);
    }
    return best;
}

// Uses stat where entryExists uses lstat, so a link to a directory passes and can be walked
// through in a typed path.
bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Bytes dosName(const std::string& hostName) {
    Bytes out;
    out.reserve(hostName.size());
    for (std::size_t i = 0; i < hostName.size();) {
        char32_t c;
        std::size_t length = decodeUtf8(hostName, i, &c);
        // Falls back to the complete host name, not just the part not yet converted, so the caller
        // never gets half-converted text.
        if (length == 0) return hostName;
        int byte = unicodeToCp437(c);
        if (byte < 0) return hostName;
        out += static_cast<char>(byte);
        i += length;
    }
    return out;
}

std::string hostSpelling(const Bytes& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // The result can be longer than the input, because one CP437 byte from 0x80 up becomes
            // a UTF-8 sequence of several bytes.
            out += cp437Utf8(byte);
        }
    }
    return out;
}

Bytes utf8ToCp437(const std::string& text) {
    Bytes out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c;
        std::size_t length = decodeUtf8(text, i, &c);
        if (length == 0) {
            // The bad byte is copied and only that byte is skipped, so damage in one place does
            // not swallow the characters after it.
            out += text[i++];
            continue;
        }
        int byte = unicodeToCp437(c);
        if (byte >= 0) {
            out += static_cast<char>(byte);
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

Bytes foldName(const Bytes& name) {
    Bytes out(name);
    for (auto& c : out) c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
    return out;
}

bool hasWildcards(const Bytes& name) {
    return name.find_first_of("*?") != Bytes::npos;
}

bool wildcardMatch(const Bytes& foldedPattern, const Bytes& foldedName) {
    if (globMatch(foldedPattern, foldedName)) return true;
    // "NAME.*" also takes NAME without an extension, as "*.*" takes every name.
    std::size_t size = foldedPattern.size();
    // Only a name without a dot gets the second try. "*.*" is cut to "*" and then takes
    // "MAKEFILE", while "A.*" is cut to "A" and still refuses "AB".
    return size >= 2 && foldedPattern.compare(size - 2, 2, ".*") == 0 &&
           foldedName.find('.') == Bytes::npos &&
           globMatch(foldedPattern.substr(0, size - 2), foldedName);
}

std::vector<HostEntry> readHostDirectory(const std::string& directory, int* error) {
    std::vector<HostEntry> entries;
    *error = 0;
    // O_DIRECTORY makes the open fail on anything but a directory, and O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
        *error = errno;
        // fdopendir takes over the descriptor only on success, so after a failure it must be
        // closed here. errno has been saved by then.
        if (fd >= 0) ::close(fd);
        return entries;
    }
    while (dirent* entry = readdir(dir)) {
        std::string host = entry->d_name;
        if (host == "." || host == "..") continue;
        Bytes name = dosName(host);
        Bytes folded = foldName(name);
        entries.push_back({std::move(host), std::move(name), std::move(folded), entry->d_type});
    }
    closedir(dir);
    return entries;
}

// Returns -1 when the entry itself cannot be examined. The path is used for the file system calls,
// while the name serves only to mark names with a leading dot as hidden.
int hostAttributes(const std::string& path, const std::string& name) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return -1;
    int attributes = !name.empty() && name[0] == '.' ? attr::kHidden : 0;
    if (S_ISLNK(info.st_mode)) {
        // A link is seen as its target, except that a link to a directory is a system entry so
        // that no walk follows it (into a loop, or out of the drive).
        if (stat(path.c_str(), &info) != 0) return attributes | attr::kSystem;
        // From here on info describes the target, so the tests below, including the one for write
        // permission, judge the target and not the link.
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

// Answers from the type that the directory read already supplied, which saves a stat per entry.
// False means the type is not enough, as with links and unknown types; *attributes is then left
// untouched.
bool quickAttributes(unsigned char type, const std::string& name, int* attributes) {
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
    // One table shared by the whole process, built on first use. resetDrives assigns into it
    // instead of replacing it, so references to it stay valid.
    static DriveTable table;
    return table;
}

void resetDrives() {
    driveTable() = DriveTable{};
    // Cached names belong to the old mapping, so they are dropped together with it.
    foldCache().clear();
}

// Setting bit 0x20 makes the letter lower case: 'C' (0x43) becomes 'c' and gives index 2. Letters
// out of range are ignored. Mapping a drive again also puts its current directory back to the
// root.
void mapDriveRoot(char letter, const std::string& hostDirectory) {
    int index = (letter | 0x20) - 'a';
    if (index < 0 || index >= kDrives) return;
    std::filesystem::path path(hostDirectory);
    // Relative directories are fixed to the current directory at this moment, so a later change of
    // directory does not move the drive.
    if (path.is_relative()) path = std::filesystem::path(hostCurrentDirectory()) / path;
    std::string root = path.lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    driveTable().drives[index] = Drive{root, {}};
}

// The order matters: the old mapping is cleared, the environment is applied, and only then do C:
// and Z: get defaults if they are still free. The current drive is chosen last, when every root is
// known.
void startDrives(const char* argv0) {
    resetDrives();
    for (int index = 0; index < kDrives; ++index) {
        std::string variable = "SIFTER_DRIVE_";
        variable += static_cast<char>('A' + index);
        const char* value = std::getenv(variable.c_str());
        // A variable that is set but empty counts as not set.
        if (value != nullptr && *value != '\0') mapDriveRoot(static_cast<char>('A' + index), value);
    }
    auto& drives = driveTable().drives;
    std::string here = hostCurrentDirectory();
    if (drives[2].root.empty()) mapDriveRoot('C', here);
    if (drives[25].root.empty()) {
        std::string tools = toolsDirectory(argv0);
        if (!tools.empty()) mapDriveRoot('Z', tools);
    }

    // The drive whose directory holds the host's current directory most closely is current;
    // C: wins a tie.
    std::string realHere = canonical(here);
    std::size_t bestLength = 0;
    int best = -1;
    std::string below;
    for (int k = 0; k < kDrives; ++k) {
        // The scan starts at C: and wraps round to A: and B: at the end. As an equally long root
        // does not replace the best one, C: keeps a tie.
        int index = (k + 2) % kDrives;
        if (drives[index].root.empty()) continue;
        std::string root = canonical(drives[index].root);
        if (root.empty()) continue;
        // The slash test stops partial names from matching: /home/user is not inside /home/u. The
        // root "/" needs its own case, because the character after it is already the start of a
        // name.
        bool inside = realHere == root || root == "/" ||
                      (realHere.size() > root.size() &&
                       realHere.compare(0, root.size(), root) == 0 && realHere[root.size()] == '/');
        if (!inside || (best >= 0 && root.size() <= bestLength)) continue;
        best = index;
        bestLength = root.size();
        // The limit matters when the current directory could not be resolved: realHere is then
        // empty, "/" still counts as holding it, and substr would throw for a start beyond the
        // end.
        below = realHere.substr(std::min(realHere.size(), root.size()));
    }
    driveTable().current = best >= 0 ? best : 2;
    if (best < 0) return;
    std::vector<std::string> names;
    std::size_t start = 0;
    // Splits the remainder and skips empty pieces, so a leading slash does no harm. With the root
    // /home/u and the current directory /home/u/src/a, "/src/a" becomes the names "src" and "a".
    while (start <= below.size()) {
        std::size_t end = below.find('/', start);
        if (end == std::string::npos) end = below.size();
        if (end > start) names.push_back(below.substr(start, end - start));
        start = end + 1;
    }
    drives[best].current = std::move(names);
}

// ---------------------------------------------------------------------------------------------

std::string Location::directoryPath() const {
    return joinHost(root, dirs);
}

std::string Location::hostPath() const {
    std::string path = directoryPath();
    // An empty last name means that the location is the directory itself.
    if (last.empty()) return path;
    if (path.back() != '/') path += '/';
    return path + lastHost;
}

// Turns a typed path into a drive, a list of directories in host spelling, and a last name.
// Directories must exist, but the last name need not, so a file about to be created can be located
// too. Problems are reported in failure, and the fields filled so far stay as they are. With "src"
// current, "..\docs\*.txt" gives the directory "docs" and the last name "*.txt".
Location locate(const Bytes& path) {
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
    // A zero byte would cut the path short in the host calls, and it would also confuse the cache
    // keys of findEntry.
    if (path.find('\0') != Bytes::npos) {
        location.failure = Condition::Other;
        return location;
    }
    location.root = drive.root;
    if (!isDirectory(location.root)) {
        location.failure = Condition::DiskNotReady;
        return location;
    }
    if (at < path.size() && isSeparator(path[at])) {
        ++at;
    } else {
        // Without a leading separator the path starts in the current directory of the chosen
        // drive, so "D:x" depends on D:'s own directory even when another drive is current.
        location.dirs = drive.current;
    }

    std::vector<Bytes> names;
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        // Repeated separators produce no empty names, so "a\\b" and "a\b" give the same list.
        if (end > at) names.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    bool endsInDirectory =
        path.empty() || isSeparator(path.back()) || (path.size() == 2 && path[1] == ':');
    // The subtraction cannot wrap: a path that is neither empty, nor a bare drive, nor closed by a
    // separator has at least one name.
    std::size_t directoryNames = endsInDirectory ? names.size() : names.size() - 1;
    // "." and ".." name directories even without a separator after them, so they go through the
    // loop and last stays empty.
    if (!endsInDirectory && (names.back() == "." || names.back() == "..")) {
        directoryNames = names.size();
    }

    for (std::size_t k = 0; k < directoryNames; ++k) {
        const Bytes& name = names[k];
        if (name == ".") continue;
        if (name == "..") {
            // Never above the drive's own directory.
            if (location.dirs.empty()) {
                location.failure = Condition::PathNotFound;
                return location;
            }
            // Goes up by dropping the last name rather than asking the host. After a step through
            // a linked directory, ".." therefore returns to where the link was, and not to the
            // parent of its target.
            location.dirs.pop_back();
            continue;
        }
        std::string directory = location.directoryPath();
        auto found = findEntry(directory, name);
        if (!found || !isDirectory(directory + (directory.back() == '/' ? "" : "/") + *found)) {
            location.failure = Condition::PathNotFound;
            return location;
        }
        // Stores the host's own spelling, so paths built from dirs need no second case-insensitive
        // search.
        location.dirs.push_back(*found);
    }
    if (directoryNames == names.size()) return location;

    location.last = names.back();
    if (hasWildcards(location.last)) {
        // A pattern names no single entry, so it is only converted and not looked up.
        location.lastHost = hostSpelling(location.last);
        return location;
    }
    auto found = findEntry(location.directoryPath(), location.last);
    location.lastExists = found.has_value();
    // For a name that does not exist yet, the typed name in host spelling is what a new file would
    // be called.
    location.lastHost = found ? *found : hostSpelling(location.last);
    return location;
}

// The root gives "C:\" and the names "src" and "a" give "C:\src\a"; the prefix already ends in a
// backslash, so the first name gets none. The drive number indexes the table unchecked and must be
// in range.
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

// The host reports ENOENT for a missing file and for a missing directory on the way to it. The
// caller says through lastName which of the two applies.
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
