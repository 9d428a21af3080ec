// SDL's default output on a machine where it cannot open: every open gives null at once, the
// failure is logged once, and the output is tried again only every few seconds of the clock or
// when SDL reports a device added, a retry on a thread of its own that no open waits for.
#include "platform/audio/default_output.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/log_sink.h"
#include "tests/support/environment.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"

using namespace audiere;

namespace {

std::mutex g_linesLock;
std::vector<std::string> g_lines;

void captureLog(const char* level, const std::string& text) {
    std::lock_guard<std::mutex> hold(g_linesLock);
    g_lines.push_back(std::string(level) + "\t" + text);
}

size_t linesWith(const std::string& text) {
    std::lock_guard<std::mutex> hold(g_linesLock);
    size_t n = 0;
    for (const std::string& line : g_lines) n += line.find(text) != std::string::npos;
    return n;
}

// Holds every retry at its start until released; a retry made on the caller's own thread is
// noted instead of held (it would never be released).
std::atomic<bool> g_holdRetries{false};
std::thread::id g_caller;
std::atomic<bool> g_callerWouldWait{false};
void holdWhileAsked() {
    if (std::this_thread::get_id() == g_caller) {
        g_callerWouldWait.store(g_holdRetries.load());
        return;
    }
    while (g_holdRetries.load()) g_holdRetries.wait(true);
}

class DefaultOutput : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useHeadlessDrivers();
        {
            std::lock_guard<std::mutex> hold(g_linesLock);
            g_lines.clear();
        }
        platform::setLogSink(&captureLog);
        forgetOutputFailure();
        m_attemptsBefore = outputOpenAttempts();
    }
    void TearDown() override {
        setOutputAttemptHook(nullptr);
        forgetOutputFailure();
        platform::useReproducibleThreads(false);
        platform::useSystemClock();
        platform::setLogSink(nullptr);
    }
    // The disk driver opens a file: in a folder that does not exist it cannot.
    std::string unwritable() const { return (dir.path() / "no_such_folder" / "out.raw").string(); }
    std::string writable() const { return (dir.path() / "out.raw").string(); }
    static void announceDevice(bool capture) {
        SDL_Event event{};
        event.type = SDL_AUDIODEVICEADDED;
        event.adevice.iscapture = capture ? 1 : 0;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // Attempts since the test began.
    int attempts() const { return outputOpenAttempts() - m_attemptsBefore; }

    testsupport::TempDir dir;
    int m_attemptsBefore = 0;
};

// 1,000 turns of 100 ms with an open asked for each turn: the first try and one every 5 s after
// it, 20 in all, and one ERROR; for a driver that starts but cannot open, and one that never starts.
TEST_F(DefaultOutput, AFailedOutputIsTriedEveryFiveSecondsAndToldOnce) {
    struct Case {
        const char* driver;
        const char* error;
    };
    for (const Case& c : {Case{"disk", "cannot open the output"}, Case{"no_such_driver", "no audio"}}) {
        SCOPED_TRACE(c.driver);
        forgetOutputFailure();
        testsupport::ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        testsupport::ScopedEnv file("SDL_DISKAUDIOFILE", unwritable());
        platform::useVirtualClock(100);
        platform::useReproducibleThreads(true);
        const int before = attempts();
        const size_t errorsBefore = linesWith("ERROR\taudiere::AdrOpenDevice");
        for (int turn = 0; turn < 1000; ++turn) {
            EXPECT_FALSE(RefPtr<AudioDevice>(AdrOpenDevice("", "")));
            platform::advanceVirtualClock();
        }
        EXPECT_EQ(attempts() - before, 20);
        EXPECT_EQ(linesWith("ERROR\taudiere::AdrOpenDevice") - errorsBefore, 1u);
        EXPECT_EQ(linesWith(std::string("ERROR\taudiere::AdrOpenDevice: ") + c.error), 1u);
        platform::useSystemClock();
    }
}

TEST_F(DefaultOutput, APlaybackDeviceAddedIsTriedAtOnceAndOpens) {
    testsupport::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    testsupport::ScopedEnv file("SDL_DISKAUDIOFILE", unwritable());
    platform::useVirtualClock(100);
    platform::useReproducibleThreads(true);
    EXPECT_FALSE(RefPtr<AudioDevice>(AdrOpenDevice("", "")));
    EXPECT_EQ(attempts(), 1);
    announceDevice(true);  // a microphone is no output
    EXPECT_FALSE(RefPtr<AudioDevice>(AdrOpenDevice("", "")));
    EXPECT_EQ(attempts(), 1);
    announceDevice(false);
    EXPECT_FALSE(RefPtr<AudioDevice>(AdrOpenDevice("", "")));
    EXPECT_EQ(attempts(), 2);
    EXPECT_FALSE(RefPtr<AudioDevice>(AdrOpenDevice("", "")));
    EXPECT_EQ(attempts(), 2);

    testsupport::ScopedEnv nowWritable("SDL_DISKAUDIOFILE", writable());
    announceDevice(false);
    RefPtr<AudioDevice> device = AdrOpenDevice("", "");
    ASSERT_TRUE(device);
    EXPECT_EQ(attempts(), 3);
    EXPECT_EQ(linesWith("ERROR\t"), 1u);
    EXPECT_EQ(linesWith("MESSAGE\taudiere::AdrOpenDevice: the output opened"), 1u);
}

// Outside reproducible runs a retry is made on a thread of its own: opens asked for while it is
// held give null at once, and the first open after it ended takes the output it opened.
TEST_F(DefaultOutput, ARetryRunsBesideTheCallerWhoTakesItsOutputLater) {
    testsupport::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    testsupport::ScopedEnv file("SDL_DISKAUDIOFILE", unwritable());
    platform::useVirtualClock(100);
    g_caller = std::this_thread::get_id();
    setOutputAttemptHook(&holdWhileAsked);
    EXPECT_FALSE(RefPtr<AudioDevice>(AdrOpenDevice("", "")));  // the first try, in place
    EXPECT_EQ(attempts(), 1);

    testsupport::ScopedEnv nowWritable("SDL_DISKAUDIOFILE", writable());
    g_holdRetries.store(true);
    platform::advanceVirtualClockMs(kOutputRetryMs);
    for (int call = 0; call < 3; ++call) EXPECT_FALSE(RefPtr<AudioDevice>(AdrOpenDevice("", "")));
    EXPECT_EQ(attempts(), 2);  // one retry, held on its thread
    EXPECT_FALSE(g_callerWouldWait.load()) << "the retry ran on the caller's thread";
    g_holdRetries.store(false);
    g_holdRetries.notify_all();
    RefPtr<AudioDevice> device;
    EXPECT_TRUE(testsupport::waitUntil([&] { return static_cast<bool>(device = AdrOpenDevice("", "")); }));
    EXPECT_EQ(attempts(), 2);
    EXPECT_EQ(linesWith("ERROR\t"), 1u);
}

}  // namespace
