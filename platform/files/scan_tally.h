// The tally of the scans' reads (scan_tally.cpp), which the stream files keep as they open, pass
// by and close the scans' files; detail::scanTally (streams.h) reads it. Nothing outside platform/
// includes this header.
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace dos::detail::streams {

// The tally of the scans' reads: the stream opened last with openRead and what the ones before
// it gave.
struct Tally {
    int stream = 0;
    std::uint64_t files = 0;
    std::uint64_t bytesBefore = 0;
    Bytes file;
};

inline Tally& tally() {
    static Tally instance;
    return instance;
}

}  // namespace dos::detail::streams
