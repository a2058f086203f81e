#include "engine/file_scan.h"

#include <algorithm>
#include <string_view>

#include "engine/page_pause.h"
#include "engine/report.h"
#include "targets/error_trap.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SIFTER_X86 1
#endif

namespace sifter {

namespace {

constexpr std::array<std::uint8_t, 256> makeUpperTable() {
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = static_cast<std::uint8_t>(b);
    for (int b = 'a'; b <= 'z'; ++b) table[b] = static_cast<std::uint8_t>(b - 32);
    table[0x84] = 0x8E;  // a diaeresis
    table[0x94] = 0x99;  // o diaeresis
    table[0x81] = 0x9A;  // u diaeresis
    table[0x82] = 0x90;  // e acute
    table[0xA4] = 0xA5;  // n tilde
    table[0x86] = 0x8F;  // a ring
    table[0x87] = 0x80;  // c cedilla
    return table;
}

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

// The chunk the scan reads at once: whole blocks, just under 1 MiB. Fewer, larger reads cost the
// kernel less per byte; much larger ones only add memory.
constexpr std::size_t kChunkSize = 14979 * kBlockSize;

struct ScanReader {
    bool active = false;
    std::int64_t limit = 0;
    std::int64_t position = 0;     // just after the block last read
    std::int64_t bufferStart = 0;  // file offset of chunk[0]
    std::size_t bufferSize = 0;
};

ScanReader reader;
alignas(64) char chunk[kChunkSize];
BlockMatcher matcher;

// Ends the reader's scan however scanFile is left (ESC unwinds through it).
struct ActiveScan {
    ActiveScan() { reader.active = true; }
    ~ActiveScan() { reader.active = false; }
    ActiveScan(const ActiveScan&) = delete;
    ActiveScan& operator=(const ActiveScan&) = delete;
};

// Reads the next chunk from the scan position; the stream stands there.
void refill() {
    reader.bufferStart = reader.position;
    std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(
        kChunkSize, std::max<std::int64_t>(0, reader.limit - reader.position)));
    std::size_t got = 0;
    while (got < wanted) {
        std::size_t n = dos::read(state.scanStream, chunk + got, wanted - got);
        if (n == 0) break;
        got += n;
    }
    reader.bufferSize = got;
    // A file that shrank, or a failed read the trap passed over: this is where it ends now.
    if (got < wanted) reader.limit = reader.position + static_cast<std::int64_t>(got);
}

void loadBlock(const char* data, std::size_t size) {
    SearchState& s = state;
    s.blockText.assign(data, size);
    s.blockUpper.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        s.blockUpper[i] = static_cast<char>(kUpperTable[static_cast<std::uint8_t>(data[i])]);
    }
    s.matchPos = findText(1, s.blockUpper, s.searchText);
    s.matchCount = countText(s.blockUpper, s.searchText);
}

void writeScreenHeader() {
    SearchState& s = state;
    dos::setColour(2);
    dos::printLine(Bytes(50, '\xC4'));
    pageCheck();
    dos::setColour(9);
    dos::print("FILE: ");
    dos::setColour(12);
    dos::print(upperCase(s.place));
    dos::newLine();
    dos::setColour(9);
    pageCheck();
    dos::print(s.frontEnd.searchingFor);
    dos::setColour(14);
    dos::print(s.searchText);
    dos::setColour(9);
    dos::print(" **");
    dos::newLine();
    pageCheck();
    dos::setColour(s.textColour);
    dos::printLine(" ");
    pageCheck();
}

// Whether a raw byte upper-cases to the byte a class stands for.
inline bool inClass(std::uint8_t x, const ByteClass& c) {
    return static_cast<std::uint8_t>(x | c.orMask) == c.first || x == c.second;
}

// The first start in [from, end) whose key and pair bytes are in their classes; end when none.
std::size_t scalarCandidate(const BlockMatcher& m, const std::uint8_t* p, std::size_t from,
                            std::size_t end) {
    for (std::size_t s = from; s < end; ++s) {
        if (inClass(p[s + m.keyIndex], m.key) && inClass(p[s + m.pairIndex], m.pair)) return s;
    }
    return end;
}

#if SIFTER_X86
// The bytes of q that are in a class. When first == second, x == second implies
// (x | orMask) == first, so one compare does (every class but a pair of code page letters).
template <bool kOneCompare>
__attribute__((target("avx2"), always_inline)) inline __m256i avx2Class(const std::uint8_t* q,
                                                                        __m256i orMask,
                                                                        __m256i first,
                                                                        __m256i second) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    __m256i folded = _mm256_cmpeq_epi8(_mm256_or_si256(x, orMask), first);
    if constexpr (kOneCompare) return folded;
    return _mm256_or_si256(folded, _mm256_cmpeq_epi8(x, second));
}

template <bool kOneCompare>
__attribute__((target("avx2"))) std::size_t avx2Candidate(const BlockMatcher& m,
                                                          const std::uint8_t* p, std::size_t from,
                                                          std::size_t end) {
    const __m256i keyOr = _mm256_set1_epi8(static_cast<char>(m.key.orMask));
    const __m256i keyFirst = _mm256_set1_epi8(static_cast<char>(m.key.first));
    const __m256i keySecond = _mm256_set1_epi8(static_cast<char>(m.key.second));
    const __m256i pairOr = _mm256_set1_epi8(static_cast<char>(m.pair.orMask));
    const __m256i pairFirst = _mm256_set1_epi8(static_cast<char>(m.pair.first));
    const __m256i pairSecond = _mm256_set1_epi8(static_cast<char>(m.pair.second));
    const std::uint8_t* key = p + m.keyIndex;
    const std::uint8_t* pair = p + m.pairIndex;
    std::size_t s = from;
    for (; s + 64 <= end; s += 64) {
        __m256i h0 =
            _mm256_and_si256(avx2Class<kOneCompare>(key + s, keyOr, keyFirst, keySecond),
                             avx2Class<kOneCompare>(pair + s, pairOr, pairFirst, pairSecond));
        __m256i h1 =
            _mm256_and_si256(avx2Class<kOneCompare>(key + s + 32, keyOr, keyFirst, keySecond),
                             avx2Class<kOneCompare>(pair + s + 32, pairOr, pairFirst, pairSecond));
        __m256i any = _mm256_or_si256(h0, h1);
        if (!_mm256_testz_si256(any, any)) {
            std::uint64_t mask =
                static_cast<std::uint32_t>(_mm256_movemask_epi8(h0)) |
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(h1)))
                 << 32);
            return s + static_cast<std::size_t>(__builtin_ctzll(mask));
        }
    }
    return scalarCandidate(m, p, s, end);
}

// The same with 64-byte vectors and compare masks: fewer instructions per byte where the machine
// has them.
template <bool kOneCompare>
__attribute__((target("avx512bw"))) std::size_t avx512Candidate(const BlockMatcher& m,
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
    std::size_t s = from;
    for (; s + 64 <= end; s += 64) {
        const __m512i k = _mm512_loadu_si512(key + s);
        const __m512i q = _mm512_loadu_si512(pair + s);
        __mmask64 hits = _mm512_cmpeq_epi8_mask(_mm512_or_si512(k, keyOr), keyFirst);
        if constexpr (!kOneCompare) hits |= _mm512_cmpeq_epi8_mask(k, keySecond);
        __mmask64 pairs = _mm512_mask_cmpeq_epi8_mask(hits, _mm512_or_si512(q, pairOr), pairFirst);
        if constexpr (!kOneCompare) pairs |= _mm512_mask_cmpeq_epi8_mask(hits, q, pairSecond);
        if (pairs != 0) return s + static_cast<std::size_t>(__builtin_ctzll(pairs));
    }
    return scalarCandidate(m, p, s, end);
}

std::size_t sse2Candidate(const BlockMatcher& m, const std::uint8_t* p, std::size_t from,
                          std::size_t end) {
    auto hits = [](const std::uint8_t* q, const ByteClass& c) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        __m128i folded = _mm_or_si128(x, _mm_set1_epi8(static_cast<char>(c.orMask)));
        return _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8(static_cast<char>(c.first))),
                            _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c.second))));
    };
    std::size_t s = from;
    for (; s + 16 <= end; s += 16) {
        auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_and_si128(hits(p + m.keyIndex + s, m.key), hits(p + m.pairIndex + s, m.pair))));
        if (mask != 0) return s + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    return scalarCandidate(m, p, s, end);
}

bool cpuHas(bool avx512) {
    __builtin_cpu_init();  // may run before the constructors that would do it
    return avx512 ? __builtin_cpu_supports("avx512bw") != 0 : __builtin_cpu_supports("avx2") != 0;
}

const bool kHaveAvx512 = cpuHas(true);
const bool kHaveAvx2 = cpuHas(false);
#endif

std::size_t findCandidate(const BlockMatcher& m, const std::uint8_t* p, std::size_t from,
                          std::size_t end) {
#if SIFTER_X86
    const bool oneCompare = m.key.first == m.key.second && m.pair.first == m.pair.second;
    if (kHaveAvx512) {
        return oneCompare ? avx512Candidate<true>(m, p, from, end)
                          : avx512Candidate<false>(m, p, from, end);
    }
    if (kHaveAvx2) {
        return oneCompare ? avx2Candidate<true>(m, p, from, end)
                          : avx2Candidate<false>(m, p, from, end);
    }
    return sse2Candidate(m, p, from, end);
#else
    return scalarCandidate(m, p, from, end);
#endif
}

// The class of raw bytes that upper-case to target; false when there are none.
bool classOf(std::uint8_t target, ByteClass& c) {
    int found = 0;
    std::uint8_t cases[2] = {0, 0};
    for (int b = 0; b < 256; ++b) {
        if (kUpperTable[b] == target && found < 2) cases[found++] = static_cast<std::uint8_t>(b);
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

const std::array<std::uint8_t, 256> kUpperTable = makeUpperTable();

Bytes upperCase(const Bytes& text) {
    Bytes result(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        result[i] = static_cast<char>(kUpperTable[static_cast<std::uint8_t>(text[i])]);
    }
    return result;
}

int findText(int start, const Bytes& text, const Bytes& pattern) {
    if (start < 1) start = 1;
    auto from = static_cast<std::size_t>(start - 1);
    if (pattern.empty()) return from < text.size() ? start : 0;
    std::size_t hit = std::string_view(text).find(pattern, from);
    return hit == std::string_view::npos ? 0 : static_cast<int>(hit) + 1;
}

int countText(const Bytes& text, const Bytes& pattern) {
    if (pattern.empty()) return 0;
    std::string_view view(text);
    int count = 0;
    for (std::size_t at = view.find(pattern); at != std::string_view::npos;
         at = view.find(pattern, at + pattern.size())) {
        ++count;
    }
    return count;
}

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

std::size_t nextMatchingBlock(const BlockMatcher& m, const char* data, std::size_t size,
                              std::size_t from) {
    if (from >= size || m.impossible) return size;
    const std::size_t length = m.pattern.size();
    if (length == 0) return from;
    if (length > size) return size;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    const auto* pattern = reinterpret_cast<const std::uint8_t*>(m.pattern.data());
    const std::size_t block = kBlockSize;
    const std::size_t end = size - length + 1;  // starts with room for the pattern
    std::size_t start = from;
    while (start < end) {
        start = findCandidate(m, bytes, start, end);
        if (start >= end) break;
        std::size_t blockStart = start - start % block;
        if (start + length <= std::min(blockStart + block, size)) {
            std::size_t i = 0;
            while (i < length && kUpperTable[bytes[start + i]] == pattern[i]) ++i;
            if (i == length) return blockStart;
            ++start;
        } else {
            // Every later start in this block crosses its end too.
            start = blockStart + block;
        }
    }
    return size;
}

std::int64_t scanPosition() {
    return reader.active ? reader.position : dos::position(state.scanStream);
}

std::int64_t scanLimit() {
    return reader.active ? reader.limit : dos::length(state.scanStream);
}

std::size_t readScanned(char* buffer, std::size_t n) {
    std::int64_t left = scanLimit() - dos::position(state.scanStream);
    if (left <= 0) return 0;
    n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(n)));
    std::size_t got = 0;
    while (got < n) {
        std::size_t step = dos::read(state.scanStream, buffer + got, n - got);
        if (step == 0) break;
        got += step;
    }
    return got;
}

void releaseScanStream() {
    if (reader.active) dos::seek(state.scanStream, reader.position);
}

void resumeScanStream() {
    if (!reader.active) return;
    reader.position = dos::position(state.scanStream);
    reader.bufferStart = reader.position;
    reader.bufferSize = 0;
}

namespace {

// The activity indicator in the status row: it changes with every thirtieth block.
struct Indicator {
    bool display = false;
    bool shown = false;          // only for files of more than 20000 bytes
    std::uint8_t first = 0xDF;   // upper half block
    std::uint8_t second = 0xDC;  // lower half block
    bool touched = false;
};

// Draws what the blocks after `counter` up to `counter + count` leave in the indicator's cells,
// as drawing it block by block would.
void advanceIndicator(Indicator& in, std::int64_t counter, std::int64_t count) {
    if (!in.display) return;
    const std::int64_t changes = (counter + count) / 30 - counter / 30;
    if (changes > 0 && in.shown) {
        // Only the last change shows; every change swaps the halves.
        if ((changes - 1) % 2 != 0) std::swap(in.first, in.second);
        dos::putCell(25, 76, in.first, 4);
        dos::putCell(25, 77, in.second, 2);
        std::swap(in.first, in.second);
        in.touched = true;
    } else if (!in.touched) {
        dos::putAttribute(25, 76, 0);
        dos::putAttribute(25, 77, 0);
        in.touched = true;
    }
}

void showQuitHintIfDue() {
    const SearchState& s = state;
    if (s.statusShown == 0 && !(s.frontEnd.quitHintNeedsNoCopy && s.copyFileOn == 1)) {
        showQuitHint();
    }
}

}  // namespace

void scanFile() {
    SearchState& s = state;
    const bool display = s.displayOff == 0;
    if (display) writeScreenHeader();

    ActiveScan active;
    reader.limit = dos::length(s.scanStream);
    reader.position = dos::position(s.scanStream);
    reader.bufferStart = reader.position;
    reader.bufferSize = 0;
    prepareMatcher(matcher, s.searchText);

    Indicator indicator;
    indicator.display = display;
    indicator.shown = display && reader.limit > 20000;
    std::int64_t counter = 0;  // blocks begun

    std::size_t nextMatch = 0;  // chunk offset of the next block holding the text
    std::size_t offset = 0;
    std::size_t size = 0;
    bool loaded = false;
    for (;;) {
        // The blocks of this chunk before the next one holding the text, none of them the
        // file's last, only take their key and move the indicator: as many as the keyboard
        // allows pass at once.
        offset = static_cast<std::size_t>(reader.position - reader.bufferStart);
        if (offset < reader.bufferSize && offset < nextMatch) {
            std::int64_t quiet = static_cast<std::int64_t>(
                (std::min(nextMatch, reader.bufferSize) - offset) / kBlockSize);
            quiet = std::min(quiet, (reader.limit - reader.position - 1) / kBlockSize);
            if (quiet > 0) {
                showQuitHintIfDue();
                const std::int64_t taken = dos::skipQuietPolls(quiet);
                if (taken > 0) {
                    advanceIndicator(indicator, counter, taken);
                    counter += taken;
                    reader.position += taken * kBlockSize;
                    continue;
                }
            }
        }

        // One block: its key, then its bytes.
        advanceIndicator(indicator, counter, 1);
        ++counter;
        showQuitHintIfDue();
        Bytes key = dos::pollKey();
        if (!key.empty() && key[0] == '\x1B') {
            clearStatusRow();
            endOfSearch();
        }

        offset = static_cast<std::size_t>(reader.position - reader.bufferStart);
        if (offset >= reader.bufferSize) {
            refill();
            offset = 0;
            nextMatch = nextMatchingBlock(matcher, chunk, reader.bufferSize, 0);
        }
        size = std::min<std::size_t>(kBlockSize, reader.bufferSize - offset);
        reader.position += static_cast<std::int64_t>(size);
        loaded = false;
        if (offset == nextMatch && size > 0) {
            loadBlock(chunk + offset, size);
            loaded = true;
            if (s.matchPos > 0) {
                if (s.copyFileOn == 1 && s.copyHeaderDone == 0) writeCopyHeader();
                reportBlock();
            }
            // After a text-match pause the chunk is gone and this finds nothing; the next block
            // reads afresh from wherever the pause left the stream.
            nextMatch = nextMatchingBlock(matcher, chunk, reader.bufferSize, offset + kBlockSize);
        }
        if (reader.position >= reader.limit || size == 0) break;
    }
    // The working fields hold the last block read, as a block-by-block scan leaves them.
    if (!loaded) loadBlock(chunk + offset, size);

    if (s.foundInFile == 0 && display) {
        dos::print(s.searchText);
        dos::print(" --NOT FOUND");
        dos::newLine();
    }
}

}  // namespace sifter
