#pragma once
// The one wall-clock limit the tests use: a hang guard, never a speed test. CI shares its machine
// with other builds (loaded 50-80 deep), so a healthy run may take many times what it takes alone;
// only a run that is stuck should ever reach this.
#include <chrono>
#include <thread>

namespace testsupport {

inline constexpr std::chrono::milliseconds kHangGuard = std::chrono::minutes(10);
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
