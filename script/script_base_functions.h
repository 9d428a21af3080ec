#pragma once
// The base functions whose work grows with their argument, replaced in the scripts' state by the
// game's own: `tonumber`, `loadstring`, `load` and `collectgarbage`. They answer as Lua 5.1's do,
// but count their work against the running call's instruction bound (Lua 5.1 does it in C,
// where the count hook never looks): the bytes a conversion reads, the source a chunk is
// compiled from, and the heap a full collection walks.
#include <lua.hpp>

namespace script {

// Sets the globals. Raises on a state without memory, so it runs inside the state's protected
// opening.
void installBaseFunctions(lua_State* L);

}  // namespace script
