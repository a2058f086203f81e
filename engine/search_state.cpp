#include "engine/search_state.h"

namespace sifter {

SearchState state;

void putStatusText(int column, const Bytes& text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        dos::putCell(25, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]),
                     attribute);
    }
}

void clearStatusRow() {
    for (int column = 1; column <= 80; ++column) dos::putCell(25, column, ' ', 0);
}

void showQuitHint() {
    putStatusText(36, "ESC - Quit", 14);
    state.statusShown = 1;
}

}  // namespace sifter
