// The game program with level scripts that never end, allocate without end, or call the string
// library with patterns that nest too deep or backtrack without end, run by GameRun on the demo
// chapter: each run ends with one ERROR naming the script, no crash report, and the game goes on
// and answers a quit, or a close signal that comes while the script still runs. An update hook
// that runs into the instruction bound is called no more, so the game plays on at its pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/close_watchdog.h"
#include "tests/support/game_run.h"
#include "tests/support/temp_dir.h"

namespace {

struct Case {
    const char* what;
    const char* hook;        // the intro's hook replaced: "init" or "update"
    const char* body;        // its body
    const char* input;       // the input script; empty: none
    const char* closeAtLog;  // a close signal is sent once the log holds this; empty: none
    int line;                // of the ERROR's place: 0 the hook's line, 1 its body's
    const char* error;       // the ERROR after "intro.lua:LINE: "
};

// Runs the demo's intro with one hook replaced by the case's body, and checks the one ERROR.
void runCase(const Case& c) {
    SCOPED_TRACE(c.what);
    const std::string intro = testsupport::readFile(testsupport::demoFolder() / "data" / "levels" / "intro.lua");
    testsupport::GameRunOptions options;
    options.program = TOV_GAME_PROGRAM;
    options.input = c.input;
    options.closeAtLog = c.closeAtLog;
    // The orderly close is under test, not the watchdog's second: on a busy machine the run could
    // take longer than that to reach its next look at the signal.
    if (*c.closeAtLog)
        options.environment.push_back(std::string(platform::kCloseGraceVariable) + "=" +
                                      std::to_string(testsupport::kHangGuard.count()));
    // The run opens a GL context: the driver's own allocations would show as leaks.
    options.environment.push_back("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0");
    options.overlays["data/config.cfg"] = testsupport::startAtLevelSettings("intro");
    // The demo's intro with one hook replaced: a later definition wins.
    options.overlays["data/levels/intro.lua"] = intro + "\nfunction intro_" + c.hook + "()\n" + c.body + "\nend\n";
    const auto hookLine = std::count(intro.begin(), intro.end(), '\n') + 2;
    const std::string expected = "intro.lua\"]:" + std::to_string(hookLine + c.line) + ": " + c.error;
    const testsupport::GameRunResult run = testsupport::runGame(options);
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> errors = run.errors();
    EXPECT_FALSE(run.sanitizerReported()) << run.err;
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_NE(errors[0].find(expected), std::string::npos) << errors[0];
    if (*c.closeAtLog) {
        EXPECT_TRUE(run.closeSent);
        std::printf("%s: %lld ms from the close signal to the end\n", c.what,
                    static_cast<long long>(run.closeToExit.count()));
    }
    for (const auto& [path, content] : run.written) {
        EXPECT_EQ(path.find("Crash_"), std::string::npos) << path;
    }
}

TEST(HostileScripts, EachEndsWithOneErrorAndTheGameAnswersTheClose) {
    const Case cases[] = {
        {"a close signal while a hook loops", "init", "announce('looping') while true do end", "", "looping", 1,
         "script run stopped: the game is closing"},
        {"a hook that never ends", "init", "while true do end", "wait \"instructions in one call\" max 400\n+5 quit\n",
         "", 1, "script ran past 250000000 instructions in one call from the game; it ends"},
        {"a hook that allocates without end", "init", "local t = {} while true do t[#t + 1] = {} end",
         "wait \"not enough memory\" max 400\n+5 quit\n", "", 0, "not enough memory"},
        {"a pattern that nests without end", "init", "string.find(string.rep('a', 300000), string.rep('a?', 150000))",
         "wait \"pattern too complex\" max 400\n+5 quit\n", "", 1,
         "pattern too complex: its matching would nest more than 200 deep"},
        {"a close signal while a pattern backtracks", "init",
         "announce('matching') string.find(string.rep('a', 20000), '.-.-.-.-b')", "", "matching", 1,
         "script run stopped: the game is closing"},
        {"repetitions without end", "init", "for i = 1, 1e9 do string.rep('', 2^31 - 1) end",
         "wait \"string.rep\" max 400\n+5 quit\n", "", 1,
         "string.rep: 2147483647 copies are more than scripts may hold (268435456 bytes)"},
        // The level updates once the first start's name is given; twenty frames after the first
        // ERROR would bring one each, were the hook called on.
        {"an update hook that runs into the bound", "update", "while true do end",
         "wait \"LevelManager::startLevel intro\" max 400\n+170 type \"Ann\"\n+2 key Enter\n"
         "wait \"instructions in one call\" max 400\n+20 quit\n",
         "", 1,
         "script ran past 250000000 instructions in one call from the game; it ends (intro_update is not called "
         "again)"},
    };
    for (const Case& c : cases) runCase(c);
}

// Loops of a few instructions around a library call that works through a huge text or table:
// the work counts against the bound (or, where no count sees it, its processor time ends it),
// and positions past an int are refused instead of pushing past the stack.
TEST(HostileScripts, LoopsOverHeavyLibraryCallsEachEndWithOneError) {
    constexpr const char* kInstructionBound = "script ran past 250000000 instructions in one call from the game; it ends";
    constexpr const char* kProcessorTime =
        "script ran past 3000 ms of processor time in one call from the game on work its instruction count does not "
        "see; it ends";
    const Case cases[] = {
        {"upper", "init", "local s = string.rep('x', 2^25) while true do local t = s:upper() end",
         "wait \"instructions in one call\" max 400\n+5 quit\n", "", 1, kInstructionBound},
        {"reverse", "init", "local s = string.rep('x', 2^25) while true do local t = string.reverse(s) end",
         "wait \"instructions in one call\" max 400\n+5 quit\n", "", 1, kInstructionBound},
        {"sub", "init", "local s = string.rep('x', 2^25) while true do local t = string.sub(s, 2) end",
         "wait \"instructions in one call\" max 400\n+5 quit\n", "", 1, kInstructionBound},
        {"format", "init", "local h = string.rep('x', 2^24) while true do local t = string.format('%s%s', h, h) end",
         "wait \"instructions in one call\" max 400\n+5 quit\n", "", 1, kInstructionBound},
        {"concat", "init", "local h = string.rep('x', 2^24) while true do local t = table.concat({h, h}) end",
         "wait \"instructions in one call\" max 400\n+5 quit\n", "", 1, kInstructionBound},
        {"sort", "init",
         "local t = {} for i = 1, 2^20 do t[i] = (i * 7919) % 1000003 end while true do table.sort(t) end",
         "wait \"instructions in one call\" max 400\n+5 quit\n", "", 1, kInstructionBound},
        // Each join takes many milliseconds and counts nothing (its result is a text the state
        // holds already): the watch stops the loop at its next instruction once its processor
        // time outruns the grace, also after counted work that its old measure let buy time.
        {"the join operator", "init", "local h = string.rep('x', 2^24) while true do local t = h .. h end",
         "wait \"processor time\" max 400\n+5 quit\n", "", 1, kProcessorTime},
        {"the join operator on 40 MiB", "init",
         "local h = string.rep('x', 40 * 2^20) while true do local t = h .. h end",
         "wait \"processor time\" max 400\n+5 quit\n", "", 1, kProcessorTime},
        {"the join operator after 200 million counted instructions", "init",
         "for i = 1, 2e8 do end local h = string.rep('x', 2^24) while true do local t = h .. h end",
         "wait \"processor time\" max 400\n+5 quit\n", "", 1, kProcessorTime},
        // The update hook is called every frame: after its ERROR it is called no more, and the
        // game plays on at its pace.
        {"an update hook over a heavy call", "update", "local s = string.rep('x', 2^25) while true do s:upper() end",
         "wait \"LevelManager::startLevel intro\" max 400\n+170 type \"Ann\"\n+2 key Enter\n"
         "wait \"instructions in one call\" max 400\n+20 quit\n",
         "", 1,
         "script ran past 250000000 instructions in one call from the game; it ends (intro_update is not called "
         "again)"},
        {"unpack over a range past an int", "init",
         "pcall(unpack, {}, 0, 2^31 - 1) pcall(unpack, {}, -2^31, 2^31 - 1) unpack({}, 0, 2^31 - 1)",
         "wait \"too many results\" max 400\n+5 quit\n", "", 1, "too many results to unpack"},
    };
    for (const Case& c : cases) runCase(c);
}

// Coroutines that each end within a thousand of their own instructions, nested, chained or in a
// tree, over joins of huge texts that no count sees: every resume notes the thread it runs, so
// the watch's stop (or the instruction bound, where the joins allocate) reaches whichever runs.
TEST(HostileScripts, CoroutinesThatEndSoonEachEndWithOneError) {
    // Which bound comes first depends on how much of the joins' memory the collector takes back.
    constexpr const char* kEither = "script ran past ";
    const Case cases[] = {
        {"coroutines nested two deep", "init",
         "local h = string.rep('x', 2^20) coroutine.wrap(function() while true do coroutine.wrap(function() "
         "for k = 1, 120 do coroutine.wrap(function() for j = 1, 200 do local t = h .. h end end)() end end)() end "
         "end)()",
         "wait \"script ran past\" max 400\n+5 quit\n", "", 1, kEither},
        {"a chain of coroutines each starting the next", "init",
         "local h = string.rep('x', 2^25) local function link() for i = 1, 220 do local t = h .. h end "
         "coroutine.wrap(link)() end coroutine.wrap(link)()",
         "wait \"script ran past\" max 400\n+5 quit\n", "", 1, kEither},
        {"a tree of coroutines", "init",
         "local h = string.rep('x', 2^20) local function node(d) for i = 1, 200 do local t = h .. h end "
         "if d < 16 then coroutine.wrap(node)(d + 1) coroutine.wrap(node)(d + 1) end end "
         "while true do coroutine.wrap(node)(1) end",
         "wait \"script ran past\" max 400\n+5 quit\n", "", 1, kEither},
    };
    for (const Case& c : cases) runCase(c);
}

// A chunk file whose comment is a hole of a terabyte (8 KiB on disk), written by the level script
// and loaded by loadfile, dofile or require, and require of a missing module through a
// package.path of a million templates: the reader charges each block and the searcher each
// template as they go, so each run ends inside them at the instruction bound with one ERROR, and
// the game plays on (before, the reader fed the hole to the compiler for about 2,000 s of
// processor time, and the searcher joined its list of files anew for each template). The file is
// written in a folder of the test's own: the run's files are read back after it.
TEST(HostileScripts, AHugeChunkFileOrALongPathEachEndWithOneError) {
    constexpr const char* kInstructionBound = "script ran past 250000000 instructions in one call from the game; it ends";
    constexpr const char* kInput = "wait \"instructions in one call\" max 400\n+5 quit\n";
    const testsupport::TempDir folder(false);
    const std::string hole = (folder.path() / "hole.lua").string();
    const std::string write = "local f = io.open('" + hole +
                              "', 'wb') f:write('--[[') f:seek('set', 2^40) f:write(']] return 1') f:close() ";
    const std::string loadfile = write + "loadfile('" + hole + "')";
    const std::string dofile = write + "dofile('" + hole + "')";
    const std::string require = write + "package.path = '" + folder.path().string() + "/?.lua' require('hole')";
    const Case cases[] = {
        {"loadfile of a hole", "init", loadfile.c_str(), kInput, "", 1, kInstructionBound},
        {"dofile of a hole", "init", dofile.c_str(), kInput, "", 1, kInstructionBound},
        {"require of a hole", "init", require.c_str(), kInput, "", 1, kInstructionBound},
        {"require through a million templates", "init",
         "package.path = ('./?;'):rep(1000000) require('missing')", kInput, "", 1, kInstructionBound},
    };
    for (const Case& c : cases) runCase(c);
}

// A level script's _ALERT keeps the native function that calls it, found on the stack with the
// debug library, and the value in that function's first slot; called later with a number, that
// value and a file handle, the function is a script error each time, and the room plays on.
TEST(HostileScripts, ANativeFunctionKeptFromTheStackIsAScriptErrorToCall) {
    const Case kept = {
        "the function that calls _ALERT, kept and called", "init",
        "local gameAlert = _ALERT"
        " function _ALERT(m) kept = debug.getinfo(2, 'f').func local _, slot = debug.getlocal(2, 1) keptSlot = slot end"
        " exec_string('error(1)') _ALERT = gameAlert"
        " local answers = {} for _, v in ipairs({5, keptSlot, io.stdout}) do"
        " local ok, e = pcall(kept, v) answers[#answers + 1] = tostring(ok) .. ': ' .. tostring(e) end"
        " error(table.concat(answers, '; '))",
        "wait \"cannot be called from a script\" max 400\n+5 quit\n", "", 1,
        "false: this function is the game's own and cannot be called from a script; "
        "false: this function is the game's own and cannot be called from a script; "
        "false: this function is the game's own and cannot be called from a script"};
    runCase(kept);
}

}  // namespace
