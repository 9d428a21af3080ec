// The scripts' string.find, match, gmatch and gsub against Lua 5.1's own functions, on everyday
// patterns of a level script: a Lua loop of 1000 calls per iteration in a plain state of each kind,
// so each figure is one call with its reading of the pattern, its matching and its results.
//
//   script_patterns_bench [Google Benchmark flags]    the times of both, per call
//   script_patterns_bench --once CASE game|stock N    N calls, for callgrind: two counts give the
//                                                     instructions of one call
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/lua_library/string_functions.h"
#include "script/script_limits.h"

namespace {

constexpr int kCallsPerIteration = 1000;

struct PatternCase {
    const char* name;
    const char* subject;  // Lua expression
    const char* call;     // of s
};

constexpr PatternCase kCases[] = {
    {"loop_only", "'x'", "s:len()"},  // the loop and a call of Lua's own: what every row holds besides
    {"find_key", "('word '):rep(16) .. 'x = 42'", "s:find('x = (%d+)')"},
    {"find_digits", "('word '):rep(16) .. 'x = 42'", "s:find('%d+')"},
    {"match_key_value", "'key = value'", "s:match('^(%w+)%s*=%s*(%w+)$')"},
    {"match_file_name", "'data/levels/intro_update.lua'", "s:match('([^/]+)%.lua$')"},
    {"gsub_trim", "'   trim me please   '", "s:gsub('^%s*(.-)%s*$', '%1')"},
    {"gsub_vowels", "('the quick brown fox '):rep(4)", "s:gsub('[aeiou]', '')"},
    {"gsub_function", "'a=1, b=2, c=3'", "s:gsub('(%w+)=(%w+)', function(k, v) return v end)"},
    {"gmatch_words", "('the quick brown fox '):rep(4)", "for w in s:gmatch('%a+') do end"},
    {"find_balanced", "'call(f(a, b), c) + rest'", "s:find('%b()')"},
};

const PatternCase* findCase(const char* name) {
    for (const PatternCase& c : kCases)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

// A plain state with the standard libraries, and the game's pattern functions in place of Lua's
// own when asked; the case's loop as a function of its call count.
class Runner {
public:
    Runner(const PatternCase& c, bool game) : L(luaL_newstate()) {
        luaL_openlibs(L);
        if (game) {
            // No bound: the figures are the work, not its end.
            script::setScriptLimits({UINT64_MAX, SIZE_MAX});
            script::installStringFunctions(L);
        }
        const std::string source = std::string("local s = ") + c.subject +
                                   " return function(n) for i = 1, n do " + c.call + " end end";
        if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) fail();
        loop = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~Runner() { lua_close(L); }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    void run(int calls) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_pushinteger(L, calls);
        if (lua_pcall(L, 1, 0, 0) != 0) fail();
    }

private:
    [[noreturn]] void fail() {
        std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
        std::abort();
    }
    lua_State* L;
    int loop = LUA_NOREF;
};

void runCase(benchmark::State& state, const PatternCase* c, bool game) {
    Runner runner(*c, game);
    runner.run(kCallsPerIteration);
    for (auto _ : state) runner.run(kCallsPerIteration);
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerIteration,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--once") == 0) {
        const PatternCase* c = findCase(argv[2]);
        const bool game = std::strcmp(argv[3], "game") == 0;
        if (!c || (!game && std::strcmp(argv[3], "stock") != 0)) {
            std::fprintf(stderr, "usage: --once CASE game|stock COUNT\n");
            return 2;
        }
        Runner(*c, game).run(std::atoi(argv[4]));
        return 0;
    }
    for (const PatternCase& c : kCases) {
        benchmark::RegisterBenchmark((std::string("game/") + c.name).c_str(), runCase, &c, true);
        benchmark::RegisterBenchmark((std::string("stock/") + c.name).c_str(), runCase, &c, false);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
