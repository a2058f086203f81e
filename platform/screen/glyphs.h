// How the code page 437 glyphs reach a terminal: as UTF-8 where the locale's character set is
// UTF-8, otherwise as ASCII, with the line-drawing characters through the terminal's alternate
// character set where terminfo gives one (acsc). Nothing outside platform/ (and its tests)
// includes this header.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos::detail {

// What the presenter sends for each code page 437 byte.
using GlyphTable = std::array<std::string, 256>;

// Takes the character set from the environment (setlocale for LC_CTYPE) and tells whether it is
// UTF-8.
bool localeIsUtf8();
// Whether a character set name (nl_langinfo(CODESET)) names UTF-8.
bool namesUtf8(std::string_view codeset);

// The ASCII character that stands for a code page 437 byte where only ASCII can be shown: the
// byte itself from 20h to 7Eh, a look-alike for every other glyph (a blank for 00h).
char asciiStandIn(std::uint8_t byte);

// The VT100 line-drawing letter (the one acsc pairs with the terminal's own character) that
// draws a code page 437 line or block glyph, or 0 for a byte that is none. Double lines are
// drawn as single ones.
char lineDrawingLetter(std::uint8_t byte);

// Every glyph as UTF-8.
const GlyphTable& utf8Glyphs();
// Every glyph in ASCII: a line-drawing glyph as the terminal's alternate character between
// enter and leave (smacs, rmacs) where acsc lists its letter, every other one as its stand-in.
GlyphTable asciiGlyphs(std::string_view acsc, const std::string& enter, const std::string& leave);

}  // namespace dos::detail
