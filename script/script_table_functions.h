#pragma once
// `unpack` and the `table` library's functions that take positions or walk a table, replaced in
// the scripts' state by the game's own. They answer as Lua 5.1's do, with two differences that
// keep a script from crashing or freezing the game: positions are held in 64 bits, so no range
// overflows (Lua 5.1's `unpack` counts `e - i + 1` in an int, and past 2^31 values its guard lets
// it push beyond the stack), and every element moved, visited or compared counts against the
// running call's instruction bound (Lua 5.1 walks in C, where the count hook never looks: a
// `table.insert` at position -2^31 shifts for minutes).
#include <lua.hpp>

namespace script {

// Sets the global `unpack` and the functions of the `table` table. Raises on a state without
// memory, so it runs inside the state's protected opening.
void installTableFunctions(lua_State* L);

}  // namespace script
