// The clock and the speaker as tests see them: ticks counted, tones recorded.
#include <gtest/gtest.h>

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

}  // namespace
