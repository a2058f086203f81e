// The keyboard (keyboard.cpp) and its decoder (keys.cpp). Nothing outside platform/ (and its
// tests) includes this header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/screen/terminfo.h"

namespace dos::detail {

struct DecodedKeys {
    Bytes keys;            // DOS key bytes; an extended key is 00h and its scan code
    std::size_t consumed;  // input bytes used; the rest is the start of an unfinished key
};

// Turns raw terminal input into DOS keys. An unfinished escape sequence or UTF-8 character at the
// end of input is left unconsumed, unless final (no more input came in time): then a lone Esc is
// the Esc key.
DecodedKeys decodeKeys(std::string_view input, const std::vector<KeyString>& keys, bool final);
// The built-in sequences of common terminals, tried after the terminal's own.
const std::vector<KeyString>& commonKeyStrings();

enum class KeySource {
    Queue,     // tests: pushKeys only
    Terminal,  // raw input from the terminal on stdin, decoded
    Stream,    // stdin is no terminal: raw DOS key bytes
    None,      // the terminal is another program's (output goes to a pipe): no key is read
};
void startKeyboard(KeySource source, std::vector<KeyString> terminalKeys);
// Gives the terminal its own modes back (at the end, and around a child program).
void stopKeyboard();
void resumeKeyboard();
// From a signal handler (async-signal-safe).
void restoreKeyboardFromSignal();

}  // namespace dos::detail
