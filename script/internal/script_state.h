#pragma once
// Internal to the script core: switching the current state while a coroutine runs.
#include <lua.hpp>

namespace script {

// Returns the state that was current.
lua_State* setCurrentScriptState(lua_State* L);

}  // namespace script
