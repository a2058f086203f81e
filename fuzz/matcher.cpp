// The matcher against a naive reference: upperCase, findText and countText on any bytes, the
// block matcher's blocks, first positions and counts and the other forms' highlighted bytes, and
// the blocks a whole scan reports (counted, and as the copy file receives them), for any set of
// the text's byte forms.
//
// Input: a mode byte, the pattern length, a start position, the pattern, then the text (which is
// also the scanned file). Mode bit 0 turns the screen report on, bit 1 adds the text-match pause
// driven by keys taken from the end of the input (only termination and the sanitizers are
// checked then, the pause moves the scan); bits 2-5 are the forms (cp437, utf8, utf16le,
// utf16be; none is cp437 alone).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/front_end.h"
#include "engine/block_matcher.h"
#include "engine/file_scan.h"
#include "engine/search_state.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos.h"
#include "platform/testing.h"

namespace {

using sifter::state;

std::uint8_t upperReference(std::uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 0x20);
    switch (c) {
        case 0x84:
            return 0x8E;
        case 0x94:
            return 0x99;
        case 0x81:
            return 0x9A;
        case 0x82:
            return 0x90;
        case 0xA4:
            return 0xA5;
        case 0x86:
            return 0x8F;
        case 0x87:
            return 0x80;
        default:
            return c;
    }
}

std::string upperReference(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(upperReference(static_cast<std::uint8_t>(c)));
    return out;
}

bool matchesAt(const std::string& text, std::size_t at, const std::string& pattern) {
    if (at + pattern.size() > text.size()) return false;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (text[at + k] != pattern[k]) return false;
    }
    return true;
}

int findReference(int start, const std::string& text, const std::string& pattern) {
    const int length = static_cast<int>(text.size());
    if (start < 1 || start > length) return 0;
    for (int at = start; at <= length; ++at) {
        if (matchesAt(text, static_cast<std::size_t>(at - 1), pattern)) return at;
    }
    return 0;
}

int countReference(const std::string& text, const std::string& pattern) {
    if (pattern.empty()) return 0;
    int count = 0;
    for (std::size_t at = 0; at + pattern.size() <= text.size();) {
        if (matchesAt(text, at, pattern)) {
            ++count;
            at += pattern.size();
        } else {
            ++at;
        }
    }
    return count;
}

// The text's forms, plainly: for each character of the upper-cased pattern the byte strings that
// stand for it in a form, one for each raw code page byte that upper-cases to it.
using Alternatives = std::vector<std::vector<std::string>>;

std::string encodeReference(unsigned form, std::uint8_t byte) {
    if (form == sifter::textform::kCp437) return std::string(1, static_cast<char>(byte));
    const char32_t c = byte < 0x80 ? byte : dos::cp437ToUnicode(byte);
    std::string out;
    if (form == sifter::textform::kUtf8) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        return out;
    }
    const char low = static_cast<char>(c & 0xFF);
    const char high = static_cast<char>((c >> 8) & 0xFF);
    return form == sifter::textform::kUtf16le ? std::string{low, high} : std::string{high, low};
}

Alternatives formReference(unsigned form, const std::string& upper) {
    Alternatives alternatives;
    for (char ch : upper) {
        std::vector<std::string> ways;
        for (int b = 0; b < 256; ++b) {
            if (upperReference(static_cast<std::uint8_t>(b)) == static_cast<std::uint8_t>(ch))
                ways.push_back(encodeReference(form, static_cast<std::uint8_t>(b)));
        }
        alternatives.push_back(ways);
    }
    return alternatives;
}

// The length of an occurrence of the form at `at` that ends at or before `end`; -1 when none.
long occurrenceAt(const Alternatives& form, std::size_t character, const std::string& text,
                  std::size_t at, std::size_t end) {
    if (character == form.size()) return 0;
    for (const std::string& way : form[character]) {
        if (at + way.size() > end || text.compare(at, way.size(), way) != 0) continue;
        const long rest = occurrenceAt(form, character + 1, text, at + way.size(), end);
        if (rest >= 0) return static_cast<long>(way.size()) + rest;
    }
    return -1;
}

constexpr unsigned kFormBits[] = {sifter::textform::kCp437, sifter::textform::kUtf8,
                                  sifter::textform::kUtf16le, sifter::textform::kUtf16be};

// Whether the block [at, end) of text holds an occurrence of one of the forms, and the bytes of
// the occurrences of the forms other than the code page's (a form of the same bytes as the code
// page's counts as that one).
bool blockReference(unsigned forms, const std::string& upperPattern, const std::string& text,
                    std::size_t at, std::size_t end, std::string* marks) {
    if (upperPattern.empty()) return end > at;
    bool found = false;
    const Alternatives codePage = formReference(sifter::textform::kCp437, upperPattern);
    for (unsigned form : kFormBits) {
        if ((forms & form) == 0) continue;
        const Alternatives alternatives = formReference(form, upperPattern);
        const bool sameAsCodePage =
            (forms & sifter::textform::kCp437) != 0 && alternatives == codePage;
        for (std::size_t s = at; s < end; ++s) {
            const long length = occurrenceAt(alternatives, 0, text, s, end);
            if (length < 0) continue;
            found = true;
            if (marks == nullptr || form == sifter::textform::kCp437 || sameAsCodePage) continue;
            for (long k = 0; k < length; ++k) (*marks)[s - at + static_cast<std::size_t>(k)] = 'y';
        }
    }
    return found;
}

std::string blankedReference(std::string block) {
    for (char& c : block) {
        const auto byte = static_cast<std::uint8_t>(c);
        if ((byte >= 0x01 && byte <= 0x0E) || byte == 0x1A) c = ' ';
    }
    return block;
}

void checkPrimitives(int start, const std::string& text, const std::string& pattern,
                     unsigned forms) {
    const std::string context = "text '" + fuzz::shown(text) + "' pattern '" +
                                fuzz::shown(pattern) + "' start " + std::to_string(start);
    FUZZ_CHECK(sifter::upperCase(text) == upperReference(text), context);
    for (int c = 0; c < 256; ++c) {
        FUZZ_CHECK(sifter::kUpperTable[static_cast<std::size_t>(c)] ==
                       upperReference(static_cast<std::uint8_t>(c)),
                   "byte " + std::to_string(c));
    }
    const int length = static_cast<int>(text.size());
    for (int s : {1, start, length, length + 1, length + 2}) {
        if (s < 1) continue;
        FUZZ_CHECK(sifter::findText(s, text, pattern) == findReference(s, text, pattern),
                   context + " at " + std::to_string(s));
    }
    FUZZ_CHECK(sifter::countText(text, pattern) == countReference(text, pattern), context);

    std::string upper(text.size(), '\0');
    const bool nul = sifter::upperCaseBytes(text.data(), text.size(), upper.data());
    FUZZ_CHECK(upper == upperReference(text), context);
    FUZZ_CHECK(nul == (text.find('\0') != std::string::npos), context);

    // The block matcher: every block holding the upper-cased pattern in one of the forms, with
    // the first position and the count findText and countText give for the block (when the code
    // page form is among them), and the other forms' bytes.
    const std::string wanted = upperReference(pattern);
    sifter::BlockMatcher matcher;
    sifter::prepareMatcher(matcher, wanted, forms);
    const bool codePage = (forms & sifter::textform::kCp437) != 0;
    std::size_t from = 0;
    for (std::size_t at = 0; at < text.size(); at += sifter::kBlockSize) {
        const std::size_t end = std::min(text.size(), at + sifter::kBlockSize);
        std::string marks(end - at, 'n');
        if (!blockReference(forms, wanted, text, at, end, &marks)) continue;
        const std::string block = upperReference(text.substr(at, sifter::kBlockSize));
        const int position = codePage || wanted.empty() ? findReference(1, block, wanted) : 0;
        const int count = codePage ? countReference(block, wanted) : 0;
        const sifter::BlockMatch match = sifter::nextMatch(matcher, text.data(), text.size(), from);
        const std::string where =
            context + " forms " + std::to_string(forms) + " block at " + std::to_string(at);
        FUZZ_CHECK(match.block == at, where);
        FUZZ_CHECK(match.position == position, where);
        FUZZ_CHECK(match.count == count, where);
        const sifter::FormMarks got = sifter::otherFormMarks(matcher, text.data() + at, end - at);
        for (std::size_t k = 0; k < marks.size(); ++k) {
            FUZZ_CHECK(got.test(k) == (marks[k] == 'y'), where + " mark " + std::to_string(k));
        }
        from = at + sifter::kBlockSize;
    }
    FUZZ_CHECK(sifter::nextMatch(matcher, text.data(), text.size(), from).block >= text.size(),
               context + " after the last block");
}

[[noreturn]] void endTheRun() {
    dos::endProgram(0);
}

const std::filesystem::path& drive() {
    static const std::filesystem::path dir = [] {
        auto d = fuzz::scratch() / "drive";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void checkScan(int mode, const std::string& file, const std::string& pattern,
               const std::string& keys, unsigned forms) {
    const bool screen = (mode & 1) != 0;
    const bool paused = (mode & 2) != 0;

    dos::testing::startForTests();
    dos::testing::mapDrive('C', drive().string());
    fuzz::writeFile(drive() / "SCAN.DAT", file);
    std::filesystem::remove(drive() / "COPY.TXT");

    state = sifter::SearchState{};
    state.frontEnd = sifter::commandLineFrontEnd();
    state.frontEnd.endOfSearch = endTheRun;
    state.frontEnd.pageQuit = endTheRun;
    state.searchText = sifter::upperCase(pattern);
    state.textForms = forms;
    state.fileName = "C:\\SCAN.DAT";
    state.displayOff = screen ? 0 : 1;
    state.textPause = paused ? 1 : 0;
    state.copyFileOn = 1;
    state.copyFileName = "C:\\COPY.TXT";
    dos::openAppend(state.copyStream, state.copyFileName);
    dos::openRead(state.scanStream, state.fileName);
    FUZZ_CHECK(dos::isOpen(state.scanStream) && dos::isOpen(state.copyStream), "opening");
    dos::testing::pushKeys(keys);

    bool ended = false;
    try {
        sifter::scanFile();
    } catch (const dos::ProgramEnd&) {
        ended = true;
    }
    const std::int64_t endPosition = dos::position(state.scanStream);
    const std::int64_t fileLength = dos::length(state.scanStream);
    dos::close(state.scanStream);
    dos::close(state.copyStream);
    if (paused) return;

    const std::string context =
        "file '" + fuzz::shown(file) + "' pattern '" + fuzz::shown(pattern) + "'";
    FUZZ_CHECK(!ended, context);
    FUZZ_CHECK(endPosition == fileLength, context);

    const std::string wanted = upperReference(pattern);
    std::string copied;
    int reported = 0;
    for (std::size_t at = 0; at == 0 || at < file.size(); at += sifter::kBlockSize) {
        const std::string block = file.substr(at, sifter::kBlockSize);
        if (!blockReference(forms, wanted, file, at, at + block.size(), nullptr)) continue;
        if (reported++ == 0) {
            copied += std::string(1, '\0') + "\r\n" + std::string(50, '\xC4') + "\r\n" +
                      "FILE: C:\\SCAN.DAT\r\n" + "SEARCHING FOR ** " + wanted + " **\r\n" + " \r\n";
        }
        copied += "--  " + blankedReference(block) + "\r\n";
    }
    FUZZ_CHECK(state.blocksReported == reported, context);
    FUZZ_CHECK(state.foundInFile == (reported > 0 ? 1 : 0), context);
    FUZZ_CHECK(fuzz::readFile(drive() / "COPY.TXT") == copied, context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int mode = data[0];
    const std::size_t patternLength = std::min<std::size_t>(data[1] % 76, size - 3);
    const int start = data[2] % 100;
    const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::string pattern = rest.substr(0, patternLength);
    std::string text = rest.substr(patternLength);
    unsigned forms = static_cast<unsigned>(mode >> 2) & 15U;
    if (forms == 0) forms = sifter::textform::kCp437;

    checkPrimitives(start, text, pattern, forms);

    std::string keys;
    if ((mode & 2) != 0) {
        const std::size_t count = std::min<std::size_t>(text.size(), 12);
        for (char k : text.substr(text.size() - count)) {
            switch (static_cast<std::uint8_t>(k) % 8) {
                case 0:
                    keys += std::string("\0\x49", 2);
                    break;  // PgUp
                case 1:
                    keys += std::string("\0\x51", 2);
                    break;  // PgDn
                case 2:
                    keys += '\x1b';
                    break;
                default:
                    keys += k;
                    break;
            }
        }
        text.resize(text.size() - count);
    }
    checkScan(mode, text, pattern, keys, forms);
    return 0;
}
