// The close watchdog: a process whose main loop does not take a close signal ends with the status
// of a normal close, whether its main thread keeps running (a library call that never returns),
// sleeps in a call, holds the log, or gets next to no processor time (a machine loaded many times
// over), and only once the grace is over, saying why in its last line; a process whose main loop
// took the signal is left alone, and one that returns from main ends although the watchdog's
// thread never does. Each case runs in a child process of its own (a death test).
#include "platform/close_watchdog.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/log_sink.h"
#include "platform/process.h"
#include "platform/run_watch.h"
#include "tests/support/hang_guard.h"

namespace {

// The status of a child that the watchdog left alone.
constexpr int kOwnStatus = 7;
// The status of a child that could not set up its case.
constexpr int kSetUpRefused = 9;
// Threads that keep the starved main thread's processor busy. At the idle priority the main
// thread gets about 3 / (4 x 1024) of it: a second of its own time would take over 20 minutes.
constexpr int kBusyThreads = 4;

// Runs on the processor for twice the watchdog's grace of wall time.
void runBeyondTheGrace() {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * platform::kCloseWatchdogGraceMs);
    volatile unsigned long spins = 0;
    while (std::chrono::steady_clock::now() < deadline) spins = spins + 1;
}

// The same until the hang guard, as a C call that does not return: the watchdog ends the child
// long before.
void spinUntilTheHangGuard() {
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kHangGuard;
    volatile unsigned long spins = 0;
    while (std::chrono::steady_clock::now() < deadline) spins = spins + 1;
}

void startWatchedProcess() {
    platform::installCloseSignals();
    platform::startCloseWatchdog();
}

// Keeps the calling thread on the first processor the process may use.
void keepToOneProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) ::_exit(kSetUpRefused);
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(kSetUpRefused);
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

// The main thread never sleeps and is always ready to run, yet its own processor time hardly
// grows: busy threads share its one processor, and it runs at the idle priority.
void starvedOfTheProcessorWithoutTakingTheSignal() {
    startWatchedProcess();
    keepToOneProcessor();
    for (int i = 0; i < kBusyThreads; ++i)
        std::thread([] {
            keepToOneProcessor();
            spinUntilTheHangGuard();
        }).detach();
    const sched_param idle{};
    if (::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle) != 0) ::_exit(kSetUpRefused);
    ::raise(SIGTERM);
    spinUntilTheHangGuard();
}

// The log, as the platform layer reaches it, is held by the main thread for good: a message it
// began and never ends (its lock held across a library call that does not return, or a write to a
// pipe that nobody reads). Whoever logs the usual way waits for ever.
std::mutex g_heldLog;
void waitsForTheHeldLog(const char*, const std::string&) {
    const std::lock_guard<std::mutex> turn(g_heldLog);
}

void holdsTheLogWithoutTakingTheSignal() {
    startWatchedProcess();
    g_heldLog.lock();
    platform::setLogSink(waitsForTheHeldLog);
    ::raise(SIGTERM);
    spinUntilTheHangGuard();
}

void takesTheSignalAndRunsOn() {
    startWatchedProcess();
    ::raise(SIGTERM);
    if (!platform::takeCloseRequest()) ::_exit(1);
    runBeyondTheGrace();
}

void takesOneSignalButNotTheNext() {
    takesTheSignalAndRunsOn();
    ::raise(SIGTERM);
    spinUntilTheHangGuard();
}

// The watchdog's clock of the grace, set by the child: the watchdog reads it when the signal
// comes and at each look after.
constexpr int64_t kNanosecondsPerMs = 1'000'000;
constexpr int64_t kGraceNs = int64_t{platform::kCloseWatchdogGraceMs} * kNanosecondsPerMs;
std::atomic<int64_t> g_nowNs{0};
std::atomic<unsigned> g_clockReads{0};
int64_t testNowNs() {
    g_clockReads.fetch_add(1);
    return g_nowNs.load();
}

// Waits until the watchdog has read its clock `more` times more.
void awaitClockReads(unsigned more) {
    const unsigned target = g_clockReads.load() + more;
    if (!testsupport::waitUntil([target] { return g_clockReads.load() >= target; })) ::_exit(kSetUpRefused);
}

// Not taking the signal, the child moves the watchdog's clock to a moment before the grace is
// over, says it still runs once the watchdog has looked at that moment, then moves the clock to
// the grace's end. The grace is the switch's value, when one is given.
void waitsOutAGraceWithoutTakingTheSignal(const char* switchValue, int64_t graceNs) {
    if (switchValue && ::setenv(platform::kCloseGraceVariable, switchValue, 1) != 0) ::_exit(kSetUpRefused);
    platform::setCloseWatchdogClockForTest(testNowNs);
    startWatchedProcess();
    ::raise(SIGTERM);
    awaitClockReads(2);  // the grace's start, and a look
    g_nowNs = graceNs - kNanosecondsPerMs;
    awaitClockReads(2);  // a look at that moment, and the next
    constexpr char kStillRunning[] = "still running a moment before the grace is over\n";
    if (::write(STDERR_FILENO, kStillRunning, sizeof kStillRunning - 1) < 0) ::_exit(kSetUpRefused);
    g_nowNs = graceNs;
    spinUntilTheHangGuard();
}

void waitsOutTheGraceWithoutTakingTheSignal() { waitsOutAGraceWithoutTakingTheSignal(nullptr, kGraceNs); }

// Game runs under test lengthen the grace through the switch; a value that is none leaves it.
void waitsOutTheSwitchsGrace() { waitsOutAGraceWithoutTakingTheSignal("600000", 600 * kGraceNs); }
void waitsOutTheGraceBesideAWrongSwitch() { waitsOutAGraceWithoutTakingTheSignal("600s", kGraceNs); }

// The watchdog's thread (and the run watch's) never ends: a process that returns from main (which
// ends it as std::exit does) must not wait for them. A process stuck at its end is ended by the
// alarm, after the hang guard.
void returnsFromMainWithTheWatchdogsStarted() {
    ::alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(testsupport::kHangGuard).count()));
    startWatchedProcess();
    static std::atomic<uint64_t> counted{0};
    platform::beginWatchedRun(&counted, {platform::kCloseWatchdogGraceMs, 1});
    platform::endWatchedRun();
    std::exit(kOwnStatus);
}

TEST(CloseWatchdogDeathTest, EndsAMainLoopThatDoesNotTakeTheSignalAndOnlyThen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message gives the grace the watchdog waited.
    constexpr const char* kWarning = "the main loop has not taken the close signal in 1000 ms";
    struct Case {
        const char* what;
        void (*child)();
        int status;
        std::string warning;  // a part of the watchdog's last log line, on standard error here
    };
    const Case cases[] = {
        {"running on", runsOnWithoutTakingTheSignal, 0, kWarning},
        {"asleep in a call", sleepsInACallWithoutTakingTheSignal, 0, kWarning},
        {"starved of the processor", starvedOfTheProcessorWithoutTakingTheSignal, 0, kWarning},
        {"holding the log", holdsTheLogWithoutTakingTheSignal, 0, std::string("WARNING\t") + kWarning},
        {"the signal taken", takesTheSignalAndRunsOn, kOwnStatus, ""},
        {"a later signal not taken", takesOneSignalButNotTheNext, 0, kWarning},
        {"the grace waited out", waitsOutTheGraceWithoutTakingTheSignal, 0,
         "still running a moment before the grace is over.*the main loop has not taken the close signal"},
        {"the grace the switch gives", waitsOutTheSwitchsGrace, 0,
         "still running a moment before the grace is over.*the main loop has not taken the close signal in "
         "600000 ms"},
        {"a switch that gives no grace", waitsOutTheGraceBesideAWrongSwitch, 0,
         "TOV_TEST_CLOSE_GRACE_MS=\"600s\": the close grace must be a whole number of milliseconds from 1 to "
         "3600000; it stays 1000.*still running a moment before the grace is over.*the main loop has not taken"},
        {"a return from main", returnsFromMainWithTheWatchdogsStarted, kOwnStatus, ""},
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
