// The library functions whose work the game meters (string, table and base functions), each
// called in a Lua loop in the game's state and in a plain state of the system's Lua 5.1 beside
// it, so that the metering's cost shows as the ratio of the two.
//
//   script_library_bench [Google Benchmark flags]   the time per call in either state
//   script_library_bench --once CALL game|bare|stock N   one loop of N calls, for callgrind: two
//                                      counts give the instructions per iteration, and the case
//                                      "empty" the loop's own share (the collector stopped)
//
// "bare" is the game's state with Lua 5.1's own functions put back in place of the wrappers: the
// same allocator and hook, so that game against bare is the wrappers' cost alone, and bare against
// stock what the game's state costs around any call (its allocator counting bytes). The game's
// state keeps its instruction and memory bounds. The plain state gets a count hook of the same interval that does nothing, so that both
// interpreters count down on every instruction alike and the difference is the metering alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/script_core.h"
#include "script/script_limits.h"

namespace {

constexpr int kCallsPerIteration = 1000;
constexpr unsigned kNoProcessorGraceMs = 3'600'000;

// The values the calls work on, made once in each state.
constexpr const char* kSetup = R"(
text = ('Hello, World! 123 '):rep(4)
ten = {} for i = 1, 10 do ten[i] = 'piece' .. i end
thousand = {} for i = 1, 1000 do thousand[i] = 'piece' .. i end
hundred = {} for i = 1, 100 do hundred[i] = (i * 37) % 101 end
function descending(a, b) return a > b end
function nothing() end
)";

struct Case {
    const char* name;
    const char* call;
};

constexpr Case kCases[] = {
    {"empty", ""},
    {"upper", "text:upper()"},
    {"lower", "text:lower()"},
    {"reverse", "text:reverse()"},
    {"sub", "text:sub(3, 40)"},
    {"format", "string.format('%s=%d (%5.2f)', 'key', 42, 3.5)"},
    {"format_q", "string.format('%q', text)"},
    {"tonumber", "tonumber('12345')"},
    {"tonumber_base", "tonumber('ff', 16)"},
    {"loadstring", "loadstring('return 1')"},
    {"collectgarbage_count", "collectgarbage('count')"},
    {"unpack_10", "unpack(ten)"},
    {"insert_remove", "table.insert(ten, 1, 'x') table.remove(ten, 1)"},
    {"remove_last", "ten[11] = 'x' table.remove(ten)"},
    {"concat_10", "table.concat(ten)"},
    {"concat_1000", "table.concat(thousand, ',')"},
    {"maxn_10", "table.maxn(ten)"},
    {"foreachi_10", "table.foreachi(ten, nothing)"},
    {"sort_100", "table.sort(hundred)"},
    {"sort_100_order", "table.sort(hundred, descending)"},
};

void noHook(lua_State*, lua_Debug*) {}

lua_State* stockState() {
    static lua_State* state = [] {
        lua_State* L = luaL_newstate();
        if (!L) std::abort();
        luaL_openlibs(L);
        lua_sethook(L, noHook, LUA_MASKCOUNT, script::kHookInterval);
        if (luaL_dostring(L, kSetup) != 0) std::abort();
        return L;
    }();
    return state;
}

void startGameState() {
    static const bool started = [] {
        // Under callgrind a run takes fifty times its processor time: the watch over it would
        // end the longer loops.
        script::ScriptLimits limits;
        limits.processorGraceMs = kNoProcessorGraceMs;
        script::setScriptLimits(limits);
        if (!startScriptState() || runScriptBuffer(kSetup, 0, "bench") != kScriptOk) std::abort();
        return true;
    }();
    (void)started;
}

// The functions the game wraps, as (table, name); a null table is the globals.
constexpr const char* kWrapped[][2] = {
    {nullptr, "unpack"},  {nullptr, "tonumber"}, {nullptr, "loadstring"}, {nullptr, "load"},
    {nullptr, "collectgarbage"}, {"string", "upper"}, {"string", "lower"}, {"string", "reverse"},
    {"string", "sub"},    {"string", "format"},  {"table", "insert"},     {"table", "remove"},
    {"table", "concat"},  {"table", "maxn"},     {"table", "sort"},       {"table", "foreach"},
    {"table", "foreachi"},
};

// Lua 5.1's own functions, taken from the plain state, in place of the game's wrappers.
void unwrapGameState() {
    lua_State* library = stockState();
    lua_State* L = currentScriptState();
    for (const auto& function : kWrapped) {
        lua_State* states[] = {library, L};
        for (lua_State* state : states) {
            if (function[0])
                lua_getglobal(state, function[0]);
            else
                lua_pushvalue(state, LUA_GLOBALSINDEX);
        }
        lua_getfield(library, -1, function[1]);
        lua_pushcfunction(L, lua_tocfunction(library, -1));
        lua_setfield(L, -2, function[1]);
        lua_settop(library, 0);
        lua_settop(L, 0);
    }
}

std::string loopOf(const Case& c, long count) {
    return "for i = 1, " + std::to_string(count) + " do " + c.call + " end";
}

// One loop run as the game runs a script (its bounds in force) or in the plain state.
[[gnu::noinline]] void runLoop(bool game, const std::string& loop) {
    if (game) {
        if (runScriptBuffer(loop.c_str(), loop.size(), "bench") != kScriptOk) std::abort();
    } else if (luaL_dostring(stockState(), loop.c_str()) != 0) {
        std::abort();
    }
}

void benchCase(benchmark::State& state, const Case& c, bool game) {
    if (game) startGameState();
    const std::string loop = loopOf(c, kCallsPerIteration);
    for (auto _ : state) runLoop(game, loop);
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

int runOnce(const char* name, const char* where, long count) {
    for (const Case& c : kCases) {
        if (std::strcmp(c.name, name) != 0) continue;
        const bool bare = std::strcmp(where, "bare") == 0;
        const bool game = bare || std::strcmp(where, "game") == 0;
        if (game) startGameState();
        if (bare) unwrapGameState();
        // The collector stopped: the two states' heaps differ in size, and so would the
        // collections their garbage brings; what is measured is the calls alone.
        runLoop(game, "collectgarbage('stop')");
        runLoop(game, loopOf(c, count));
        return 0;
    }
    std::fprintf(stderr, "no case %s\n", name);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--once") == 0) return runOnce(argv[2], argv[3], std::atol(argv[4]));
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark((std::string(c.name) + "/game").c_str(), benchCase, c, true);
        benchmark::RegisterBenchmark((std::string(c.name) + "/stock").c_str(), benchCase, c, false);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
