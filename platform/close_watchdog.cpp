#include "platform/close_watchdog.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/log_sink.h"
#include "platform/native_thread.h"
#include "platform/process.h"

namespace platform {

namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kGraceNs = int64_t{kCloseWatchdogGraceMs} * kNsPerMs;
// Between two looks at whether the main loop took the signal.
constexpr int64_t kLookIntervalNs = 50 * kNsPerMs;
// How long the last log line may take before the process ends without it (the log may be held).
constexpr int64_t kLogWaitNs = 500 * kNsPerMs;
constexpr int kNormalCloseStatus = 0;

// The system's monotonic clock, never the virtual clock of reproducible runs: this is about real
// hangs.
int64_t nowNs() {
    timespec now{};
    if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
    return int64_t{now.tv_sec} * kNsPerSecond + now.tv_nsec;
}

// A signal may cut the pause short; the callers measure time, never count pauses.
void pauseNs(int64_t ns) {
    timespec pause{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
    ::nanosleep(&pause, nullptr);
}

[[noreturn]] void endProcess(const std::string& text) {
    // Logged from a thread of its own: should the main thread hold the log, the end still comes.
    static std::atomic<bool> logged{false};
    static NativeThread logger;
    if (logger.start([text] {
            platform::log("WARNING", text);
            logged.store(true);
        })) {
        logger.detach();
        const int64_t deadline = nowNs() + kLogWaitNs;
        while (!logged.load() && nowNs() < deadline) pauseNs(kNsPerMs);
    }
    ::_exit(kNormalCloseStatus);
}

// Waits for each close signal, then looks until the main loop takes it or the grace is over. The
// grace counts from the watchdog's waking, a moment after the signal.
void watch() {
    while (waitForCloseSignal()) {
        const unsigned signal = closeSignalsReceived();
        const auto answered = [signal] { return static_cast<int>(closeSignalsAnswered() - signal) >= 0; };
        const int64_t deadline = nowNs() + kGraceNs;
        while (!answered()) {
            const int64_t now = nowNs();
            if (now >= deadline)
                endProcess(
                    "the main loop has not taken the close signal in a second (a script's library call that "
                    "does not return?); the game ends now");
            pauseNs(std::min(kLookIntervalNs, deadline - now));
        }
    }
}

}  // namespace

void startCloseWatchdog() {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) return;
    // Lives as long as the process; the thread never ends.
    static NativeThread watchdog;
    if (!watchdog.start(watch)) {
        platform::log("ERROR", "startCloseWatchdog: cannot start its thread");
        return;
    }
    watchdog.detach();
}

}  // namespace platform
