// The clock inside the platform (clock.cpp). Nothing outside platform/ includes this header.
#pragma once

#include <cstdint>

namespace dos::detail {

void startClock(bool fake);
// Monotonic milliseconds from a clock cheap enough to read on every screen change.
std::int64_t coarseMilliseconds();

}  // namespace dos::detail
