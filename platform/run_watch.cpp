#include "platform/run_watch.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <mutex>

#include "platform/clock.h"
#include "platform/log_sink.h"
#include "platform/native_thread.h"

namespace platform {

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kNsPerSecond = 1'000'000'000;

// Odd while a run is open; each begin and end steps it, so a run is known by its value.
std::atomic<uint64_t> s_run{0};
// The run found overdue (0: none; runs are odd).
std::atomic<uint64_t> s_overdueRun{0};
std::atomic<int64_t> s_graceNs{0};
std::atomic<uint64_t> s_nsPerCount{0};
std::atomic<const std::atomic<uint64_t>*> s_counted{nullptr};
// The watched thread's processor clock, and whether it is known.
std::atomic<clockid_t> s_clock{};
std::atomic<bool> s_clockKnown{false};
std::atomic<const void*> s_watchedThread{nullptr};
thread_local const char t_threadMark = 0;

bool readClockNs(clockid_t clock, int64_t& ns) {
    timespec now{};
    if (::clock_gettime(clock, &now) != 0) return false;
    ns = int64_t{now.tv_sec} * kNsPerSecond + now.tv_nsec;
    return true;
}

void watch() {
    uint64_t seenRun = 0;
    int64_t seenAtNs = 0;
    for (;;) {
        pauseSystemNs(int64_t{kRunWatchLookMs} * kNsPerMs);
        const uint64_t run = s_run.load(std::memory_order_acquire);
        int64_t now = 0;
        if ((run & 1) == 0 || !s_clockKnown.load() || !readClockNs(s_clock.load(), now)) {
            seenRun = 0;
            continue;
        }
        if (run != seenRun) {
            seenRun = run;
            seenAtNs = now;
            continue;
        }
        const int64_t used = now - seenAtNs;
        if (used < s_graceNs.load(std::memory_order_relaxed)) continue;
        const std::atomic<uint64_t>* counted = s_counted.load(std::memory_order_relaxed);
        const uint64_t count = counted ? counted->load(std::memory_order_relaxed) : 0;
        const uint64_t nsPerCount = s_nsPerCount.load(std::memory_order_relaxed);
        const bool explained = nsPerCount != 0 && count >= static_cast<uint64_t>(used) / nsPerCount;
        if (!explained) s_overdueRun.store(run, std::memory_order_release);
    }
}

void startWatch() {
    // Lives as long as the process; the thread never ends.
    static NativeThread watcher;
    if (!watcher.start(watch)) {
        platform::log("ERROR", "beginWatchedRun: cannot start the watch's thread; long runs are not watched");
        return;
    }
    watcher.detach();
}

}  // namespace

void beginWatchedRun(const std::atomic<uint64_t>* counted, RunWatchPace pace) {
    static std::once_flag started;
    std::call_once(started, startWatch);
    if (s_watchedThread.load(std::memory_order_relaxed) != &t_threadMark) {
        s_watchedThread.store(&t_threadMark, std::memory_order_relaxed);
        clockid_t clock{};
        const bool known = ::pthread_getcpuclockid(::pthread_self(), &clock) == 0;
        if (known) s_clock.store(clock);
        s_clockKnown.store(known);
    }
    s_graceNs.store(int64_t{pace.graceMs} * kNsPerMs, std::memory_order_relaxed);
    s_nsPerCount.store(pace.nsPerCount, std::memory_order_relaxed);
    s_counted.store(counted, std::memory_order_relaxed);
    s_run.fetch_add(1, std::memory_order_release);
}

void endWatchedRun() { s_run.fetch_add(1, std::memory_order_release); }

bool watchedRunOverdue() {
    const uint64_t overdue = s_overdueRun.load(std::memory_order_relaxed);
    return overdue != 0 && overdue == s_run.load(std::memory_order_relaxed);
}

}  // namespace platform
