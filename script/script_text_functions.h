#pragma once
// The string functions that make a new text out of a whole text, metered in the scripts' `string`
// table: `upper`, `lower`, `reverse`, `sub` and `format` are Lua 5.1's own behind wrappers that
// count the bytes they read and write against the running call's instruction bound (Lua 5.1
// walks them in C, where the count hook never looks: a loop of `s:upper()` over a 32 MiB string
// takes 0.12 s a step at ten instructions a step, and would reach the bound after weeks; `s:sub(2)`
// makes nothing new when the state already holds its result, so not even the bytes it allocates
// count it).
#include <lua.hpp>

namespace script {

// Wraps the functions of the `string` table (strings' methods index the same table). Raises on a
// state without memory, so it runs inside the state's protected opening, after the libraries
// are open.
void installTextFunctions(lua_State* L);

}  // namespace script
