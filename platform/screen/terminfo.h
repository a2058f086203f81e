// Terminal capabilities, already expanded (terminfo.cpp reads them; tests give their own).
// Nothing outside platform/ (and its tests) includes this header.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace dos::detail {

// A sequence a key sends, and the DOS key it stands for (00h and the scan code for an extended
// key).
struct KeyString {
    std::string sequence;
    Bytes key;
};

struct TerminalStrings {
    std::string clearScreen;     // clear: home and erase
    std::string normal;          // sgr0
    std::string blink;           // blink
    std::string bold;            // bold (brightness on terminals with only 8 colours)
    std::string reverse;         // rev (background on terminals without colours)
    std::string hideCursor;      // civis
    std::string showCursor;      // cnorm
    std::string enterAlternate;  // smcup
    std::string leaveAlternate;  // rmcup
    std::string keypadOn;        // smkx: cursor keys send the strings in keys below
    std::string keypadOff;       // rmkx
    std::string marginsOff;      // rmam: writing the last column never wraps
    std::string marginsOn;       // smam
    std::string audibleBell;     // bel
    std::string clearLineEnd;    // el
    std::string scrollForward;   // ind: on the last row, the whole terminal scrolls up by one
    std::string lineDrawingOn;   // smacs: the alternate character set
    std::string lineDrawingOff;  // rmacs
    std::string lineDrawingSet;  // enacs: makes that set the line-drawing one, before any smacs
    std::string lineDrawing;     // acsc: pairs of a VT100 line-drawing letter and its character
    bool autoMargin = true;      // am
    bool newlineGlitch = false;  // xenl: the cursor waits at the last column
    int colours = 0;             // colors
    std::function<std::string(int row, int column)> moveTo;  // cup, both from 0
    std::function<std::string(int colour)> foreground;       // setaf, ANSI colour numbers
    std::function<std::string(int colour)> background;       // setab
};

// Reads the terminal description for TERM (output on fd). False when there is none usable.
bool readTerminfo(int fd, TerminalStrings& strings, std::vector<KeyString>& keys);

}  // namespace dos::detail
