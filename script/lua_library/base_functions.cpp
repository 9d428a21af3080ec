#include "script/lua_library/base_functions.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "script/lua_library/internal/library_wrappers.h"
#include "script/lua_library/internal/script_positions.h"
#include "script/script_limits.h"
#include "script/script_work.h"

// Errors raised here leave by longjmp, which runs no destructor: the functions keep no object that
// has one in their frames.
namespace script {

namespace {

constexpr uint64_t kBytesPerKilobyte = 1024;
// Lua 5.1's own functions behind the wrappers.
lua_CFunction g_tonumber;
lua_CFunction g_loadstring;
lua_CFunction g_load;
lua_CFunction g_collectgarbage;

// The bytes a conversion reads.
int tonumber(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING) chargeLibraryWork(L, rates::kByte, lua_objlen(L, 1));
    return g_tonumber(L);
}

int loadstring(lua_State* L) {
    size_t length = 0;
    const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &length) : nullptr;
    if (text && isPrecompiledChunk(text, length)) {
        luaL_optstring(L, 2, text);  // a chunk name that is no text is the library's error first
        lua_pushnil(L);
        lua_pushstring(L, kPrecompiledRefusal);
        return 2;
    }
    chargeLibraryWork(L, rates::kSourceByte, length);
    return g_loadstring(L);
}

// The script's reader (upvalue 1) with each piece it returns counted as source. The first piece
// with a byte in it says whether the chunk is precompiled (upvalue 2: whether it has come); a
// refusal raised here is caught by the loader and becomes load's message.
int countedReader(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 0, 1);
    if (!lua_isstring(L, -1)) return 1;  // the end, or a piece the library refuses itself
    size_t length = 0;
    const char* piece = lua_tolstring(L, -1, &length);
    if (length != 0 && !lua_toboolean(L, lua_upvalueindex(2))) {
        lua_pushboolean(L, true);
        lua_replace(L, lua_upvalueindex(2));
        if (isPrecompiledChunk(piece, length)) {
            lua_pushstring(L, kPrecompiledRefusal);
            lua_error(L);
        }
    }
    chargeLibraryWork(L, rates::kSourceByte, length);
    return 1;
}

int load(lua_State* L) {
    if (lua_type(L, 1) == LUA_TFUNCTION) {
        lua_pushvalue(L, 1);
        lua_pushboolean(L, false);
        lua_pushcclosure(L, countedReader, 2);
        lua_replace(L, 1);
    }
    return g_load(L);
}

// A full collection walks the whole heap, a step at most the kilobytes asked for (one when none
// are) and never more than the heap; the other options do no work that grows.
uint64_t collectionBytes(lua_State* L) {
    size_t length = 0;
    const char* option = lua_tolstring(L, 1, &length);  // an option that is a number stays one in text
    if (!option) return lua_isnoneornil(L, 1) ? scriptMemoryInUse() : 0;
    const std::string_view chosen(option, length);
    if (chosen == "collect") return scriptMemoryInUse();
    if (chosen != "step") return 0;
    const int64_t kilobytes = asLibraryInt(lua_tointeger(L, 2));
    return std::min<uint64_t>(scriptMemoryInUse(), static_cast<uint64_t>(std::max<int64_t>(kilobytes, 1)) * kBytesPerKilobyte);
}

int collectgarbage(lua_State* L) {
    const uint64_t bytes = collectionBytes(L);
    if (bytes != 0) chargeLibraryWork(L, rates::kByte, bytes);
    return g_collectgarbage(L);
}

}  // namespace

bool isPrecompiledChunk(const char* text, size_t length) { return length > 0 && text[0] == LUA_SIGNATURE[0]; }

void installBaseFunctions(lua_State* L) {
    wrapLibraryFunction(L, LUA_GLOBALSINDEX, "tonumber", g_tonumber, tonumber);
    wrapLibraryFunction(L, LUA_GLOBALSINDEX, "loadstring", g_loadstring, loadstring);
    wrapLibraryFunction(L, LUA_GLOBALSINDEX, "load", g_load, load);
    wrapLibraryFunction(L, LUA_GLOBALSINDEX, "collectgarbage", g_collectgarbage, collectgarbage);
}

}  // namespace script
