// The scan of one file in 70-byte blocks, and the one upper-casing and matching rule.
#pragma once

#include "engine/block_matcher.h"
#include "engine/chunk_reader.h"
#include "engine/search_state.h"

namespace sifter {

// The upper-casing rule: the platform's code page 437 case table, which file names follow too.
using dos::kUpperTable;
using dos::upperCase;

// 1-based position of pattern in text at or after start; 0 when absent.
int findText(int start, const Bytes& text, const Bytes& pattern);
// Non-overlapping occurrences, counted from the left; an empty pattern counts 0.
int countText(const Bytes& text, const Bytes& pattern);

// What a piece of a file (a block, at most 70 bytes) holds of state.searchText in the forms of
// state.textForms.
PieceMatch matchPiece(const Bytes& text);

// Scans state.scanStream (open, at 0) for state.searchText. May not return (ESC).
void scanFile();
// The same for the member of state.scanArchive (at its first byte), as for a file of its bytes.
void scanMember();
// The same for the named file, without opening it, when a worker read it whole ahead and the
// matcher found nothing in it (and, while archives are searched inside, found it bears no
// archive's signature): the scan then shows and polls as for any file that holds nothing,
// from its length alone. False, having done nothing, for any other file (it is opened and
// scanned as ever).
bool scanUnmarkedFile(const Bytes& name);
// The same for the member of state.scanArchive just stepped to, when a worker looked at it ahead
// and the matcher found nothing in it (dos::unmarkedMember); false, having done nothing, for any
// other member (scanMember reads it).
bool scanUnmarkedMember();

// Prepares the scan's matcher for state.searchText in state.textForms before files are read
// ahead for it, so that the workers that read them look through them for it too (scanFile does it
// too, for a file nobody read ahead).
void prepareScan();

// A text longer than a block can never be found, a match lying inside one block: the front ends
// search for it as ever, and this says so on standard error at the end.
void noteTextLongerThanABlock();

// The scan reads through the chunk reader (scanPosition, readScanned, ...: chunk_reader.h) and
// finds the blocks that may hold the text with the block matcher (block_matcher.h).

}  // namespace sifter
