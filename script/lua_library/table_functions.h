#pragma once
// `unpack` and the `table` library's functions that take positions or walk a table, metered in
// the scripts' state: each is Lua 5.1's own function behind a wrapper that counts the elements it
// will move, visit, push or compare against the running call's instruction bound (Lua 5.1 walks
// them in C, where the count hook never looks: a `table.insert` at position -2^31 shifts for
// minutes), and refuses an `unpack` range the stack cannot take (Lua 5.1 counts it in an int, and
// past 2^31 values its guard lets it push beyond the stack). `maxn` is the game's own.
#include <lua.hpp>

namespace script {

// Wraps the global `unpack` and the functions of the `table` table. Raises on a state without
// memory, so it runs inside the state's protected opening, after the libraries are open.
void installTableFunctions(lua_State* L);

}  // namespace script
