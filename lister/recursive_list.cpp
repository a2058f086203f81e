// The companion's list: the one the built-in walk makes (an empty first line, then the mask
// joined to the place's own directory and to every directory below it, in unsigned byte order),
// without the walk's limit on the number of directories. Only a directory whose attribute byte
// is exactly 16 is entered, so hidden, read-only and system directories and symbolic links to
// directories never are.
#include "lister/recursive_list.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lister {

namespace {

// The list's lines as one text and the place of each in it: a tree's thousands of paths are
// sorted without a string of their own each.
struct Lines {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> at;  // offset and length of each line

    void add(std::string_view a, std::string_view b = {}) {
        at.emplace_back(text.size(), a.size() + b.size());
        text.append(a).append(b);
    }
    std::string_view line(const std::pair<std::size_t, std::size_t>& place) const {
        return std::string_view(text).substr(place.first, place.second);
    }
};

Lines recursiveList(const dos::Bytes& place) {
    const dos::PathParts parts = dos::splitPath(place);
    if (!parts.split) return {};
    const dos::Bytes directory = dos::directoryPrefix(parts.directory);
    const dos::Bytes& mask = parts.name;

    Lines lines;
    lines.add("");
    lines.add(directory, mask);
    // Workers read the tree ahead, each queueing the directories below the one it read; the
    // program takes them in the same order: each directory's whole branch before the next
    // directory's, in name order (the list is sorted at the end, so the order is free).
    dos::expectTreeSearches(directory + "*.*");
    // Directories still to be read, each with its trailing backslash; the next at the back.
    std::vector<dos::Bytes> pending = {directory};
    dos::Bytes spec;  // the directory's search, its room kept for the next one
    while (!pending.empty()) {
        // Run in-process, a Ctrl+C ends the walk here rather than after the whole tree (the
        // companion run as a program dies of it).
        dos::checkBreak();
        dos::Bytes base = std::move(pending.back());
        pending.pop_back();
        const std::size_t below = pending.size();
        spec.assign(base).append("*.*");
        // One search gives the files and the directories, with the attribute bytes the directory's
        // read took: the files are passed over by their directory bit alone, and only a
        // directory's byte is asked whole.
        for (dos::Bytes name = dos::findFirst(spec, dos::attr::kDirectory); !name.empty();
             name = dos::findNext()) {
            if (dos::foundAttributes(dos::attr::kDirectory) == 0) continue;
            if (dos::foundAttributes() != dos::attr::kDirectory) continue;
            // Made once at its length.
            dos::Bytes next;
            next.reserve(base.size() + name.size() + 1);
            next.append(base).append(name) += '\\';
            lines.add(next, mask);
            pending.push_back(std::move(next));
        }
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(below), pending.end());
    }
    std::sort(lines.at.begin(), lines.at.end(),
              [&](const auto& a, const auto& b) { return lines.line(a) < lines.line(b); });
    return lines;
}

}  // namespace

dos::Bytes recursiveListText(const dos::Bytes& place) {
    const Lines lines = recursiveList(place);
    std::string out;
    out.reserve(lines.text.size() + 2 * lines.at.size());
    for (const auto& at : lines.at) out.append(lines.line(at)).append("\r\n");
    return out;
}

}  // namespace lister
