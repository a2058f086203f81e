// The code page 437 glyphs in UTF-8 or in ASCII.
#include "platform/screen/glyphs.h"

#include <langinfo.h>

#include <clocale>
#include <string>

#include "platform/text/cp437.h"

namespace dos::detail {
namespace {

// Look-alikes of 00h-1Fh (the PC's glyphs for control bytes), then of 80h-FFh.
constexpr std::string_view kLowStandIns = " oo*****#oooodd*><|!PS-|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"   // 80h: accented letters
    "EaAooouuyOUcLYPf"   // 90h
    "aiounNao?--%%!<>"   // A0h
    ".:#|++++++|+++++"   // B0h: shades, lines
    "++++-++++++++=++"   // C0h
    "+++++++++++#_||\""  // D0h: lines, blocks
    "aBGpSsutFOOd8fen"   // E0h: Greek letters, mathematics
    "=+><()/~o..vn2# ";  // F0h
static_assert(kLowStandIns.size() == 32 && kHighStandIns.size() == 128);

// VT100 line-drawing letters of B0h-DFh (0 for the half blocks, which it has not).
constexpr std::string_view kLineLetters{
    "haaxuuukkuxkjjjk"       // B0h
    "mvwtqnttmlvwtqnv"       // C0h
    "vwwmmllnnjl0\0\0\0\0",  // D0h
    48};
static_assert(kLineLetters.size() == 48);

}  // namespace

bool namesUtf8(std::string_view codeset) {
    std::string plain;
    for (char c : codeset) {
        if (c == '-' || c == '_') continue;
        plain.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return plain == "utf8";
}

bool localeIsUtf8() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && namesUtf8(codeset);
}

char asciiStandIn(std::uint8_t byte) {
    if (byte < 0x20) return kLowStandIns[byte];
    if (byte == 0x7f) return '^';  // the house
    if (byte < 0x80) return static_cast<char>(byte);
    return kHighStandIns[byte - 0x80u];
}

char lineDrawingLetter(std::uint8_t byte) {
    if (byte < 0xb0 || byte > 0xdf) return 0;
    return kLineLetters[byte - 0xb0u];
}

const GlyphTable& utf8Glyphs() {
    static const GlyphTable table = [] {
        GlyphTable glyphs;
        for (int byte = 0; byte < 256; ++byte)
            glyphs[byte] = cp437Utf8(static_cast<std::uint8_t>(byte));
        return glyphs;
    }();
    return table;
}

GlyphTable asciiGlyphs(std::string_view acsc, const std::string& enter, const std::string& leave) {
    // acsc pairs a VT100 letter with the character this terminal draws it by.
    char drawnBy[128] = {};
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
        const auto letter = static_cast<unsigned char>(acsc[i]);
        const auto shown = static_cast<unsigned char>(acsc[i + 1]);
        // Only printable ASCII: nothing outside it may reach the terminal.
        if (letter < 0x80 && shown > 0x20 && shown < 0x7f)
            drawnBy[letter] = static_cast<char>(shown);
    }
    const bool alternateSet = !enter.empty() && !leave.empty();
    GlyphTable glyphs;
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        const char letter = lineDrawingLetter(b);
        const char shown = letter != 0 ? drawnBy[static_cast<unsigned char>(letter)] : 0;
        glyphs[byte] =
            alternateSet && shown != 0 ? enter + shown + leave : std::string(1, asciiStandIn(b));
    }
    return glyphs;
}

}  // namespace dos::detail
