// Report lines on the screen, and the copy file.
#pragma once

#include <cstdint>

#include "engine/search_state.h"

namespace sifter {

void blankControlBytes(Bytes& text);
void writeCopyHeader();
// Reports one block holding the text in a form: its bytes (blanked here), their upper-cased copy,
// and what it holds (match.matched true). May not return (ESC in a pause).
void reportBlock(Bytes& text, const Bytes& upper, const PieceMatch& match);
// Writes text in the current colour with the report-line highlight: the code page 437 form's,
// starting from match.position and match.count (positions in upper, 1-based), and every byte of
// match.marks in yellow besides; leaves the colour as the code page form's highlight left it.
void writeHighlighted(const Bytes& text, const Bytes& upper, const PieceMatch& match);
// Writes the copy-file line of a block ("--", two blanks, the blanked block) when the scan position
// after it, endPosition, lies beyond lastCopiedEnd, and moves lastCopiedEnd there.
void copyBlockLine(const Bytes& text, std::int64_t endPosition);

}  // namespace sifter
