#include "platform/close_watchdog.h"

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/log_sink.h"
#include "platform/native_thread.h"
#include "platform/process.h"

namespace platform {

namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kGraceNs = int64_t{kCloseWatchdogGraceMs} * kNsPerMs;
// Between two looks at the main thread.
constexpr int64_t kLookIntervalNs = 50 * kNsPerMs;
// How long the last log line may take before the process ends without it (the log may be held).
constexpr int64_t kLogWaitNs = 500 * kNsPerMs;
constexpr int kNormalCloseStatus = 0;

struct MainThread {
    clockid_t cpuClock;
    pid_t id;
};

// The system's clocks, never the virtual clock of reproducible runs: this is about real hangs.
int64_t readClockNs(clockid_t clock) {
    timespec now{};
    if (::clock_gettime(clock, &now) != 0) return 0;
    return int64_t{now.tv_sec} * kNsPerSecond + now.tv_nsec;
}

// A signal may cut the pause short; the callers measure time, never count pauses.
void pauseNs(int64_t ns) {
    timespec pause{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
    ::nanosleep(&pause, nullptr);
}

// Whether the thread sleeps in a call ('S' or 'D' in /proc) rather than runs or waits to run.
bool isAsleep(pid_t id) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(id));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[512];
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (length <= 0) return false;
    text[length] = '\0';
    // "id (name) state ...": the name may hold spaces and parentheses; the state follows the last ')'.
    const char* nameEnd = std::strrchr(text, ')');
    if (!nameEnd || nameEnd[1] != ' ') return false;
    return nameEnd[2] == 'S' || nameEnd[2] == 'D';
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
        const int64_t deadline = readClockNs(CLOCK_MONOTONIC) + kLogWaitNs;
        while (!logged.load() && readClockNs(CLOCK_MONOTONIC) < deadline) pauseNs(kNsPerMs);
    }
    ::_exit(kNormalCloseStatus);
}

// Waits for each close signal, then looks at the main thread until the main loop takes it.
void watch(MainThread main) {
    while (waitForCloseSignal()) {
        const unsigned signal = closeSignalsReceived();
        const auto answered = [signal] { return static_cast<int>(closeSignalsAnswered() - signal) >= 0; };
        const int64_t cpuAtSignal = readClockNs(main.cpuClock);
        int64_t lastLook = readClockNs(CLOCK_MONOTONIC);
        int64_t asleepNs = 0;  // since the first of the looks in a row that found it asleep
        while (!answered()) {
            pauseNs(kLookIntervalNs);
            const int64_t look = readClockNs(CLOCK_MONOTONIC);
            asleepNs = isAsleep(main.id) ? asleepNs + (look - lastLook) : 0;
            lastLook = look;
            if (answered()) break;
            if (readClockNs(main.cpuClock) - cpuAtSignal >= kGraceNs)
                endProcess(
                    "the main loop has run a second without taking the close signal (a script's library "
                    "call that does not return?); the game ends now");
            if (asleepNs >= kGraceNs)
                endProcess(
                    "the main loop has waited a second in a call without taking the close signal; the game "
                    "ends now");
        }
    }
}

}  // namespace

void startCloseWatchdog() {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) return;
    MainThread main{};
    if (const int error = ::pthread_getcpuclockid(::pthread_self(), &main.cpuClock); error != 0) {
        platform::log("ERROR", std::string("startCloseWatchdog: no processor clock of the main thread: ") +
                                   std::strerror(error));
        return;
    }
    main.id = ::gettid();
    // Lives as long as the process; the thread never ends.
    static NativeThread watchdog;
    if (!watchdog.start([main] { watch(main); })) {
        platform::log("ERROR", "startCloseWatchdog: cannot start its thread");
        return;
    }
    watchdog.detach();
}

}  // namespace platform
