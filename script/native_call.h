#pragma once
// The game's own C functions that it runs protected on the script state (lua_cpcall) with data of
// its own: a script can still reach such a function while it runs (a script function it calls
// finds it with `debug.getinfo(level, "f")`) and keep it. Lua hands a C function its data as
// an argument, which a script calling the kept function gives as it likes (a number, a stale
// pointer, a file handle), so the data goes past Lua instead: `runNative` keeps it for the one
// call it makes, and the function takes it with `takeNativeData`. A call of the function made any
// other way, or a second take, is a script error.
//
// Two rules keep the one slot of the pending call sound:
// - the take is the called function's first act, before anything that may run a script (a Lua
//   call, a metamethod, an allocation that may collect and so run a finalizer): a script that ran
//   between the call's start and the take could make a call of its own meanwhile;
// - every state it serves is run on the main thread, as all scripts are: the slot is no one
//   thread's own and is not guarded.
#include <lua.hpp>

namespace script {

// lua_cpcall of `function` with `data` kept for it; the status as lua_cpcall returns it. Nests.
int runNative(lua_State* L, lua_CFunction function, void* data);

// The data `runNative` keeps for `self`, the function calling; raises a Lua error when the call
// was not made by `runNative` (nothing may be unwound in the caller's frame then).
void* takeNativeData(lua_State* L, lua_CFunction self);

template <class T>
T* takeNativeData(lua_State* L, lua_CFunction self) {
    return static_cast<T*>(takeNativeData(L, self));
}

}  // namespace script
