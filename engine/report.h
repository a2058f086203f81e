// Report lines on the screen, and the copy file.
#pragma once

#include <cstdint>

#include "engine/search_state.h"

namespace sifter {

void blankControlBytes(Bytes& text);
void writeCopyHeader();
// Reports one block holding the text: its bytes (blanked here), their upper-cased copy, and the
// first match (1-based, > 0) and the number of matches in it. May not return (ESC in a pause).
void reportBlock(Bytes& text, const Bytes& upper, int matchPos, int matchCount);
// Writes text in the current colour with the report-line highlight, starting from matchPos and
// matchCount (positions in upper, 1-based); leaves the colour as the highlight left it.
void writeHighlighted(const Bytes& text, const Bytes& upper, int matchPos, int matchCount);
// Writes the copy-file line of a block ("--", two blanks, the blanked block) when the scan position
// after it, endPosition, lies beyond lastCopiedEnd, and moves lastCopiedEnd there.
void copyBlockLine(const Bytes& text, std::int64_t endPosition);

}  // namespace sifter
