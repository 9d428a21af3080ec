#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include "tests/support/environment.h"

namespace platform {
namespace {

struct VirtualClockTest : ::testing::Test {
    void TearDown() override { useSystemClock(); }
};

TEST_F(VirtualClockTest, EveryReaderMovesOnlyByTheStepPerTurn) {
    useVirtualClock(17);
    ASSERT_TRUE(virtualClockOn());
    EXPECT_EQ(virtualClockStepMs(), 17u);
    EXPECT_EQ(monotonicMs(), 0u);
    EXPECT_EQ(highResCounter(), 0);
    sleepMs(5000);  // returns at once and moves nothing
    EXPECT_EQ(monotonicMs(), 0u);
    for (int turn = 1; turn <= 3; ++turn) {
        advanceVirtualClock();
        EXPECT_EQ(monotonicMs(), 17u * turn);
        EXPECT_EQ(highResCounter(), 17 * turn * highResFrequency() / 1000);
    }
    advanceVirtualClockMs(2000);
    EXPECT_EQ(monotonicMs(), 2051u);
}

TEST_F(VirtualClockTest, StartsAgainAtZeroAndTheSystemClockComesBack) {
    useVirtualClock(10);
    advanceVirtualClock();
    useVirtualClock(5);
    EXPECT_EQ(monotonicMs(), 0u);
    useSystemClock();
    EXPECT_FALSE(virtualClockOn());
    advanceVirtualClock();  // no effect on the system clock
    const uint64_t before = monotonicMs();
    sleepMs(2);
    EXPECT_GE(monotonicMs(), before + 2);
}

TEST_F(VirtualClockTest, ThreadTimeGrowsWithWorkAndNotWithTheVirtualClock) {
    useVirtualClock(1000);
    const double before = threadCpuSeconds();
    EXPECT_GT(before, 0.0);
    advanceVirtualClockMs(60000);
    // A minute of virtual time is no processor time.
    EXPECT_LT(threadCpuSeconds() - before, 1.0);
    volatile double sum = 0.0;
    for (int i = 0; i < 20000000; ++i) sum = sum + i * 0.5;
    EXPECT_GT(threadCpuSeconds(), before);
}

// The time stamp of a log line that may not wait for the C library's time-zone lock: the local time
// all the same, by the offset from UTC that localTime found, here in a zone half an hour off the
// hour (UTC+5:30).
TEST(LocalTime, WithoutWaitingItIsTheLocalTimeOfTheZoneLastSeen) {
    const auto secondOfDay = [](const LocalTime& t) { return (t.hour * 60 + t.minute) * 60 + t.second; };
    {
        testsupport::ScopedEnv zone("TZ", "XST-5:30");
        ::tzset();
        const LocalTime before = localTime();
        const LocalTime without = localTimeWithoutWaiting();
        const LocalTime after = localTime();
        if (secondOfDay(after) >= secondOfDay(before)) {  // not across midnight
            EXPECT_GE(secondOfDay(without), secondOfDay(before));
            EXPECT_LE(secondOfDay(without), secondOfDay(after));
            EXPECT_EQ(without.year * 10000 + without.month * 100 + without.day,
                      before.year * 10000 + before.month * 100 + before.day);
        }
    }
    ::tzset();
}

}  // namespace
}  // namespace platform
