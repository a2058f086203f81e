// Ctrl+Break, the other ending signals and a resize, as every screen write and key read sees them
// (signals.cpp). The program's signal handlers set the flags; the ends they lead to and the redraw
// after a resize are the program's (program/runtime.cpp), which installs them at start. Nothing
// outside platform/ (and its tests) includes this header.
#pragma once

#include <csignal>

namespace dos::detail {

// SIGINT (Ctrl+Break), SIGTERM or SIGHUP, received and not yet honoured.
extern volatile std::sig_atomic_t pendingSignal;

// Ctrl+Break's end: flushes the write streams, restores the terminal, ends with status 130.
[[noreturn]] void endAsBreak();
// Honours the pending signal: Ctrl+Break's end, or for SIGTERM and SIGHUP the same clean-up
// followed by death by that signal.
[[noreturn]] void endBySignal();

// Every key read and timed wait calls it first.
inline void checkBreak() {
    if (pendingSignal) [[unlikely]]
        endBySignal();
}

// deferBreak (dos.h): screen writes leave the signal pending.
extern bool breakDeferred;

// Every screen write calls it first.
inline void checkBreakAtWrite() {
    if (pendingSignal && !breakDeferred) [[unlikely]]
        endBySignal();
}

// A resize (SIGWINCH) to handle at the next occasion.
extern volatile std::sig_atomic_t resizePending;
// Reads the terminal's new size and redraws.
void handleResize();

// What endAsBreak, endBySignal and handleResize do. The two ends never return.
struct SignalEnds {
    void (*endAsBreak)() = nullptr;
    void (*endBySignal)() = nullptr;
    void (*handleResize)() = nullptr;
};
void installSignalEnds(const SignalEnds& ends);

}  // namespace dos::detail
