// Host I/O (host_io.cpp): the one way bytes are written to and read from a descriptor, and the one
// way a host file is opened for writing. Nothing outside platform/ includes this header.
#pragma once

#include <cstddef>
#include <string>

namespace dos::detail {

// Writes all of bytes to fd, going on after an interruption and, on a descriptor that does not
// block, once it takes more. Returns how many were written; when fewer, *error (if given) holds
// the host's error, 0 when the descriptor took nothing more. Async-signal-safe.
std::size_t writeAll(int fd, const char* bytes, std::size_t size, int* error = nullptr);
// Reads up to size bytes from fd into bytes, going on after an interruption, until the end of the
// file or a failure. Returns how many were read; after a failure *error (if given) holds the
// host's error, otherwise 0.
std::size_t readAll(int fd, char* bytes, std::size_t size, int* error = nullptr);

// Opens a host file inside the drive directory `root` for writing: created when missing, otherwise
// emptied (append: written at its end). Only ordinary files are written, never one marked
// read-only (for root as well), never through a link that leads out of the drive, and with
// followLinks false never through a symbolic link in the last name. Returns the descriptor
// (blocking, closed on exec), or -1 with the host's error in *error (for a refusal: EISDIR for
// a directory, EACCES for a read-only file, EPERM for anything else that is no ordinary file,
// EXDEV for a link that leads out).
int openForWriting(const std::string& root, const std::string& hostPath, bool append,
                   bool followLinks, int* error);

}  // namespace dos::detail
