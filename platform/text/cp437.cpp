// Code page 437: its upper-casing rule, and its characters in Unicode and UTF-8, both ways.
#include "platform/text/cp437.h"

#include <array>
#include <string>
#include <unordered_map>

#include "platform/dos.h"

namespace dos {
namespace {

// 00h shows as a blank; 01h-1Fh and 7Fh as the PC's glyphs.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Starts from the identity and overrides only the bytes that have an upper-case partner, so a
// letter without one in this code page maps to itself: 85h (a grave) stays 85h, while 82h (e
// acute) becomes 90h.
constexpr std::array<std::uint8_t, 256> makeUpperTable() {
    std::array<std::uint8_t, 256> table{};
    // The counter is an int because an 8-bit one would wrap at 255 and never end the loop.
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

}  // namespace

// The initialiser is a constant expression, so the table is ready before any dynamic initialiser
// in the program runs.
const std::array<std::uint8_t, 256> kUpperTable = makeUpperTable();

// Maps byte for byte, so length and positions are kept. The text must already be CP437: in UTF-8
// the pair C3h A4h (a diaeresis) would turn into C3h A5h (a ring).
Bytes upperCase(const Bytes& text) {
    Bytes result(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed; without the cast, 84h could index the table at -124.
        result[i] = static_cast<char>(kUpperTable[static_cast<std::uint8_t>(text[i])]);
    }
    return result;
}

// Not a full inverse of unicodeToCp437: 01h gives U+263A here, but U+263A gives -1 there.
char32_t cp437ToUnicode(std::uint8_t byte) {
    return kCp437[byte];
}

namespace detail {

// The table is built on the first call and then kept, so the returned reference stays valid
// between calls.
const std::string& cp437Utf8(std::uint8_t byte) {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> utf8;
        for (int b = 0; b < 256; ++b) {
            const char32_t c = kCp437[b];  // every glyph lies below U+10000
            std::string& s = utf8[b];
            if (c < 0x80) {
                s.push_back(static_cast<char>(c));
            } else if (c < 0x800) {
                // Two bytes: 82h is U+00E9, which gives C3h A9h.
                s.push_back(static_cast<char>(0xC0 | (c >> 6)));
                s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                // Three bytes: C4h is U+2500, which gives E2h 94h 80h.
                s.push_back(static_cast<char>(0xE0 | (c >> 12)));
                s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        return utf8;
    }();
    return table[byte];
}

// Judges the lead byte alone; the bytes after it are left to decodeUtf8. C0h and C1h could only
// start overlong forms, and F5h and up would pass U+10FFFF.
std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// On a 0 result *codePoint is left unwritten, and a caller walking a text must step on by itself
// or stop.
std::size_t decodeUtf8(std::string_view text, char32_t* codePoint) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = utf8SequenceLength(lead);
    // Checking the size first keeps every text[k] below within bounds.
    if (length == 0 || text.size() < length) return 0;
    // The mask drops the length bits: 1Fh, 0Fh or 07h for 2, 3 or 4 bytes. ASCII skips it, since
    // 7Fh >> 1 would cut 41h down to 01h.
    char32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    // The shortest form only: the lead bytes above already rule out overlong two-byte forms.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses, for example, E0h 80h 80h (value 0, below 800h), EDh A0h 80h (U+D800) and F4h 90h
    // 80h 80h (110000h).
    if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *codePoint = value;
    return length;
}

}  // namespace detail

// Returns the byte as 0 to 255, or -1 when there is none; callers must test the sign before
// narrowing to char.
int unicodeToCp437(char32_t codePoint) {
    // Plain ASCII (and the control characters, which a name or a typed text keeps as bytes).
    if (codePoint < 0x80) return static_cast<int>(codePoint);
    static const std::unordered_map<char32_t, int> reverse = [] {
        std::unordered_map<char32_t, int> map;
        // Starts at 80h, so the glyphs of 01h-1Fh and 7Fh have no way back: U+00A7, shown for 15h,
        // gives -1.
        for (int byte = 0x80; byte < 256; ++byte) map.emplace(kCp437[byte], byte);
        return map;
    }();
    auto found = reverse.find(codePoint);
    return found == reverse.end() ? -1 : found->second;
}

}  // namespace dos
