// The terminal's description from terminfo, expanded once into plain strings. Kept apart
// because <term.h> defines a macro for every capability name.
#include "platform/screen/terminfo.h"

#include <term.h>

#include <algorithm>

namespace dos::detail {
namespace {

// Turns the terminfo entry for the current terminal into the strings, flags and key sequences the
// presenter and key decoder use. Fixed capabilities are expanded while readTerminfo runs; cursor
// moves and colours stay as functions that expand at each call. Both go through expandBytes, which
// points this variable at its local string because the callback tputs takes has no context
// argument. That shared pointer means two expansions must not overlap, and appendByte may run only
// while it is set.
std::string* expansion = nullptr;

int appendByte(int byte) {
    expansion->push_back(static_cast<char>(byte));
    return byte;
}

// A capability's bytes with terminfo's padding ($<..>) taken out.
std::string expandBytes(const char* capability) {
    std::string bytes;
    // tigetstr reports a missing capability as null and a name that is no string capability as -1;
    // either gives an empty string, which sends nothing when appended.
    if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return bytes;
    expansion = &bytes;
    tputs(capability, 1, appendByte);
    expansion = nullptr;
    return bytes;
}

const char* capability(const char* name) {
    const char* value = tigetstr(name);
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

std::string expandWith(const char* name, int parameter) {
    const char* pattern = capability(name);
    // tiparm returns a buffer that its next call reuses, so the result is copied into a string at
    // once.
    return pattern ? expandBytes(tiparm(pattern, parameter)) : std::string();
}

}  // namespace

bool readTerminfo(int fd, TerminalStrings& strings, std::vector<KeyString>& keys) {
    int status = 0;
    // Passing status makes setupterm return on failure; with a null pointer there it would print a
    // message and exit the program.
    if (setupterm(nullptr, fd, &status) != 0) return false;  // 0 is OK
    const char* cup = capability("cup");
    if (cup == nullptr) return false;  // a terminal without cursor addressing has no screen

    strings.clearScreen = expandBytes(capability("clear"));
    strings.normal = expandBytes(capability("sgr0"));
    strings.blink = expandBytes(capability("blink"));
    strings.bold = expandBytes(capability("bold"));
    strings.reverse = expandBytes(capability("rev"));
    strings.hideCursor = expandBytes(capability("civis"));
    strings.showCursor = expandBytes(capability("cnorm"));
    strings.enterAlternate = expandBytes(capability("smcup"));
    strings.leaveAlternate = expandBytes(capability("rmcup"));
    strings.keypadOn = expandBytes(capability("smkx"));
    strings.keypadOff = expandBytes(capability("rmkx"));
    strings.marginsOff = expandBytes(capability("rmam"));
    strings.marginsOn = expandBytes(capability("smam"));
    strings.audibleBell = expandBytes(capability("bel"));
    strings.clearLineEnd = expandBytes(capability("el"));
    strings.scrollForward = expandBytes(capability("ind"));
    strings.lineDrawingOn = expandBytes(capability("smacs"));
    strings.lineDrawingOff = expandBytes(capability("rmacs"));
    strings.lineDrawingSet = expandBytes(capability("enacs"));
    // Kept raw, as it is a table of character pairs and not something to send.
    if (const char* acsc = capability("acsc")) strings.lineDrawing = acsc;
    strings.autoMargin = tigetflag("am") > 0;
    strings.newlineGlitch = tigetflag("xenl") > 0;
    // tigetnum gives a negative number when the count is absent, which becomes 0: no colours.
    strings.colours = std::max(0, tigetnum("colors"));
    if (strings.marginsOn.empty()) strings.marginsOff.clear();  // never turned off for good

    const std::string cursorAddress = cup;
    strings.moveTo = [cursorAddress](int row, int column) {
        return expandBytes(tiparm(cursorAddress.c_str(), row, column));
    };
    // Both or neither: emitAttribute tests only foreground before calling background too, and
    // calling an empty std::function throws.
    if (capability("setaf") && capability("setab")) {
        strings.foreground = [](int colour) { return expandWith("setaf", colour); };
        strings.background = [](int colour) { return expandWith("setab", colour); };
    }

    const struct {
        const char* name;
        Bytes key;
    } keyCapabilities[] = {
        {"kcuu1", Bytes{'\0', 0x48}},
        {"kcud1", Bytes{'\0', 0x50}},
        {"kcub1", Bytes{'\0', 0x4b}},
        {"kcuf1", Bytes{'\0', 0x4d}},
        {"khome", Bytes{'\0', 0x47}},
        {"kend", Bytes{'\0', 0x4f}},
        {"kpp", Bytes{'\0', 0x49}},
        {"knp", Bytes{'\0', 0x51}},
        {"kich1", Bytes{'\0', 0x52}},
        {"kdch1", Bytes{'\0', 0x53}},
        {"kf1", Bytes{'\0', 0x3b}},
        {"kf2", Bytes{'\0', 0x3c}},
        {"kf3", Bytes{'\0', 0x3d}},
        {"kf4", Bytes{'\0', 0x3e}},
        {"kf5", Bytes{'\0', 0x3f}},
        {"kf6", Bytes{'\0', 0x40}},
        {"kf7", Bytes{'\0', 0x41}},
        {"kf8", Bytes{'\0', 0x42}},
        {"kf9", Bytes{'\0', 0x43}},
        {"kf10", Bytes{'\0', 0x44}},
        {"kf11", Bytes{'\0', static_cast<char>(0x85)}},
        {"kf12", Bytes{'\0', static_cast<char>(0x86)}},
        {"kent", Bytes{'\r'}},
    };
    for (const auto& [name, key] : keyCapabilities) {
        // Single bytes (kbs as ^H or DEL) are ordinary keys the decoder knows already.
        const char* sequence = capability(name);
        // A lone Esc is left out as well, since it would match the start of every other sequence.
        // For example, ESC [ A under kcuu1 is stored with the key 00h 48h.
        if (sequence && sequence[0] == '\x1b' && sequence[1] != '\0') {
            keys.push_back(KeyString{sequence, key});
        }
    }
    return true;
}

}  // namespace dos::detail
