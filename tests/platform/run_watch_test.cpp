// The watch over long runs: a run whose last grace of processor time is more than its count in it
// explains is marked overdue, and only while it is open, and the stop registered is called on the
// watch's thread at each look that finds it so; counted work done earlier buys no uncounted time
// later; the watch's thread sleeps while no run is open. Driven by a test, the watch reads the
// test's clock and looks when the test lets it, so nothing here depends on the machine's pace.
#include "platform/run_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/support/hang_guard.h"

namespace {

using platform::RunWatchPhase;

constexpr int64_t kNsPerMs = 1'000'000;
constexpr unsigned kGraceMs = 3'000;
constexpr unsigned kNsPerCount = 100;
// The processor time between two looks of the driven watch.
constexpr int64_t kLookMs = platform::kRunWatchLookMs;

std::atomic<int64_t> g_processorNs{0};
int64_t testProcessorNs() { return g_processorNs.load(); }
std::atomic<uint64_t> g_counted{0};

std::atomic<int> g_stops{0};
std::atomic<int> g_stopsOnTheWatchedThread{0};
std::thread::id g_watchedThread;
void countStop() {
    g_stops.fetch_add(1);
    if (std::this_thread::get_id() == g_watchedThread) g_stopsOnTheWatchedThread.fetch_add(1);
}

class DrivenWatch : public testing::Test {
protected:
    void SetUp() override {
        g_watchedThread = std::this_thread::get_id();
        g_stops = 0;
        g_stopsOnTheWatchedThread = 0;
        platform::driveRunWatchForTest(testProcessorNs);
        platform::setWatchedRunStop(countStop);
    }
    void TearDown() override {
        platform::setWatchedRunStop(nullptr);
        platform::driveRunWatchForTest(nullptr);
    }
    static platform::RunWatchState state() { return platform::runWatchStateForTest(); }
    static void awaitPhase(RunWatchPhase phase) {
        EXPECT_TRUE(testsupport::waitUntil([phase] { return state().phase == phase; }));
    }
    // One look of the watch's thread at this processor time and count; answers whether the run
    // open is overdue after it.
    static bool lookAt(int64_t processorMs, uint64_t counted) {
        g_processorNs = processorMs * kNsPerMs;
        g_counted = counted;
        const uint64_t before = state().looks;
        platform::allowRunWatchLooksForTest(1);
        EXPECT_TRUE(yieldUntil([before] {
            const platform::RunWatchState now = state();
            return now.looks > before && now.phase != RunWatchPhase::Looking;
        }));
        return platform::watchedRunOverdue();
    }
    // testsupport::waitUntil, but asking again at once: a look takes the watch's thread a moment,
    // and the tests take hundreds of them.
    template <typename Done>
    static bool yieldUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + testsupport::kHangGuard;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return done();
            std::this_thread::yield();
        }
        return true;
    }
};

// A run's work in stretches: each a span of processor time and the instructions counted in each
// look's worth of it.
struct Stretch {
    int64_t ms;
    uint64_t countedPerLook;
};

// Counted work takes about 4 ns an instruction; the pace allows 100.
constexpr uint64_t kCountedWork = kLookMs * kNsPerMs / 4;
constexpr uint64_t kUncountedWork = 0;

TEST_F(DrivenWatch, ARunIsOverdueOnceItsLastGraceOfTimeOutrunsTheCountInIt) {
    constexpr int64_t kNever = -1;
    struct Case {
        const char* what;
        std::vector<Stretch> stretches;
        // The processor time of the first overdue look, give or take two looks' worth: the look
        // that ends a stretch of counted work counts for a look.
        int64_t overdueAtMs;
    };
    const Case cases[] = {
        {"work no count sees", {{10'000, kUncountedWork}}, kGraceMs},
        // The old measure over the whole call gave it 20 s.
        {"the same after 200 million counted instructions",
         {{8'000, kCountedWork}, {16'000, kUncountedWork}},
         8'000 + kGraceMs},
        {"work slower than its count (200 ns an instruction)", {{10'000, kLookMs * kNsPerMs / 200}}, kGraceMs},
        {"work as slow as half what its count explains", {{30'000, kLookMs * kNsPerMs / 50}}, kNever},
        {"stretches of uncounted work shorter than the grace",
         {{2'000, kCountedWork},
          {2'500, kUncountedWork},
          {600, kCountedWork},
          {2'500, kUncountedWork},
          {600, kCountedWork},
          {2'500, kUncountedWork}},
         kNever},
    };
    const uint64_t looksBefore = state().looks;
    int overdueLooks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t processorMs = 1'000'000;  // any start: only differences count
        uint64_t counted = 0;
        platform::beginWatchedRun(&g_counted, {kGraceMs, kNsPerCount});
        const int64_t startMs = processorMs;
        EXPECT_FALSE(lookAt(processorMs, counted));
        int64_t firstOverdueMs = kNever;
        for (const Stretch& stretch : c.stretches) {
            for (int64_t ms = 0; ms < stretch.ms; ms += kLookMs) {
                processorMs += kLookMs;
                counted += stretch.countedPerLook;
                const bool overdue = lookAt(processorMs, counted);
                if (overdue && firstOverdueMs == kNever) firstOverdueMs = processorMs - startMs;
                // Once overdue, overdue until the run ends.
                EXPECT_EQ(overdue, firstOverdueMs != kNever) << processorMs - startMs << " ms";
                overdueLooks += overdue ? 1 : 0;
            }
        }
        if (c.overdueAtMs == kNever) {
            EXPECT_EQ(firstOverdueMs, kNever);
        } else {
            EXPECT_GE(firstOverdueMs, c.overdueAtMs - kLookMs);
            EXPECT_LE(firstOverdueMs, c.overdueAtMs + 2 * kLookMs);
        }
        platform::endWatchedRun();
        EXPECT_FALSE(platform::watchedRunOverdue());
    }
    // Each look that found a run overdue asked it to stop, from the watch's own thread.
    EXPECT_GT(state().looks, looksBefore);
    EXPECT_EQ(g_stops.load(), overdueLooks);
    EXPECT_EQ(g_stopsOnTheWatchedThread.load(), 0);
}

TEST_F(DrivenWatch, SleepsWhileNoRunIsOpen) {
    static std::atomic<uint64_t> counted{0};
    platform::beginWatchedRun(&counted, {kGraceMs, kNsPerCount});
    awaitPhase(RunWatchPhase::AwaitingLook);
    const uint64_t wakeUps = state().wakeUps;
    // While the run is open the watch looks on.
    lookAt(0, 0);
    EXPECT_EQ(state().phase, RunWatchPhase::AwaitingLook);
    EXPECT_EQ(state().wakeUps, wakeUps + 1);
    // The run ends: the watch dozes one more look (a run came and went), then sleeps, and only a
    // run wakes it.
    platform::endWatchedRun();
    lookAt(kLookMs, 0);
    EXPECT_EQ(state().phase, RunWatchPhase::AwaitingLook);
    lookAt(kLookMs, 0);
    EXPECT_EQ(state().phase, RunWatchPhase::Asleep);
    EXPECT_EQ(state().wakeUps, wakeUps + 3);
    platform::beginWatchedRun(&counted, {kGraceMs, kNsPerCount});
    awaitPhase(RunWatchPhase::AwaitingLook);
    EXPECT_EQ(state().wakeUps, wakeUps + 4);
    platform::endWatchedRun();
}

// A room that plays opens a short run every frame: the runs wake the watch neither from its doze
// nor from a sleep, so it wakes only for its own looks; a run still open at a look is judged.
TEST_F(DrivenWatch, ShortRunsDoNotWakeTheWatchWhileRunsComeAndGo) {
    static std::atomic<uint64_t> counted{0};
    constexpr int kFrames = 100;
    platform::beginWatchedRun(&counted, {kGraceMs, kNsPerCount});
    awaitPhase(RunWatchPhase::AwaitingLook);
    int64_t processorMs = 0;
    EXPECT_FALSE(lookAt(processorMs, 0));
    for (int doze = 0; doze < 3; ++doze) {
        // A look that finds no run open, after one came and went.
        platform::endWatchedRun();
        EXPECT_FALSE(lookAt(processorMs += kLookMs, 0));
        const uint64_t wakeUps = state().wakeUps;
        for (int frame = 0; frame < kFrames; ++frame) {
            platform::beginWatchedRun(&counted, {kGraceMs, kNsPerCount});
            platform::endWatchedRun();
        }
        EXPECT_EQ(state().wakeUps, wakeUps);
        EXPECT_EQ(state().phase, RunWatchPhase::AwaitingLook);
        platform::beginWatchedRun(&counted, {kGraceMs, kNsPerCount});
    }
    // The run open at the next look, with nothing counted, is overdue a grace later.
    bool overdue = false;
    for (int64_t ms = 0; ms <= kGraceMs + 2 * kLookMs && !overdue; ms += kLookMs)
        overdue = lookAt(processorMs += kLookMs, 0);
    EXPECT_TRUE(overdue);
    platform::endWatchedRun();
}

// The watch on its own clock: the watched thread's processor time.
// Runs on the processor until `done` holds or the hang guard runs out.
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

TEST(RunWatch, OnTheWatchedThreadsProcessorTime) {
    g_stops = 0;
    platform::setWatchedRunStop(countStop);
    // Work no count sees is overdue and asked to stop, until its run ends.
    static std::atomic<uint64_t> counted{0};
    platform::beginWatchedRun(&counted, {0, kNsPerCount});
    EXPECT_TRUE(spinUntil([] { return platform::watchedRunOverdue() && g_stops.load() > 0; }));
    platform::endWatchedRun();
    EXPECT_FALSE(platform::watchedRunOverdue());
    // Work that counts itself as it goes (a step of the spin, a clock reading included, takes far
    // less than what its count explains), for half a second of processor time, is not.
    constexpr uint64_t kCountedPerStep = 1000;
    counted = 0;
    platform::beginWatchedRun(&counted, {0, kNsPerCount});
    const double start = platform::threadCpuSeconds();
    EXPECT_TRUE(spinUntil([&] {
        counted.fetch_add(kCountedPerStep, std::memory_order_relaxed);
        return platform::threadCpuSeconds() - start > 0.5 || platform::watchedRunOverdue();
    }));
    EXPECT_FALSE(platform::watchedRunOverdue());
    platform::endWatchedRun();
    platform::setWatchedRunStop(nullptr);
}

}  // namespace
