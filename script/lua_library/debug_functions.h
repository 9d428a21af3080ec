#pragma once
// The scripts' `debug` table as the game guards it, and the other closings of the same rule.
//
// `debug.sethook` is an error: the count hook bounds every run (script/script_limits.h).
//
// No script gets a finalizer of its own. Lua 5.1 runs a userdata's "__gc" with hooks off, so
// neither the instruction bound nor the run watch could end a finalizer that loops; a level script
// needs none. This closes every way the standard libraries offer to one:
// - `newproxy` (a userdata with a fresh metatable) is not offered;
// - the metatable of the io library's file handles is protected and no longer its own "__index"
//   (the handles index a separate table of their methods); the game's classes protect theirs
//   where they are built (script/script_binding.cpp);
// - the debug library neither hands out nor changes a userdata's metatable, nor the environment
//   of a userdata or C function (the io functions keep there the C function a handle closes
//   with, which its finalizer calls); `debug.getregistry`, which holds the metatables by name, is
//   not offered (a C function's upvalues the library itself keeps from scripts);
// - `package.loadlib` and the searchers of native modules are not offered: a native library
//   (Lua's own among them) could open the base library again, with `newproxy`.
// Tables and strings keep the stock behaviour throughout (a table's "__gc" never runs in 5.1).
// Besides, `debug.setlocal` does not change a C function's stack slots, which crashed the game.
#include <lua.hpp>

namespace script {

// Each runs on a state whose standard libraries are open, before any script.
void refuseHookChanges(lua_State* L);
void closeMetatables(lua_State* L);

}  // namespace script
