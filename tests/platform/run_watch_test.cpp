// The watch over long runs: a run whose processor time outruns its grace and its counted work is
// marked overdue, and only that run; a run whose count explains its time is not.
#include "platform/run_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/clock.h"
#include "tests/support/hang_guard.h"

namespace {

// Runs on the processor, as work no count sees, until `done` holds or the hang guard runs out.
template <typename Done>
bool spinUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kHangGuard;
    volatile unsigned long spins = 0;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        spins = spins + 1;
    }
    return true;
}

TEST(RunWatch, ARunWhoseTimeItsCountDoesNotExplainIsOverdueUntilItEnds) {
    static std::atomic<uint64_t> counted{0};
    platform::beginWatchedRun(&counted, {0, 100});
    EXPECT_TRUE(spinUntil(platform::watchedRunOverdue));
    platform::endWatchedRun();
    EXPECT_FALSE(platform::watchedRunOverdue());
    // The next run starts afresh.
    platform::beginWatchedRun(&counted, {0, 100});
    EXPECT_FALSE(platform::watchedRunOverdue());
    platform::endWatchedRun();
}

TEST(RunWatch, ARunWhoseCountExplainsItsTimeIsNotOverdue) {
    // A count that explains days of processor time, and half a second of it spent: the watch looks
    // several times meanwhile.
    static std::atomic<uint64_t> counted{uint64_t{1} << 50};
    platform::beginWatchedRun(&counted, {0, 100});
    const double start = platform::threadCpuSeconds();
    EXPECT_TRUE(spinUntil([&] { return platform::threadCpuSeconds() - start > 0.5 || platform::watchedRunOverdue(); }));
    EXPECT_FALSE(platform::watchedRunOverdue());
    platform::endWatchedRun();
}

}  // namespace
