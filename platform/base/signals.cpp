// The flags the program's signal handlers set, and the ends installed for them.
#include "platform/base/signals.h"

#include <cstdlib>

namespace dos::detail {

volatile std::sig_atomic_t pendingSignal = 0;
bool breakDeferred = false;
volatile std::sig_atomic_t resizePending = 0;

namespace {

SignalEnds installed;

}  // namespace

void installSignalEnds(const SignalEnds& ends) {
    installed = ends;
}

// The program installs its ends at start, before its signal handlers and its key sources: nothing
// comes here before. Neither end returns.
void endAsBreak() {
    if (installed.endAsBreak != nullptr) installed.endAsBreak();
    std::abort();
}

void endBySignal() {
    if (installed.endBySignal != nullptr) installed.endBySignal();
    std::abort();
}

void handleResize() {
    if (installed.handleResize != nullptr) installed.handleResize();
}

}  // namespace dos::detail
