// Whether a file's bytes may be an archive or a compressed stream that archives.cpp opens: the
// read-ahead tells so of each file it read whole, so that a file bearing no such signature is
// passed by unopened while archives are searched inside, as any file is with the setting off.
#pragma once

#include <cstddef>

namespace dos::detail {

// True when the bytes (a whole file, `size` of them) begin as, or in the case of a zip end as,
// something one of the formats or filters archives.cpp lets libarchive read might take for its
// own; false only when none of them would. Errs towards true: a file it is wrong about is opened
// and looked at as ever, never missed.
bool archiveSignature(const char* bytes, std::size_t size);
// The same for a file too large to be held whole: its first bytes (all the formats look at lie in
// the first 33 KiB) and its last 16 KiB (where zip's end record lies).
bool archiveSignature(const char* head, std::size_t headSize, const char* tail,
                      std::size_t tailSize);
// How many of a file's last bytes the second form wants.
constexpr std::size_t kSignatureTail = 16 * 1024;
// Whether the last bytes of the file open on fd, `size` long, end as a zip does (the second form
// with no head); true when they cannot be read.
bool archiveSignatureAtEnd(int fd, std::size_t size);

}  // namespace dos::detail
