// The play script as a player meets it: its help, a wrong option, a start without a display and an
// input script that stops each say so in one line, the run folder keeps what the game wrote there
// from run to run (a headless run starts as a first start every time), and a
// second start beside a running game leaves that game and its folder alone. Each test plays on a
// clone of its own: the script beside a build folder holding the game program, and a copy of the
// demo chapter as its data.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class PlayScript : public ::testing::Test {
protected:
    testsupport::TempDir dir{false};
    fs::path root = dir.path() / "clone";
    fs::path data = dir.path() / "data";
    fs::path run = root / "build" / "play";
    fs::path quitScript = dir.path() / "quit.input";

    void SetUp() override {
        fs::create_directories(root / "build");
        fs::copy_file(fs::path(TOV_TEST_SOURCE_DIR) / "play.sh", root / "play.sh");
        fs::permissions(root / "play.sh", fs::perms::owner_all);
        fs::create_symlink(TOV_GAME_PROGRAM, root / "build" / "game");
        fs::copy(fs::path(TOV_TEST_SOURCE_DIR) / "demo", data, fs::copy_options::recursive);
        fs::create_directories(dir.path() / "runtime");
        fs::permissions(dir.path() / "runtime", fs::perms::owner_all);
        testsupport::writeFile(quitScript, "+20 quit\n");
    }
    // The player's environment: no display chosen for the game unless a test names one, the
    // user's folders private to the test, leak detection off (the games make GL contexts).
    std::vector<std::string> environment(const std::vector<std::string>& more) const {
        std::vector<std::string> settings = {"ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0",
                                             "TOV_DATA=" + data.string(),
                                             "XDG_RUNTIME_DIR=" + (dir.path() / "runtime").string(),
                                             "XDG_DATA_HOME=" + (dir.path() / "home").string(),
                                             "SDL_VIDEODRIVER=",
                                             "SDL_AUDIODRIVER=dummy",
                                             "DISPLAY=",
                                             "WAYLAND_DISPLAY=",
                                             "TOV_TEST_INPUT="};
        settings.insert(settings.end(), more.begin(), more.end());
        return settings;
    }
    std::unique_ptr<testsupport::ChildProcess> start(const std::vector<std::string>& args,
                                                     const std::vector<std::string>& more = {}) const {
        return std::make_unique<testsupport::ChildProcess>((root / "play.sh").string(), args, environment(more), true);
    }
    struct Outcome {
        testsupport::ChildExit exit;
        std::string errors;
    };
    Outcome play(const std::vector<std::string>& args, const std::vector<std::string>& more = {}) const {
        auto script = start(args, more);
        Outcome outcome;
        outcome.errors = script->readErrors();
        outcome.exit = script->wait();
        return outcome;
    }
    std::string log() const { return testsupport::readFile(run / "megalog.log"); }
};

size_t lineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(PlayScript, HelpSaysTheOptionsAndSwitchesAndAWrongOptionFailsInOneLine) {
    for (const char* help : {"--help", "-h"}) {
        const fs::path out = dir.path() / "help.txt";
        testsupport::ChildProcess shell("/bin/sh", {"-c", "exec \"$0\" \"$@\" > " + out.string(), (root / "play.sh").string(), help},
                                        environment({}), true);
        const std::string errors = shell.readErrors();
        const testsupport::ChildExit exit = shell.wait();
        EXPECT_TRUE(exit.finished) << help;
        EXPECT_EQ(exit.exitCode, 0) << help << errors;
        EXPECT_EQ(errors, "") << help;
        const std::string usage = testsupport::readFile(out);
        for (const char* part : {"usage: ./play.sh", "-f, --full", "--headless", "--input FILE", "TOV_DATA",
                                 "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "TOV_TEST_CLOCK_MS", "TOV_TEST_INPUT",
                                 "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            EXPECT_NE(usage.find(part), std::string::npos) << help << " lacks " << part << ":\n" << usage;
        EXPECT_FALSE(fs::exists(run)) << help << ": nothing is played";
    }
    const Outcome wrong = play({"--headless", "--bogus"});
    EXPECT_TRUE(wrong.exit.finished);
    EXPECT_EQ(wrong.exit.exitCode, 154) << wrong.errors;
    EXPECT_EQ(lineCount(wrong.errors), 1u) << wrong.errors;
    EXPECT_NE(wrong.errors.find("unknown option \"bogus\""), std::string::npos) << wrong.errors;
    EXPECT_NE(log().find("ERROR\tStill have errors in AllGameInit()"), std::string::npos) << log();
    const Outcome noFile = play({"--input"});
    EXPECT_EQ(noFile.exit.exitCode, 2) << noFile.errors;
    EXPECT_EQ(lineCount(noFile.errors), 1u) << noFile.errors;
    // An input script that stops ends the run with 4 and says why in one line.
    const fs::path waiting = dir.path() / "waiting.input";
    testsupport::writeFile(waiting, "wait \"a line never logged\" max 5\n");
    const Outcome stopped = play({"--headless", "--input", waiting.string()});
    EXPECT_TRUE(stopped.exit.finished);
    EXPECT_EQ(stopped.exit.exitCode, 4) << stopped.errors;
    EXPECT_EQ(lineCount(stopped.errors), 1u) << stopped.errors;
    EXPECT_NE(stopped.errors.find("game: the input script stopped: "), std::string::npos) << stopped.errors;
    EXPECT_NE(stopped.errors.find("\"a line never logged\" was not logged within 5 frames"), std::string::npos)
        << stopped.errors;
}

// Without a display the start ends at once with 154 and says so on the terminal and in the log;
// headless it plays (both would quit on the input script if they played).
TEST_F(PlayScript, WithoutADisplayTheStartFailsAtOnceAndHeadlessPlays) {
    const std::vector<std::string> quit = {"TOV_TEST_INPUT=" + quitScript.string(), "TOV_TEST_CLOCK_MS=100"};
    const Outcome windowed = play({}, quit);
    EXPECT_TRUE(windowed.exit.finished);
    EXPECT_EQ(windowed.exit.exitCode, 154) << windowed.errors;
    EXPECT_EQ(lineCount(windowed.errors), 1u) << windowed.errors;
    EXPECT_NE(windowed.errors.find("no display"), std::string::npos) << windowed.errors;
    EXPECT_NE(log().find("ERROR\tApplication::init: no display: "), std::string::npos) << log();

    const Outcome headless = play({"--headless"}, quit);
    EXPECT_TRUE(headless.exit.finished);
    EXPECT_EQ(headless.exit.exitCode, 0) << headless.errors;
    EXPECT_NE(log().find("Inited application"), std::string::npos) << log();
}

TEST_F(PlayScript, TheRunFolderOutlivesRunsAndASecondStartLeavesARunningGameAlone) {
    // A data file that a later data set no longer has.
    testsupport::writeFile(data / "extra.txt", "gone later");
    const fs::path longScript = dir.path() / "long.input";
    testsupport::writeFile(longScript, "+1000000 quit\n");
    auto first = start({"--headless", "--input", longScript.string()});
    testsupport::waitUntil(
        [&] { return log().find("Inited application") != std::string::npos || !first->signal(0); });
    ASSERT_NE(log().find("Inited application"), std::string::npos) << log();
    // What the game writes into its folder: a screenshot.
    testsupport::writeFile(run / "screenshots" / "screenshot_1.bmp", "picture");
    const std::string firstLog = log();
    const fs::file_time_type dataTime = fs::last_write_time(run / "data" / "config.cfg");

    const Outcome second = play({"--headless", "--input", quitScript.string()});
    EXPECT_TRUE(second.exit.finished);
    EXPECT_EQ(second.exit.exitCode, 0) << second.errors;
    EXPECT_NE(second.errors.find("already runs"), std::string::npos) << second.errors;
    EXPECT_EQ(lineCount(second.errors), 1u) << second.errors;
    EXPECT_EQ(log().substr(0, firstLog.size()), firstLog);
    EXPECT_EQ(testsupport::readFile(run / "screenshots" / "screenshot_1.bmp"), "picture");
    EXPECT_EQ(fs::last_write_time(run / "data" / "config.cfg"), dataTime);
    EXPECT_TRUE(first->signal(0)) << "the first game still runs";

    ASSERT_TRUE(first->signal(SIGTERM));
    const testsupport::ChildExit firstExit = first->wait();
    EXPECT_TRUE(firstExit.finished);
    EXPECT_EQ(firstExit.exitCode, 0);

    // The next start refreshes the data (a changed file is put back, a file gone from the data is
    // removed) and keeps what the game wrote: the screenshot. A headless run starts as a first
    // start every time: the profiles the last one left are gone.
    fs::remove(data / "extra.txt");
    testsupport::writeFile(run / "data" / "config.cfg", "changed");
    const fs::path profiles = run / ".profiles" / "orlimand" / "profiles";
    ASSERT_TRUE(fs::is_directory(profiles));
    testsupport::writeFile(profiles / "Ann.prof", "a profile of the last run");
    const Outcome third = play({"--headless", "--input", quitScript.string()});
    EXPECT_EQ(third.exit.exitCode, 0) << third.errors;
    EXPECT_EQ(testsupport::readFile(run / "screenshots" / "screenshot_1.bmp"), "picture");
    EXPECT_FALSE(fs::exists(profiles / "Ann.prof")) << "a headless run starts as a first start";
    EXPECT_FALSE(fs::exists(run / "extra.txt"));
    EXPECT_EQ(testsupport::readFile(run / "data" / "config.cfg"), testsupport::readFile(data / "data" / "config.cfg"));
    EXPECT_NE(log().find("Inited application"), std::string::npos) << log();
}

}  // namespace
