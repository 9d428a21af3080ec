// The bounds of Lua runs: an instruction count per call from the game that no pcall, coroutine
// or nested call escapes, a memory bound for the state, and a run cut short once a close signal
// waits; each ends with one ERROR naming the script, and the state goes on working.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/run_watch.h"
#include "script/script_function.h"
#include "script/script_limits.h"
#include "tests/script/script_fixture.h"
#include "tests/support/hang_guard.h"

namespace scripttest {
namespace {

constexpr uint64_t kTestInstructions = 1'000'000;
constexpr size_t kTestMemory = size_t{16} << 20;

class Limits : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        script::setScriptLimits({kTestInstructions, kTestMemory});
    }
    void TearDown() override {
        script::resetScriptLimits();
        ScriptTest::TearDown();
    }
    // Calls the global function as the level hooks are called.
    int callHook(const char* name) {
        lua_getglobal(L, name);
        return ScriptBinding::callAndClear(0);
    }
};

// Each loop runs far beyond the count (unbounded, each would finish with success).
TEST_F(Limits, EveryLongRunEndsWithOneErrorNamingItsScript) {
    struct Case {
        const char* what;
        const char* script;  // run as the chunk "looping"; a function "hook" is then called
        bool callHook;
        const char* error;  // a part of the one ERROR
    };
    const Case cases[] = {
        {"a loop at load", "for i = 1, 1e8 do end", false, "[string \"looping\"]:1: script ran past 1000000 instructions"},
        {"a loop in a hook", "function hook()\n local n = 0\n while n < 1e8 do n = n + 1 end\nend", true,
         "[string \"looping\"]:3: script ran past 1000000 instructions"},
        {"pcall catching the end", "for k = 1, 1000 do pcall(function() for i = 1, 1e6 do end end) end", false,
         "[string \"looping\"]:1: script ran past"},
        {"coroutines", "for k = 1, 1000 do coroutine.resume(coroutine.create(function() for i = 1, 1e6 do end end)) end",
         false, "[string \"looping\"]:1: script ran past"},
        {"the game's coroutines",
         "function hook() for k = 1, 1000 do resumeThread(createNewThread(), function() for i = 1, 1e6 do end end) end end",
         true, "[string \"looping\"]:1: script ran past"},
        // Each nested call is short; together they are not.
        {"nested calls share the count",
         "function spin() for i = 1, 1e5 do end end\nfor k = 1, 1000 do callFuncByName('spin') end", false,
         "script ran past 1000000 instructions"},
        {"nested runs share the count", "for k = 1, 1000 do exec_string('for i = 1, 1e5 do end') end", false,
         "script ran past 1000000 instructions"},
        {"the hook cannot be taken away", "debug.sethook() for i = 1, 1e8 do end", false,
         "debug.sethook is not available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir caseDir;
        attrtest::LogCapture caseLog{caseDir};
        const std::string text = c.script;
        const int loaded = runScriptBuffer(text.c_str(), text.size(), "looping");
        const int result = c.callHook ? callHook("hook") : loaded;
        EXPECT_NE(result, 0);
        const auto errors = caseLog.lines("ERROR");
        ASSERT_EQ(errors.size(), 1u) << caseLog.text();
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        // The state goes on, and the next call has a count of its own.
        EXPECT_EQ(run("for i = 1, 1e5 do end"), kScriptOk);
        run("hook = nil");
    }
}

TEST_F(Limits, TheCountIsTheSameOnEveryRunAndAShortRunIsUntouched) {
    EXPECT_EQ(run("n = 0 for i = 1, 1e5 do n = n + 1 end"), kScriptOk);
    EXPECT_EQ(eval("n"), "100000");
    EXPECT_EQ(run("n = 0 while true do n = n + 1 end"), kScriptRunError);
    const std::string reached = eval("n");
    EXPECT_EQ(run("n = 0 while true do n = n + 1 end"), kScriptRunError);
    EXPECT_EQ(eval("n"), reached);
    // Four instructions an iteration (read, add, write, jump back), counted in steps of the hook
    // interval.
    EXPECT_NEAR(std::stod(reached), kTestInstructions / 4.0, script::kHookInterval);
}

TEST_F(Limits, MemoryRunsOutWithOneErrorAndTheStateGoesOn) {
    // What a run allocates counts as instructions too: here only memory bounds it.
    script::setScriptLimits({UINT64_MAX, kTestMemory});
    struct Case {
        const char* what;
        const char* script;
        bool callHook;
        int result;
        const char* error;
    };
    const Case cases[] = {
        {"at load", "local t = {} for i = 1, 1e7 do t[i] = {{}, {}, {}, {}, {}, {}} end", false, kScriptFailure,
         "[string \"hungry\"]: not enough memory (scripts may hold at most 16777216 bytes); the run ends"},
        {"in a hook", "\nfunction hook()\n local t = {} for i = 1, 1e7 do t[i] = {} end\nend", true, LUA_ERRMEM,
         "[string \"hungry\"]:2: not enough memory"},
        {"one huge string", "local s = string.rep('x', 2e6) s = s .. s .. s s = s .. s .. s", false, kScriptFailure, "not enough memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir caseDir;
        attrtest::LogCapture caseLog{caseDir};
        const std::string text = c.script;
        const int loaded = runScriptBuffer(text.c_str(), text.size(), "hungry");
        EXPECT_EQ(c.callHook ? callHook("hook") : loaded, c.result);
        const auto errors = caseLog.lines("ERROR");
        ASSERT_EQ(errors.size(), 1u) << caseLog.text();
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        EXPECT_LT(script::scriptMemoryInUse(), kTestMemory / 2);
        EXPECT_EQ(run("t = {} for i = 1, 1000 do t[i] = {} end t = nil"), kScriptOk);
    }
}

// A block that grows replaces the old one: the bound weighs its new size against what the state
// holds besides it, so a script can grow one table to nearly the whole bound, and no further.
TEST_F(Limits, OneBlockGrowsToNearlyTheWholeBound) {
    // A table's array part doubles as it grows; a million values of 16 bytes take 16 MiB, the last
    // growth from 8 MiB.
    constexpr size_t kArrayBytes = size_t{16} << 20;
    constexpr size_t kMargin = size_t{1} << 20;
    ASSERT_EQ(run("collectgarbage()"), kScriptOk);
    script::setScriptLimits({UINT64_MAX, script::scriptMemoryInUse() + kArrayBytes + kMargin});
    EXPECT_EQ(run("t = {} for i = 1, 2^20 do t[i] = true end"), kScriptOk);
    EXPECT_EQ(eval("#t"), "1048576");
    EXPECT_EQ(run("for i = 2^20 + 1, 2^21 do t[i] = true end"), kScriptFailure);
    EXPECT_EQ(eval("#t"), "1048576");
    EXPECT_NE(log.text().find("not enough memory"), std::string::npos) << log.text();
}

// Work done in C inside library calls counts as instructions: a loop of a few instructions
// around a heavy call ends at the bound after a few turns, where counting only the loop's own
// instructions would let it turn hundreds of thousands of times (each loop stops after 200 turns,
// so a count that misses the work shows as a run that ends well).
TEST_F(Limits, ALoopOverAHeavyLibraryCallEndsAtTheBoundWithinAFewTurns) {
    constexpr uint64_t kBound = 10'000'000;
    script::setScriptLimits({kBound, size_t{256} << 20});
    ASSERT_EQ(run("s = ('x'):rep(2^20) digits = ('1'):rep(2^20) source = ('x = 1 '):rep(2^14)\n"
                  "numbers = {} for i = 1, 2^16 do numbers[i] = (i * 7919) % 65521 end\n"
                  "holder = {} for i = 1, 2^16 do holder[i] = {} end"),
              kScriptOk);
    struct Case {
        const char* what;
        const char* work;  // one turn's call
    };
    const Case cases[] = {
        {"upper", "s:upper()"},
        {"lower", "string.lower(s)"},
        {"reverse", "s:reverse()"},
        {"sub of a text the state holds already", "s:sub(2)"},
        {"format", "string.format('%s%s', s, s)"},
        {"format quoting", "string.format('%q', s)"},
        {"concat", "table.concat({s, s})"},
        {"joining into a new text", "local t = s .. n"},
        {"sort", "table.sort(numbers)"},
        {"maxn", "table.maxn(holder)"},
        {"insert at the front", "table.insert(numbers, 1, 0)"},
        {"remove at the front", "table.remove(holder, 1) holder[#holder + 1] = {}"},
        {"foreachi with a library function", "table.foreachi(holder, getmetatable)"},
        {"foreach with a library function", "table.foreach(holder, getmetatable)"},
        {"tonumber", "tonumber(digits)"},
        {"tonumber in a base", "tonumber(digits, 2)"},
        {"loadstring", "loadstring(source)"},
        {"load", "local done load(function() if done then return nil end done = true return source end)"},
        {"exec_string", "exec_string(source)"},
        {"a full collection", "collectgarbage()"},
        {"an insert far before the start", "table.insert({}, -2^31, 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir caseDir;
        attrtest::LogCapture caseLog{caseDir};
        ASSERT_EQ(run("n = 0"), kScriptOk);
        EXPECT_EQ(run(std::string("for i = 1, 200 do n = i ") + c.work + " end"), kScriptRunError);
        const auto errors = caseLog.lines("ERROR");
        EXPECT_EQ(errors.size(), 1u) << caseLog.text();
        if (!errors.empty()) {
            EXPECT_NE(errors[0].find("[string \"test\"]:1: script ran past 10000000 instructions"), std::string::npos)
                << errors[0];
        }
        EXPECT_LE(std::stoi(eval("n")), 40);
        EXPECT_EQ(run("x = ('abc'):upper()"), kScriptOk);
        EXPECT_EQ(eval("x"), "ABC");
    }
}

// Work no count sees (joining huge texts the state already holds, comparing them) is ended by
// the processor time it takes beyond what its counted instructions explain; counted work, however
// long, is not.
TEST_F(Limits, WorkNoCountSeesEndsWhenItsProcessorTimeOutrunsItsCount) {
    script::ScriptLimits limits{UINT64_MAX, size_t{64} << 20};
    limits.processorGraceMs = 100;
    script::setScriptLimits(limits);
    ASSERT_EQ(run("h = ('x'):rep(2^20) g = ('x'):rep(2^20 - 1) .. 'y'"), kScriptOk);
    for (const char* loop : {"for i = 1, 1e5 do local t = h .. h end", "for i = 1, 1e6 do local less = h < g end"}) {
        SCOPED_TRACE(loop);
        testsupport::TempDir caseDir;
        attrtest::LogCapture caseLog{caseDir};
        EXPECT_EQ(run(loop), kScriptRunError);
        const auto errors = caseLog.lines("ERROR");
        ASSERT_EQ(errors.size(), 1u) << caseLog.text();
        EXPECT_NE(errors[0].find("[string \"test\"]:1: script ran past 100 ms of processor time in one call from the "
                                 "game on work its instruction count does not see; it ends"),
                  std::string::npos)
            << errors[0];
    }
    limits.processorGraceMs = 0;
    script::setScriptLimits(limits);
    EXPECT_EQ(run("n = 0 for i = 1, 2e7 do n = n + 1 end"), kScriptOk);
    EXPECT_EQ(eval("n"), "20000000");
}

// The watch over processor time, driven by the test: a call that lets the watch look twice, the
// second time a grace of processor time later with nothing counted, stands for one long
// instruction that no count sees (joining huge texts). The watch finds the run overdue meanwhile
// and stops it from its own thread: the run ends at its next instruction, with one ERROR.
std::atomic<int64_t> g_processorNs{0};
int64_t testProcessorNs() { return g_processorNs.load(); }

void letTheWatchLookAt(int64_t processorNs) {
    g_processorNs = processorNs;
    const uint64_t before = platform::runWatchStateForTest().looks;
    platform::allowRunWatchLooksForTest(1);
    EXPECT_TRUE(testsupport::waitUntil([before] {
        const platform::RunWatchState now = platform::runWatchStateForTest();
        return now.looks > before && now.phase != platform::RunWatchPhase::Looking;
    }));
}

int spendTheGraceUnseen(lua_State*) {
    constexpr int64_t kNsPerMs = 1'000'000;
    letTheWatchLookAt(0);
    letTheWatchLookAt(int64_t{script::scriptLimits().processorGraceMs} * kNsPerMs);
    return 0;
}

TEST_F(Limits, ARunTheWatchFindsOverdueStopsAtItsNextInstruction) {
    script::setScriptLimits({UINT64_MAX, kTestMemory});
    lua_register(L, "spendTheGraceUnseen", spendTheGraceUnseen);
    struct Case {
        const char* what;
        const char* hook;  // the long instruction on line 2, the next one on line 3
    };
    const Case cases[] = {
        {"in the main thread", "function hook()\n spendTheGraceUnseen()\n after = 1\nend"},
        // The count hook saw a coroutine run last.
        {"in the main thread after a coroutine",
         "function hook() coroutine.wrap(function() for i = 1, 2000 do end end)()\n spendTheGraceUnseen()\n after = 1\n"
         "end"},
        {"in a coroutine",
         "function hook() coroutine.wrap(function() for i = 1, 2000 do end\n spendTheGraceUnseen()\n after = 1\n "
         "end)() end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir caseDir;
        attrtest::LogCapture caseLog{caseDir};
        ASSERT_EQ(run(c.hook), kScriptOk);
        platform::driveRunWatchForTest(testProcessorNs);
        EXPECT_NE(callHook("hook"), 0);
        platform::driveRunWatchForTest(nullptr);
        EXPECT_EQ(eval("after"), "nil");
        const auto errors = caseLog.lines("ERROR");
        ASSERT_EQ(errors.size(), 1u) << caseLog.text();
        EXPECT_NE(errors[0].find("[string \"test\"]:3: script ran past 3000 ms of processor time in one call from "
                                 "the game on work its instruction count does not see; it ends"),
                  std::string::npos)
            << errors[0];
        // The next call runs at the count hook's own interval again.
        EXPECT_EQ(run("n = 0 for i = 1, 1e5 do n = n + 1 end"), kScriptOk);
        EXPECT_EQ(eval("n"), "100000");
    }
}

// A stop from outside the count (the watch's over processor time, or a count past the bound made
// where no error may be raised) reaches the thread that runs, however few instructions it ran
// since it was resumed, and the thread that resumed it once that one yields, returns or fails.
int passTheBoundUnseen(lua_State*) {
    script::addInstructions(script::scriptLimits().instructions + 1);
    return 0;
}

TEST_F(Limits, AStopReachesWhicheverThreadRuns) {
    lua_register(L, "spendTheGraceUnseen", spendTheGraceUnseen);
    lua_register(L, "passTheBoundUnseen", passTheBoundUnseen);
    struct Stop {
        const char* function;
        const char* error;  // after the place
    };
    const Stop stops[] = {
        {"spendTheGraceUnseen",
         "script ran past 3000 ms of processor time in one call from the game on work its instruction count does "
         "not see; it ends"},
        {"passTheBoundUnseen", "script ran past 1000000 instructions in one call from the game; it ends"},
    };
    struct Case {
        const char* what;
        const char* hook;  // STOP on line 2, the stopped thread's next instruction on line 3
        // The ERROR's line: 3, or 4 where the thread's error comes back as a value and the
        // resumer, stopped as it runs again, ends the run at its own next instruction.
        int line;
    };
    const Case cases[] = {
        {"the main thread", "function hook()\n STOP()\n after = 1\nend", 3},
        {"a coroutine of coroutine.wrap", "function hook() coroutine.wrap(function()\n STOP()\n after = 1\n end)() end",
         3},
        {"a coroutine of coroutine.resume",
         "function hook() coroutine.resume(coroutine.create(function()\n STOP()\n after = 1\n end)) end", 4},
        {"a thread of resumeThread",
         "function hook() resumeThread(createNewThread(), function()\n STOP()\n after = 1\n end) end", 4},
        {"two deep",
         "function hook() coroutine.wrap(function() coroutine.wrap(function()\n STOP()\n after = 1\n end)() end)() "
         "end",
         3},
        {"the resumer once its coroutine yielded",
         "function hook() coroutine.wrap(function() coroutine.wrap(function() coroutine.yield() end)()\n STOP()\n "
         "after = 1\n end)() end",
         3},
        {"the resumer once its coroutine failed",
         "function hook() coroutine.wrap(function() coroutine.resume(coroutine.create(function() error('x') end))\n "
         "STOP()\n after = 1\n end)() end",
         3},
        {"the resumer once its thread returned",
         "function hook() coroutine.wrap(function() resumeThread(createNewThread(), function() end)\n STOP()\n "
         "after = 1\n end)() end",
         3},
    };
    for (const Stop& stop : stops) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(stop.function) + " in " + c.what);
            script::setScriptLimits({kTestInstructions, kTestMemory});
            testsupport::TempDir caseDir;
            attrtest::LogCapture caseLog{caseDir};
            std::string hook = c.hook;
            hook.replace(hook.find("STOP"), 4, stop.function);
            ASSERT_EQ(run(hook + "\nafter = nil"), kScriptOk);
            platform::driveRunWatchForTest(testProcessorNs);
            EXPECT_NE(callHook("hook"), 0);
            platform::driveRunWatchForTest(nullptr);
            EXPECT_EQ(eval("after"), "nil");
            const auto errors = caseLog.lines("ERROR");
            EXPECT_EQ(errors.size(), 1u) << caseLog.text();
            if (errors.empty()) continue;
            const std::string place = "[string \"test\"]:" + std::to_string(c.line) + ": ";
            EXPECT_NE(errors[0].find(place + stop.error), std::string::npos) << errors[0];
        }
    }
}

TEST_F(Limits, AWaitingCloseEndsALongRunAndLeavesTheRequestToThePump) {
    script::setScriptLimits({UINT64_MAX, kTestMemory});
    platform::raiseCloseRequest();
    EXPECT_EQ(run("for i = 1, 2e8 do end"), kScriptRunError);
    const bool pending = platform::takeCloseRequest();
    EXPECT_TRUE(pending);
    const auto errors = log.lines("ERROR");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("[string \"test\"]:1: script run stopped: the game is closing"), std::string::npos);
    // A short run while the close waits ends as usual.
    platform::raiseCloseRequest();
    EXPECT_EQ(run("n = 0 for i = 1, 1000 do n = n + 1 end"), kScriptOk);
    EXPECT_TRUE(platform::takeCloseRequest());
    EXPECT_EQ(run("for i = 1, 2e6 do end"), kScriptOk);
}

// A level's update hook is called every frame: one that runs into the bound would spend it on
// every frame, so the game calls it no more.
TEST_F(Limits, AFunctionThatRanIntoTheBoundIsNotCalledAgain) {
    const auto callUpdate = [](const char* name) {
        script::Function<int> hook;
        hook.bind(name);
        int result = 0;
        return hook.call(result);
    };
    ASSERT_EQ(run("calls = 0\nfunction level_update() calls = calls + 1 while true do end end"), kScriptOk);
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(callUpdate("level_update"));
    EXPECT_EQ(eval("calls"), "1");
    auto errors = log.lines("ERROR");
    ASSERT_EQ(errors.size(), 1u) << log.text();
    EXPECT_NE(errors[0].find("[string \"test\"]:2: script ran past 1000000 instructions in one call from the game; "
                             "it ends (level_update is not called again)"),
              std::string::npos)
        << errors[0];

    // Defined anew, as a level's script file run again defines it, it is called again.
    ASSERT_EQ(run("function level_update() calls = calls + 1 while true do end end"), kScriptOk);
    EXPECT_FALSE(callUpdate("level_update"));
    EXPECT_FALSE(callUpdate("level_update"));
    EXPECT_EQ(eval("calls"), "2");

    // A function that fails otherwise, or that a close ended, is called each time.
    ASSERT_EQ(run("function failing() calls = calls + 1 error('each time') end"), kScriptOk);
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(callUpdate("failing"));
    ASSERT_EQ(run("function closing() calls = calls + 1 while true do end end"), kScriptOk);
    script::setScriptLimits({UINT64_MAX, kTestMemory});
    for (int frame = 0; frame < 2; ++frame) {
        platform::raiseCloseRequest();
        EXPECT_FALSE(callUpdate("closing"));
        EXPECT_TRUE(platform::takeCloseRequest());
    }
    EXPECT_EQ(eval("calls"), "7");
    script::setScriptLimits({kTestInstructions, kTestMemory});

    // A function without a global name is named by where it is defined.
    ASSERT_EQ(run("holder = {\n function() while true do end end }"), kScriptOk);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(run("held = holder[1]"), kScriptOk);
        lua_getglobal(L, "held");
        run("held = nil");
        EXPECT_NE(ScriptBinding::callAndClear(0), 0);
    }
    errors = log.lines("ERROR");
    ASSERT_EQ(errors.size(), 8u) << log.text();
    EXPECT_NE(errors.back().find("(the function of [string \"test\"]:2 is not called again)"), std::string::npos)
        << errors.back();
}

}  // namespace
}  // namespace scripttest
