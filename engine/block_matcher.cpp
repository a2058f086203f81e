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

// The class of the one or two raw bytes that stand for a byte of a form.
ByteClass classOf(std::uint8_t one, std::uint8_t other) {
    ByteClass c;
    const auto bit = static_cast<std::uint8_t>(one ^ other);
    if ((bit & (bit - 1)) == 0) {
        // One bit apart (the cases of a letter, mostly) or the same: one compare of x | bit
        // finds both.
        c.orMask = bit;
        c.first = static_cast<std::uint8_t>(one | bit);
        c.second = c.first;
    } else {
        c.orMask = 0;
        c.first = one;
        c.second = other;
    }
    c.frequency = kByteFrequency[one] + (one != other ? kByteFrequency[other] : 0);
    return c;
}

// The character a code page byte stands for in the other forms. The bytes below 80h are ASCII
// there, control characters included (a TAB is a TAB, not the glyph the screen shows for it).
char32_t characterOf(std::uint8_t byte) {
    return byte < 0x80 ? byte : dos::cp437ToUnicode(byte);
}

// The bytes of one character in a form; every character of the code page lies below U+10000.
std::size_t encode(unsigned form, std::uint8_t byte, std::uint8_t* out) {
    if (form == textform::kCp437) {
        out[0] = byte;
        return 1;
    }
    const char32_t c = characterOf(byte);
    if (form == textform::kUtf8) {
        if (c < 0x80) {
            out[0] = static_cast<std::uint8_t>(c);
            return 1;
        }
        if (c < 0x800) {
            out[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
            out[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
            return 2;
        }
        out[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
        out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    const auto low = static_cast<std::uint8_t>(c & 0xFF);
    const auto high = static_cast<std::uint8_t>(c >> 8);
    out[0] = form == textform::kUtf16le ? low : high;
    out[1] = form == textform::kUtf16le ? high : low;
    return 2;
}

// The form of an upper-cased text: each byte of the text stands for itself and for the raw
// bytes that upper-case to it, in that form's bytes. The two cases of each letter the rule
// knows (ASCII and seven letters of Latin-1) have forms of one length that differ in one byte, so
// a class per byte holds them exactly. False when the form cannot occur.
bool buildForm(unsigned which, const Bytes& pattern, TextForm& f) {
    f = TextForm{};
    for (const char ch : pattern) {
        std::uint8_t cases[2] = {0, 0};
        int found = 0;
        for (int b = 0; b < 256 && found < 2; ++b) {
            if (dos::kUpperTable[b] == static_cast<std::uint8_t>(ch))
                cases[found++] = static_cast<std::uint8_t>(b);
        }
        // Nothing in a block upper-cases to this byte (a text that was not upper-cased).
        if (found == 0) return false;
        if (found == 1) cases[1] = cases[0];
        std::uint8_t one[3];
        std::uint8_t other[3];
        const std::size_t n = encode(which, cases[0], one);
        if (encode(which, cases[1], other) != n) return false;
        if (f.length + n > static_cast<std::size_t>(kBlockSize)) return false;
        for (std::size_t k = 0; k < n; ++k) {
            f.one[f.length] = one[k];
            f.other[f.length] = other[k];
            ++f.length;
        }
    }
    // The rarest byte is the key, the next rarest at another position the pair.
    int keyFrequency = -1;
    int pairFrequency = -1;
    for (std::size_t i = 0; i < f.length; ++i) {
        const ByteClass c = classOf(f.one[i], f.other[i]);
        if (keyFrequency < 0 || c.frequency < keyFrequency) {
            if (keyFrequency >= 0) {
                f.pair = f.key;
                f.pairIndex = f.keyIndex;
                pairFrequency = keyFrequency;
            }
            f.key = c;
            f.keyIndex = i;
            keyFrequency = c.frequency;
        } else if (pairFrequency < 0 || c.frequency < pairFrequency) {
            f.pair = c;
            f.pairIndex = i;
            pairFrequency = c.frequency;
        }
    }
    if (pairFrequency < 0) {
        f.pair = f.key;
        f.pairIndex = f.keyIndex;
    }
    // A key of bytes from 80h on is rare enough by itself.
    if ((which == textform::kUtf16le || which == textform::kUtf16be) &&
        f.key.frequency > 2 * kByteFrequency[0x80]) {
        int thirdFrequency = -1;
        for (std::size_t i = 0; i < f.length; ++i) {
            if (i == f.keyIndex || i == f.pairIndex) continue;
            const ByteClass c = classOf(f.one[i], f.other[i]);
            if (thirdFrequency < 0 || c.frequency < thirdFrequency) {
                f.thirdClass = c;
                f.thirdIndex = i;
                thirdFrequency = c.frequency;
            }
        }
        f.third = thirdFrequency >= 0;
    }
    return true;
}

bool sameBytes(const TextForm& a, const TextForm& b) {
    if (a.length != b.length) return false;
    for (std::size_t i = 0; i < a.length; ++i) {
        if (a.one[i] != b.one[i] || a.other[i] != b.other[i]) return false;
    }
    return true;
}

}  // namespace

#if !SIFTER_X86
std::size_t findCandidate(const TextForm& f, const std::uint8_t* p, std::size_t from,
                          std::size_t end, std::size_t) {
    return scalarCandidate(f, p, from, end);
}
#endif

void prepareMatcher(BlockMatcher& m, const Bytes& pattern, unsigned forms) {
    m.pattern = pattern;
    m.forms = forms;
    m.formCount = 0;
    m.codePageForm = false;
    m.shortest = 0;
    m.longest = 0;
    m.impossible = false;
    if (pattern.empty()) return;
    for (unsigned which :
         {textform::kCp437, textform::kUtf8, textform::kUtf16le, textform::kUtf16be}) {
        if ((forms & which) == 0) continue;
        TextForm& f = m.form[static_cast<std::size_t>(m.formCount)];
        if (!buildForm(which, pattern, f)) continue;
        bool again = false;
        for (int k = 0; k < m.formCount; ++k)
            again |= sameBytes(m.form[static_cast<std::size_t>(k)], f);
        if (again) continue;
        if (which == textform::kCp437) m.codePageForm = true;
        m.shortest = m.formCount == 0 ? f.length : std::min(m.shortest, f.length);
        m.longest = std::max(m.longest, f.length);
        ++m.formCount;
    }
    m.impossible = m.formCount == 0;
}

namespace {

bool matchesAt(const std::uint8_t* bytes, std::size_t at, const TextForm& f) {
    std::size_t i = 0;
    while (i < f.length && (bytes[at + i] == f.one[i] || bytes[at + i] == f.other[i])) ++i;
    return i == f.length;
}

// The first occurrence of a form at or after `start` in [start, blockEnd) and the number of
// non-overlapping ones from it, as countText counts them, each search going on behind the
// occurrence before. Position 0 when there is none.
void occurrencesIn(const TextForm& f, const std::uint8_t* bytes, std::size_t start,
                   std::size_t blockEnd, std::size_t size, std::size_t& first, int& count) {
    first = blockEnd;
    count = 0;
    if (start + f.length > blockEnd) return;
    const std::size_t last = blockEnd - f.length + 1;
    for (std::size_t s = start; s < last;) {
        s = findCandidate(f, bytes, s, last, size);
        if (s >= last) break;
        if (matchesAt(bytes, s, f)) {
            if (count++ == 0) first = s;
            s += f.length;
        } else {
            ++s;
        }
    }
}

// The first start at or after `from` where one of the forms has its key and pair bytes and room
// for itself in the size bytes at p; size when there is none. The forms are looked for one after
// the other over a stretch of a few KiB, each with the vector search of a form alone: the stretch
// stays in the processor's nearest cache meanwhile, so the file's bytes are still read once.
std::size_t findAnyCandidate(const BlockMatcher& m, const std::uint8_t* p, std::size_t from,
                             std::size_t size) {
    constexpr std::size_t kStretch = 4096;
    for (std::size_t s = from; s + m.shortest <= size; s += kStretch) {
        std::size_t best = size;
        for (int k = 0; k < m.formCount; ++k) {
            const TextForm& f = m.form[static_cast<std::size_t>(k)];
            if (f.length > size) continue;
            // Nothing behind a start found already needs looking at.
            const std::size_t stop = std::min({s + kStretch, size - f.length + 1, best});
            if (s >= stop) continue;
            const std::size_t found = findCandidate(f, p, s, stop, size);
            if (found < stop) best = found;
        }
        if (best < size) return best;
    }
    return size;
}

// nextMatch for one form alone.
BlockMatch nextMatchOfOne(const BlockMatcher& m, const std::uint8_t* bytes, std::size_t size,
                          std::size_t from) {
    const BlockMatch none{size, 0, 0};
    const TextForm& f = m.form[0];
    const std::size_t length = f.length;
    if (length > size) return none;
    const std::size_t block = kBlockSize;
    const std::size_t end = size - length + 1;  // starts with room for the form
    std::size_t start = from;
    while (start < end) {
        start = findCandidate(f, bytes, start, end, size);
        if (start >= end) break;
        const std::size_t blockStart = start - start % block;
        const std::size_t blockEnd = std::min(blockStart + block, size);
        if (start + length > blockEnd) {
            // Every later start in this block crosses its end too.
            start = blockStart + block;
            continue;
        }
        if (!matchesAt(bytes, start, f)) {
            ++start;
            continue;
        }
        if (!m.codePageForm) return {blockStart, 0, 0};
        // The first occurrence; the rest of the block is counted.
        std::size_t first = 0;
        int count = 0;
        occurrencesIn(f, bytes, start, blockEnd, size, first, count);
        return {blockStart, static_cast<int>(start - blockStart) + 1, count};
    }
    return none;
}

}  // namespace

BlockMatch nextMatch(const BlockMatcher& m, const char* data, std::size_t size, std::size_t from) {
    const BlockMatch none{size, 0, 0};
    if (from >= size || m.impossible) return none;
    if (m.pattern.empty()) return {from, 1, 0};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    if (m.formCount == 1) return nextMatchOfOne(m, bytes, size, from);
    const std::size_t block = kBlockSize;
    std::size_t start = from;
    for (;;) {
        start = findAnyCandidate(m, bytes, start, size);
        if (start >= size) return none;
        const std::size_t blockStart = start - start % block;
        const std::size_t blockEnd = std::min(blockStart + block, size);
        if (start + m.shortest > blockEnd) {
            start = blockStart + block;
            continue;
        }
        bool found = false;
        for (int k = 0; k < m.formCount && !found; ++k) {
            const TextForm& f = m.form[static_cast<std::size_t>(k)];
            found = start + f.length <= blockEnd && matchesAt(bytes, start, f);
        }
        if (!found) {
            ++start;
            continue;
        }
        if (!m.codePageForm) return {blockStart, 0, 0};
        // The code page form's own first occurrence and count in the block, for the highlight.
        std::size_t first = 0;
        int count = 0;
        occurrencesIn(m.form[0], bytes, blockStart, blockEnd, size, first, count);
        const int position = count > 0 ? static_cast<int>(first - blockStart) + 1 : 0;
        return {blockStart, position, count};
    }
}

FormMarks otherFormMarks(const BlockMatcher& m, const char* data, std::size_t size) {
    FormMarks marks;
    if (m.impossible || m.pattern.empty()) return marks;
    size = std::min(size, static_cast<std::size_t>(kBlockSize));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    for (int k = m.codePageForm ? 1 : 0; k < m.formCount; ++k) {
        const TextForm& f = m.form[static_cast<std::size_t>(k)];
        for (std::size_t s = 0; s + f.length <= size; ++s) {
            if (!matchesAt(bytes, s, f)) continue;
            for (std::size_t i = s; i < s + f.length; ++i) marks.set(i);
        }
    }
    return marks;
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
