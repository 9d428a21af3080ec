#include "platform/run_watch.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/clock.h"
#include "platform/log_sink.h"
#include "platform/native_thread.h"

namespace platform {

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kNsPerSecond = 1'000'000'000;
// The shortest stretch judged: a grace of 0 still weighs some time against some count.
constexpr int64_t kShortestWindowNs = kNsPerMs;

// Odd while a run is open; each begin and end steps it, so a run is known by its value.
std::atomic<uint64_t> s_run{0};
// The run found overdue (0: none; runs are odd).
std::atomic<uint64_t> s_overdueRun{0};
std::atomic<int64_t> s_graceNs{0};
std::atomic<uint64_t> s_nsPerCount{0};
std::atomic<const std::atomic<uint64_t>*> s_counted{nullptr};
std::atomic<WatchedRunStop> s_stop{nullptr};
// The watched thread's processor clock, and whether it is known.
std::atomic<clockid_t> s_clock{};
std::atomic<bool> s_clockKnown{false};
std::atomic<const void*> s_watchedThread{nullptr};
thread_local const char t_threadMark = 0;

// 1 while the watch's thread sleeps for want of an open run (or is about to): the one who opens
// a run then wakes it. Its own word, so that opening a run wakes the thread only when it sleeps.
std::atomic<uint32_t> s_asleep{0};

// Driven by a test: the clock it reads, and the looks it allows.
std::atomic<int64_t (*)()> s_testClock{nullptr};
std::atomic<uint32_t> s_looksAllowed{0};
std::atomic<RunWatchPhase> s_phase{RunWatchPhase::NotStarted};
std::atomic<uint64_t> s_wakeUps{0};
std::atomic<uint64_t> s_looks{0};

bool readProcessorNs(int64_t& ns) {
    if (const auto testClock = s_testClock.load()) {
        ns = testClock();
        return true;
    }
    timespec now{};
    if (!s_clockKnown.load() || ::clock_gettime(s_clock.load(), &now) != 0) return false;
    ns = int64_t{now.tv_sec} * kNsPerSecond + now.tv_nsec;
    return true;
}

struct Sample {
    int64_t processorNs;
    uint64_t counted;
};

// The run's processor time and count at some of the watch's looks, kept at least a thirty-second
// of the window apart, and enough of them that the oldest lies a window back: the stretch judged
// at a look is the shortest that reaches a window back (at most a spacing and a look longer).
class PaceWindow {
public:
    void restart(Sample first) {
        samples_[0] = first;
        newest_ = 0;
        kept_ = 1;
    }

    // Keeps the look; true when the processor time of the stretch is more than its count explains.
    bool outrun(Sample now, int64_t windowNs, uint64_t nsPerCount) {
        windowNs = std::max(windowNs, kShortestWindowNs);
        bool outrun = false;
        for (size_t back = 0; back < kept_; ++back) {
            const Sample& from = samples_[(newest_ + kCapacity - back) % kCapacity];
            const int64_t used = now.processorNs - from.processorNs;
            if (used < windowNs) continue;
            const uint64_t counted = now.counted >= from.counted ? now.counted - from.counted : 0;
            outrun = nsPerCount == 0 || counted < static_cast<uint64_t>(used) / nsPerCount;
            break;
        }
        keep(now, windowNs);
        return outrun;
    }

private:
    static constexpr int64_t kSpans = 32;
    static constexpr size_t kCapacity = kSpans + 1;

    void keep(Sample sample, int64_t windowNs) {
        const int64_t spacing = (windowNs + kSpans - 1) / kSpans;
        if (sample.processorNs - samples_[newest_].processorNs < spacing) return;
        newest_ = (newest_ + 1) % kCapacity;
        samples_[newest_] = sample;
        kept_ = std::min(kept_ + 1, kCapacity);
    }

    Sample samples_[kCapacity]{};
    size_t newest_ = 0;
    size_t kept_ = 0;
};

void sleepUntilARunOpens() {
    s_phase.store(RunWatchPhase::Asleep);
    // Said before looking at the run, as beginWatchedRun opens the run before looking at this:
    // one of the two sees the other's step, so no run opens unseen while the thread sleeps.
    s_asleep.store(1);
    if ((s_run.load() & 1) == 0) s_asleep.wait(1);
    s_asleep.store(0);
    s_wakeUps.fetch_add(1);
}

void awaitTestLook() {
    s_phase.store(RunWatchPhase::AwaitingLook);
    for (;;) {
        uint32_t allowed = s_looksAllowed.load();
        if (allowed > 0) {
            if (s_looksAllowed.compare_exchange_weak(allowed, allowed - 1)) return;
            continue;
        }
        if (!s_testClock.load()) return;
        s_looksAllowed.wait(0);
    }
}

// The wait before the next look: a pause while a run is open, a doze while runs come and go.
void waitToLook(RunWatchPhase phase, unsigned ms) {
    if (s_testClock.load()) {
        awaitTestLook();
    } else {
        s_phase.store(phase);
        pauseSystemNs(int64_t{ms} * kNsPerMs);
    }
    s_wakeUps.fetch_add(1);
    s_phase.store(RunWatchPhase::Looking);
}

// One look at the open run: a new run starts a new window; an overdue one is marked and asked to
// stop again at each look until it ends (a stop may miss: see setWatchedRunStop's user).
void look(PaceWindow& window, uint64_t& seenRun) {
    const uint64_t run = s_run.load(std::memory_order_acquire);
    int64_t now = 0;
    if ((run & 1) == 0 || !readProcessorNs(now)) {
        seenRun = 0;
        return;
    }
    const std::atomic<uint64_t>* counted = s_counted.load(std::memory_order_relaxed);
    const Sample sample{now, counted ? counted->load(std::memory_order_relaxed) : 0};
    if (run != seenRun) {
        seenRun = run;
        window.restart(sample);
        return;
    }
    if (s_overdueRun.load(std::memory_order_relaxed) != run &&
        !window.outrun(sample, s_graceNs.load(std::memory_order_relaxed),
                       s_nsPerCount.load(std::memory_order_relaxed)))
        return;
    s_overdueRun.store(run, std::memory_order_release);
    if (const WatchedRunStop stop = s_stop.load()) stop();
}

void watch() {
    PaceWindow window;
    uint64_t seenRun = 0;
    // The run's step before the last wait: a later one tells that runs opened or closed since.
    uint64_t before = s_run.load();
    for (;;) {
        const uint64_t run = s_run.load();
        if ((run & 1) != 0) {
            waitToLook(RunWatchPhase::Pausing, kRunWatchLookMs);
        } else if (run != before) {
            waitToLook(RunWatchPhase::Dozing, kRunWatchDozeMs);
        } else {
            sleepUntilARunOpens();
            waitToLook(RunWatchPhase::Pausing, kRunWatchLookMs);
        }
        before = run;
        look(window, seenRun);
        s_looks.fetch_add(1);
    }
}

void startWatch() {
    // Lives as long as the process; the thread never ends. Everything it touches is trivially
    // destroyed, so the process's end does not wait on it.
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
    s_run.fetch_add(1);
    // Most runs find the thread awake or dozing (it sleeps only once a doze passed with no run
    // opened), and leave it so: a read.
    if (s_asleep.load() != 0) {
        s_asleep.store(0);
        s_asleep.notify_one();
    }
}

void endWatchedRun() { s_run.fetch_add(1, std::memory_order_release); }

bool watchedRunOverdue() {
    const uint64_t overdue = s_overdueRun.load(std::memory_order_relaxed);
    return overdue != 0 && overdue == s_run.load(std::memory_order_relaxed);
}

void setWatchedRunStop(WatchedRunStop stop) { s_stop.store(stop); }

void driveRunWatchForTest(int64_t (*processorNs)()) {
    if (processorNs) {
        s_looksAllowed.store(0);
        s_testClock.store(processorNs);
        return;
    }
    s_testClock.store(nullptr);
    s_looksAllowed.fetch_add(1);
    s_looksAllowed.notify_all();
}

void allowRunWatchLooksForTest(unsigned looks) {
    s_looksAllowed.fetch_add(looks);
    s_looksAllowed.notify_all();
}

RunWatchState runWatchStateForTest() { return {s_phase.load(), s_wakeUps.load(), s_looks.load()}; }

}  // namespace platform
