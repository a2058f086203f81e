#pragma once

namespace sifter {

// Works through the search file named by state.place, then endOfSearch. Does not return.
[[noreturn]] void runSearchFile();

}  // namespace sifter
