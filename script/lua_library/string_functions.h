#pragma once
// The scripts' `string` table as the game replaces and wraps it.
//
// The string functions that search with patterns or repeat text are the game's own. `find`,
// `match`, `gmatch` (and its old name `gfind`) and `gsub` give Lua 5.1's answers and errors, but
// read the pattern once into a flat list of items and match it without recursion: each item that
// may take another number of bytes leaves a choice to come back to, up to a fixed depth (Lua 5.1's
// matcher recurses once per quantified item and capture without a limit, until the C stack
// overflows), and the matching counts its work against the run's instruction bound (Lua 5.1's
// backtracks in C, where the count hook never looks). `rep` refuses a count or a result beyond the
// scripts' memory bound before it makes anything, and its copying counts against the instruction
// bound too.
//
// The string functions that make a new text out of a whole text are metered: `upper`, `lower`,
// `reverse`, `sub` and `format` are Lua 5.1's own behind wrappers that count the bytes they read
// and write against the running call's instruction bound (Lua 5.1 walks them in C, where the count
// hook never looks: a loop of `s:upper()` over a 32 MiB string takes 0.12 s a step at ten
// instructions a step, and would reach the bound after weeks; `s:sub(2)` makes nothing new when
// the state already holds its result, so not even the bytes it allocates count it).
#include <lua.hpp>

namespace script {

// Puts the game's functions into the `string` table (strings' methods index the same table).
// Raises on a state without memory, so it runs inside the state's protected opening.
void installStringFunctions(lua_State* L);

// Wraps the functions of the `string` table. Raises on a state without memory, so it runs inside
// the state's protected opening, after the libraries are open.
void installTextFunctions(lua_State* L);

}  // namespace script
