// Between the matcher's files: the search for candidate starts, the one part of the matcher with
// code for particular processors (block_matcher_x86.cpp). Only the matcher includes this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/block_matcher.h"

#if defined(__x86_64__) || defined(__i386__)
#define SIFTER_X86 1
#else
#define SIFTER_X86 0
#endif

namespace sifter {

// Whether a raw byte stands for the byte a class stands for.
inline bool inClass(std::uint8_t x, const ByteClass& c) {
    return static_cast<std::uint8_t>(x | c.orMask) == c.first || x == c.second;
}

inline bool isCandidate(const TextForm& f, const std::uint8_t* p, std::size_t s) {
    return inClass(p[s + f.keyIndex], f.key) && inClass(p[s + f.pairIndex], f.pair) &&
           (!f.third || inClass(p[s + f.thirdIndex], f.thirdClass));
}

// The first start in [from, end) whose key and pair bytes (and third) are in their classes; end
// when none.
inline std::size_t scalarCandidate(const TextForm& f, const std::uint8_t* p, std::size_t from,
                                   std::size_t end) {
    for (std::size_t s = from; s < end; ++s) {
        if (isCandidate(f, p, s)) return s;
    }
    return end;
}

// The same with the widest vectors the processor has. p holds `readable` bytes: a short range
// near the end of them is searched in vector steps too where the steps stay inside them.
std::size_t findCandidate(const TextForm& f, const std::uint8_t* p, std::size_t from,
                          std::size_t end, std::size_t readable);

}  // namespace sifter
