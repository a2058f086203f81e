// Work done besides polling the keyboard, as the key polls see it (busy.cpp): the keyboard counts
// its polls here, and every other piece of work sets the count back. Nothing outside platform/
// includes this header.
#pragma once

namespace dos::detail {

// Key polls since the program last did other work. A key poll with no work since the one before
// belongs to a loop that only polls, which pollKey then lets sleep in poll(2) rather than spin.
extern unsigned pollsSinceWork;

// The program did work other than polling the keyboard (every file read reports it).
void noteBusy();

}  // namespace dos::detail
