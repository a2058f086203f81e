#pragma once

namespace sifter {

void expandRecursivePlace();
[[noreturn]] void runPlaceRoute();

}  // namespace sifter
