// Mapped windows of host files for the scan's views (mapped_file.cpp), and their guard: a file
// cut under a window never faults. Nothing outside platform/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

namespace dos::detail {

// A view needs at least this many bytes to be mapped; fewer are read, which costs less.
constexpr std::size_t kMapAtLeast = 256 * 1024;

// The pages [offset, offset + n) of fd, read-only and guarded; nullptr when they cannot be
// mapped. *record is the window's record for the calls below.
const char* mapWindow(int fd, std::int64_t offset, std::size_t n, const Bytes& name, int* record);
void unmapWindow(int record);
// The first byte of the window (from the offset given to mapWindow) in a page that faulted
// because it lay beyond the file's end; n when none did.
std::size_t windowFault(int record);

}  // namespace dos::detail
