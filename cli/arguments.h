#pragma once

#include "engine/exit_status.h"
#include "platform/dos.h"

namespace sifter {

// The command-line program: reads the command tail and runs one search. Does not return.
[[noreturn]] void runCommandLine();

// The same run for a given tail (the tests give theirs).
[[noreturn]] void runCommandTail(const dos::Bytes& tail);

// Reads the tail into the search record: place, kind of place (with a recursive expansion),
// text, pauses, copy file (opened), colour (made current). An argument error writes its message
// and ends the program; it does not clear the screen or search anything.
void parseCommandTail(const dos::Bytes& tail);

// The search text's place in a tail: the first quotation mark and the next one (open is npos when
// the tail has no such pair).
struct QuotedText {
    std::size_t open = dos::Bytes::npos;
    std::size_t close = dos::Bytes::npos;
};
QuotedText quotedText(const dos::Bytes& tail);

// The copy-file slashes of a tail are the "/" outside the search text: how many there are, and
// where the first one stands (npos when none).
int countCopySlashes(const dos::Bytes& tail);
std::size_t firstCopySlash(const dos::Bytes& tail);

}  // namespace sifter
