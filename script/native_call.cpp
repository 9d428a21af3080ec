#include "script/native_call.h"

namespace script {

namespace {

// The call `runNative` is about to make: Lua runs no script between the call's start and the
// function's take, so one slot serves every nesting.
struct PendingCall {
    lua_CFunction function = nullptr;
    void* data = nullptr;
};
PendingCall g_pending;

constexpr const char* kRefusal = "this function is the game's own and cannot be called from a script";

}  // namespace

int runNative(lua_State* L, lua_CFunction function, void* data) {
    g_pending = {function, data};
    const int status = lua_cpcall(L, function, nullptr);
    // Left when lua_cpcall could not start the call (no memory for it).
    g_pending = {};
    return status;
}

void* takeNativeData(lua_State* L, lua_CFunction self) {
    if (!self || g_pending.function != self) luaL_error(L, kRefusal);
    void* data = g_pending.data;
    g_pending = {};
    return data;
}

}  // namespace script
