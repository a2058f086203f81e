#pragma once

#include <span>

#include "interactive/boxes.h"

namespace sifter {

void runHelpViewer();
void drawHelpPage(int page);

// The text of help page 1-4, without its panel and footer.
std::span<const ScreenPiece> helpPageText(int page);

}  // namespace sifter
