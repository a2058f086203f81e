// Host files inside the platform (files.cpp): the one way bytes are written to a descriptor, the
// one way a file is opened for writing, and the write streams' flush. Nothing outside platform/
// includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos.h"

namespace dos::detail {

// Writes all of bytes to fd, going on after an interruption and, on a descriptor that does not
// block, once it takes more. Returns how many were written; when fewer, *error (if given) holds
// the host's error, 0 when the descriptor took nothing more. Async-signal-safe.
std::size_t writeAll(int fd, const char* bytes, std::size_t size, int* error = nullptr);
// Reads up to size bytes from fd into bytes, going on after an interruption, until the end of the
// file or a failure. Returns how many were read; after a failure *error (if given) holds the
// host's error, otherwise 0.
std::size_t readAll(int fd, char* bytes, std::size_t size, int* error = nullptr);

// Opens a host file for writing: created when missing, otherwise emptied (append: written at its
// end). Only ordinary files are written, never one marked read-only (for root as well), and with
// followLinks false never through a symbolic link in the last name. Returns the descriptor
// (blocking, closed on exec), or -1 with the host's error in *error (for a refusal: EISDIR for
// a directory, EACCES for a read-only file, EPERM for anything else that is no ordinary file).
int openForWriting(const std::string& hostPath, bool append, bool followLinks, int* error);

// A raw read stream for a view of its bytes (mapped_file.cpp): its descriptor, standing at the
// stream's position (bytes the stream had buffered ahead are given back), that position and the
// stream's DOS name. False, the failure raised, when the stream is not open for reading.
struct RawRead {
    int fd = -1;
    std::int64_t position = 0;
    const std::string* name = nullptr;
};
bool rawRead(const Stream& stream, RawRead& raw);
// For a stream opened ahead, its first n bytes when they are the whole file read then: handed
// over in *bytes, the stream standing after them. False (nothing done) otherwise.
bool takeReadAhead(const Stream& stream, std::size_t n, std::shared_ptr<const char>* bytes);
// The stream's position moved on by n bytes taken at it: by read on the descriptor
// (descriptorMoved), or mapped, and the descriptor is then set there.
void rawReadTaken(const Stream& stream, std::size_t n, bool descriptorMoved);

// Flushes the buffers of every stream open for writing (before key waits and at the end).
void flushWriteStreams();
void closeAllStreams();

}  // namespace dos::detail
