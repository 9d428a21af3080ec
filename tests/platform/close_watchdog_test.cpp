// The close watchdog: a process whose main thread does not take a close signal ends with the
// status of a normal close, whether that thread keeps running (a library call that never returns)
// or sleeps in a call; a process whose main loop took the signal is left alone. Each case runs in
// a child process of its own (a death test).
#include "platform/close_watchdog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/clock.h"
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

// The children: each ends with kOwnStatus unless the watchdog ends it first.
void runsOnWithoutTakingTheSignal() {
    startWatchedProcess();
    ::raise(SIGTERM);
    spinUntilTheHangGuard();
}

void sleepsInACallWithoutTakingTheSignal() {
    startWatchedProcess();
    ::raise(SIGINT);
    std::this_thread::sleep_for(testsupport::kHangGuard);
}

void takesTheSignalAndRunsOn() {
    startWatchedProcess();
    ::raise(SIGTERM);
    if (!platform::takeCloseRequest()) ::_exit(1);
    spinFor(kBeyondGraceSeconds);
}

void takesOneSignalButNotTheNext() {
    takesTheSignalAndRunsOn();
    ::raise(SIGTERM);
    spinUntilTheHangGuard();
}

TEST(CloseWatchdogDeathTest, EndsAMainThreadThatDoesNotTakeTheSignalAndOnlyThen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        void (*child)();
        int status;
        const char* warning;  // a part of the watchdog's last log line, on standard error here
    };
    const Case cases[] = {
        {"running on", runsOnWithoutTakingTheSignal, 0, "has run a second without taking the close signal"},
        {"asleep in a call", sleepsInACallWithoutTakingTheSignal, 0,
         "has waited a second in a call without taking the close signal"},
        {"the signal taken", takesTheSignalAndRunsOn, kOwnStatus, ""},
        {"a later signal not taken", takesOneSignalButNotTheNext, 0, "without taking the close signal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                c.child();
                ::_exit(kOwnStatus);
            },
            testing::ExitedWithCode(c.status), c.warning);
    }
}

}  // namespace
