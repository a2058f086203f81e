// The table of open streams: each stream's record under its id.
#include "platform/files/stream_table.h"

#include <utility>

namespace dos::detail::streams {

namespace {

// Ids count up from 1, since 0 stands for no open stream where openRead and scanTally test for it.
int nextStreamId = 1;

}  // namespace

OpenFile& registerFile(Stream& stream, int fd, Kind kind, std::int64_t position,
                       const Bytes& name) {
    stream.id = nextStreamId++;
    auto& files = openFiles();
    std::map<int, OpenFile>::iterator at;
    if (auto& spare = spareNode(); !spare.empty()) {
        // A node's key can be changed only while it is outside the map; putting it back allocates
        // nothing.
        spare.key() = stream.id;
        at = files.insert(std::move(spare)).position;
    } else {
        at = files.try_emplace(stream.id).first;
    }
    OpenFile& file = at->second;
    // Just these four fields are set here: a reused node keeps its others as they were when it
    // went into spareNode.
    file.fd = fd;
    file.name = name;
    file.kind = kind;
    file.position = position;
    return file;
}

}  // namespace dos::detail::streams

namespace dos {

using namespace detail::streams;

bool isOpen(const Stream& stream) {
    return find(stream) != nullptr;
}

}  // namespace dos
