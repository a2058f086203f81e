// The exit statuses of both programs, in one place.
#pragma once

#include <cstdint>

namespace sifter {

// SIFTER's, as grep has them.
inline constexpr int kExitReported = 0;
inline constexpr int kExitNothingReported = 1;
// The usage box, an argument error, a missing search file, an end through the error trap.
inline constexpr int kExitArgumentError = 2;
inline constexpr int kExitTrap = 2;
// SIFTERP's every orderly end (N at "Search another?", Q in the form).
inline constexpr int kExitInteractiveEnd = 0;
// Ctrl+Break ends either program with status 130; the platform gives it.

// A search that passed over a file it could not read ends with this status, whatever it found
// (as grep does).
inline constexpr int kExitFilesPassedOver = 2;

// The status of a SIFTER search that came to its end.
constexpr int exitStatusOfSearch(std::int64_t blocksReported, std::int64_t filesPassedOver) {
    if (filesPassedOver > 0) return kExitFilesPassedOver;
    return blocksReported > 0 ? kExitReported : kExitNothingReported;
}

}  // namespace sifter
