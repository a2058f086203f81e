#pragma once

namespace sifter {

// Turns a recursive place into the recursive list; notices says whether its messages are shown.
void expandRecursivePlace(bool notices);
[[noreturn]] void runPlaceRoute();

}  // namespace sifter
