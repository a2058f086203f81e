// The matching blocks of large files searched whole, kept for the rest of the run under each
// file's stamp (dos::FileStamp) and the number of the matcher's look (the text and its forms): a
// scan that meets the same file unchanged again (a link to it under another name; a library
// directory holds many, a third of its bytes) takes its matching blocks from them and reads only
// the blocks it reports. Only a file settled when its first scan began is kept (dos::FileStamp):
// any write after that moves its stamp on. What it cannot see is a file made to look unchanged
// (its times set back by hand), or a clock set back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/block_matcher.h"
#include "platform/dos.h"

namespace sifter {

// Files shorter than this are not kept: their scan costs less than the stamp's look at the host,
// and the read-ahead's look marks them anyway.
constexpr std::int64_t kKeepMarksAtLeast = 4 * 1024 * 1024;
// A file with more matching blocks than this is not kept (its scan reports them all anyway), nor
// one that would take the blocks kept in all past kKeptMarksAtMost (about 1.5 MiB).
constexpr std::size_t kKeptMarksOfAFile = 4096;
constexpr std::size_t kKeptMarksAtMost = 65536;

// The matching blocks kept for the file and look, offsets from the file's start, in order; null
// when none are kept.
const std::vector<BlockMatch>* keptMarks(const dos::FileStamp& stamp, std::uint64_t look);
// Keeps them, unless there are too many.
void keepMarks(const dos::FileStamp& stamp, std::uint64_t look, std::vector<BlockMatch> marks);
// Forgets them all (for tests).
void forgetKeptMarks();

}  // namespace sifter
