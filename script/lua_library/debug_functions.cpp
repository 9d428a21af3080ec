#include "script/lua_library/debug_functions.h"

#include "script/lua_library/internal/library_wrappers.h"

namespace script {

namespace {

// The library's own functions the guards hand every other value to; the same in every state.
lua_CFunction g_getMetatable = nullptr;
lua_CFunction g_setMetatable = nullptr;
lua_CFunction g_getEnvironment = nullptr;
lua_CFunction g_setEnvironment = nullptr;
lua_CFunction g_setLocal = nullptr;

// The userdata and C functions whose environments only native code reads.
bool isNativeHeld(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TUSERDATA || lua_iscfunction(L, index);
}

// What getmetatable shows of a userdata: its "__metatable" field, or nil.
int getMetatable(lua_State* L) {
    if (lua_type(L, 1) != LUA_TUSERDATA) return g_getMetatable(L);
    if (!luaL_getmetafield(L, 1, "__metatable")) lua_pushnil(L);
    return 1;
}

int setMetatable(lua_State* L) {
    if (lua_type(L, 1) == LUA_TUSERDATA) return luaL_error(L, "the metatable of a userdata cannot be changed");
    return g_setMetatable(L);
}

int getEnvironment(lua_State* L) {
    if (!isNativeHeld(L, 1)) return g_getEnvironment(L);
    lua_pushnil(L);
    return 1;
}

int setEnvironment(lua_State* L) {
    if (isNativeHeld(L, 1))
        return luaL_error(L, "the environment of a userdata or C function cannot be changed");
    return g_setEnvironment(L);
}

// debug.setlocal ([thread,] level, local, value): a C function reads its stack slots as what it
// put there (`table.sort` ending with a text in place of its table crashed the game).
int setLocal(lua_State* L) {
    const int levelArgument = lua_type(L, 1) == LUA_TTHREAD ? 2 : 1;
    lua_State* thread = levelArgument == 2 ? lua_tothread(L, 1) : L;
    lua_Debug level{};
    if (lua_type(L, levelArgument) == LUA_TNUMBER &&
        lua_getstack(thread, static_cast<int>(lua_tointeger(L, levelArgument)), &level) &&
        lua_getinfo(thread, "S", &level) && level.what && level.what[0] == 'C')
        return luaL_error(L, "the locals of a C function cannot be changed");
    return g_setLocal(L);
}

void guardDebugLibrary(lua_State* L) {
    lua_getglobal(L, LUA_DBLIBNAME);
    if (lua_istable(L, -1)) {
        wrapLibraryFunction(L, -1, "getmetatable", g_getMetatable, getMetatable);
        wrapLibraryFunction(L, -1, "setmetatable", g_setMetatable, setMetatable);
        wrapLibraryFunction(L, -1, "getfenv", g_getEnvironment, getEnvironment);
        wrapLibraryFunction(L, -1, "setfenv", g_setEnvironment, setEnvironment);
        wrapLibraryFunction(L, -1, "setlocal", g_setLocal, setLocal);
        lua_pushnil(L);
        lua_setfield(L, -2, "getregistry");
    }
    lua_pop(L, 1);
}

// The io library's handle metatable is its own "__index"; the handles get a table of their
// methods instead, and the metatable is protected.
void closeFileMetatable(lua_State* L) {
    luaL_getmetatable(L, LUA_FILEHANDLE);
    if (lua_istable(L, -1)) {
        lua_newtable(L);
        lua_pushnil(L);
        while (lua_next(L, -3)) {
            const bool selfReference = lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, -4);
            if (selfReference) {
                lua_pop(L, 1);
                continue;
            }
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -4);
        }
        lua_setfield(L, -2, "__index");
        lua_pushliteral(L, LUA_FILEHANDLE);
        lua_setfield(L, -2, "__metatable");
    }
    lua_pop(L, 1);
}

void closeNativeLoading(lua_State* L) {
    lua_getglobal(L, LUA_LOADLIBNAME);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, "loadlib");
        lua_getfield(L, -1, "loaders");
        if (lua_istable(L, -1)) {
            for (int i = static_cast<int>(lua_objlen(L, -1)); i > kScriptFileSearcher; --i) {
                lua_pushnil(L);
                lua_rawseti(L, -2, i);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// The count hook bounds every run; a script may not take it away.
int refuseSetHook(lua_State* L) { return luaL_error(L, "debug.sethook is not available to game scripts"); }

}  // namespace

void refuseHookChanges(lua_State* L) {
    lua_getglobal(L, LUA_DBLIBNAME);
    lua_pushcfunction(L, refuseSetHook);
    lua_setfield(L, -2, "sethook");
    lua_pop(L, 1);
}

void closeMetatables(lua_State* L) {
    lua_pushnil(L);
    lua_setglobal(L, "newproxy");
    guardDebugLibrary(L);
    closeFileMetatable(L);
    closeNativeLoading(L);
}

}  // namespace script
