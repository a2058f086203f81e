// The BIOS clock and the PC speaker. Waits count whole ticks of 1/18.2065 s; tones go into a
// queue that plays in the background. A terminal has no speaker: each burst of tones rings its
// bell once. Tests replace both with counters.
#include "platform/program/clock.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cmath>

#include "platform/base/signals.h"
#include "platform/screen/presenter.h"
#include "platform/testing.h"

namespace dos {
namespace {

// A tone queued within this time after the queue fell silent belongs to the same burst.
constexpr std::int64_t kBurstGapMilliseconds = 250;

struct Clock {
    bool fake = false;
    int ticksWaited = 0;
    std::vector<std::pair<int, int>> tones;
    std::int64_t tonesEnd = 0;  // when the queued tones have played, in monotonic milliseconds
};

Clock c;

std::int64_t milliseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::int64_t preciseMilliseconds() {
    return milliseconds(CLOCK_MONOTONIC);
}

std::int64_t tickMilliseconds(int ticks) {
    return std::llround(ticks * 1000.0 / kTicksPerSecond);
}

// Sleeps until the deadline, redrawing the screen when the terminal is resized meanwhile. Ctrl+C,
// SIGTERM and SIGHUP end the program at once, as at a key wait: the ending signals stay blocked
// except inside ppoll(2), so one that comes just before the sleep still wakes it.
void sleepUntil(std::int64_t deadline) {
    sigset_t ending;
    sigset_t before;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    for (std::int64_t left = deadline - preciseMilliseconds(); left > 0;
         left = deadline - preciseMilliseconds()) {
        if (detail::pendingSignal) break;
        const timespec timeout{static_cast<time_t>(left / 1000),
                               static_cast<long>(left % 1000) * 1000000};
        ::ppoll(nullptr, 0, &timeout, &before);
        if (detail::resizePending) detail::handleResize();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    detail::checkBreak();
}

}  // namespace

namespace detail {

void startClock(bool fake) {
    c = Clock{};
    c.fake = fake;
}

}  // namespace detail

int ticksFor(double seconds) {
    return static_cast<int>(std::lround(seconds * kTicksPerSecond));
}

void waitTicks(int ticks) {
    if (ticks <= 0) return;
    detail::present();
    if (c.fake) {
        c.ticksWaited += ticks;
        return;
    }
    sleepUntil(preciseMilliseconds() + tickMilliseconds(ticks));
}

void waitSeconds(double seconds) {
    waitTicks(ticksFor(seconds));
}

void queueTone(int hz, int ticks) {
    if (c.fake) {
        c.tones.emplace_back(hz, ticks);
        return;
    }
    const std::int64_t now = preciseMilliseconds();
    if (now > c.tonesEnd + kBurstGapMilliseconds) detail::ringBell();
    c.tonesEnd = std::max(now, c.tonesEnd) + tickMilliseconds(std::max(ticks, 0));
}

namespace testing {

int ticksWaited() {
    return c.ticksWaited;
}
std::vector<std::pair<int, int>> tonesQueued() {
    return c.tones;
}

}  // namespace testing

}  // namespace dos
