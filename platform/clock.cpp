/*
 * Reads time from the system's clocks or, while the virtual clock is on, from a millisecond count
 * that moves only when advanceVirtualClock or advanceVirtualClockMs adds to it; each such move
 * also runs the one turn hook with the milliseconds moved. The run flags are atomics that any
 * thread may read, while the hook and its context are plain values belonging to the main thread.
 * localTime records the UTC offset it finds, so localTimeWithoutWaiting can compute the date with
 * std::chrono calendar types instead of the C library.
 */
#include "platform/clock.h"

#include <time.h>

#include <atomic>
#include <chrono>

namespace platform {

namespace {
constexpr int64_t kNsPerSecond = 1'000'000'000;
// Read by loader threads too.
std::atomic<bool> s_virtualOn{false};
std::atomic<uint64_t> s_virtualNowMs{0};
std::atomic<uint64_t> s_virtualStepMs{0};
std::atomic<bool> s_reproducibleThreads{false};
std::atomic<bool> s_clockMixedSound{false};
// Set and called on the main thread.
ClockTurnHook s_turnHook = nullptr;
void* s_turnHookContext = nullptr;

void runTurnHook(uint64_t ms) {
    if (s_turnHook) s_turnHook(ms, s_turnHookContext);
}
constexpr int64_t nanosecondsPerMs = 1000000;

// The local time's offset from UTC as the last localTime found it, for localTimeWithoutWaiting.
std::atomic<long> s_utcOffsetSeconds{0};
std::atomic<bool> s_utcOffsetKnown{false};
}  // namespace

// Each call restarts the count at 0; the step and the count are stored before the clock is
// switched on.
void useVirtualClock(uint64_t stepMs) {
    s_virtualStepMs = stepMs;
    s_virtualNowMs = 0;
    s_virtualOn = true;
}

void useSystemClock() { s_virtualOn = false; }

bool virtualClockOn() { return s_virtualOn; }

uint64_t virtualClockStepMs() { return s_virtualStepMs; }

// With a step of 16 ms, monotonicMs reads 0, 16, 32 over the turns, and the turn hook gets 16 each
// time, after the count has moved.
void advanceVirtualClock() {
    if (!s_virtualOn) return;
    s_virtualNowMs += s_virtualStepMs;
    runTurnHook(s_virtualStepMs);
}

void advanceVirtualClockMs(uint64_t ms) {
    if (!s_virtualOn) return;
    s_virtualNowMs += ms;
    runTurnHook(ms);
}

void useReproducibleThreads(bool on) { s_reproducibleThreads = on; }

bool reproducibleThreads() { return s_reproducibleThreads; }

void useClockMixedSound(bool on) { s_clockMixedSound = on; }

// Reproducible threads imply clock-mixed sound, so either flag turns it on.
bool clockMixedSound() { return s_clockMixedSound || s_reproducibleThreads; }

void setClockTurnHook(ClockTurnHook hook, void* context) {
    s_turnHook = hook;
    s_turnHookContext = context;
}

uint64_t monotonicMs() {
    if (s_virtualOn) return s_virtualNowMs;
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Nanoseconds are truncated: 2.0009995 s reads as 2000 ms.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

int64_t highResCounter() {
    // Scaled to the counter's nanosecond ticks: 16 virtual ms read as 16,000,000.
    if (s_virtualOn) return static_cast<int64_t>(s_virtualNowMs.load()) * nanosecondsPerMs;
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t highResFrequency() { return 1000000000; }

LocalTime localTime() {
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    time_t secs = ts.tv_sec;
    ::localtime_r(&secs, &t);
    s_utcOffsetSeconds.store(t.tm_gmtoff, std::memory_order_relaxed);
    // The release store publishes the offset stored just before it to the acquire load in
    // localTimeWithoutWaiting.
    s_utcOffsetKnown.store(true, std::memory_order_release);
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                     static_cast<int>(ts.tv_nsec / 1000000)};
}

LocalTime localTimeWithoutWaiting() {
    if (!s_utcOffsetKnown.load(std::memory_order_acquire)) return localTime();
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    using namespace std::chrono;
    // Shifting UTC seconds by the offset and splitting them as if they were UTC gives the local
    // date: 23:30 UTC with an offset of 7200 gives 01:30 the next day. A change of offset is seen
    // only after localTime runs again.
    const sys_seconds now{seconds{ts.tv_sec + s_utcOffsetSeconds.load(std::memory_order_relaxed)}};
    const sys_days day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{now - day};
    return LocalTime{static_cast<int>(date.year()),
                     static_cast<int>(static_cast<unsigned>(date.month())),
                     static_cast<int>(static_cast<unsigned>(date.day())),
                     static_cast<int>(time.hours().count()),
                     static_cast<int>(time.minutes().count()),
                     static_cast<int>(time.seconds().count()),
                     static_cast<int>(ts.tv_nsec / 1000000)};
}

int64_t secondsSince1970() { return static_cast<int64_t>(::time(nullptr)); }

void sleepMs(unsigned ms) {
    if (s_virtualOn) return;
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep leaves the time still to wait in ts, so the loop sleeps out the
    // full pause.
    while (::nanosleep(&ts, &ts) != 0) {
    }
}

int64_t systemMonotonicNs() {
    timespec now{};
    // Zero when the clock cannot be read.
    if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
    return int64_t{now.tv_sec} * kNsPerSecond + now.tv_nsec;
}

// A signal may cut the pause short; the callers measure time, never count pauses.
void pauseSystemNs(int64_t ns) {
    if (ns <= 0) return;
    timespec pause{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
    ::nanosleep(&pause, nullptr);
}

double threadCpuSeconds() {
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace platform
