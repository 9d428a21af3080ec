#pragma once
// Coroutines for scripts: the game's createNewThread, resumeThread and yieldThread, and the
// resuming functions of Lua's coroutine library (resume, wrap) in the library's place. Every
// resume notes the thread it runs as the running one, so that a stop of the run reaches it.
#include <lua.hpp>

namespace script {

// Installs createNewThread, resumeThread and yieldThread as globals, and coroutine.resume and
// coroutine.wrap in the library's place.
void registerCoroutineFunctions(lua_State* L);

}  // namespace script
