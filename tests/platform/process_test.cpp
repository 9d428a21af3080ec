// The process services: the one-copy lock, the close signals, the per-user data folder and the
// browser opener.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/process.h"
#include "tests/support/environment.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"

namespace {

// An empty runtime folder would put the lock file in /tmp, so XDG_RUNTIME_DIR is pointed at a
// fresh temporary folder, and the first check shows the lock file is named after the game inside
// that folder.
TEST(InstanceLock, OneHolderAtATimeAndTheLockDiesWithItsProcess) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
    EXPECT_EQ(platform::InstanceLock::pathFor("Game"), dir.path().string() + "/Game.lock");
    platform::InstanceLock first;
    ASSERT_EQ(first.acquire("Game"), platform::InstanceLock::Result::Acquired);
    platform::InstanceLock second;
    EXPECT_EQ(second.acquire("Game"), platform::InstanceLock::Result::HeldElsewhere);
    // A different name gives a different lock file, so the object that was just refused "Game" can
    // still take "Other".
    EXPECT_EQ(second.acquire("Other"), platform::InstanceLock::Result::Acquired);
    // Once first releases "Game", the same name can be taken by another holder in this process.
    first.release();
    EXPECT_EQ(second.acquire("Game"), platform::InstanceLock::Result::Acquired);  // (already holds Other)
    second.release();

    // A holder killed with SIGKILL leaves the lock free.
    int ready[2];
    // The pipe makes the parent wait until the child has tried the lock; without it the parent's
    // HeldElsewhere check could run before the child's acquire.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        platform::InstanceLock held;
        // The child sends 1 only if it got the lock, so a failed acquire in the child shows up as
        // a failed expectation in the parent rather than a hang.
        const char byte = held.acquire("Game") == platform::InstanceLock::Result::Acquired ? 1 : 0;
        // _exit leaves the forked copy without running exit handlers.
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        // The child stays alive, holding the lock, until the parent kills it.
        for (;;) ::pause();
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 1);
    platform::InstanceLock third;
    EXPECT_EQ(third.acquire("Game"), platform::InstanceLock::Result::HeldElsewhere);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The waitpid above ensures the child is gone before the same object asks again.
    EXPECT_EQ(third.acquire("Game"), platform::InstanceLock::Result::Acquired);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(InstanceLock, WithoutARuntimeFolderTheLockIsPerUserInTmp) {
    // An empty XDG_RUNTIME_DIR counts as none: the lock falls back to /tmp, and the user id in the
    // file name keeps one user's lock apart from another's.
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(platform::InstanceLock::pathFor("Game"), "/tmp/Game-" + std::to_string(::getuid()) + ".lock");
}

TEST(CloseSignals, SigtermAndSigintBecomeOneCloseRequestEach) {
    platform::installCloseSignals();
    // Nothing is pending before any signal arrives.
    EXPECT_FALSE(platform::takeCloseRequest());
    ::raise(SIGTERM);
    // Looking leaves the request for the message pump.
    EXPECT_TRUE(platform::closeRequestPending());
    EXPECT_TRUE(platform::closeRequestPending());
    EXPECT_TRUE(platform::takeCloseRequest());
    EXPECT_FALSE(platform::closeRequestPending());
    EXPECT_FALSE(platform::takeCloseRequest());
    ::raise(SIGINT);
    ::raise(SIGINT);
    // Two SIGINTs before a take collapse into a single request, so the second take finds nothing.
    EXPECT_TRUE(platform::takeCloseRequest());
    EXPECT_FALSE(platform::takeCloseRequest());
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
}

// Each row sets both variables for one iteration: an empty data folder falls back to
// HOME/.local/share, and with both empty there is no folder.
TEST(UserDataFolder, TheTable) {
    struct Case {
        const char* data;
        const char* home;
        const char* folder;  // null: none
    };
    const Case cases[] = {
        {"/d/data", "/h", "/d/data"},
        {"", "/h", "/h/.local/share"},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        testsupport::ScopedEnv data("XDG_DATA_HOME", c.data);
        testsupport::ScopedEnv home("HOME", c.home);
        const auto folder = platform::userDataFolder();
        if (c.folder)
            EXPECT_EQ(folder, std::optional<std::string>(c.folder));
        else
            EXPECT_FALSE(folder);
    }
}

// The opener is a shell script that writes its first argument to the file got, so the test sees
// the exact address the program received; the space checks that it arrives as a single argument.
TEST(OpenInBrowser, TheProgramGetsTheAddressAndAMissingProgramIsAFailure) {
    testsupport::TempDir dir;
    const std::string opener = (dir.path() / "opener").string();
    testsupport::writeFile(opener, "#!/bin/sh\necho \"$1\" > \"" + (dir.path() / "got").string() + "\"\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    platform::setBrowserProgram(opener);
    EXPECT_TRUE(platform::openInBrowser("https://example.invalid/a b"));
    // The script may run after openInBrowser returns, so the test waits until the file has
    // content.
    testsupport::waitUntil([&dir] { return !testsupport::readFile(dir.path() / "got").empty(); });
    EXPECT_EQ(testsupport::readFile(dir.path() / "got"), "https://example.invalid/a b\n");
    platform::setBrowserProgram((dir.path() / "no_such_program").string());
    EXPECT_FALSE(platform::openInBrowser("https://example.invalid/"));
    // The default program is restored for the tests that follow in this process.
    platform::setBrowserProgram("xdg-open");
}

}  // namespace
