// The scan of one file in 70-byte blocks, and the one upper-casing and matching rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/search_state.h"

namespace sifter {

constexpr int kBlockSize = 70;

// The upper-casing rule as a table: a-z and seven CP437 letters.
extern const std::array<std::uint8_t, 256> kUpperTable;

Bytes upperCase(const Bytes& text);
// 1-based position of pattern in text at or after start; 0 when absent.
int findText(int start, const Bytes& text, const Bytes& pattern);
// Non-overlapping occurrences, counted from the left; an empty pattern counts 0.
int countText(const Bytes& text, const Bytes& pattern);

// Scans state.scanStream (open, at 0) for state.searchText. May not return (ESC).
void scanFile();

// The scan reads ahead in large chunks, so while it runs the scan position is this, not the
// stream's own. Outside a scan both are the stream's position.
std::int64_t scanPosition();
// The length scanStream had when its scan began (outside a scan: its length now). Nothing reads
// further, so a scan stays finite when the file grows under it (the copy file among the files).
std::int64_t scanLimit();
// Reads up to n bytes at the stream's own position, never beyond scanLimit().
std::size_t readScanned(char* buffer, std::size_t n);
// Hands the stream to code that reads and seeks it itself (the text-match pause), and takes it
// back: afterwards the scan goes on from the stream's own position.
void releaseScanStream();
void resumeScanStream();

// The whole-buffer matcher of the scan: two bytes of the pattern that are rare in ordinary files
// are looked for at once, each in both its cases, over the whole buffer; each hit is then checked
// against the pattern.
struct ByteClass {
    // The raw bytes x with (x | orMask) == first or x == second: those that upper-case to one
    // byte of the pattern.
    std::uint8_t orMask = 0;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    int frequency = 0;  // how common these bytes are in ordinary files, roughly
};

struct BlockMatcher {
    Bytes pattern;  // upper-cased
    std::size_t keyIndex = 0;
    ByteClass key;
    std::size_t pairIndex = 0;
    ByteClass pair;
    bool impossible = false;  // longer than a block, or a byte no raw byte upper-cases to
};

void prepareMatcher(BlockMatcher& matcher, const Bytes& pattern);
// Offset of the first 70-byte block (blocks start at offsets 0, 70, ... of data) at or after the
// block starting at `from` that holds an occurrence wholly inside it; size when there is none.
// An empty pattern is found in every non-empty block.
std::size_t nextMatchingBlock(const BlockMatcher& matcher, const char* data, std::size_t size,
                              std::size_t from);

}  // namespace sifter
