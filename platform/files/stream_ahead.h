// What a read stream takes of the read-ahead (stream_ahead.cpp): a file a worker read and closed
// again, its bytes and what a look marked in them, until the stream needs more than that record.
// Nothing outside platform/ includes this header.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/handed_ahead.h"
#include "platform/files/stream_table.h"

namespace dos::detail::streams {

// Drops what was read ahead for the stream, and what was marked in it.
inline void dropBytesAhead(OpenFile& file) {
    if (!file.ahead || !file.ahead->read) return;
    file.ahead->read = false;
    file.ahead->bytes.reset();
    file.ahead->looked = {};
    if (file.fd >= 0) lseek(file.fd, static_cast<off_t>(file.position), SEEK_SET);
}

// Opens the file at host, named `name`, when it is still the file a worker read (the same device
// and inode) and lies inside its drive: the descriptor at `position`, or -1 with errno set (ESTALE
// for another file under its name).
int openSameFile(const Bytes& name, const std::string& host, const struct stat& read,
                 std::int64_t position);

// The stream's descriptor. A file read ahead that held nothing the look wanted has none until the
// stream needs more of it than its record (another look, a seek): it is opened here, at the
// stream's position, and only the file that was read will do. -1 with errno set when it cannot be
// had.
inline int descriptor(OpenFile& file) {
    if (file.fd >= 0 || !file.ahead) return file.fd;
    file.fd = openSameFile(file.name, file.host, file.ahead->info, file.position);
    return file.fd;
}

// A read stream on a file read ahead, at host. One that holds what the look wants (its bytes
// came with it) is opened now: a pause in its scan reads on from the file this open opened, as
// without the read-ahead. False, with nothing registered, when another file has taken its name
// since it was read, the file reports no size (its worker read nothing of it), or it was read
// under another directory than the name's drive (a work file's name read ahead as the program's
// own): the open then opens it as ever.
bool registerAhead(Stream& stream, detail::OpenedAhead opened, Kind kind, const Bytes& name,
                   std::string& host);

// What takeUnmarkedFile asked of the read-ahead for a file it did not pass by, for the open of
// the same path that follows: it takes what was read ahead (if anything was) rather than asking
// again, which would let go of the rest of the file's group.
struct AskedAhead {
    Bytes path;
    std::string host;
    std::optional<detail::OpenedAhead> opened;
};
inline std::optional<AskedAhead>& lastAsked() {
    static std::optional<AskedAhead> asked;
    return asked;
}

}  // namespace dos::detail::streams
