#pragma once
// The tests' limits on time: hang guards, never speed tests. CI shares its machine with other
// builds, loaded up to 100 deep on 8 cores; the guards leave room for a machine fifteen times
// oversubscribed (load 120 on 8 cores), where each runnable thread gets a fifteenth of a processor
// and a wait lasts up to fifteen times the processor time spent in it. Only a run that is stuck
// should ever reach one.
#include <chrono>
#include <thread>

namespace testsupport {

// The wall-clock guard: of waits in the test process (for another thread, a child's first lines),
// each for work of well under 40 s of processor time, so that fifteen times over it still ends
// within the guard; and of a child process that uses no processor time at all (see ChildProcess).
inline constexpr std::chrono::milliseconds kHangGuard = std::chrono::minutes(10);
// The same for the waits of the game's own that take milliseconds as an int (Tov::Thread::wait).
inline constexpr int kHangGuardMs = static_cast<int>(kHangGuard.count());
// The wall-clock guard of a shell script's wait beside a game that it started (under an X server,
// where the run's own guard sees the script): the game's work until then, some 25 s of processor
// time in the sanitizer build, may take fifteen times that; three hang guards leave four times.
inline constexpr std::chrono::milliseconds kScriptWaitGuard = 3 * kHangGuard;
// The guard of a child process (a game run, a program under test), in its processor time and that
// of every process it started: what a run uses does not grow with the machine's load, its wall
// time does. The longest run of the tests, a play-through in the sanitizer build, uses about 90 s.
inline constexpr std::chrono::milliseconds kProcessorGuard = std::chrono::minutes(10);
// How often waitUntil asks again: often enough that a finished wait costs the test no time.
inline constexpr std::chrono::microseconds kPollStep{5000};

// Polls `done` until it holds or the hang guard runs out; answers its last value. For work that
// another thread or process finishes at its own pace.
template <typename Done>
bool waitUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

}  // namespace testsupport
