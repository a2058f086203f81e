/*
 * Holds the run's one shared record, lends two of its fields to each OneEntry, and draws row 25
 * cell by cell.
 */
#include "engine/search_state.h"

#include "engine/exit_status.h"

namespace sifter {

SearchState state;

// The initializers save the outer values before the body overwrites them, so nested entries must
// end in reverse order.
OneEntry::OneEntry(const char* action, bool sayWhy)
    : outerAction_(state.entryAction), outerPassedOver_(state.entryPassedOver) {
    state.entryAction = action;
    state.entryPassedOver = !sayWhy;
}

OneEntry::~OneEntry() {
    state.entryAction = outerAction_;
    state.entryPassedOver = outerPassedOver_;
}

// Nothing is clipped here: from column 36, at most 45 bytes fit up to column 80.
void putStatusText(int column, const Bytes& text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        dos::putCell(dos::kStatusRow, column + static_cast<int>(i),
                     static_cast<std::uint8_t>(text[i]), attribute);
    }
}

// Touches only the cells; statusShown keeps its value, so a caller that goes on resets it.
void clearStatusRow() {
    for (int column = 1; column <= dos::kScreenColumns; ++column) {
        dos::putCell(dos::kStatusRow, column, ' ', dos::colour::kBlack);
    }
}

void showQuitHint() {
    putStatusText(36, "ESC - Quit", dos::colour::kYellow);
    state.statusShown = true;
}

void endOfSearch() {
    if (state.frontEnd.endOfSearch != nullptr) state.frontEnd.endOfSearch();
    // A front end's end of search never returns.
    clearStatusRow();
    dos::endProgram(exitStatusOfSearch(state.blocksReported, state.filesPassedOver));
}

}  // namespace sifter
