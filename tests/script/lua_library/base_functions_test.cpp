// The game's tonumber, loadstring, load and collectgarbage: every use answers as Lua 5.1's own
// functions answer (a plain state of the system's liblua5.1 gives the known answers).
#include "script/lua_library/base_functions.h"

#include <gtest/gtest.h>

#include "tests/script/lua_library/library_comparison.h"

namespace scripttest {
namespace {

using BaseFunctions = LibraryComparison;

TEST_F(BaseFunctions, TheFunctionsAreTheGamesOwn) {
    for (const char* name : {"tonumber", "loadstring", "load", "collectgarbage"})
        EXPECT_TRUE(isTheGamesOwn(nullptr, name)) << name;
}

TEST_F(BaseFunctions, EveryUseAnswersAsLuasOwnFunctions) {
    expectSameAnswers({
        // tonumber: decimal texts and numbers, other bases, what is no number, errors
        "tonumber('42')",
        "tonumber(' 0x1F ')",
        "tonumber('1e3')",
        "tonumber('  12  ')",
        "tonumber('12a')",
        "tonumber('')",
        "tonumber(7.5)",
        "tonumber({})",
        "tonumber(nil)",
        "tonumber('ff', 16)",
        "tonumber('FF', 16)",
        "tonumber('z', 36)",
        "tonumber('777', 8)",
        "tonumber('102', 2)",
        "tonumber(' 101 ', 2)",
        "tonumber('', 2)",
        "tonumber(101, 2)",
        "tonumber('1', 1)",
        "tonumber('1', 37)",
        "tonumber('1', 10.5)",
        "tonumber()",
        "tonumber({}, 16)",
        // loadstring: chunks, names, syntax errors
        "loadstring('return 1 + 1')()",
        "loadstring('return ...')(4, 5)",
        "loadstring('x = ')",
        "type(loadstring('error(\"e\")', 'named'))",
        "pcall(loadstring('error(\"e\")', '=named'))",
        "pcall(loadstring('error(\"e\")'))",
        "type(loadstring(''))",
        "loadstring()",
        "loadstring({})",
        "loadstring('return 1', {})",
        "loadstring(12)",
        // load: pieces from a reader, names, errors
        "type(load(function() end))",
        "(function() local parts = {'return ', '1 ', '+ 2'} local i = 0"
        " return load(function() i = i + 1 return parts[i] end)() end)()",
        "(function() local done return load(function() if done then return nil end done = true return 'x =' end, 'piece') end)()",
        "load(function() return {} end)",
        "load(function() error('reader fails') end)",
        "load('return 1')",
        "load()",
        "(function() local done return load(function() if done then return nil end done = true return 5 end) end)()",
        "(function() local parts = {'', 'return 1'} local i = 0"
        " return type(load(function() i = i + 1 return parts[i] end)) end)()",
        "load(function() return 'x' end, {})",
        // only the first piece with a byte in it tells a precompiled chunk: a later one is source
        "(function() local parts = {'return \"', '\\27', '\"'} local i = 0"
        " return load(function() i = i + 1 return parts[i] end)() end)()",
        "load(print, {})",
        // collectgarbage: the options, their results' types, errors
        "type(collectgarbage('count'))",
        "collectgarbage()",
        "collectgarbage('collect')",
        "type(collectgarbage('step'))",
        "collectgarbage('stop')",
        "collectgarbage('restart')",
        "collectgarbage('setpause', 200)",
        "collectgarbage('setstepmul', 200)",
        "collectgarbage('nothing')",
        "collectgarbage({})",
        "collectgarbage(5)",
        "type(collectgarbage('step', 2^31))",
        "type(collectgarbage('step', -5))",
        "collectgarbage('collect', {})",
    });
}

// A collection is counted by the heap it walks, whichever way it is asked for.
TEST_F(BaseFunctions, ALoopOfCollectionsEndsAtTheBound) {
    ASSERT_EQ(run("holder = {} for i = 1, 2^16 do holder[i] = {} end"), kScriptOk);
    for (const char* call : {"collectgarbage()", "collectgarbage('collect')", "collectgarbage('step', 2^20)"}) {
        SCOPED_TRACE(call);
        EXPECT_LT(turnsToTheBound(std::string("local t = ") + call), 40);
    }
}

// Precompiled chunks skip the compiler's checks and can break the virtual machine: loadstring and
// load refuse them with nil and a message (Lua 5.1's own would run them), and exec_string with a
// syntax error, whole or in pieces.
TEST_F(BaseFunctions, PrecompiledChunksAreRefused) {
    constexpr const char* kDump = "dump = string.dump(function() return 42 end)";
    ASSERT_EQ(luaL_dostring(library, kDump), 0);
    ASSERT_EQ(run(kDump), kScriptOk);
    ASSERT_EQ(answer(library, "loadstring(dump)()"), "boolean:\"true\" number:\"42\"");  // a chunk that runs
    const char* loads[] = {
        "loadstring(dump)",
        "loadstring(dump, 'named')",
        "load(function() local d = dump dump = nil return d end)",
        // the first piece with a byte in it decides, however the chunk is cut
        "(function() local parts = {dump:sub(1, 1), dump:sub(2)} local i = 0"
        " return load(function() i = i + 1 return parts[i] end) end)()",
        "(function() local parts = {'', dump} local i = 0 return load(function() i = i + 1 return parts[i] end) end)()",
    };
    for (const char* load : loads) {
        SCOPED_TRACE(load);
        ASSERT_EQ(run(kDump), kScriptOk);
        EXPECT_EQ(answer(L, load), "boolean:\"true\" nil:\"nil\" string:\"precompiled chunks are not loaded\"");
    }
    EXPECT_EQ(answer(L, "loadstring(dump, {})"), answer(library, "loadstring(dump, {})"));
    ASSERT_EQ(run(kDump), kScriptOk);
    EXPECT_EQ(run("result = exec_string(dump)"), kScriptOk);
    EXPECT_EQ(eval("result"), std::to_string(kScriptSyntaxError));
    EXPECT_EQ(answer(L, "loadstring('return 42')()"), "boolean:\"true\" number:\"42\"");
}

}  // namespace
}  // namespace scripttest
