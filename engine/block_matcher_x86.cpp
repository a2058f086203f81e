// The matcher's candidate search on x86 processors: AVX-512, AVX2 or SSE2, whichever the
// processor has, chosen once at start-up. The wider paths are compiled for their instruction sets
// through target attributes, so the file needs no flags of its own and runs anywhere.
#include "engine/block_candidates.h"

#if SIFTER_X86
#include <immintrin.h>

#include <algorithm>

namespace sifter {

namespace {

// The bytes of q that are in a class. When first == second, x == second implies
// (x | orMask) == first, so one compare does (every class but a pair of code page letters).
template <bool kOneCompare>
__attribute__((target("avx2"), always_inline)) inline __m256i avx2Class(const std::uint8_t* q,
                                                                        __m256i orMask,
                                                                        __m256i first,
                                                                        __m256i second) {
    // The load is unaligned because q is a start plus the offset of a byte within the form, so it
    // can fall on any address.
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    // With orMask 20h and first and second both 65h, the raw bytes 45h and 65h both become 65h
    // here and match. first already holds the mask's bit, so comparing x with second would add
    // nothing.
    __m256i folded = _mm256_cmpeq_epi8(_mm256_or_si256(x, orMask), first);
    if constexpr (kOneCompare) return folded;
    // second is compared with the raw byte, not the folded one: it stands for a single value that
    // the mask must not widen.
    return _mm256_or_si256(folded, _mm256_cmpeq_epi8(x, second));
}

// Gives the lowest start s in from..end-1 where the key byte, the pair byte and, with kThird, the
// third byte all stand at their offsets from s, or end when there is none. Starts go through in
// ascending order, so the first hit is the earliest. The caller must keep p[end - 1 + offset]
// readable for each of these offsets; readable, counted from p, is the bound for loads that go
// past that.
template <bool kOneCompare, bool kThird>
__attribute__((target("avx2"))) std::size_t avx2Candidate(const TextForm& m, const std::uint8_t* p,
                                                          std::size_t from, std::size_t end,
                                                          std::size_t readable) {
    const __m256i keyOr = _mm256_set1_epi8(static_cast<char>(m.key.orMask));
    const __m256i keyFirst = _mm256_set1_epi8(static_cast<char>(m.key.first));
    const __m256i keySecond = _mm256_set1_epi8(static_cast<char>(m.key.second));
    const __m256i pairOr = _mm256_set1_epi8(static_cast<char>(m.pair.orMask));
    const __m256i pairFirst = _mm256_set1_epi8(static_cast<char>(m.pair.first));
    const __m256i pairSecond = _mm256_set1_epi8(static_cast<char>(m.pair.second));
    const std::uint8_t* key = p + m.keyIndex;
    const std::uint8_t* pair = p + m.pairIndex;
    const __m256i thirdOr = _mm256_set1_epi8(static_cast<char>(m.thirdClass.orMask));
    const __m256i thirdFirst = _mm256_set1_epi8(static_cast<char>(m.thirdClass.first));
    const __m256i thirdSecond = _mm256_set1_epi8(static_cast<char>(m.thirdClass.second));
    const std::uint8_t* third = p + m.thirdIndex;
    std::size_t s = from;
    // A step covers starts s to s + 63, all below end, so its loads touch only bytes that those
    // starts need anyway. That is why readable is not asked here.
    for (; s + 64 <= end; s += 64) {
        __m256i h0 =
            _mm256_and_si256(avx2Class<kOneCompare>(key + s, keyOr, keyFirst, keySecond),
                             avx2Class<kOneCompare>(pair + s, pairOr, pairFirst, pairSecond));
        __m256i h1 =
            _mm256_and_si256(avx2Class<kOneCompare>(key + s + 32, keyOr, keyFirst, keySecond),
                             avx2Class<kOneCompare>(pair + s + 32, pairOr, pairFirst, pairSecond));
        // The third class always takes both compares, because findCandidate chooses kOneCompare
        // from the key and the pair alone.
        if constexpr (kThird) {
            h0 =
                _mm256_and_si256(h0, avx2Class<false>(third + s, thirdOr, thirdFirst, thirdSecond));
            h1 = _mm256_and_si256(
                h1, avx2Class<false>(third + s + 32, thirdOr, thirdFirst, thirdSecond));
        }
        // Both halves are tested at once, and the bit mask is built only after a hit, which is
        // rare for rare bytes.
        __m256i any = _mm256_or_si256(h0, h1);
        if (!_mm256_testz_si256(any, any)) {
            // Bit i stands for start s + i: h0 fills bits 0 to 31 and h1 bits 32 to 63. A first
            // hit in byte 5 of h1 sets bit 37 and gives s + 37. The test above ensures a set bit,
            // without which the count of trailing zeros would be undefined.
            std::uint64_t mask =
                static_cast<std::uint32_t>(_mm256_movemask_epi8(h0)) |
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(h1)))
                 << 32);
            return s + static_cast<std::size_t>(__builtin_ctzll(mask));
        }
    }
    // The rest (the rest of a block, after a match in it) in steps of 32 starts, the starts past
    // end masked off, while a step reads inside the bytes.
    const std::size_t reach = std::max({m.keyIndex, m.pairIndex, kThird ? m.thirdIndex : 0}) + 32;
    // With offsets 3 and 10, reach is 42, so with 100 readable bytes a step may begin at s = 58
    // but not at 59.
    for (; s < end && s + reach <= readable; s += 32) {
        __m256i h =
            _mm256_and_si256(avx2Class<kOneCompare>(key + s, keyOr, keyFirst, keySecond),
                             avx2Class<kOneCompare>(pair + s, pairOr, pairFirst, pairSecond));
        if constexpr (kThird) {
            h = _mm256_and_si256(h, avx2Class<false>(third + s, thirdOr, thirdFirst, thirdSecond));
        }
        auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(h));
        // With 5 starts left the mask keeps its low five bits (1Fh). The condition also keeps the
        // shift below 32, as shifting a 32-bit value by its full width is undefined.
        if (end - s < 32) mask &= (std::uint32_t{1} << (end - s)) - 1;
        if (mask != 0) return s + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    // The last step can carry s past end, and then the answer is end, not s. If the loop stopped
    // for lack of readable bytes instead, the starts left go one by one.
    return s < end ? scalarCandidate(m, p, s, end) : end;
}

// The same with 64-byte vectors and compare masks: fewer instructions per byte where the machine
// has them.
template <bool kOneCompare, bool kThird>
__attribute__((target("avx512bw"))) std::size_t avx512Candidate(const TextForm& m,
                                                                const std::uint8_t* p,
                                                                std::size_t from, std::size_t end) {
    const __m512i keyOr = _mm512_set1_epi8(static_cast<char>(m.key.orMask));
    const __m512i keyFirst = _mm512_set1_epi8(static_cast<char>(m.key.first));
    const __m512i keySecond = _mm512_set1_epi8(static_cast<char>(m.key.second));
    const __m512i pairOr = _mm512_set1_epi8(static_cast<char>(m.pair.orMask));
    const __m512i pairFirst = _mm512_set1_epi8(static_cast<char>(m.pair.first));
    const __m512i pairSecond = _mm512_set1_epi8(static_cast<char>(m.pair.second));
    const std::uint8_t* key = p + m.keyIndex;
    const std::uint8_t* pair = p + m.pairIndex;
    const __m512i thirdOr = _mm512_set1_epi8(static_cast<char>(m.thirdClass.orMask));
    const __m512i thirdFirst = _mm512_set1_epi8(static_cast<char>(m.thirdClass.first));
    const __m512i thirdSecond = _mm512_set1_epi8(static_cast<char>(m.thirdClass.second));
    const std::uint8_t* third = p + m.thirdIndex;
    std::size_t s = from;
    for (; s + 64 <= end; s += 64) {
        const __m512i k = _mm512_loadu_si512(key + s);
        const __m512i q = _mm512_loadu_si512(pair + s);
        // k stays unfolded, since the second compare needs the raw bytes.
        __mmask64 hits = _mm512_cmpeq_epi8_mask(_mm512_or_si512(k, keyOr), keyFirst);
        if constexpr (!kOneCompare) hits |= _mm512_cmpeq_epi8_mask(k, keySecond);
        // Only lanes already set in hits can be set in the result, so the masked compare does the
        // work of the AND in the AVX2 path.
        __mmask64 pairs = _mm512_mask_cmpeq_epi8_mask(hits, _mm512_or_si512(q, pairOr), pairFirst);
        if constexpr (!kOneCompare) pairs |= _mm512_mask_cmpeq_epi8_mask(hits, q, pairSecond);
        if constexpr (kThird) {
            const __m512i t = _mm512_loadu_si512(third + s);
            // Both compares are masked by the old value of pairs, so a start survives only if all
            // three bytes fit.
            pairs = _mm512_mask_cmpeq_epi8_mask(pairs, _mm512_or_si512(t, thirdOr), thirdFirst) |
                    _mm512_mask_cmpeq_epi8_mask(pairs, t, thirdSecond);
        }
        if (pairs != 0) return s + static_cast<std::size_t>(__builtin_ctzll(pairs));
    }
    // Fewer than 64 starts are left here.
    return scalarCandidate(m, p, s, end);
}

// Same contract as avx2Candidate, in steps of 16 starts. It makes both compares for each class and
// tests for the third byte at run time rather than through template variants.
std::size_t sse2Candidate(const TextForm& m, const std::uint8_t* p, std::size_t from,
                          std::size_t end) {
    auto hits = [](const std::uint8_t* q, const ByteClass& c) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        __m128i folded = _mm_or_si128(x, _mm_set1_epi8(static_cast<char>(c.orMask)));
        return _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8(static_cast<char>(c.first))),
                            _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c.second))));
    };
    std::size_t s = from;
    for (; s + 16 <= end; s += 16) {
        __m128i h =
            _mm_and_si128(hits(p + m.keyIndex + s, m.key), hits(p + m.pairIndex + s, m.pair));
        if (m.third) h = _mm_and_si128(h, hits(p + m.thirdIndex + s, m.thirdClass));
        auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(h));
        if (mask != 0) return s + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    return scalarCandidate(m, p, s, end);
}

bool cpuHas(bool avx512) {
    __builtin_cpu_init();  // may run before the constructors that would do it
    // The builtin accepts only a string literal, hence one call for each name.
    return avx512 ? __builtin_cpu_supports("avx512bw") != 0 : __builtin_cpu_supports("avx2") != 0;
}

// Until these two are initialised they read as false, so a search run from an earlier constructor
// takes the SSE2 path and finds the same starts.
const bool kHaveAvx512 = cpuHas(true);
const bool kHaveAvx2 = cpuHas(false);

}  // namespace

// A returned start is only a candidate: two or three of its bytes fit, and the whole form has
// still to be compared.
std::size_t findCandidate(const TextForm& m, const std::uint8_t* p, std::size_t from,
                          std::size_t end, std::size_t readable) {
    // Both classes must allow the single compare; if either has two distinct values, both are
    // compared in full, which is slower but gives the same hits.
    const bool oneCompare = m.key.first == m.key.second && m.pair.first == m.pair.second;
    // A range shorter than one 64-byte step goes the AVX2 way, which has steps for it.
    if (kHaveAvx512 && end >= from + 64) {
        if (m.third) {
            return oneCompare ? avx512Candidate<true, true>(m, p, from, end)
                              : avx512Candidate<false, true>(m, p, from, end);
        }
        return oneCompare ? avx512Candidate<true, false>(m, p, from, end)
                          : avx512Candidate<false, false>(m, p, from, end);
    }
    if (kHaveAvx2) {
        if (m.third) {
            return oneCompare ? avx2Candidate<true, true>(m, p, from, end, readable)
                              : avx2Candidate<false, true>(m, p, from, end, readable);
        }
        return oneCompare ? avx2Candidate<true, false>(m, p, from, end, readable)
                          : avx2Candidate<false, false>(m, p, from, end, readable);
    }
    return sse2Candidate(m, p, from, end);
}

bool upperCaseBytes(const char* in, std::size_t n, char* out) {
    bool nul = false;
    // Handles the short inputs and the groups with high bytes, and notes NULs in nul; the vector
    // steps note theirs in zeros.
    auto byTable = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const auto byte = static_cast<std::uint8_t>(in[i]);
            nul |= byte == 0;
            out[i] = static_cast<char>(dos::kUpperTable[byte]);
        }
    };
    // The overlapping last step starts at n - 16, which would lie before the buffer for a shorter
    // input.
    if (n < 16) {
        byTable(0, n);
        return nul;
    }
    const __m128i beforeA = _mm_set1_epi8('a' - 1);
    const __m128i afterZ = _mm_set1_epi8('z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    __m128i zeros = _mm_setzero_si128();
    auto sixteen = [&](std::size_t at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        // Bytes from 80h on hold the code page's letters: those sixteen go by the table.
        if (_mm_movemask_epi8(x) != 0) return byTable(at, at + 16);
        zeros = _mm_or_si128(zeros, _mm_cmpeq_epi8(x, _mm_setzero_si128()));
        // These compares are signed, which is right only because bytes from 80h on have already
        // gone to the table. For 'k' (6Bh) the lane is all ones, so 20h is subtracted and 4Bh,
        // 'K', is stored.
        const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(x, beforeA), _mm_cmplt_epi8(x, afterZ));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                         _mm_sub_epi8(x, _mm_and_si128(lower, caseBit)));
    };
    // For n = 40 the steps start at 0 and 16, and the last at 24, writing bytes 24 to 31 a second
    // time.
    std::size_t at = 0;
    for (; at + 16 <= n; at += 16) sixteen(at);
    // The last sixteen again, overlapping: the same bytes come out.
    if (at < n) sixteen(n - 16);
    // A NUL may have been seen by either path, so both records count. loadBlock hands the answer
    // to chunkCut, which then asks the host whether the file was cut.
    return nul || _mm_movemask_epi8(zeros) != 0;
}

}  // namespace sifter

#endif
