// Monotonic milliseconds from a clock cheap enough to read on every screen change and key poll.
// Nothing outside platform/ includes this header.
#pragma once

#include <time.h>

#include <cstdint>

namespace dos::detail {

// Read from memory the kernel keeps up to date: no system call.
inline std::int64_t coarseMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace dos::detail
