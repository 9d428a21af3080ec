#pragma once
// Internal to the library wrappers: a wrapper is a C function that stands in the library's table
// for Lua 5.1's own function. It checks and counts what the call will do, then runs the library's
// function as a plain C call on the same state, so that the library's function works in the
// wrapper's own call frame: its answers, its errors' "chunk:line:" places and the function names
// in its argument errors stay the library's.
#include <cstdint>
#include <lua.hpp>

#include "script/script_work.h"

namespace script {

// The searcher of script files in package.loaders: the searcher of preloaded modules comes first,
// the native ones after it.
constexpr int kScriptFileSearcher = 2;

// Puts `wrapper` (a closure of the `extra` values on top of the stack, popped) at table[name] (the
// table at a stack index, or LUA_GLOBALSINDEX), keeping the C function that was there in
// `library`: the library's code is one for every state, so a state started later keeps the same
// function there again. Raises when no C function is there: the state starts only with every
// wrapper in place.
inline void wrapLibraryFunction(lua_State* L, int table, const char* name, lua_CFunction& library,
                                lua_CFunction wrapper, int extra = 0) {
    if (table < 0 && table > LUA_REGISTRYINDEX) table += lua_gettop(L) + 1;
    lua_getfield(L, table, name);
    library = lua_tocfunction(L, -1);
    if (!library) luaL_error(L, "the library has no function %s", name);
    lua_pop(L, 1);
    lua_pushcclosure(L, wrapper, extra);
    lua_setfield(L, table, name);
}

// The work of a library call, charged before the call (or right after it, where only its result
// tells), gathered with the run's (chargeRunWork): it may end the run right here (a Lua error).
inline void chargeLibraryWork(lua_State* L, WorkRate rate, uint64_t units) { chargeRunWork(L, rate, units); }

}  // namespace script
