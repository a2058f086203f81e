#pragma once

namespace sifter {

void runHelpViewer();
void drawHelpPage(int page);

}  // namespace sifter
