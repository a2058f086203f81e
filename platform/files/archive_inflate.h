// A gzip file held whole in memory, inflated in one call by libdeflate (archive_inflate.cpp),
// loaded when first wanted and only where it is installed: about twice as fast as the stream
// decoder libarchive uses, for the workers' look at compressed logs. Anything but a clean run of
// whole gzip members is left to libarchive, which reads every file as ever. Nothing outside
// platform/ includes this header.
#pragma once

#include <cstddef>

namespace dos::detail {

enum class Inflated {
    Whole,     // the bytes were one or more whole gzip members, and nothing else
    TooLarge,  // they inflate to more than the room
    Other,     // anything else: no gzip, damaged, trailing bytes, no libdeflate
};

// Inflates size bytes into out (room for `most`), the length in *n.
Inflated inflateGzip(const char* bytes, std::size_t size, char* out, std::size_t most,
                     std::size_t* n);

}  // namespace dos::detail
