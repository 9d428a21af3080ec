#pragma once
// Internal to the library wrappers: a position a script gives, read as Lua 5.1's table functions
// read it (its integer conversion, then kept in a C int), so that a wrapper reckons the range the
// library will walk, not the one the script meant.
#include <cstdint>
#include <lua.hpp>

namespace script {

// The integer cut down to an int by its low 32 bits, as the library's conversion to int does;
// wider than an int in the result only so that range arithmetic on it cannot overflow.
inline int64_t asLibraryInt(lua_Integer value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The argument as the library reads a position (raising its own error for a non-number).
inline int64_t checkLibraryInt(lua_State* L, int arg) { return asLibraryInt(luaL_checkinteger(L, arg)); }

inline int64_t optLibraryInt(lua_State* L, int arg, int64_t fallback) {
    return lua_isnoneornil(L, arg) ? fallback : checkLibraryInt(L, arg);
}

// A table's border as the library takes it.
inline int64_t libraryLength(lua_State* L, int arg) { return asLibraryInt(static_cast<lua_Integer>(lua_objlen(L, arg))); }

}  // namespace script
