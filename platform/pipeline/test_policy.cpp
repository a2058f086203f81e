// The policy the tests install (dos::testing::waitForReadAhead, failReadAheadWork): the program
// waits for a worker to do what none has begun, and the next so many groups taken up fail as if
// memory were short. Installed until the next startForTests, which puts the programs' own back.
#include <atomic>
#include <new>

#include "platform/dos.h"
#include "platform/pipeline/policy.h"

namespace dos {

namespace {

class TestPolicy final : public detail::ReadAheadPolicy {
  public:
    bool programTakesOver() const override { return !waits.load(std::memory_order_relaxed); }
    void takingUp() override {
        if (failing.load(std::memory_order_relaxed) > 0 && failing.fetch_sub(1) > 0) {
            throw std::bad_alloc();
        }
    }

    std::atomic<bool> waits = false;
    std::atomic<int> failing = 0;
};

// Installed, as it was at the program's start when the read-ahead runs by another.
TestPolicy& installed() {
    static TestPolicy policy;
    if (&detail::readAheadPolicy() != &policy) {
        policy.waits = false;
        policy.failing = 0;
        detail::installReadAheadPolicy(&policy);
    }
    return policy;
}

}  // namespace

void testing::waitForReadAhead() {
    installed().waits = true;
}

void testing::failReadAheadWork(int groups) {
    installed().failing = groups;
}

}  // namespace dos
