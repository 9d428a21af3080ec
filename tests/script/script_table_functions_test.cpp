// The game's unpack and table functions: every ordinary use answers as Lua 5.1's own functions
// answer (a plain state of the system's liblua5.1 gives the known answers), while a range of
// positions past what an int holds is refused with an error a pcall catches, instead of pushing
// past the stack.
#include "script/script_table_functions.h"

#include <gtest/gtest.h>

#include "tests/script/library_comparison.h"

namespace scripttest {
namespace {

using TableFunctions = LibraryComparison;

// The table after f(t, ...) and the call's own results.
constexpr const char* kEditHelper = R"(
function edit(t, f, ...)
  local results = {pcall(f, t, ...)}
  local out = {list(t)}
  for i = 1, table.maxn(results) do out[#out + 1] = tostring(results[i]) end
  return table.concat(out, ' ')
end
)";

TEST_F(TableFunctions, TheFunctionsAreTheGamesOwn) {
    EXPECT_TRUE(isTheGamesOwn(nullptr, "unpack"));
    for (const char* name : {"insert", "remove", "concat", "maxn", "sort", "foreach", "foreachi"})
        EXPECT_TRUE(isTheGamesOwn("table", name)) << name;
}

TEST_F(TableFunctions, OrdinaryUsesAnswerAsLuasOwnFunctions) {
    ASSERT_EQ(luaL_dostring(library, kEditHelper), 0);
    ASSERT_EQ(run(kEditHelper), kScriptOk);
    expectSameAnswers({
        // unpack: ranges, holes, conversions, errors
        "unpack({1, 2, 3})",
        "unpack({1, 2, 3}, 2)",
        "unpack({1, 2, 3}, 2, 3)",
        "unpack({1, 2, 3}, -1, 1)",
        "unpack({1, 2, 3}, 3, 1)",
        "unpack({}, 1, 0)",
        "unpack({'a', nil, 'c'}, 1, 3)",
        "unpack({1, 2, 3}, 1.9, 2.9)",
        "unpack({1, 2, 3}, '2')",
        "select('#', unpack({}, 1, 7000))",
        "unpack({}, 1, 9000)",
        "unpack(nil)",
        "unpack({}, 'x')",
        // insert: at the end, inside, beyond, before the start, errors
        "edit({1, 2, 3}, table.insert, 'x')",
        "edit({1, 2, 3}, table.insert, 1, 'x')",
        "edit({1, 2, 3}, table.insert, 2, 'x')",
        "edit({1, 2, 3}, table.insert, 4, 'x')",
        "edit({1, 2, 3}, table.insert, 6, 'x')",
        "edit({1, 2, 3}, table.insert, 0, 'x')",
        "edit({1, 2, 3}, table.insert, -1, 'x')",
        "edit({1, 2, 3}, table.insert, 2.7, 'x')",
        "edit({1, 2, 3}, table.insert, '2', 'x')",
        "edit({1, 2, 3}, table.insert, 'y', 'x')",
        "edit({1, 2, 3}, table.insert)",
        "edit({1, 2, 3}, table.insert, 1, 2, 3)",
        "table.insert(nil, 1)",
        // remove: the last, the first, outside, empty, errors
        "edit({1, 2, 3}, table.remove)",
        "edit({1, 2, 3}, table.remove, 1)",
        "edit({1, 2, 3}, table.remove, 3)",
        "edit({1, 2, 3}, table.remove, 4)",
        "edit({1, 2, 3}, table.remove, 0)",
        "edit({1, 2, 3}, table.remove, -1)",
        "edit({}, table.remove)",
        "edit({}, table.remove, 1)",
        "edit({1, 2, 3}, table.remove, 'a')",
        "table.remove(nil)",
        // concat: separators, ranges, numbers, errors
        "table.concat({1, 2, 3})",
        "table.concat({1, 2, 3}, ', ')",
        "table.concat({1, 2, 3}, ', ', 2)",
        "table.concat({1, 2, 3}, ', ', 2, 3)",
        "table.concat({1, 2, 3}, '', 3, 2)",
        "table.concat({1.5, 'a', 2}, 1)",
        "table.concat({1, {}, 3})",
        "table.concat({1, 2}, ',', 1, 5)",
        "table.concat({1, 2}, ',', 0)",
        "table.concat({}, 'x')",
        "table.concat({'a', 'b'}, {})",
        "table.concat(nil)",
        "table.concat({'a\\0b', 'c'}, '\\0')",
        // sort: numbers, texts, order functions, equal keys, errors
        "edit({3, 1, 2}, table.sort)",
        "edit({'b', 'a', 'c', 'a'}, table.sort)",
        "edit({3, 1, 2}, table.sort, function(a, b) return a > b end)",
        "edit({5, 15, 25, 3, 13, 23, 1, 11, 21, 4, 14, 24, 2, 12, 22, 6, 16, 26, 8, 18},"
        " table.sort, function(a, b) return a % 10 < b % 10 end)",
        "edit({9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, table.sort)",
        "edit({1}, table.sort)",
        "edit({}, table.sort)",
        "edit({2, 1}, table.sort)",
        "edit({3, 'a', 1}, table.sort)",
        "edit({1, 2, 3, 4, 5}, table.sort, function() return true end)",
        "edit({3, 1, 2}, table.sort, 5)",
        "edit({3, 1, 2}, table.sort, nil)",
        "table.sort(nil)",
        // maxn, foreach, foreachi
        "table.maxn({1, 2, nil, 4})",
        "table.maxn({[10] = 1, [2.5] = 1, x = 1})",
        "table.maxn({})",
        "table.maxn({[-1] = 1})",
        "table.maxn(nil)",
        "table.foreachi({'a', 'b', 'c'}, function(i, v) if v == 'b' then return i end end)",
        "table.foreachi({'a', 'b'}, function() end)",
        "table.foreach({x = 1, y = 2, 'a'}, function(k, v) if v == 2 then return k end end)",
        "table.foreach({}, print)",
        "table.foreachi({}, 5)",
        "table.foreach(nil, print)",
    });
}

TEST_F(TableFunctions, APositionRangeBeyondTheStackIsRefusedWithAnErrorAPcallCatches) {
    // Lua 5.1 counts these ranges in an int: past 2^31 values its guard lets it push beyond the
    // stack, and the game ended with a segmentation fault.
    const char* ranges[] = {"0, 2^31 - 1", "-2^31, 2^31 - 1", "1, 2^31", "1, 2^53", "-2^63, 2^63", "1, 1e8", "1, 1/0"};
    for (const char* range : ranges) {
        SCOPED_TRACE(range);
        EXPECT_EQ(answer(L, std::string("unpack({}, ") + range + ")"),
                  "boolean:\"false\" string:\"[string \\\"case\\\"]:1: too many results to unpack\"");
    }
    EXPECT_EQ(run("ok, message = pcall(unpack, {}, 0, 2^31 - 1) n = select('#', unpack({7, 8}, 0, 3))"), kScriptOk);
    EXPECT_EQ(eval("ok"), "false");
    EXPECT_EQ(eval("message"), "too many results to unpack");
    EXPECT_EQ(eval("n"), "4");
    EXPECT_TRUE(log.lines("ERROR").empty()) << log.text();
}

}  // namespace
}  // namespace scripttest
