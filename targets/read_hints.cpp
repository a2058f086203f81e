#include "targets/read_hints.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/file_scan.h"

namespace sifter {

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
    for (Bytes& line : lines) line.resize(std::min(line.find('\0'), line.size()));
    std::erase_if(lines, [](const Bytes& entry) { return entry.empty(); });
    dos::expectReads(std::move(lines));
}

Bytes entryName(const Bytes& line) {
    return line.substr(0, line.find('\0'));
}

void hintPattern(const Bytes& pattern) {
    prepareScan();
    dos::expectReads({pattern});
}

}  // namespace sifter
