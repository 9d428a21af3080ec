#include "script/lua_library/coroutine_functions.h"

#include "script/internal/script_state.h"
#include "script/script_limits.h"

namespace {

// The library's coroutine.create: it checks the function and makes the thread for wrap.
lua_CFunction g_createThread = nullptr;

// Runs the thread with the `given` values on its stack until it yields, returns or fails, as
// the running thread of the run meanwhile. Returns lua_resume's status.
int runThread(lua_State* L, lua_State* thread, int given) {
    lua_setlevel(L, thread);
    script::noteThreadRuns(thread);
    const int status = lua_resume(thread, given);
    script::noteThreadRuns(L);
    return status;
}

int createNewThread(lua_State* L) {
    lua_State* thread = lua_newthread(L);
    // The thread keeps itself as its first stack value, below the function it will run.
    lua_pushvalue(L, -1);
    lua_xmove(L, thread, 1);
    return 1;
}

int resumeFailure(lua_State* L, const char* text) {
    lua_pushstring(L, text);
    return 1;
}

// (thread, function, arguments...) for a new thread, (thread, values...) for a suspended one.
// Returns the last value the thread yielded or returned, or its error message.
int resumeThread(lua_State* L) {
    lua_State* thread = lua_tothread(L, 1);
    if (!thread) return luaL_typerror(L, 1, "thread");
    if (thread == L) return resumeFailure(L, "cannot resume non-suspended coroutine");
    int given = lua_gettop(L) - 1;
    if (!lua_checkstack(thread, given + LUA_MINSTACK))
        return resumeFailure(L, "too many arguments to resume");
    bool suspended = lua_status(thread) == LUA_YIELD;
    lua_xmove(L, thread, given);
    // A new thread holds itself and the function below the arguments; a suspended one gets every
    // value as a result of its yield.
    int argumentCount = suspended ? given : lua_gettop(thread) - 2;
    if (argumentCount < 0) {
        lua_settop(thread, lua_gettop(thread) - given);
        return resumeFailure(L, "cannot resume dead coroutine");
    }
    lua_State* previous = script::setCurrentScriptState(thread);
    runThread(L, thread, argumentCount);
    script::setCurrentScriptState(previous);
    int left = lua_gettop(thread);
    if (!lua_checkstack(L, left + 1)) {
        lua_settop(thread, 0);
        return resumeFailure(L, "too many results to resume");
    }
    lua_xmove(thread, L, left);
    if (left == 0) lua_pushvalue(L, 1);
    return 1;
}

int yieldThread(lua_State* L) { return lua_yield(L, lua_gettop(L)); }

// Why a thread of Lua's coroutine library cannot be resumed now, in the library's words; null
// when it can: a suspended thread, or one made and not yet run.
const char* libraryResumeRefusal(lua_State* L, lua_State* thread) {
    if (thread == L) return "cannot resume running coroutine";
    switch (lua_status(thread)) {
        case LUA_YIELD:
            return nullptr;
        case 0: {
            lua_Debug frame{};
            if (lua_getstack(thread, 0, &frame)) return "cannot resume normal coroutine";
            return lua_gettop(thread) == 0 ? "cannot resume dead coroutine" : nullptr;
        }
        default:
            return "cannot resume dead coroutine";
    }
}

// Resumes a thread of Lua's coroutine library with the top `given` values of L's stack: leaves
// the values it yielded or returned on L's stack and answers their count, or leaves its error
// (or why it could not run) and answers -1.
int resumeLibraryThread(lua_State* L, lua_State* thread, int given) {
    if (const char* refusal = libraryResumeRefusal(L, thread)) {
        lua_pushstring(L, refusal);
        return -1;
    }
    if (!lua_checkstack(thread, given)) luaL_error(L, "too many arguments to resume");
    lua_xmove(L, thread, given);
    const int status = runThread(L, thread, given);
    if (status != 0 && status != LUA_YIELD) {
        lua_xmove(thread, L, 1);
        return -1;
    }
    const int results = lua_gettop(thread);
    if (!lua_checkstack(L, results + 1)) luaL_error(L, "too many results to resume");
    lua_xmove(thread, L, results);
    return results;
}

// coroutine.resume(co, ...): true and the values, or false and the error.
int resume(lua_State* L) {
    lua_State* thread = lua_tothread(L, 1);
    luaL_argcheck(L, thread, 1, "coroutine expected");
    const int results = resumeLibraryThread(L, thread, lua_gettop(L) - 1);
    lua_pushboolean(L, results >= 0);
    if (results < 0) {
        lua_insert(L, -2);
        return 2;
    }
    lua_insert(L, -(results + 1));
    return results + 1;
}

// The function coroutine.wrap makes (its thread the upvalue): the values, or the error raised
// again where the function was called.
int resumeWrapped(lua_State* L) {
    lua_State* thread = lua_tothread(L, lua_upvalueindex(1));
    const int results = resumeLibraryThread(L, thread, lua_gettop(L));
    if (results >= 0) return results;
    if (lua_isstring(L, -1)) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

int wrap(lua_State* L) {
    g_createThread(L);  // leaves the thread on top, or raises the library's argument error
    lua_pushcclosure(L, resumeWrapped, 1);
    return 1;
}

}  // namespace

namespace script {

void registerCoroutineFunctions(lua_State* L) {
    lua_register(L, "createNewThread", createNewThread);
    lua_register(L, "resumeThread", resumeThread);
    lua_register(L, "yieldThread", yieldThread);
    lua_getglobal(L, LUA_COLIBNAME);
    lua_getfield(L, -1, "create");
    g_createThread = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (!g_createThread) luaL_error(L, "the library has no function create");
    lua_pushcfunction(L, resume);
    lua_setfield(L, -2, "resume");
    lua_pushcfunction(L, wrap);
    lua_setfield(L, -2, "wrap");
    lua_pop(L, 1);
}

}  // namespace script
