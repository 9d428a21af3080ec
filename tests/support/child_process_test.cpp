// The hang guard of the tests' child processes: a child is killed once it and the processes it
// started used the guard's processor time, or none for its idle time; wall time alone, which a
// busy machine stretches, kills none.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kShortProcessor{300};
constexpr milliseconds kShortIdle{500};
// Some seconds of processor time (about ten here), then an end with status 0.
constexpr const char* kLongLoop = "i=0; while [ $i -lt 10000000 ]; do i=$((i+1)); done";

TEST(ChildProcess, AChildIsKilledForItsProcessorTimeOrForUsingNoneNeverForItsWallTime) {
    const struct Case {
        const char* what;
        std::string script;  // for /bin/sh -c
        testsupport::ChildGuard guard;
        bool readErrorsFirst;
        bool killed;
    } cases[] = {
        {"a long loop", kLongLoop, {.processor = kShortProcessor}, false, true},
        {"a long loop, its errors read", kLongLoop, {.processor = kShortProcessor}, true, true},
        // The loop runs in a shell of its own, while its parent lives, and the parent waits for it.
        {"a grandchild's long loop",
         "sh -c 'i=0; while [ $i -lt 3000000 ] && kill -0 $PPID 2>/dev/null; do i=$((i+1)); done'; exit 3",
         {.processor = kShortProcessor}, false, true},
        {"a wait past the processor guard's time", "sleep 2", {.processor = kShortProcessor}, false, false},
        {"a wait that does not end", "exec sleep 600", {.idle = kShortIdle}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ChildProcess child("/bin/sh", {"-c", c.script}, {}, true);
        ASSERT_TRUE(child.started());
        if (c.readErrorsFirst) {
            EXPECT_EQ(child.readErrors(c.guard), "");
        }
        const testsupport::ChildExit exit = child.wait(c.guard);
        // Killed while its errors were read, the child is reaped by the wait.
        if (!c.readErrorsFirst) {
            EXPECT_EQ(exit.finished, !c.killed);
        }
        EXPECT_EQ(exit.termSignal, c.killed ? SIGKILL : 0);
        if (!c.killed) {
            EXPECT_EQ(exit.exitCode, 0);
        }
    }
}

}  // namespace
