// The game's string.find, match, gmatch, gsub and rep: every ordinary use answers as Lua 5.1's own
// functions answer (a plain state of the system's liblua5.1 gives the known answers), while
// matching that nests too deep is a script error, matching or copying that runs long ends at the
// instruction bound (or at a waiting close), and a repetition beyond the memory bound is refused
// before it is made. The game's string.upper, lower, reverse, sub and format answer as Lua 5.1's
// own too, and count their bytes.
#include "script/lua_library/string_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/process.h"
#include "script/script_limits.h"
#include "tests/script/lua_library/library_comparison.h"

namespace scripttest {
namespace {

using Strings = LibraryComparison;

TEST_F(Strings, TheFunctionsAreTheGamesOwn) {
    lua_getglobal(library, "string");
    lua_getfield(library, -1, "find");
    lua_CFunction libraryFind = lua_tocfunction(library, -1);
    lua_settop(library, 0);
    lua_getglobal(L, "string");
    for (const char* name : {"find", "match", "gmatch", "gsub", "rep", "gfind"}) {
        lua_getfield(L, -1, name);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
        EXPECT_NE(lua_tocfunction(L, -1), libraryFind) << name;
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    EXPECT_EQ(eval("string.gfind == string.gmatch"), "true");
    EXPECT_EQ(eval("('').find == string.find"), "true");
}

TEST_F(Strings, OrdinaryUsesAnswerAsLuasOwnFunctions) {
    const char* cases[] = {
        // find: plain text, starts, anchors, captures, positions
        "('hello world'):find('o w')",
        "('hello world'):find('o', 6)",
        "('hello'):find('l', -2)",
        "('hello'):find('l', -100)",
        "('hello'):find('', 10)",
        "('hello'):find('', 3)",
        "('abc'):find('b', 0)",
        "('abc'):find('a', 0)",
        "('abc'):find('a', -10)",
        "('abc'):find('^a', 0)",
        "('abc'):match('a', -10)",
        "('abc'):find('a', 0, true)",
        "('a.b'):find('.', 1, true)",
        "('a+b'):find('+', 1, true)",
        "('a%b'):find('%', 1, 1)",
        "('a\\0b'):find('\\0b')",
        "('a\\0b'):find('b\\0')",
        "('hello'):find('(l)(l)')",
        "('hello'):find('()ll()')",
        "('hello'):find('^h')",
        "('hello'):find('^e')",
        "('hello'):find('o$')",
        "('hel$lo'):find('l$l')",
        "('  x'):find('%s*x')",
        "('THE (quick) fox'):find('%((%a+)%)')",
        "('f(a(b)c)d'):find('%b()')",
        "('f(a(b c)d'):find('%b()')",
        "('THE (quick) fox'):find('%f[%a]%a+', 5)",
        "string.find(12345, 34)",
        "('abc'):find('b()')",
        "('aaaaaaaaab'):find('a-b')",
        // match: classes, sets, repetitions, back references
        "('key = value'):match('(%w+)%s*=%s*(%w+)')",
        "('2024-01-05'):match('(%d+)-(%d+)-(%d+)')",
        "('abcabc'):match('(abc)%1')",
        "('abcabd'):match('(abc)%1')",
        "('aaa'):match('a-b')",
        "('aaab'):match('^(a*)(.-)$')",
        "('[test]'):match('^%[(.*)%]$')",
        "('x = [[y]] [[z]]'):match('%[%[(.-)%]%]')",
        "('hello'):match('.-(l+)(.*)')",
        "('\\n\\t '):match('^%s+$')",
        "('abc'):match('[^%a]')",
        "('ab1'):match('[^%a]')",
        "('a-b-'):match('[a%-]+')",
        "(']x'):match('[]]')",
        "('^x'):match('[%^]')",
        "('a^'):match('[a^]+')",
        "('x-'):match('[x-]+')",
        "('abcd'):match('[a-c]+')",
        "('ABCd'):match('[%u]+')",
        "('x9'):match('[%d]')",
        "('hello'):match('h?e')",
        "('ello'):match('h?e')",
        "('hello'):match('l+')",
        "('hello'):match('z*')",
        "('hello'):match('', 3)",
        "('hello'):match('()', 3)",
        "('\\200\\201x'):match('[\\128-\\255]+')",
        "('%d'):match('%%d')",
        "('a.b'):match('%.')",
        "('THE END'):match('%f[%w]%w+$')",
        "('hello'):match('%f[%l]')",
        "('hello'):match('%f[%z]')",
        "('a\\0b'):match('%z')",
        "('a\\0b'):match('[%z]')",
        "('abc'):match('((a)(b))c')",
        "('g'):match('%g')",
        "('q'):match('%Q')",
        "('aB1 ;\\1'):match('%A%L%D%S%P%C%W%X%U')",
        "('\\0\\0ab\\0c'):match('%Z+')",
        "('\\0\\0ab\\0c'):find('[%Z]')",
        "('\\0a\\0'):gsub('%Z', '.')",
        "('\\0'):match('%Z')",
        "('int x;'):match('^%s*(%a+)%s+(%a+)%s*;$')",
        "string.match(3.5, '%d')",
        "('a'):rep(199):find(('a?'):rep(199))",
        "('a'):rep(40):match(('a*'):rep(150))",
        "('a'):rep(40):match(('a-'):rep(150) .. '$')",
        // captures do not count toward the nesting bound; 32 captures; a long pattern
        "('a'):rep(150):match(('(a?)'):rep(150))",
        "#{('a'):rep(150):match(('(a?)'):rep(150))}",
        "select('#', ('a'):rep(32):match(('(a)'):rep(32)))",
        "('ab'):rep(16):gsub(('(.)'):rep(32), function(...) return select('#', ...) end)",
        "('ab'):rep(40):find(('[ab]'):rep(80) .. '$')",
        "('abcdef'):match('[a][b][c][d][e]([f])')",
        "('abcde'):match('[a][b][c][d]([^%d])')",
        "gm('abcde', '[a][b][c][d]([^%d])')",
        "('a'):rep(60):match('^' .. ('a'):rep(60) .. '$')",
        "('a'):rep(60):match('^' .. ('a'):rep(59) .. '()$')",
        // frontiers at the ends, balances, back references
        "('THE (quick) fox'):find('%f[%a]%a+%f[%A]')",
        "('the end'):find('%f[%z]')",
        "('the end'):find('%f[^%z]')",
        "('((a)'):find('%b()')",
        "('\"\"x\"\"'):match('%b\"\"')",
        "('(a)*'):match('%b()*')",
        "('aa'):find('()%1')",
        "('xaax'):match('(a)%1')",
        "('abab'):match('((a)b)%1')",
        "('aXbXc'):match('(X)(.-)%1')",
        // the set's members are read apart from the search for its close
        "(']'):match('[x-%%]')",
        "('%'):match('[x-%%]')",
        "(']'):match('[a-%]]')",
        "('b'):match('[a-%]]')",
        "('-'):match('[%a-]')",
        // a fault the matching never reaches is no error
        "('b'):find('a[')",
        "('b'):match('a%')",
        "('b'):find('a)')",
        "('b'):find('a%1')",
        "('b'):find('a(()()()()()()()()()()()()()()()()()()()()()()()()()()()()()()()()')",
        "('abc'):gsub('(b', 'x')",
        "('abc'):gsub('(b', '%1')",
        "('abc'):find('(b')",
        "('abc'):match('b(')",
        // errors
        "('a'):find('%')",
        "('a'):find('[a')",
        "('a'):find('[')",
        "('a'):find('[%]')",
        "('a'):find('(')",
        "('a'):find(')')",
        "('a'):find('%1')",
        "('a'):find('(a)%2')",
        "('a'):find('%0')",
        "('a'):find('%b')",
        "('a'):find('%ba')",
        "('a'):find('%f')",
        "('a'):find('%fa')",
        "('a'):rep(40):find(('(a)'):rep(33))",
        "('a'):find(nil)",
        "string.find()",
        "('a'):find('a', 'x')",
        "string.match({}, 'a')",
        // gsub: string, number, table and function replacements, counts, anchors
        "('hello world'):gsub('o', '0')",
        "('hello world'):gsub('o', '0', 1)",
        "('hello'):gsub('', '-')",
        "('hello world'):gsub('(%w+)', '<%1>')",
        "('hello world'):gsub('%w+', '%0 %0')",
        "('hello'):gsub('l', '%%')",
        "('hello'):gsub('l', '%x')",
        "('abc'):gsub('b', 'x%')",
        "('$name is $age'):gsub('%$(%w+)', {name = 'Ann', age = 7})",
        "('$name is $x'):gsub('%$(%w+)', {name = 'Ann'})",
        "('k=v, v=k'):gsub('(%w)=(%w)', {k = 'K', v = 'V'})",
        "('a b c'):gsub('%w', function(c) return c:upper() end)",
        "('a b c'):gsub('%w', function(c) if c == 'b' then return false end return c .. c end)",
        "('abc'):gsub('(a)(b)', function(x, y) return y .. x end)",
        "('abc'):gsub('()', '%1')",
        "('abc'):gsub('()', function(p) return p end)",
        "('abc'):gsub('^a', 'x')",
        "('aaa'):gsub('^a', 'x')",
        "('abc'):gsub('x*', '-')",
        "('abc'):gsub('.', {a = 1, b = true})",
        "('abc'):gsub('.', function() return {} end)",
        "('abc'):gsub('.', 5)",
        "('abc'):gsub('b', nil)",
        "('abc'):gsub('b', 'x', 0)",
        "('abc'):gsub('b', 'x', -1)",
        "('abc'):gsub('(b)', '%2')",
        "('abc'):gsub('b', '%1')",
        "('hello world from lua'):gsub('(%w+) (%w+)', '%2 %1')",
        "('abc'):gsub('%w', '%0%0')",
        "('x'):gsub('.', {x = 3.5})",
        "('one;two;;three'):gsub(';;', ';')",
        "('  trim me  '):gsub('^%s*(.-)%s*$', '%1')",
        "string.gsub(1234, 3, 'x')",
        "('abc'):gsub('(', 'x')",
        // gmatch and its old name
        "gm('hello world from lua', '%a+')",
        "gm('k1=v1, k2=v2', '(%w+)=(%w+)')",
        "gm('abc', 'a*')",
        "gm('abc', '')",
        "gm('^a^a', '^a')",
        "gm('aaa', '^a')",
        "gm('abc', '()')",
        "gm('aab', 'a*')",
        "gm('the quick fox', '%f[%w]%w+')",
        "gm(('ab'):rep(30), ('[ab]'):rep(7))",
        "gm('x(a)(b(c))y', '%b()')",
        "gm('abc', '(')",
        "('abc'):gsub('%f[%w]', '|')",
        "('aab'):gsub('a*', '-')",
        "('abc'):gsub('b*', '-', 2)",
        "(function() local function f(c) return (('x'):gsub('.', f)) end return f('x') end)()",
        "gm('one two', '()(%a+)()')",
        "gm(123456, '%d%d')",
        "gm('a,b,,c', '([^,]*)')",
        "gm('abc', '%')",
        "gm(nil, 'a')",
        "gf('a=1, b=2', '(%w+)=(%w+)')",
        // rep
        "('ab'):rep(3)",
        "('ab'):rep(0)",
        "('ab'):rep(-1)",
        "(''):rep(5)",
        "('x'):rep(1)",
        "string.rep(5, 2)",
        "('ab'):rep(2.7)",
        "('ab'):rep('3')",
        "('ab'):rep(2^32 + 2)",
        "('a\\0b'):rep(3)",
        "#('abc'):rep(1000)",
        "('ab'):rep()",
        "('ab'):rep('x')",
    };
    for (const char* expression : cases) {
        SCOPED_TRACE(expression);
        const std::string known = answer(library, expression);
        EXPECT_EQ(answer(L, expression), known);
    }
}

// Short patterns put together at random from the pieces whose meanings meet (classes and sets,
// repetitions, captures, back references, anchors, balances, frontiers, faults) against short
// subjects: every function answers as Lua 5.1's own, its errors included. Short, so that Lua
// 5.1's unbounded matcher stays within its stack and its time.
TEST_F(Strings, PatternsPutTogetherAtRandomAnswerAsLuasOwn) {
    const char* pieces[] = {"a",     "b",   ".",     "%a",    "%A",   "%d",     "[ab]",   "[^a]", "[a-c]",
                            "[%a_]", "(",   ")",     "()",    "%1",   "%2",     "%b()",   "%bab", "%f[%a]",
                            "%f[^a]", "?",  "*",     "+",     "-",    "^",      "$",      "%",    "[",
                            "]",     "%z",  "[]]",   "[%]",   "[a-]", "[x-%%]", "[a-%]]", "%%",   "%f"};
    const char subjectBytes[] = {'a', 'b', 'a', 'b', '1', '(', ')', '_', ' ', '\0', 'c', 'x'};
    std::mt19937 random(78);
    auto pick = [&random](size_t count) { return static_cast<size_t>(random() % count); };
    for (int round = 0; round < 3000; ++round) {
        std::string patternText;
        for (size_t n = 1 + pick(6); n > 0; --n) patternText += pieces[pick(std::size(pieces))];
        std::string subject;
        for (size_t n = pick(10); n > 0; --n) subject += subjectBytes[pick(std::size(subjectBytes))];
        for (lua_State* state : {L, library}) {
            lua_pushlstring(state, patternText.data(), patternText.size());
            lua_setglobal(state, "P");
            lua_pushlstring(state, subject.data(), subject.size());
            lua_setglobal(state, "S");
        }
        SCOPED_TRACE("pattern '" + patternText + "' subject '" + subject + "'");
        expectSameAnswers({"string.find(S, P)", "string.find(S, P, 3)", "string.match(S, P)",
                           "string.gsub(S, P, '<%0>')", "string.gsub(S, P, '%1', 2)",
                           "string.gsub(S, P, function(a, b) return b end)", "gm(S, P)"});
        if (HasFailure()) break;
    }
}

TEST_F(Strings, DeepMatchingIsAScriptErrorThatPcallCatches) {
    const char* patterns[] = {
        "('a'):rep(200):find(('a?'):rep(200))",         "('a'):rep(300000):find(('a?'):rep(150000))",
        "('a'):rep(300):match(('a*'):rep(300))",        "('a'):rep(300):match(('a-'):rep(300) .. '$')",
        "('ab'):rep(300):gsub(('a?b?'):rep(300), 'x')", "string.gmatch(('a'):rep(300), ('a?'):rep(250))()",
    };
    for (const char* expression : patterns) {
        SCOPED_TRACE(expression);
        const std::string result = answer(L, expression);
        EXPECT_EQ(result.rfind("boolean:\"false\" string:", 0), 0u) << result;
        EXPECT_NE(result.find("]:1: pattern too complex: its matching would nest more than 200 deep\""),
                  std::string::npos)
            << result;
    }
    // Through the game's runner: one ERROR, and the state goes on.
    EXPECT_EQ(run("string.find(string.rep('a', 300000), string.rep('a?', 150000))"), kScriptRunError);
    const auto errors = log.lines("ERROR");
    ASSERT_EQ(errors.size(), 1u) << log.text();
    EXPECT_NE(errors[0].find("[string \"test\"]:1: pattern too complex"), std::string::npos) << errors[0];
    EXPECT_EQ(eval("('key=value'):match('(%w+)=(%w+)')"), "key");
}

TEST_F(Strings, LongWorkEndsAtTheInstructionBound) {
    constexpr uint64_t kBound = 1'000'000;
    script::setScriptLimits({kBound, size_t{16} << 20});
    struct Case {
        const char* what;
        const char* script;  // a loop counts its turns in n
        int maxTurns;        // the turns the work of each allows within the bound; 0: no loop
    };
    const Case cases[] = {
        {"backtracking", "string.find(string.rep('a', 20000), '.-.-.-.-b')", 0},
        {"backtracking under pcall",
         "for i = 1, 10 do n = i pcall(string.find, string.rep('a', 20000), '.-.-.-.-b') end", 1},
        {"a long gsub", "s = string.rep('a', 1000) for i = 1, 1e6 do n = i s:gsub('b', '') end", 1000},
        {"gmatch", "for w in string.rep('a', 20000):gmatch('a-a-a-a-b') do end", 0},
        {"balanced scans", "s = '(' .. string.rep('x', 1e5) for i = 1, 1e4 do n = i s:find('%b()') end", 10},
        {"plain search", "s = string.rep('a', 1e6) for i = 1, 1e6 do n = i s:find('b', 1, true) end", 17},
        {"repetition in a loop", "for i = 1, 1e6 do n = i local s = string.rep('x', 1e6) end", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir caseDir;
        attrtest::LogCapture caseLog{caseDir};
        ASSERT_EQ(run("n = 0"), kScriptOk);
        EXPECT_EQ(run(c.script), kScriptRunError);
        const auto errors = caseLog.lines("ERROR");
        ASSERT_EQ(errors.size(), 1u) << caseLog.text();
        EXPECT_NE(errors[0].find("[string \"test\"]:1: script ran past 1000000 instructions"),
                  std::string::npos)
            << errors[0];
        if (c.maxTurns > 0) {
            EXPECT_GE(std::stoi(eval("n")), 1);
            EXPECT_LE(std::stoi(eval("n")), c.maxTurns);
        }
        EXPECT_EQ(run("x = ('abc'):gsub('b', 'x')"), kScriptOk);
        EXPECT_EQ(eval("x"), "axc");
    }
}

// Work a call leaves below a whole block of the tally, and a balance's scan that finds no close,
// count as all other work: a loop of such calls reaches the bound after the turns their rates
// give (10,000,000 instructions over the work of one turn).
TEST_F(Strings, EveryPatternCallPaysAllItsWork) {
    struct Case {
        const char* what;
        const char* statement;
        int fewestTurns;
        int mostTurns;
    };
    // s300: each call passes 301 places at 10 instructions (a match begun and its first item
    // tried), about 3,000 instructions: less than a block of the tally, paid when the call ends.
    // open1000: each place begins a balance that scans to the subject's end: 500,500 characters
    // at 1 instruction.
    // ab: each call's whole work is a few dozen instructions (the pattern read, a place passed, a
    // match begun and its items tried, a replacement), less than the matcher hands on at a time:
    // paid when the call ends, or a loop of them would run up to six times the turns.
    // long: each replacement copies a template of 1,000 bytes at a quarter of an instruction
    // (the result is kept beforehand, so making it again allocates nothing): copying it unpaid
    // would let the loop run six times the turns.
    const Case cases[] = {
        {"find", "for k = 1, 100 do local a = s300:find('b+') end", 32, 35},
        {"match", "for k = 1, 100 do local a = s300:match('b') end", 32, 35},
        {"gsub", "for k = 1, 100 do local a = s300:gsub('b', '') end", 32, 35},
        {"a step of gmatch", "for k = 1, 100 do for w in s300:gmatch('b') do end end", 32, 35},
        {"a balance without its close", "local a = open1000:find('%b()')", 19, 21},
        {"tiny finds", "for k = 1, 10000 do local a = ab:find('b+') end", 32, 35},
        {"tiny matches", "for k = 1, 10000 do local a = ab:match('b') end", 32, 35},
        {"tiny replacements", "for k = 1, 10000 do local a = ab:gsub('b', '') end", 20, 23},
        {"tiny steps of gmatch", "for k = 1, 10000 do for w in ab:gmatch('b') do end end", 11, 13},
        {"a template copied", "for k = 1, 1000 do local a = ab:gsub('b', long) end", 33, 36},
    };
    ASSERT_EQ(run("s300 = ('a'):rep(300) open1000 = ('('):rep(1000) ab = 'ab' long = ('x'):rep(1000) "
                  "kept = ab:gsub('b', long)"),
              kScriptOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int turns = turnsToTheBound(c.statement);
        EXPECT_GE(turns, c.fewestTurns);
        EXPECT_LE(turns, c.mostTurns);
    }
}

TEST_F(Strings, AWaitingCloseEndsLongMatching) {
    script::setScriptLimits({UINT64_MAX, size_t{16} << 20});
    platform::raiseCloseRequest();
    EXPECT_EQ(run("string.find(string.rep('a', 20000), '.-.-.-.-b')"), kScriptRunError);
    EXPECT_TRUE(platform::takeCloseRequest());
    const auto errors = log.lines("ERROR");
    ASSERT_EQ(errors.size(), 1u) << log.text();
    EXPECT_NE(errors[0].find("[string \"test\"]:1: script run stopped: the game is closing"),
              std::string::npos)
        << errors[0];
    // Short matching while a close waits answers as usual.
    platform::raiseCloseRequest();
    EXPECT_EQ(eval("('key=value'):match('=(%w+)')"), "value");
    EXPECT_TRUE(platform::takeCloseRequest());
}

TEST_F(Strings, RepetitionBeyondTheMemoryBoundIsRefusedBeforeItIsMade) {
    script::setScriptLimits({script::ScriptLimits{}.instructions, size_t{16} << 20});
    EXPECT_EQ(
        answer(L, "string.rep('', 2^31 - 1)"),
        "boolean:\"false\" string:\"[string \\\"case\\\"]:1: string.rep: 2147483647 copies are more than "
        "scripts may hold (16777216 bytes)\"");
    EXPECT_EQ(
        answer(L, "string.rep('ab', 2^23 + 1)"),
        "boolean:\"false\" string:\"[string \\\"case\\\"]:1: string.rep: a result of 16777218 bytes is more "
        "than scripts may hold (16777216 bytes)\"");
    // At the bound: the count and the result are allowed (the memory may still run out).
    EXPECT_EQ(eval("#string.rep('', 2^24)"), "0");
    EXPECT_EQ(eval("#string.rep('ab', 2^21)"), "4194304");
    EXPECT_EQ(eval("string.rep('ab', 2^21):sub(-5)"), "babab");
    // In a loop: each call is refused at once.
    EXPECT_EQ(run("for i = 1, 1e4 do pcall(string.rep, '', 2^31 - 1) end"), kScriptOk);
}

// string.upper, lower, reverse, sub and format: every use answers as Lua 5.1's own functions
// answer, texts with zero bytes, texts longer than Lua's buffer block and format's edge cases
// included.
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
