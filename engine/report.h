// Report lines on the screen, and the copy file.
#pragma once

#include "engine/search_state.h"

namespace sifter {

void blankControlBytes(Bytes& text);
void writeCopyHeader();
// Reports state.blockText (matchPos > 0). May not return (ESC in a pause).
void reportBlock();
// Writes text in the current colour with the report-line highlight, starting from matchPos and
// matchCount (positions in upper, 1-based); leaves the colour as the highlight left it.
void writeHighlighted(const Bytes& text, const Bytes& upper, int matchPos, int matchCount);

}  // namespace sifter
