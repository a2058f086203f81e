// Work done besides polling the keyboard, as the key polls see it (keyboard/keyboard.cpp keeps
// the count). Nothing outside platform/ includes this header.
#pragma once

namespace dos::detail {

// The program did work other than polling the keyboard (every file read reports it). A key poll
// with no work since the one before belongs to a loop that only polls, which pollKey then lets
// sleep in poll(2) rather than spin.
void noteBusy();

}  // namespace dos::detail
