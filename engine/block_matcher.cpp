#include "engine/block_matcher.h"

#include <algorithm>
#include <array>

#include "engine/block_candidates.h"

namespace sifter {

namespace {

// How often a byte turns up in ordinary files, roughly (English text, source code, binaries).
// Only the order matters: the matcher looks for the pattern byte whose cases are rarest.
constexpr std::array<std::uint16_t, 256> makeByteFrequency() {
    std::array<std::uint16_t, 256> f{};
    for (int b = 0; b < 256; ++b) f[b] = b >= 0x80 ? 2 : 4;
    f[0x00] = 600;
    f[0xFF] = 200;
    f['\n'] = 200;
    f['\r'] = 100;
    f['\t'] = 60;
    f[' '] = 1000;
    for (int b = '0'; b <= '9'; ++b) f[b] = 60;
    const char* punctuation = ".,;:()-_=\"'/*{}<>[]#";
    for (const char* p = punctuation; *p != 0; ++p) f[static_cast<std::uint8_t>(*p)] = 40;
    // Letter frequencies of English text, per mille, lower case; capitals a tenth of that.
    constexpr std::uint16_t letters[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 2,  8, 40, 24,
                                           67, 75, 19, 1,  60,  63, 91, 28, 10, 24, 2, 20, 1};
    for (int i = 0; i < 26; ++i) {
        f['a' + i] = static_cast<std::uint16_t>(letters[i] * 2 + 1);
        f['A' + i] = static_cast<std::uint16_t>(letters[i] / 5 + 1);
    }
    return f;
}

constexpr std::array<std::uint16_t, 256> kByteFrequency = makeByteFrequency();

// The class of raw bytes that upper-case to target; false when there are none.
bool classOf(std::uint8_t target, ByteClass& c) {
    int found = 0;
    std::uint8_t cases[2] = {0, 0};
    for (int b = 0; b < 256; ++b) {
        if (dos::kUpperTable[b] == target && found < 2)
            cases[found++] = static_cast<std::uint8_t>(b);
    }
    if (found == 0) return false;
    if (found == 1) cases[1] = cases[0];
    const auto bit = static_cast<std::uint8_t>(cases[0] ^ cases[1]);
    if ((bit & (bit - 1)) == 0) {
        // One bit apart (ASCII letters) or the same: one compare of x | bit finds both.
        c.orMask = bit;
        c.first = static_cast<std::uint8_t>(cases[0] | bit);
        c.second = c.first;
    } else {
        c.orMask = 0;
        c.first = cases[0];
        c.second = cases[1];
    }
    c.frequency = kByteFrequency[cases[0]] + (found == 2 ? kByteFrequency[cases[1]] : 0);
    return true;
}

}  // namespace

#if !SIFTER_X86
std::size_t findCandidate(const BlockMatcher& m, const std::uint8_t* p, std::size_t from,
                          std::size_t end, std::size_t) {
    return scalarCandidate(m, p, from, end);
}
#endif

void prepareMatcher(BlockMatcher& m, const Bytes& pattern) {
    m.pattern = pattern;
    m.impossible = pattern.size() > static_cast<std::size_t>(kBlockSize);
    m.keyIndex = 0;
    m.pairIndex = 0;
    if (m.impossible || pattern.empty()) return;
    // The rarest byte is the key, the next rarest at another position the pair.
    int keyFrequency = -1;
    int pairFrequency = -1;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        ByteClass c;
        if (!classOf(static_cast<std::uint8_t>(pattern[i]), c)) {
            // Nothing in a block upper-cases to this byte (a text that was not upper-cased).
            m.impossible = true;
            return;
        }
        if (keyFrequency < 0 || c.frequency < keyFrequency) {
            if (keyFrequency >= 0) {
                m.pair = m.key;
                m.pairIndex = m.keyIndex;
                pairFrequency = keyFrequency;
            }
            m.key = c;
            m.keyIndex = i;
            keyFrequency = c.frequency;
        } else if (pairFrequency < 0 || c.frequency < pairFrequency) {
            m.pair = c;
            m.pairIndex = i;
            pairFrequency = c.frequency;
        }
    }
    if (pairFrequency < 0) {
        m.pair = m.key;
        m.pairIndex = m.keyIndex;
    }
}

namespace {

bool matchesAt(const std::uint8_t* bytes, std::size_t at, const Bytes& pattern) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(pattern.data());
    std::size_t i = 0;
    while (i < pattern.size() && dos::kUpperTable[bytes[at + i]] == p[i]) ++i;
    return i == pattern.size();
}

}  // namespace

BlockMatch nextMatch(const BlockMatcher& m, const char* data, std::size_t size, std::size_t from) {
    const BlockMatch none{size, 0, 0};
    if (from >= size || m.impossible) return none;
    const std::size_t length = m.pattern.size();
    if (length == 0) return {from, 1, 0};
    if (length > size) return none;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    const std::size_t block = kBlockSize;
    const std::size_t end = size - length + 1;  // starts with room for the pattern
    std::size_t start = from;
    while (start < end) {
        start = findCandidate(m, bytes, start, end, size);
        if (start >= end) break;
        const std::size_t blockStart = start - start % block;
        const std::size_t blockEnd = std::min(blockStart + block, size);
        if (start + length > blockEnd) {
            // Every later start in this block crosses its end too.
            start = blockStart + block;
            continue;
        }
        if (!matchesAt(bytes, start, m.pattern)) {
            ++start;
            continue;
        }
        // The first occurrence; the rest of the block is counted as countText counts, each
        // search going on behind the occurrence before.
        int count = 1;
        const std::size_t last = blockEnd - length + 1;
        for (std::size_t s = start + length; s < last;) {
            s = findCandidate(m, bytes, s, last, size);
            if (s >= last) break;
            if (matchesAt(bytes, s, m.pattern)) {
                ++count;
                s += length;
            } else {
                ++s;
            }
        }
        return {blockStart, static_cast<int>(start - blockStart) + 1, count};
    }
    return none;
}

#if !SIFTER_X86
bool upperCaseBytes(const char* in, std::size_t n, char* out) {
    bool nul = false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto byte = static_cast<std::uint8_t>(in[i]);
        nul |= byte == 0;
        out[i] = static_cast<char>(dos::kUpperTable[byte]);
    }
    return nul;
}
#endif

}  // namespace sifter
