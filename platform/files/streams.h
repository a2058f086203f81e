// Streams inside the platform (streams.cpp): a raw read stream's descriptor for the scan's views,
// and the write streams' flush. Nothing outside platform/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace dos::detail {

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
// over to view.held, with what a look marked in them to view.looked, the stream standing after
// them; none when the look installed now marked nothing in them. False (nothing done) otherwise.
bool takeReadAhead(const Stream& stream, std::size_t n, FileView& view);
// Every open stream drops the bytes read ahead for it that no view has taken yet (a wait for a key:
// the files may change meanwhile); their next views read the files afresh.
void dropBytesAhead();
// The stream's position moved on by n bytes taken at it: by read on the descriptor
// (descriptorMoved), or mapped, and the descriptor is then set there.
void rawReadTaken(const Stream& stream, std::size_t n, bool descriptorMoved);

// What the scans have read so far: the files opened with openRead, the bytes taken from them
// (up to the current position of the one open) and the DOS name of the last one.
struct ScanTally {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    Bytes file;
};
ScanTally scanTally();

// Flushes the buffers of every stream open for writing (before key waits and at the end).
void flushWriteStreams();
void closeAllStreams();
// At the end of the program: the writes that failed at a flush no later write or close reported
// (the last flush), by the stream's DOS name and the host's error.
struct FailedWrite {
    Bytes name;
    int error;
};
std::vector<FailedWrite> unreportedWriteFailures();

}  // namespace dos::detail
