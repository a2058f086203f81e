// The clock and the speaker as tests see them: ticks counted, tones recorded.
#include "platform/program/clock.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/dos.h"

namespace {

TEST(Clock, SecondsAreRoundedToWholeTicks) {
    EXPECT_EQ(dos::ticksFor(0.1), 2);
    EXPECT_EQ(dos::ticksFor(2), 36);
    EXPECT_EQ(dos::ticksFor(4), 73);
    EXPECT_EQ(dos::ticksFor(0), 0);
}

TEST(Clock, TestsCountTicksAndRecordTonesWithoutWaiting) {
    dos::testing::startForTests();
    dos::queueTone(900, 2);
    dos::waitSeconds(0.1);
    dos::queueTone(1100, 3);
    dos::waitTicks(5);
    EXPECT_EQ(dos::testing::ticksWaited(), 7);
    const std::vector<std::pair<int, int>> tones = {{900, 2}, {1100, 3}};
    EXPECT_EQ(dos::testing::tonesQueued(), tones);
    dos::testing::startForTests();
    EXPECT_EQ(dos::testing::ticksWaited(), 0);
    EXPECT_TRUE(dos::testing::tonesQueued().empty());
}

// Ctrl+Break during a timed wait (a message's seconds, the pause between tones) ends the program
// at once, as at a key wait, and not once the wait is over.
TEST(Clock, ABreakEndsATimedWait) {
    dos::testing::startForTests();
    dos::detail::startClock(false);
    const pthread_t waiter = pthread_self();
    std::thread presser([waiter] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pthread_kill(waiter, SIGINT);
    });
    int status = -1;
    const auto start = std::chrono::steady_clock::now();
    try {
        dos::waitSeconds(4);
    } catch (const dos::ProgramEnd& end) {
        status = end.status;
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    presser.join();
    dos::detail::startClock(true);
    EXPECT_EQ(status, 130);
    // The break came after a tenth of a second; a wait that ran its 4 seconds missed it.
    EXPECT_LT(waited, std::chrono::seconds(2));
}

}  // namespace
