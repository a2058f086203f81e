#pragma once

namespace sifter {

// The pause after each report line with textPause. May not return (ESC).
void textMatchPause();
void showKeyLine();
void showWindow();

}  // namespace sifter
