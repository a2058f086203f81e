#pragma once

namespace sifter {

// The command-line program: reads the command tail and runs one search. Does not return.
[[noreturn]] void runCommandLine();

}  // namespace sifter
