// The character sets a terminal may have: which locales are UTF-8, and what every code page 437
// glyph becomes where only ASCII can be shown.
#include "platform/screen/glyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dos::detail::asciiGlyphs;
using dos::detail::asciiStandIn;
using dos::detail::lineDrawingLetter;

TEST(Glyphs, TheLocalesCharacterSetNamesUtf8InAnySpelling) {
    for (const char* name : {"UTF-8", "utf-8", "UTF8", "utf8"}) {
        EXPECT_TRUE(dos::detail::namesUtf8(name)) << name;
    }
    for (const char* name : {"ANSI_X3.4-1968", "ISO-8859-1", "ISO-8859-15", "KOI8-R", ""}) {
        EXPECT_FALSE(dos::detail::namesUtf8(name)) << name;
    }
}

TEST(Glyphs, EveryByteHasAPrintableAsciiStandIn) {
    for (int byte = 0; byte < 256; ++byte) {
        const auto c = static_cast<unsigned char>(asciiStandIn(static_cast<std::uint8_t>(byte)));
        EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << byte;
        if (byte >= 0x20 && byte < 0x7f) {
            EXPECT_EQ(c, byte);
        }
    }
    struct Case {
        std::uint8_t byte;
        char standIn;
    };
    // Letters keep their base letter; lines and blocks look like what they draw.
    for (const Case c : {Case{0x00, ' '}, Case{0x84, 'a'}, Case{0x9a, 'U'}, Case{0xa4, 'n'},
                         Case{0xb3, '|'}, Case{0xba, '|'}, Case{0xc4, '-'}, Case{0xcd, '='},
                         Case{0xc9, '+'}, Case{0xd9, '+'}, Case{0xdb, '#'}, Case{0xdc, '_'},
                         Case{0xdf, '"'}, Case{0x1b, '<'}, Case{0x1a, '>'}, Case{0xff, ' '}}) {
        EXPECT_EQ(asciiStandIn(c.byte), c.standIn) << int{c.byte};
    }
}

TEST(Glyphs, LinesHaveTheirVt100LineDrawingLetters) {
    struct Case {
        std::uint8_t byte;
        char letter;
    };
    for (const Case c :
         {Case{0xda, 'l'}, Case{0xbf, 'k'}, Case{0xc0, 'm'}, Case{0xd9, 'j'}, Case{0xc4, 'q'},
          Case{0xb3, 'x'}, Case{0xc3, 't'}, Case{0xb4, 'u'}, Case{0xc2, 'w'}, Case{0xc1, 'v'},
          Case{0xc5, 'n'}, Case{0xc9, 'l'}, Case{0xbc, 'j'}, Case{0xcd, 'q'}, Case{0xba, 'x'},
          Case{0xce, 'n'}, Case{0xb1, 'a'}, Case{0xdb, '0'}, Case{0xdc, 0},   Case{0x41, 0},
          Case{0x84, 0}}) {
        EXPECT_EQ(lineDrawingLetter(c.byte), c.letter) << int{c.byte};
    }
}

TEST(Glyphs, TheAsciiTableUsesOnlyWhatTheTerminalListsAndNeverABeyondAscii) {
    // xterm's acsc: no solid block (0), so the block stays '#'.
    const auto table =
        asciiGlyphs("``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B");
    EXPECT_EQ(table[0xda], "\x1b(0l\x1b(B");
    EXPECT_EQ(table[0xcd], "\x1b(0q\x1b(B");
    EXPECT_EQ(table[0xdb], "#");
    EXPECT_EQ(table['A'], "A");
    for (const std::string& glyph : table) {
        for (char c : glyph) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    }
    // Without smacs and rmacs, or with a character acsc cannot be trusted with, stand-ins.
    EXPECT_EQ(asciiGlyphs("llqq", "", "")[0xda], "+");
    EXPECT_EQ(asciiGlyphs("l\xda", "<", ">")[0xda], "+");
}

}  // namespace
