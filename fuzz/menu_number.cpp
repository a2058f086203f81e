// The colour menu's number reader against a plain reference: the number at the start of the
// entry (blanks, tabs and line feeds skipped; sign, digits, a decimal point and more digits; or
// &H, &O, &Q, &B and & with octal digits) taken to the nearest whole number, halves to even.
// Where the value lies outside -32768..32767 only "not a menu choice" (outside 1-5) is asked;
// for & forms of 8000h and more (whose sign is the reader's choice), lower-case letters after
// the ampersand and long fractions, only that nothing breaks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "interactive/colour_setup.h"

namespace {

struct Reference {
    bool exact;   // the reference is sure of the value
    long value;   // when exact
    bool inMenu;  // when not exact: may the value be a menu choice (1-5) at all
};

int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    return v >= 0 && v < base ? v : -1;
}

Reference ampersandForm(const std::string& text, std::size_t at) {
    int base = 8;
    if (at < text.size()) {
        switch (text[at]) {
            case 'H':
                base = 16;
                ++at;
                break;
            case 'O':
            case 'Q':
                base = 8;
                ++at;
                break;
            case 'B':
                base = 2;
                ++at;
                break;
            default:
                if (digitValue(text[at], 8) < 0) return {false, 0, true};  // &h, &x...: not ours
                break;
        }
    }
    long value = 0;
    for (; at < text.size() && digitValue(text[at], base) >= 0; ++at) {
        value = value * base + digitValue(text[at], base);
        if (value >= 0x8000) return {false, 0, true};
    }
    return {true, value, false};
}

Reference decimalForm(const std::string& text, std::size_t at) {
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::string whole;
    std::string fraction;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (!whole.empty() || text[at] != '0') whole += text[at];
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            fraction += text[at];
        }
    }
    if (whole.size() > 6) return {false, 0, false};
    // Past a dozen decimals the reader's precision is its own affair.
    if (fraction.size() > 12) return {false, 0, true};
    long value = whole.empty() ? 0 : std::stol(whole);
    const auto firstNonZero = fraction.find_first_not_of('0', 1);
    if (!fraction.empty()) {
        if (fraction[0] > '5' || (fraction[0] == '5' && firstNonZero != std::string::npos)) {
            ++value;
        } else if (fraction[0] == '5' && value % 2 == 1) {
            ++value;
        }
    }
    if (negative) value = -value;
    if (value < -32768 || value > 32767) return {false, 0, false};
    return {true, value, false};
}

Reference reference(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
    if (at < text.size() && text[at] == '&') return ampersandForm(text, at + 1);
    return decimalForm(text, at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Entries come from the line editor: at most 255 bytes.
    const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 255));
    const long got = sifter::readMenuNumber(text);
    const Reference want = reference(text);
    const std::string context = "entry '" + fuzz::shown(text) + "' gave " + std::to_string(got);
    if (want.exact) {
        FUZZ_CHECK(got == want.value, context + ", wanted " + std::to_string(want.value));
    } else if (!want.inMenu) {
        FUZZ_CHECK(got < 1 || got > 5, context + ", wanted no menu choice");
    }
    return 0;
}
