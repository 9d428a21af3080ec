// The game's tonumber, loadstring, load and collectgarbage: every use answers as Lua 5.1's own
// functions answer (a plain state of the system's liblua5.1 gives the known answers).
#include "script/script_base_functions.h"

#include <gtest/gtest.h>

#include "tests/script/library_comparison.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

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

// A script that writes byte code to a file (the io library is open to scripts) cannot run it through
// loadfile, dofile or require either; nor does a FIFO hold the game waiting for a writer.
TEST_F(BaseFunctions, ChunkFilesAreLoadedFromSourceOnly) {
    testsupport::TempDir dir;  // the working folder while the test runs
    ASSERT_EQ(luaL_dostring(library, "return string.dump(function() return 42 end)"), 0);
    size_t length = 0;
    const char* dumped = lua_tolstring(library, -1, &length);
    const std::string dump(dumped, length);
    lua_pop(library, 1);
    testsupport::writeFile("dumped.lua", dump);
    testsupport::writeFile("marked.lua", "#!/usr/bin/lua5.1 a first line Lua skips\n" + dump);
    testsupport::writeFile("source.lua", "#!/usr/bin/lua5.1\nreturn 42");
    ASSERT_TRUE(testsupport::makeFifo("fifo.lua"));
    ASSERT_EQ(run("package.path = './?.lua'"), kScriptOk);
    const std::string precompiled = "precompiled chunks are not loaded";
    const struct {
        const char* use;
        std::string answer;
    } cases[] = {
        {"loadfile('dumped.lua')", "boolean:\"true\" nil:\"nil\" string:\"dumped.lua: " + precompiled + "\""},
        {"loadfile('marked.lua')", "boolean:\"true\" nil:\"nil\" string:\"marked.lua: " + precompiled + "\""},
        {"loadfile('fifo.lua')", "boolean:\"true\" nil:\"nil\" string:\"fifo.lua: no regular file\""},
        {"loadfile()", "boolean:\"true\" nil:\"nil\" string:\"stdin: scripts load no chunk from standard input\""},
        {"dofile('dumped.lua')", "boolean:\"false\" string:\"dumped.lua: " + precompiled + "\""},
        {"dofile('fifo.lua')", "boolean:\"false\" string:\"fifo.lua: no regular file\""},
        {"require('dumped')",
         "boolean:\"false\" string:\"error loading module 'dumped' from file './dumped.lua':\\\n\t" + precompiled + "\""},
        {"require('fifo')",
         "boolean:\"false\" string:\"error loading module 'fifo' from file './fifo.lua':\\\n\tno regular file\""},
        {"loadfile('source.lua')()", "boolean:\"true\" number:\"42\""},
        {"dofile('source.lua')", "boolean:\"true\" number:\"42\""},
        {"require('source')", "boolean:\"true\" number:\"42\""},
    };
    for (const auto& c : cases) EXPECT_EQ(answer(L, c.use), c.answer) << c.use;
    // Source files and missing ones answer as Lua 5.1's own functions.
    ASSERT_EQ(luaL_dostring(library, "package.path = './?.lua'"), 0);
    for (const char* use : {"loadfile('source.lua')()", "dofile('source.lua')", "loadfile('missing.lua')",
                            "dofile('missing.lua')", "loadfile(12)", "dofile({})"})
        EXPECT_EQ(answer(L, use), answer(library, use)) << use;
}

}  // namespace
}  // namespace scripttest
