// Raw terminal input to the PC's keys: escape sequences to extended keys (00h and the scan code),
// Esc and a key together to Alt and that key, UTF-8 letters to their code page 437 bytes, DEL to
// Backspace.
#include "platform/keyboard/keyboard.h"
#include "platform/screen/terminfo.h"
#include "platform/text/cp437.h"

namespace dos::detail {
namespace {

constexpr char kEsc = '\x1b';

Bytes extended(std::uint8_t scanCode) {
    return Bytes{'\0', static_cast<char>(scanCode)};
}

bool isPrefixOfKey(std::string_view input, const std::vector<KeyString>& keys) {
    for (const KeyString& key : keys) {
        if (key.sequence.size() > input.size() && key.sequence.starts_with(input)) return true;
    }
    return false;
}

// The longest key string at the start of input.
const KeyString* matchKey(std::string_view input, const std::vector<KeyString>& keys) {
    const KeyString* best = nullptr;
    for (const KeyString& key : keys) {
        if (key.sequence.empty() || !input.starts_with(key.sequence)) continue;
        if (best == nullptr || key.sequence.size() > best->sequence.size()) best = &key;
    }
    return best;
}

// The length of a control sequence (ESC [ parameters final, or ESC O final) at the start of
// input: 0 when it is none, -1 when it is unfinished.
int controlSequenceLength(std::string_view input) {
    if (input.size() < 2) return -1;
    if (input[1] == 'O') return input.size() < 3 ? -1 : 3;
    if (input[1] != '[') return 0;
    for (std::size_t i = 2; i < input.size(); ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if (byte >= 0x40 && byte <= 0x7e) return static_cast<int>(i + 1);
        if (byte < 0x20 || byte > 0x3f) return 0;
    }
    return -1;
}

// Alt and a printable key: 00h and the PC's scan code of that key (Alt+X is 00h 2Dh), whether
// shifted or not.
Bytes altKey(char key) {
    // The PC keyboard's rows, with the scan code of each row's first key.
    struct Row {
        std::string_view keys;
        std::string_view shifted;
        std::uint8_t firstCode;
    };
    static constexpr Row kRows[] = {
        {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1e},
        {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2b},
        {"1234567890-=", "!@#$%^&*()_+", 0x78},
    };
    if (key == ' ') return " ";  // Alt+Space gives the blank
    for (const Row& row : kRows) {
        std::size_t at = row.keys.find(key);
        if (at == std::string_view::npos) at = row.shifted.find(key);
        if (at != std::string_view::npos) {
            return extended(static_cast<std::uint8_t>(row.firstCode + at));
        }
    }
    return {};
}

}  // namespace

DecodedKeys decodeKeys(std::string_view input, const std::vector<KeyString>& keys, bool final) {
    DecodedKeys result{{}, 0};
    std::size_t& i = result.consumed;
    while (i < input.size()) {
        const std::string_view rest = input.substr(i);
        const auto byte = static_cast<unsigned char>(rest[0]);
        if (byte == kEsc) {
            if (const KeyString* key = matchKey(rest, keys)) {
                result.keys += key->key;
                i += key->sequence.size();
                continue;
            }
            const int length = controlSequenceLength(rest);
            if (!final && (length < 0 || isPrefixOfKey(rest, keys))) break;
            const bool printableNext = rest.size() >= 2 && rest[1] >= 0x20 && rest[1] < 0x7f;
            if (length > 0) {
                i += static_cast<std::size_t>(length);  // a key this system has no use for
            } else if (printableNext) {
                // Esc and a key in one burst: what a terminal sends for Alt and that key.
                result.keys += altKey(rest[1]);
                i += 2;
            } else {
                result.keys += kEsc;
                ++i;
            }
        } else if (byte == 0x7f) {
            result.keys += '\b';
            ++i;
        } else if (byte < 0x80) {
            result.keys += static_cast<char>(byte);
            ++i;
        } else {
            const std::size_t length = utf8SequenceLength(byte);
            if (length == 0) {
                ++i;  // not UTF-8: no key
                continue;
            }
            if (rest.size() < length) {
                if (!final) break;
                i = input.size();
                continue;
            }
            char32_t codePoint = 0;
            const std::size_t decoded = decodeUtf8(rest, &codePoint);
            i += decoded > 0 ? decoded : 1;
            const int cp437 = decoded > 0 ? unicodeToCp437(codePoint) : -1;
            if (cp437 >= 0x80) result.keys += static_cast<char>(cp437);
        }
    }
    return result;
}

const std::vector<KeyString>& commonKeyStrings() {
    // What xterm, VTE, tmux, rxvt and the Linux console send, in either cursor-key mode.
    static const std::vector<KeyString> keys = [] {
        std::vector<KeyString> list;
        auto add = [&list](const char* sequence, Bytes key) {
            list.push_back(KeyString{sequence, std::move(key)});
        };
        for (const char* prefix : {"\x1b[", "\x1bO"}) {
            const std::string p = prefix;
            add((p + "A").c_str(), extended(0x48));
            add((p + "B").c_str(), extended(0x50));
            add((p + "C").c_str(), extended(0x4d));
            add((p + "D").c_str(), extended(0x4b));
            add((p + "H").c_str(), extended(0x47));
            add((p + "F").c_str(), extended(0x4f));
        }
        add("\x1b[1~", extended(0x47));
        add("\x1b[7~", extended(0x47));
        add("\x1b[4~", extended(0x4f));
        add("\x1b[8~", extended(0x4f));
        add("\x1b[2~", extended(0x52));
        add("\x1b[3~", extended(0x53));
        add("\x1b[5~", extended(0x49));
        add("\x1b[6~", extended(0x51));
        add("\x1bOM", "\r");
        const char* functionKeys[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
                                      "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
        const char* oldFunctionKeys[] = {"\x1b[11~", "\x1b[12~", "\x1b[13~", "\x1b[14~"};
        const char* consoleFunctionKeys[] = {"\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D", "\x1b[[E"};
        for (int n = 0; n < 10; ++n)
            add(functionKeys[n], extended(static_cast<std::uint8_t>(0x3b + n)));
        for (int n = 0; n < 4; ++n)
            add(oldFunctionKeys[n], extended(static_cast<std::uint8_t>(0x3b + n)));
        for (int n = 0; n < 5; ++n) {
            add(consoleFunctionKeys[n], extended(static_cast<std::uint8_t>(0x3b + n)));
        }
        add("\x1b[23~", extended(0x85));
        add("\x1b[24~", extended(0x86));
        return list;
    }();
    return keys;
}

}  // namespace dos::detail
