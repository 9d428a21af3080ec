// The close watchdog: a process whose main thread does not take a close signal ends with the
// status of a normal close, whether that thread keeps running (a library call that never returns)
// or sleeps in a call; a process whose main loop took the signal is left alone. Each case runs in
// a child process of its own (a death test).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/clock.h"
#include "platform/close_watchdog.h"
#include "platform/process.h"
#include "tests/support/hang_guard.h"

namespace {

// Twice the watchdog's grace of the main thread's own time.
constexpr double kBeyondGraceSeconds = 2.0 * platform::kCloseWatchdogGraceMs / 1000.0;
// The status of a child that the watchdog left alone.
constexpr int kOwnStatus = 7;

// Runs on the processor for the calling thread's own time, as a C call that does not return.
void spinFor(double seconds) {
    const double start = platform::threadCpuSeconds();
    volatile unsigned long spins = 0;
    while (platform::threadCpuSeconds() - start < seconds) spins = spins + 1;
}

// The same until the hang guard: the watchdog ends the child long before.
void spinUntilTheHangGuard() {
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kHangGuard;
    volatile unsigned long spins = 0;
    while (std::chrono::steady_clock::now() < deadline) spins = spins + 1;
}

void startWatchedProcess() {
    platform::installCloseSignals();
    platform::startCloseWatchdog();
}

TEST(CloseWatchdogDeathTest, AMainThreadThatRunsOnWithoutTakingTheSignalIsEnded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            startWatchedProcess();
            ::raise(SIGTERM);
            spinUntilTheHangGuard();
            ::_exit(kOwnStatus);
        },
        testing::ExitedWithCode(0), "has run a second without taking the close signal");
}

TEST(CloseWatchdogDeathTest, AMainThreadAsleepInACallIsEnded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            startWatchedProcess();
            ::raise(SIGINT);
            std::this_thread::sleep_for(testsupport::kHangGuard);
            ::_exit(kOwnStatus);
        },
        testing::ExitedWithCode(0), "has waited a second in a call without taking the close signal");
}

TEST(CloseWatchdogDeathTest, ASignalTheMainLoopTookLeavesTheProcessAloneUntilTheNextOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            startWatchedProcess();
            ::raise(SIGTERM);
            if (!platform::takeCloseRequest()) ::_exit(1);
            spinFor(kBeyondGraceSeconds);
            ::_exit(kOwnStatus);
        },
        testing::ExitedWithCode(kOwnStatus), "");
    EXPECT_EXIT(
        {
            startWatchedProcess();
            ::raise(SIGTERM);
            if (!platform::takeCloseRequest()) ::_exit(1);
            spinFor(kBeyondGraceSeconds);
            ::raise(SIGTERM);
            spinUntilTheHangGuard();
            ::_exit(kOwnStatus);
        },
        testing::ExitedWithCode(0), "without taking the close signal");
}

}  // namespace
