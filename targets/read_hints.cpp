#include "targets/read_hints.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/file_scan.h"

namespace sifter {

namespace {

// The length of the name a search-file line gives: up to its first NUL byte, where DOS's calls
// end a name.
std::size_t nameLength(const Bytes& line) {
    return std::min(line.find('\0'), line.size());
}

}  // namespace

void ListHints::beforeLine(const dos::Stream& list) {
    if (since >= 0 && ++since < every) return;
    since = 0;
    std::vector<Bytes> lines = dos::bufferedLines(list, ahead);
    if (kind == Kind::Searches) {
        dos::expectSearches(std::move(lines));
        return;
    }
    // The workers look at what they read as the scan will.
    prepareScan();
    // Each line cut to its name where it lies: the lines are this hint's own.
    for (Bytes& line : lines) line.resize(nameLength(line));
    std::erase_if(lines, [](const Bytes& entry) { return entry.empty(); });
    dos::expectReads(std::move(lines));
}

Bytes entryName(const Bytes& line) {
    return line.substr(0, nameLength(line));
}

void hintPattern(const Bytes& pattern) {
    prepareScan();
    dos::expectReads({pattern});
}

}  // namespace sifter
