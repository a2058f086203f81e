/*
 * Turns single key presses into an edited line on the screen. waitForKey polls until a whole key
 * is there, readFieldLine applies it to the text and the display together, and readFirstItem cuts
 * one item out of the finished line. The line exists only within one call, so nothing is kept
 * between reads.
 */
#include "interactive/field_editor.h"

#include <utility>
#include <vector>

namespace sifter {

using dos::Bytes;

namespace {

constexpr std::size_t kMaxLine = 255;

}  // namespace

Bytes waitForKey() {
    // Polling, not waitKey: a wait gives only the first byte, and PgUp, PgDn and Left need both.
    // The platform lets a loop that only polls sleep between its looks.
    for (;;) {
        Bytes key = dos::pollKey();
        if (!key.empty()) return key;
    }
}

Bytes readFieldLine(int row, int column) {
    dos::setCursor(row, column);
    Bytes text;
    std::vector<std::pair<int, int>> cells;  // where each typed character stands
    // Takes back the newest character on the screen and in text. cells and text must have the same
    // length, and callers check that text is not empty.
    const auto eraseLast = [&] {
        const auto [r, c] = cells.back();
        dos::setCursor(r, c);
        dos::print(" ");
        dos::setCursor(r, c);
        cells.pop_back();
        text.pop_back();
    };
    for (;;) {
        const Bytes key = waitForKey();
        if (key.empty()) continue;
        if (key[0] == '\0') {
            if (key.size() == 2 && key[1] == '\x4B' && !text.empty()) eraseLast();  // Left
            continue;
        }
        const char c = key[0];
        if (c == '\r') break;
        if (c == '\b') {
            if (!text.empty()) eraseLast();
            continue;
        }
        if (c == '\x1B') {
            while (!text.empty()) eraseLast();
            continue;
        }
        // A full line drops further characters, while the editing keys and ENTER, handled above,
        // still work.
        if (text.size() >= kMaxLine) continue;
        int r = dos::cursorRow();
        int col = dos::cursorColumn();
        // After the last column is written the cursor may stand beyond it. The next character is
        // then noted at the start of the following row, (19, 81) as (20, 1), so that erasing finds
        // it.
        if (col > dos::kScreenColumns) {
            r = r < 24 ? r + 1 : 24;
            col = 1;
        }
        dos::print(Bytes(1, c));
        cells.emplace_back(r, col);
        text += c;
    }
    dos::newLine();
    return text;
}

Bytes readFirstItem(int row, int column) {
    const Bytes line = readFieldLine(row, column);
    const auto start = line.find_first_not_of(" \t\n");
    // An unclosed quotation mark takes the rest of the line, and a comma inside the marks belongs
    // to the item.
    if (start == Bytes::npos) return {};
    if (line[start] == '"') {
        const auto close = line.find('"', start + 1);
        return line.substr(start + 1, close == Bytes::npos ? Bytes::npos : close - start - 1);
    }
    const auto comma = line.find(',', start);
    return line.substr(start, comma == Bytes::npos ? Bytes::npos : comma - start);
}

}  // namespace sifter
