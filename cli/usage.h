#pragma once

namespace sifter {

// The line standard error adds when a path holds a "/".
inline constexpr const char* kSlashHint =
    "\"\\\" separates directories; \"/\" starts the copy file in the command tail";

[[noreturn]] void showUsage();
[[noreturn]] void reportNotAFile();
[[noreturn]] void reportNoText();

}  // namespace sifter
