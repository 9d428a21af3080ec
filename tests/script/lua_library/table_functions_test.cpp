// The game's unpack and table functions: every use answers as Lua 5.1's own functions answer (a
// plain state of the system's liblua5.1 gives the known answers), positions past an int included,
// while an unpack range the stack cannot take is refused with an error a pcall catches, instead of
// pushing past the stack.
#include "script/lua_library/table_functions.h"

#include <gtest/gtest.h>

#include "tests/script/lua_library/library_comparison.h"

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
        // positions past an int wrap as the library reads them; ranges from outside the array
        "table.concat({}, '', 1, 2^31)",
        "table.concat({}, '', 1, 2^31 - 1)",
        "table.concat({'a'}, '', -2^31, 1)",
        "table.concat({'a', 'b', [5] = 'e', [6] = 'f'}, '-', 5, 2^31 - 1)",
        "table.concat({'a', 'b'}, '-', 2^32 + 1, 2^32 + 2)",
        "edit({1, 2, 3}, table.insert, 2^32 + 2, 'x')",
        "edit({1, 2, 3}, table.remove, 2^32 + 2)",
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
        "edit({3, 1, 2}, table.sort, nil, 5)",
        "pcall(table.sort, {{}, {}})",
        "edit(setmetatable({}, {__lt = function() return true end}), table.sort)",
        "(function() local t = {} for i = 1, 40 do t[i] = (i * 17) % 41 end"
        " local n = 0 table.sort(t, function(a, b) n = n + 1 return a < b end) return n, list(t) end)()",
        "(function() local order = {} local mt = {__lt = function(a, b) order[#order + 1] = a.v .. '<' .. b.v return a.v < b.v end}"
        " local t = {} for i = 1, 12 do t[i] = setmetatable({v = (i * 5) % 13}, mt) end"
        " table.sort(t) return table.concat(order, ' ') end)()",
        "table.sort()",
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
        "table.foreach({1}, 5)",
        "table.foreachi(nil, 5)",
        "table.foreachi({'a', 'b'}, function(i, v) error('at ' .. i) end)",
        "table.foreach({x = 1}, function(...) return select('#', ...), ... end)",
    });
}

TEST_F(TableFunctions, AnUnpackRangeTheStackCannotTakeIsRefusedWithAnErrorAPcallCatches) {
    // Lua 5.1 keeps the count in an int: a range of 2^31 values or more overflows it, its guard
    // lets it push beyond the stack, and the game ended with a segmentation fault.
    for (const char* range : {"0, 2^31 - 1", "-2^31, 2^31 - 1", "-2, 2^31 - 2", "-2^31, 0", "2^32, 2^31 - 1"}) {
        SCOPED_TRACE(range);
        EXPECT_EQ(answer(L, std::string("unpack({}, ") + range + ")"),
                  "boolean:\"false\" string:\"[string \\\"case\\\"]:1: too many results to unpack\"");
    }
    // Positions are read as the library reads them (wrapped to an int), so these answer as Lua
    // 5.1's own: 2^31 is -2^31 there, and a range that wraps round is empty.
    expectSameAnswers({
        "unpack({}, 1, 2^31)",
        "unpack({}, 1, 2^53)",
        "unpack({}, -2^63, 2^63)",
        "unpack({}, 1, 1/0)",
        "unpack({}, 1, 0/0)",
        "unpack({}, 1, 1e8)",
        "unpack({7, 8}, 2^32 + 1, 2^32 + 2)",
        "select('#', unpack({}, 2^32 - 3, 2^32 + 4))",
    });
    EXPECT_EQ(run("ok, message = pcall(unpack, {}, 0, 2^31 - 1) n = select('#', unpack({7, 8}, 0, 3))"), kScriptOk);
    EXPECT_EQ(eval("ok"), "false");
    EXPECT_EQ(eval("message"), "too many results to unpack");
    EXPECT_EQ(eval("n"), "4");
    EXPECT_TRUE(log.lines("ERROR").empty()) << log.text();
}

// A call whose walk is known from its arguments ends the run before the walk when the walk would
// take it past the bound (Lua 5.1 would shift 2^31 elements for minutes), at the script's line.
TEST_F(TableFunctions, AWalkPastTheBoundEndsTheRunBeforeItStarts) {
    script::setScriptLimits({10'000'000, size_t{256} << 20});
    for (const char* call : {"table.insert(t, -2^31, 1)", "table.insert(t, 2^31, 1)", "table.insert(t, 2 - 2^32 - 2^31, 1)"}) {
        SCOPED_TRACE(call);
        testsupport::TempDir caseDir;
        attrtest::LogCapture caseLog{caseDir};
        EXPECT_EQ(run(std::string("t = {1, 2}\n") + call), kScriptRunError);
        const auto errors = caseLog.lines("ERROR");
        ASSERT_EQ(errors.size(), 1u) << caseLog.text();
        EXPECT_NE(errors[0].find("[string \"test\"]:2: script ran past 10000000 instructions"), std::string::npos)
            << errors[0];
        EXPECT_EQ(eval("#t .. ' ' .. tostring(t[-2^31])"), "2 nil");
    }
}

// Walks shorter than a counting block are counted too, and a range whose positions wrap as the
// library reads them is counted as the library walks it.
TEST_F(TableFunctions, ALoopOfShortWalksEndsAtTheBound) {
    ASSERT_EQ(run("small = {} for i = 1, 1000 do small[i * 2] = i end\n"
                  "texts = {} for i = 1, 1000 do texts[i] = 'x' end kept = {table.concat(texts)}"),
              kScriptOk);
    for (const char* call : {"table.maxn(small)", "table.concat(texts, '', 2^32 + 1, 2^32 + 1000)",
                             "table.foreach(small, getmetatable)"}) {
        SCOPED_TRACE(call);
        EXPECT_LT(turnsToTheBound(std::string("for j = 1, 20 do ") + call + " end"), 200);
    }
}

}  // namespace
}  // namespace scripttest
