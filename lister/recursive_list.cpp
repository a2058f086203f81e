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
        // One search gives the files and the directories, with the attribute bytes the directory's
        // read took: the files are passed over by their directory bit alone, and only a
        // directory's byte is asked whole.
        for (dos::Bytes name = dos::findFirst(base + "*.*", dos::attr::kDirectory); !name.empty();
             name = dos::findNext()) {
            if (dos::foundAttributes(dos::attr::kDirectory) == 0) continue;
            if (dos::foundAttributes() != dos::attr::kDirectory) continue;
            dos::Bytes path = base + name;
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
