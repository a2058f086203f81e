// Host names seen in code page 437, wildcards, and the case-insensitive look-up of typed names.
#include "platform/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "platform/cp437.h"

namespace dos::detail {
namespace {

// On a mismatch this goes back only to the latest "*" and lets it take one more character. With
// "A*C" and "ABCC" the star grows to "B", the first C matches, one character is left over, so the
// star grows to "BC" and the second C ends the match.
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
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Positive results of case-insensitive look-ups: (host directory, upper-cased name) to host
// name. An entry is always checked again before it is used, so a stale one costs one look-up.
std::unordered_map<std::string, std::string>& foldCache() {
    static std::unordered_map<std::string, std::string> cache;
    return cache;
}

// lstat does not follow links, so a link whose target is gone still counts as an entry.
bool entryExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace

Bytes dosName(const std::string& hostName) {
    Bytes out;
    out.reserve(hostName.size());
    const std::string_view rest(hostName);
    for (std::size_t i = 0; i < hostName.size();) {
        char32_t c;
        const std::size_t length = decodeUtf8(rest.substr(i), &c);
        // One character that fails gives up the whole conversion, so a result is either all CP437
        // or exactly the host bytes, never a mixture. findEntry relies on this when it tries the
        // typed bytes unconverted.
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
            out += cp437Utf8(byte);
        }
    }
    return out;
}

Bytes utf8ToCp437(const std::string& text) {
    Bytes out;
    out.reserve(text.size());
    const std::string_view rest(text);
    for (std::size_t i = 0; i < text.size();) {
        char32_t c;
        const std::size_t length = decodeUtf8(rest.substr(i), &c);
        if (length == 0) {
            // Moving on by a single byte lets decoding pick up again at the next well-formed
            // character.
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

bool hasWildcards(const Bytes& name) {
    return name.find_first_of("*?") != Bytes::npos;
}

bool wildcardMatch(const Bytes& upperPattern, const Bytes& upperName) {
    if (globMatch(upperPattern, upperName)) return true;
    // "NAME.*" also takes NAME without an extension, as "*.*" takes every name.
    std::size_t size = upperPattern.size();
    // For "README.*" and "README" the first match fails on the dot, then the pattern cut to
    // "README" succeeds. The check for a dot keeps this second try away from names that have an
    // extension.
    return size >= 2 && upperPattern.compare(size - 2, 2, ".*") == 0 &&
           upperName.find('.') == Bytes::npos &&
           globMatch(upperPattern.substr(0, size - 2), upperName);
}

std::vector<HostEntry> readHostDirectory(const std::string& directory, int* error) {
    std::vector<HostEntry> entries;
    *error = 0;
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
        *error = errno;
        // The error is stored before this close, which could overwrite errno. After a successful
        // fdopendir the stream owns the descriptor and closedir releases both.
        if (fd >= 0) ::close(fd);
        return entries;
    }
    while (dirent* entry = readdir(dir)) {
        std::string host = entry->d_name;
        if (host == "." || host == "..") continue;
        Bytes name = dosName(host);
        Bytes folded = upperCase(name);
        // The folded form has to be computed before this line, because name is moved from here.
        entries.push_back({std::move(host), std::move(name), std::move(folded), entry->d_type});
    }
    closedir(dir);
    return entries;
}

// Tries the cheap direct checks first, then the cache, and reads the whole directory only when
// both fail. The directory must not be empty, since its last character is examined. A directory
// that cannot be read gives the same empty result as a missing name.
std::optional<std::string> findEntry(const std::string& directory, const Bytes& name) {
    // On the host "/" would divide the name and reach some other entry: no entry holds one.
    if (name.find('/') != Bytes::npos) return std::nullopt;
    std::string spelled = hostSpelling(name);
    std::string prefix = directory.back() == '/' ? directory : directory + '/';
    if (entryExists(prefix + spelled)) return spelled;
    if (spelled != name && entryExists(prefix + name)) return name;

    Bytes folded = upperCase(name);
    // A host path cannot contain a zero byte, so the separator keeps the directory and name parts
    // of the key from running together.
    std::string key = directory + '\0' + folded;
    auto& cache = foldCache();
    if (auto hit = cache.find(key); hit != cache.end()) {
        if (entryExists(prefix + hit->second)) return hit->second;
        cache.erase(hit);
    }
    int error = 0;
    std::optional<std::string> best;
    for (const auto& entry : readHostDirectory(directory, &error)) {
        // Taking the smallest host name makes the choice independent of the order readdir
        // delivers: for "readme", "README" wins over "Readme".
        if (entry.folded == folded && (!best || entry.host < *best)) best = entry.host;
    }
    if (best) {
        // Emptying the whole map keeps it bounded at 4097 entries; the cost is only that later
        // look-ups read their directories again.
        if (cache.size() > 4096) cache.clear();
        cache.emplace(std::move(key), *best);
    }
    return best;
}

void clearNameCache() {
    foldCache().clear();
}

}  // namespace dos::detail
