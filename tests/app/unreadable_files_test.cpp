// The game program, run by GameRun on the demo chapter, with one of its files made a FIFO (or a
// link to a device): the string table, a level script, the common script, the console history, a
// movie and an archive. Each is refused at once, not waited on for a writer, with an ERROR that
// names it (none for the string table, whose texts then show as their keys, as when it is
// missing), and the game then does what it does when that file cannot be read: it goes on
// (texts show as keys, the room runs without its script, the history starts empty, the archive's
// files are missing) or, without the first level's movie, the start fails.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "tests/support/game_run.h"

namespace {

constexpr int kGoesOn = 0;
constexpr int kStartFails = 666 & 0xFF;  // 666 reaches a parent as 154

struct UnreadableFile {
    const char* what;
    const char* path;    // below the run's temporary folder
    const char* linkTo;  // empty: the path is made a FIFO
    const char* named;   // the file's name in the messages
    // The ERRORs that name the file, in order (each a part of the text); none may be asked.
    std::vector<std::string> errors;
    const char* outcome;  // a log text that shows the game went on, or stopped, as it should
    int exitCode;
};

testsupport::GameRunOptions optionsFor(const UnreadableFile& c) {
    testsupport::GameRunOptions options;
    options.program = TOV_GAME_PROGRAM;
    // The room's update runs once the first start's name is given.
    options.input = "wait \"LevelManager::startLevel room\" max 400\n+170 type \"Ann\"\n+2 key Enter\n+60 quit\n";
    // The run opens a GL context: the driver's own allocations would show as leaks.
    options.environment.push_back("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0");
    options.overlays["data/config.cfg"] = testsupport::startAtLevelSettings("room");
    if (*c.linkTo)
        options.links[c.path] = c.linkTo;
    else
        options.fifos.push_back(c.path);
    return options;
}

// The run's ERRORs that name the file, its end and the outcome.
void check(const UnreadableFile& c, const testsupport::GameRunResult& run) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run.setupFailure, "");
    ASSERT_TRUE(run.finished) << "the game waited on " << c.named << "\n" << run.err;
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_FALSE(run.sanitizerReported()) << run.err;
    std::vector<std::string> naming;
    for (const std::string& error : run.errors())
        if (error.find(c.named) != std::string::npos) naming.push_back(error);
    ASSERT_EQ(naming.size(), c.errors.size()) << testing::PrintToString(run.errors());
    for (size_t e = 0; e < naming.size(); ++e) EXPECT_NE(naming[e].find(c.errors[e]), std::string::npos) << naming[e];
    EXPECT_FALSE(run.logLines(c.outcome).empty()) << testing::PrintToString(run.errors());
}

TEST(UnreadableFiles, EachIsRefusedAtOnceAndTheGameGoesOnOrStopsAsItShould) {
    const std::vector<UnreadableFile> cases = {
        {"the string table", "run/data/Texts/strings.st", "", "strings.st", {}, "LevelManager::startLevel room",
         kGoesOn},
        {"a level script", "run/data/levels/room.lua", "", "room.lua", {"runScriptFile: cannot read room.lua"},
         "BaseLevel::update level not inited: room", kGoesOn},
        {"a level script linked to a device", "run/data/levels/room.lua", "/dev/zero", "room.lua",
         {"runScriptFile: cannot read room.lua"}, "BaseLevel::update level not inited: room", kGoesOn},
        {"the common script", "run/data/scripts/_common.lua", "", "_common.lua",
         {"runScriptFile: cannot read _common.lua", "Application::init: _common.lua did not run, code 5"},
         "LevelManager::startLevel room", kGoesOn},
        {"the console history", "data/orlimand/profiles/console.log", "", "console.log",
         {"ConsoleHistory::load: cannot read the history file "}, "LevelManager::startLevel room", kGoesOn},
        {"the first level's movie", "run/data/levels/room.swf", "", "room.swf",
         {"Application::openFile: cannot read room.swf", "failed to open 'room.swf'",
          "room.swf not found in BaseLevel::initElements"},
         "Still have errors in AllGameInit()", kStartFails},
        {"an archive", "run/data/packs/music.sma", "", "music.sma",
         {"VFS::ArchiveSMA2::open: cannot map data\\packs\\music.sma"}, "LevelManager::startLevel room", kGoesOn},
    };
    // All at once: a file that is waited on holds its run until the hang guard ends it, and one
    // guard's wait for all of them keeps the test within its own limit.
    std::vector<std::future<testsupport::GameRunResult>> runs;
    for (const UnreadableFile& c : cases)
        runs.push_back(std::async(std::launch::async, testsupport::runGame, optionsFor(c)));
    for (size_t i = 0; i < cases.size(); ++i) check(cases[i], runs[i].get());
}

}  // namespace
