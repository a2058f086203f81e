// The seven code page 437 letters that the one upper-casing rule pairs with a capital, besides
// the ASCII letters; every other byte is its own capital.
#pragma once

namespace sifter::test {

struct CasePair {
    char small;
    char capital;
};

inline constexpr CasePair kCasePairs[] = {
    {'\x84', '\x8E'},  // a diaeresis
    {'\x94', '\x99'},  // o diaeresis
    {'\x81', '\x9A'},  // u diaeresis
    {'\x82', '\x90'},  // e acute
    {'\xA4', '\xA5'},  // n tilde
    {'\x86', '\x8F'},  // a ring
    {'\x87', '\x80'},  // c cedilla
};

}  // namespace sifter::test
