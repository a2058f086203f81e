// The companion's list: the one the built-in walk makes (an empty first line, then the mask
// joined to the place's own directory and to every directory below it, in unsigned byte order),
// without the walk's limit on the number of directories. Only a directory whose attribute byte
// is exactly 16 is entered, so hidden, read-only and system directories and symbolic links to
// directories never are.
#include "lister/recursive_list.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace lister {

namespace {

// Directories read ahead of the one looked at.
constexpr std::size_t kReadAhead = 8;

std::vector<dos::Bytes> recursiveList(const dos::Bytes& place) {
    const dos::PathParts parts = dos::splitPath(place);
    if (!parts.split) return {};
    const dos::Bytes directory = dos::directoryPrefix(parts.directory);
    const dos::Bytes& mask = parts.name;

    std::vector<dos::Bytes> lines = {"", directory + mask};
    // Directories still to be read, each with its trailing backslash, oldest first: the next few
    // are read ahead while this one is looked at.
    std::deque<dos::Bytes> pending = {directory};
    while (!pending.empty()) {
        dos::Bytes base = std::move(pending.front());
        pending.pop_front();
        std::vector<dos::Bytes> next = {base + "*.*"};
        for (std::size_t i = 0; i < pending.size() && i < kReadAhead; ++i) {
            next.push_back(pending[i] + "*.*");
        }
        dos::expectSearches(std::move(next));
        // The names of ordinary files come from the directory read alone; only the others are
        // looked up, so a directory costs one look-up of its own and its files none. Both searches
        // give their names in the same order, the files' a part of the other's.
        std::vector<dos::Bytes> files;
        for (dos::Bytes name = dos::findFirst(base + "*.*", 0); !name.empty();
             name = dos::findNext()) {
            files.push_back(std::move(name));
        }
        std::vector<dos::Bytes> others;
        std::size_t file = 0;
        for (dos::Bytes name = dos::findFirst(base + "*.*", dos::attr::kDirectory); !name.empty();
             name = dos::findNext()) {
            if (file < files.size() && files[file] == name) {
                ++file;
            } else {
                others.push_back(std::move(name));
            }
        }
        for (const auto& name : others) {
            dos::Bytes path = base + name;
            if (dos::attributesOf(path) != dos::attr::kDirectory) continue;
            lines.push_back(path + '\\' + mask);
            pending.push_back(path + '\\');
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

dos::Bytes recursiveListText(const dos::Bytes& place) {
    std::string out;
    for (const auto& line : recursiveList(place)) out += line + "\r\n";
    return out;
}

}  // namespace lister
