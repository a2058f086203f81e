// The stream record and the table of open streams, shared by the stream files (stream_table.cpp
// and the rest of streams: stream_buffer, stream_ahead, stream_open, streams, scan_tally). Their
// internals live in detail::streams, which each of those files brings in; the rest of the platform
// reaches streams through streams.h. Nothing outside platform/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/dos.h"
#include "platform/files/handed_ahead.h"

namespace dos::detail::streams {

enum class Kind { Raw, Lines, Write };

struct OpenFile {
    int fd = -1;  // -1 for a file read ahead until the stream opens it itself (see descriptor)
    Kind kind = Kind::Raw;
    std::string buffer;  // read: bytes [begin, end) not yet taken; write: bytes not yet written
    std::size_t begin = 0;
    std::size_t end = 0;
    std::int64_t position = 0;  // read: offset of the next byte taken; write: bytes written so far
    bool endMark = false;       // line input met 1Ah: nothing after it is read
    int lostWrite = 0;  // the host's error of a flush outside a write: the next use names it
    // Write streams: a record is being written (beginRecord), and its lock on the file is taken.
    bool inRecord = false;
    bool recordLocked = false;
    Bytes name;  // the DOS name it was opened with, for a failure's details
    // Read streams: the length the open's own look at the file gave, for a length asked before
    // the stream is used (a scan asks right after the open); -1 once the stream has been used.
    std::int64_t openedLength = -1;
    // Raw read streams on a file that reports no size (those of /proc and /sys, some FUSE files
    // hold bytes all the same): its length as a read through at the open found it; -1 for any
    // other file, whose length is its size.
    std::int64_t readLength = -1;
    // Read streams read ahead: what a worker read of the file and closed again. The whole file
    // as read then and what a look marked in it go to a scan's first view; any other use of the
    // stream drops them, and so does a wait for a key (the file may change meanwhile). The host
    // path is for the stream's own open of the file, should it need one.
    std::optional<detail::OpenedAhead> ahead;
    std::string host;
};

inline std::map<int, OpenFile>& openFiles() {
    static std::map<int, OpenFile> files;
    return files;
}

// The place of the stream closed last, for the next one opened: a search opens and closes one
// file after another.
inline std::map<int, OpenFile>::node_type& spareNode() {
    static std::map<int, OpenFile>::node_type spare;
    return spare;
}

inline OpenFile* find(const Stream& stream) {
    auto& files = openFiles();
    auto found = files.find(stream.id);
    return found == files.end() ? nullptr : &found->second;
}

// A new stream on fd, in the place of the one closed last where that is kept.
OpenFile& registerFile(Stream& stream, int fd, Kind kind, std::int64_t position, const Bytes& name);

}  // namespace dos::detail::streams
