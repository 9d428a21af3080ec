// The game's tonumber, loadstring, load and collectgarbage: every use answers as Lua 5.1's own
// functions answer (a plain state of the system's liblua5.1 gives the known answers).
#include "script/script_base_functions.h"

#include <gtest/gtest.h>

#include "tests/script/library_comparison.h"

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
        // load: pieces from a reader, names, errors
        "type(load(function() end))",
        "(function() local parts = {'return ', '1 ', '+ 2'} local i = 0"
        " return load(function() i = i + 1 return parts[i] end)() end)()",
        "(function() local done return load(function() if done then return nil end done = true return 'x =' end, 'piece') end)()",
        "load(function() return {} end)",
        "load(function() error('reader fails') end)",
        "load('return 1')",
        "load()",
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
    });
}

}  // namespace
}  // namespace scripttest
