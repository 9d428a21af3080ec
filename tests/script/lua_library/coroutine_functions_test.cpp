// Coroutines made by createNewThread and by Lua's own coroutine library.
#include "script/lua_library/coroutine_functions.h"

#include <gtest/gtest.h>

#include "script/script_args.h"
#include "script/script_registry.h"
#include "tests/script/lua_library/library_comparison.h"
#include "tests/script/script_fixture.h"

namespace scripttest {
namespace {

// Reads its two arguments through the readers and reports them with the state it ran on.
int describeArgs(lua_State* L) {
    lua_pushfstring(L, "%s/%s/%s", ScriptBinding::getStringArg(L, 1), ScriptBinding::getStringArg(L, 2),
                    L == currentScriptState() ? "current" : "own");
    return 1;
}
const ScriptFunctionRegistration kDescribe("describeArgs", describeArgs);

using Coroutines = ScriptTest;

TEST_F(Coroutines, TwoArgumentsArriveExactly) {
    run("co = createNewThread() "
        "result = resumeThread(co, function(...) got = select('#', ...) a, b = ... return describeArgs(a, b) "
        "end, "
        "'x', 'y')");
    EXPECT_EQ(eval("got"), "2");
    EXPECT_EQ(eval("a .. b"), "xy");
    EXPECT_EQ(eval("result"), "x/y/current");
    // Without a function left to run the thread is dead, and says so.
    EXPECT_EQ(eval("resumeThread(co)"), "cannot resume dead coroutine");
}

TEST_F(Coroutines, YieldedValuesComeBack) {
    run("co = createNewThread() "
        "first = resumeThread(co, function(v) local w = yieldThread(v + 1, v + 2) return 'done ' .. "
        "tostring(w) end, 10) "
        "second = resumeThread(co, 'w')");
    EXPECT_EQ(eval("first"), "12");
    EXPECT_EQ(eval("second"), "done w");
    EXPECT_EQ(eval("resumeThread(co)"), "cannot resume dead coroutine");
    // No values at all: the thread itself comes back.
    run("co2 = createNewThread() back = resumeThread(co2, function() end)");
    EXPECT_EQ(eval("back == co2"), "true");
    // A failing coroutine gives its error message.
    run("co3 = createNewThread() err = resumeThread(co3, function() error('inside') end)");
    EXPECT_NE(eval("err").find("inside"), std::string::npos);
    EXPECT_EQ(eval("resumeThread(co3, function() end)"), "cannot resume dead coroutine");
}

TEST_F(Coroutines, NativeFunctionsInLuaCoroutinesReadTheirOwnArguments) {
    run("co = coroutine.create(function(p, q) coroutine.yield(describeArgs(p, q)) return describeArgs('r', "
        "'s') end) "
        "ok1, one = coroutine.resume(co, 'p', 'q') ok2, two = coroutine.resume(co)");
    EXPECT_EQ(eval("one"), "p/q/own");
    EXPECT_EQ(eval("two"), "r/s/own");
}

TEST_F(Coroutines, ResumeThreadRefusesNonThreads) {
    for (const char* value : {"nil", "1", "'co'", "{}", "print"}) {
        std::string out = eval(std::string("resumeThread(") + value + ")");
        EXPECT_NE(out.find("bad argument #1 to 'resumeThread' (thread expected, got"), std::string::npos)
            << out;
    }
    // Resuming the running thread, or the main one, fails without harm.
    EXPECT_EQ(eval("resumeThread(createNewThread(), function() local me = coroutine.running() "
                   "return resumeThread(me) end)"),
              "cannot resume non-suspended coroutine");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Coroutines, DeepNestingStopsAtTheCallLimit) {
    run("function nest(n) local co = createNewThread() return resumeThread(co, function() return nest(n + 1) "
        "end) end "
        "deep = nest(1)");
    EXPECT_NE(eval("deep").find("C stack overflow"), std::string::npos);
}

// coroutine.resume and coroutine.wrap are the game's own (each resume notes the thread it runs)
// and answer as Lua 5.1's own: values in and out, every refusal, errors and their places.
using CoroutineLibrary = LibraryComparison;

TEST_F(CoroutineLibrary, ResumeAndWrapAnswerAsLuasOwn) {
    EXPECT_TRUE(isTheGamesOwn("coroutine", "resume"));
    EXPECT_TRUE(isTheGamesOwn("coroutine", "wrap"));
    expectSameAnswers({
        // Values each way, and the status after each step.
        "(function() local co = coroutine.create(function(a, b) local c, d = coroutine.yield(a + b, a * b) "
        "return c .. d end) local out = show(coroutine.resume(co, 2, 3)) .. coroutine.status(co) "
        "out = out .. show(coroutine.resume(co, 'x', 'y')) .. coroutine.status(co) "
        "return out .. show(coroutine.resume(co)) end)()",
        "select('#', coroutine.resume(coroutine.create(function() return unpack({}, 1, 100) end)))",
        "coroutine.resume(coroutine.create(function(...) return select('#', ...) end), nil, nil, nil)",
        "(function() local f = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end) "
        "return f(1), f(10) end)()",
        // Refusals: running, normal, dead.
        "(function() local co co = coroutine.create(function() return coroutine.resume(co) end) "
        "return coroutine.resume(co) end)()",
        "(function() local outer outer = coroutine.create(function() return coroutine.resume(coroutine.create("
        "function() return coroutine.resume(outer) end)) end) return coroutine.resume(outer) end)()",
        "(function() local co = coroutine.create(function() end) coroutine.resume(co) "
        "return coroutine.resume(co) end)()",
        "(function() local f = coroutine.wrap(function() end) f() return f() end)()",
        "coroutine.wrap(function() return coroutine.resume(coroutine.running()) end)()",
        // Errors: as values from resume, raised again with the caller's place by wrap.
        "coroutine.resume(coroutine.create(function() error('inside') end))",
        "coroutine.resume(coroutine.create(function() error(42) end))",
        "coroutine.resume(coroutine.create(function() error(nil) end))",
        "coroutine.wrap(function() error('inside') end)()",
        "coroutine.wrap(function() error(42) end)()",
        "coroutine.wrap(function() error(true) end)()",
        // Arguments refused.
        "coroutine.resume()",
        "coroutine.resume(42)",
        "coroutine.wrap()",
        "coroutine.wrap(print)",
        "coroutine.wrap(42)",
    });
}

}  // namespace
}  // namespace scripttest
