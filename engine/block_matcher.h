// The whole-buffer matcher of the scan: two bytes of the pattern that are rare in ordinary files
// are looked for at once, each in both its cases, over the whole buffer; each hit is then checked
// against the pattern.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

namespace sifter {

using dos::Bytes;

// Files are cut into blocks of this many bytes, at offsets 0, 70, 140, ...; a match lies wholly
// inside one block.
constexpr int kBlockSize = 70;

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

// A block holding the pattern, with what findText and countText give for its upper-cased bytes.
struct BlockMatch {
    std::size_t block = 0;  // offset in data; size when there is none
    int position = 0;       // 1-based, of the first occurrence (1 for an empty pattern)
    int count = 0;          // non-overlapping occurrences from the left (0 for an empty pattern)
};

// The first 70-byte block (blocks start at offsets 0, 70, ... of data) at or after the block
// starting at `from` that holds an occurrence wholly inside it. An empty pattern is found in every
// non-empty block.
BlockMatch nextMatch(const BlockMatcher& matcher, const char* data, std::size_t size,
                     std::size_t from);

// out[i] = kUpperTable[in[i]] for i < n, in vector steps; whether in holds a NUL byte.
bool upperCaseBytes(const char* in, std::size_t n, char* out);

}  // namespace sifter
