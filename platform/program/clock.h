// The clock inside the platform (clock.cpp). Nothing outside platform/ includes this header.
#pragma once

namespace dos::detail {

void startClock(bool fake);

}  // namespace dos::detail
