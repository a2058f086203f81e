#pragma once

namespace sifter {

[[noreturn]] void showUsage();
[[noreturn]] void reportNotAFile();
[[noreturn]] void reportNoText();

}  // namespace sifter
