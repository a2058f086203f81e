// The companion's list: the one the built-in walk makes (an empty first line, then the mask
// joined to the place's own directory and to every directory below it, in unsigned byte order),
// without the walk's limit on the number of directories. Only a directory whose attribute byte
// is exactly 16 is entered, so hidden, read-only and system directories and symbolic links to
// directories never are.
#include "lister/recursive_list.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lister {

namespace {

// The list's lines, their text in blocks that are filled and never moved, and the place of each
// in them: a tree's thousands of paths are sorted without a string of their own each, and the
// text grows by a block at a time instead of doubling.
class Lines {
  public:
    void add(std::string_view a, std::string_view b = {}) {
        const std::size_t size = a.size() + b.size();
        if (blocks_.empty() || kBlock - used_ < size) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(kBlock, size)));
            used_ = 0;
        }
        char* at = blocks_.back().get() + used_;
        std::copy(a.begin(), a.end(), at);
        std::copy(b.begin(), b.end(), at + a.size());
        used_ += size;
        lines_.emplace_back(at, size);
    }
    // In unsigned byte order, in place.
    void sort() { std::sort(lines_.begin(), lines_.end()); }
    const std::vector<std::string_view>& lines() const { return lines_; }

  private:
    static constexpr std::size_t kBlock = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;  // of the last block
    std::vector<std::string_view> lines_;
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
    return lines;
}

}  // namespace

void writeRecursiveList(const dos::Bytes& place, const dos::ShellWrite& write) {
    Lines lines = recursiveList(place);
    lines.sort();
    // Written from the sorted places through one small buffer: the list is never copied whole.
    constexpr std::size_t kPiece = 64 * 1024;
    std::string piece;
    piece.reserve(kPiece);
    for (const std::string_view line : lines.lines()) {
        if (piece.size() + line.size() + 2 > kPiece && !piece.empty()) {
            write(piece);
            piece.clear();
        }
        piece.append(line).append("\r\n");
    }
    if (!piece.empty()) write(piece);
}

dos::Bytes recursiveListText(const dos::Bytes& place) {
    dos::Bytes out;
    writeRecursiveList(place, [&out](std::string_view bytes) { out.append(bytes); });
    return out;
}

}  // namespace lister
