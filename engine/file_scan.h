// The scan of one file in 70-byte blocks, and the one upper-casing and matching rule.
#pragma once

#include <array>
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

}  // namespace sifter
