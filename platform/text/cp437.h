// Code page 437 and UTF-8 inside the platform: the terminal shows every character through
// cp437Utf8, host names are spelled with it, and host names and typed keys are read with
// decodeUtf8. Nothing outside platform/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos::detail {

// The UTF-8 form of the character a CP437 byte shows (00h as a blank).
const std::string& cp437Utf8(std::uint8_t byte);

// The length of the UTF-8 sequence a lead byte starts (1 for ASCII); 0 for a byte that starts
// none (a continuation byte, C0h, C1h, F5h-FFh).
std::size_t utf8SequenceLength(unsigned char lead);
// Decodes the UTF-8 character at the start of text: its length, with its code point in
// *codePoint; 0 when the bytes there are not a whole, well-formed character (cut off, a bad
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t decodeUtf8(std::string_view text, char32_t* codePoint);

}  // namespace dos::detail
