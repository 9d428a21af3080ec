#include "platform/close_watchdog.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/log_sink.h"
#include "platform/native_thread.h"
#include "platform/process.h"

namespace platform {

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
// The longest grace the switch may set: an hour.
constexpr uint64_t kMaxGraceMs = 3'600'000;
// Between two looks at whether the main loop took the signal.
constexpr int64_t kLookIntervalNs = 50 * kNsPerMs;
constexpr int kNormalCloseStatus = 0;

std::atomic<int64_t (*)()> s_testClock{nullptr};
std::atomic<int64_t> s_graceNs{int64_t{kCloseWatchdogGraceMs} * kNsPerMs};

// The grace in milliseconds the switch gives, or the default with an ERROR when it gives no whole
// number from 1 to an hour.
uint64_t graceMsFromEnvironment() {
    const char* value = std::getenv(kCloseGraceVariable);
    if (!value) return kCloseWatchdogGraceMs;
    uint64_t graceMs = 0;
    const char* end = value + std::strlen(value);
    const auto [stop, fault] = std::from_chars(value, end, graceMs);
    if (fault != std::errc{} || stop != end || graceMs == 0 || graceMs > kMaxGraceMs) {
        platform::log("ERROR", std::string(kCloseGraceVariable) + "=\"" + value +
                                   "\": the close grace must be a whole number of milliseconds from 1 to 3600000; "
                                   "it stays " + std::to_string(kCloseWatchdogGraceMs));
        return kCloseWatchdogGraceMs;
    }
    return graceMs;
}

int64_t graceClockNs() {
    const auto testClock = s_testClock.load();
    return testClock ? testClock() : systemMonotonicNs();
}

[[noreturn]] void endProcess(const std::string& text) {
    // Written by this thread, waiting for no other: the main thread may hold the log (or be stuck
    // on a full pipe with it), and on a busy machine another thread's turn may come seconds late.
    platform::logWithoutWaiting("WARNING", text);
    ::_exit(kNormalCloseStatus);
}

// Waits for each close signal, then looks until the main loop takes it or the grace is over. The
// grace counts from the watchdog's waking, a moment after the signal.
void watch() {
    while (waitForCloseSignal()) {
        const unsigned signal = closeSignalsReceived();
        const auto answered = [signal] { return static_cast<int>(closeSignalsAnswered() - signal) >= 0; };
        const int64_t graceNs = s_graceNs.load();
        const int64_t deadline = graceClockNs() + graceNs;
        while (!answered()) {
            const int64_t now = graceClockNs();
            if (now >= deadline)
                endProcess("the main loop has not taken the close signal in " +
                           std::to_string(graceNs / kNsPerMs) +
                           " ms (a script's library call that does not return?); the game ends now");
            pauseSystemNs(std::min(kLookIntervalNs, deadline - now));
        }
    }
}

}  // namespace

void startCloseWatchdog() {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) return;
    s_graceNs.store(static_cast<int64_t>(graceMsFromEnvironment()) * kNsPerMs);
    // Lives as long as the process; the thread never ends.
    static NativeThread watchdog;
    if (!watchdog.start(watch)) {
        platform::log("ERROR", "startCloseWatchdog: cannot start its thread");
        return;
    }
    watchdog.detach();
}

void setCloseWatchdogClockForTest(int64_t (*nowNs)()) { s_testClock.store(nowNs); }

}  // namespace platform
