// A stream's buffer (stream_buffer.cpp): read streams take bytes from it and refill it, write
// streams gather their lines in it until a flush. Nothing outside platform/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/stream_table.h"

namespace dos::detail::streams {

constexpr std::size_t kBufferSize = 64 * 1024;

// Read buffers of closed streams, for the next ones: a new one would be zero-filled first.
std::vector<std::string>& spareBuffers();

// Writes the pending bytes; 0 or the host's error, the pending bytes gone either way. A write
// cut short ends the file at its last whole line.
int flush(OpenFile& file);

// Reads more bytes behind those not yet taken; false with errno on a host error. At the end of
// the file it reads nothing and returns true. The buffer is sized once: a refill only moves the
// bytes not yet taken to its front.
bool fill(OpenFile& file);

inline std::size_t available(const OpenFile& file) {
    return file.end - file.begin;
}

// The next byte without taking it: -1 at the end of the file, -2 on a host error.
inline int peek(OpenFile& file) {
    if (available(file) == 0 && !fill(file)) return -2;
    if (available(file) == 0) return -1;
    return static_cast<unsigned char>(file.buffer[file.begin]);
}

inline void take(OpenFile& file, std::size_t n) {
    file.begin += n;
    file.position += static_cast<std::int64_t>(n);
}

// Whether line input has reached its end (the end of the file or a 1Ah); a host error counts as
// the end and sets *failed.
inline bool lineEnded(OpenFile& file, bool* failed) {
    if (file.endMark) return true;
    int next = peek(file);
    if (next == 0x1A) file.endMark = true;
    *failed = next == -2;
    return next < 0 || next == 0x1A;
}

}  // namespace dos::detail::streams
