// The game's string.upper, lower, reverse, sub and format: every use answers as Lua 5.1's own
// functions answer (a plain state of the system's liblua5.1 gives the known answers), texts
// with zero bytes, texts longer than Lua's buffer block and format's edge cases included.
#include "script/script_text_functions.h"

#include <gtest/gtest.h>

#include "tests/script/library_comparison.h"

namespace scripttest {
namespace {

using TextFunctions = LibraryComparison;

TEST_F(TextFunctions, TheFunctionsAreTheGamesOwn) {
    for (const char* name : {"upper", "lower", "reverse", "sub", "format"})
        EXPECT_TRUE(isTheGamesOwn("string", name)) << name;
    EXPECT_EQ(eval("('').upper == string.upper"), "true");
}

TEST_F(TextFunctions, EveryUseAnswersAsLuasOwnFunctions) {
    expectSameAnswers({
        // upper, lower, reverse: bytes beyond ASCII, zero bytes, more than one buffer block
        "('Hello, World 1!'):upper()",
        "('Hello, World 1!'):lower()",
        "('Hello'):reverse()",
        "(''):upper()",
        "(''):reverse()",
        "('a\\0b\\200\\255'):upper()",
        "('A\\0B\\200\\255'):lower()",
        "('a\\0b\\200'):reverse()",
        "string.upper(12.5)",
        "string.reverse(123)",
        "('x'):rep(20000):upper() == ('X'):rep(20000)",
        "(('ab'):rep(10000) .. 'c'):reverse():sub(1, 5)",
        "#('abc'):rep(5000):reverse()",
        "string.upper()",
        "string.lower({})",
        // sub: positions from either end, beyond the text, conversions, errors
        "('hello'):sub(2)",
        "('hello'):sub(2, 3)",
        "('hello'):sub(-3)",
        "('hello'):sub(-3, -2)",
        "('hello'):sub(0)",
        "('hello'):sub(-100, 100)",
        "('hello'):sub(4, 2)",
        "('hello'):sub(6)",
        "('hello'):sub(2.9, 3.1)",
        "('hello'):sub('2')",
        "('a\\0b'):sub(2)",
        "string.sub(12345, 2, -2)",
        "('hello'):sub()",
        "('hello'):sub('x')",
        "('hello'):sub(1, 2^53)",
        // format: every conversion, flags, widths, precisions
        "string.format('%d %i %5d %-5d| %05d %+d % d', 1, -2, 3, 4, 5, 6, 7)",
        "string.format('%d %d %d', 3.9, -3.9, 2^40)",
        "string.format('%x %X %o %u %#x %#o', 255, 255, 8, 42, 255, 8)",
        "string.format('%x %u', -1, -1)",
        "string.format('%c%c%c', 76, 117, 97)",
        "string.format('%5.2f|%e|%E|%g|%G|%.3g', 3.14159, 12345.678, 0.00012, 1e20, 1e-20, 2/3)",
        "string.format('%f %g', 1/0, -1/0)",
        "string.format('%.14g', 0.1)",
        "string.format('%99.99f', 1e300)",
        "string.format('%s|%10s|%-10s|%.2s', 'abc', 'abc', 'abc', 'abc')",
        "string.format('%s %s', 1, 2.5)",
        "string.format('%s', ('x'):rep(150))",
        "string.format('%.120s', ('x'):rep(150))",
        "string.format('%5s', ('x'):rep(120))",
        "string.format('%s|', 'a\\0b')",
        "string.format('%s', ('a\\0'):rep(60))",
        "string.format('%q', 'a\"b\\\\c\\nd\\re\\0f')",
        "string.format('%q', 7)",
        "string.format('100%% %s', 'done')",
        "string.format('')",
        "string.format('plain')",
        "string.format('a\\0b%s', 'c')",
        // format errors
        "string.format('%d', 'x')",
        "string.format('%d')",
        "string.format('%s %s', 1)",
        "string.format('%y', 1)",
        "string.format('%ld', 1)",
        "string.format('%------d', 1)",
        "string.format('%100d', 1)",
        "string.format('%.100f', 1)",
        "string.format('%', 1)",
        "string.format('%s')",
        "string.format({})",
        "string.format('%s', {})",
    });
}

// The bytes are counted from the arguments and the result, not from what the state allocates: a
// loop making a text the state holds already (allocating nothing) ends at the bound all the same,
// at a turn its rate sets (a byte a quarter of an instruction, a byte "%q" writes one).
TEST_F(TextFunctions, ALoopRemakingATextTheStateHoldsEndsAtTheBound) {
    ASSERT_EQ(run("s = ('x\\n'):rep(2^19) kept = {}"), kScriptOk);
    struct Case {
        const char* call;
        int firstTurn, lastTurn;  // of the turn that reaches the bound
    };
    const Case cases[] = {
        {"string.format('%s%s', s, s)", 18, 21},
        {"string.format('%-5s', s)", 36, 40},
        {"string.format('%q', s)", 9, 11},
        {"s:upper()", 36, 40},
        {"s:sub(2)", 36, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(run(std::string("kept[1] = ") + c.call), kScriptOk);
        const int turns = turnsToTheBound(std::string("local t = ") + c.call);
        EXPECT_GE(turns, c.firstTurn);
        EXPECT_LE(turns, c.lastTurn);
    }
}

}  // namespace
}  // namespace scripttest
