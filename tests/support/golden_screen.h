// Whole-screen comparisons against golden files written by hand from the screens' descriptions
// (tests/interactive/golden/), so that a test does not check the code against its own tables.
#pragma once

#include <string>

namespace sifter::test {

// Compares the 25 x 80 test screen, characters and attributes, with a golden file (a name under
// tests/interactive/golden/). Returns "" when they agree, otherwise every differing row with its
// expected and actual text and colours. The file format is explained at the top of each file.
std::string compareWithGolden(const std::string& name);

}  // namespace sifter::test
