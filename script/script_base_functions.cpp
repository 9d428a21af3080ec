#include "script/script_base_functions.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "script/script_limits.h"
#include "script/script_work.h"

// Errors raised here leave by longjmp: the frames hold plain data only.
namespace script {

namespace {

constexpr int kDecimal = 10;
constexpr int kLowestBase = 2;
constexpr int kHighestBase = 36;
constexpr uint64_t kBytesPerKilobyte = 1024;

int tonumber(lua_State* L) {
    const int base = luaL_optint(L, 2, kDecimal);
    if (base == kDecimal) {
        luaL_checkany(L, 1);
        if (lua_type(L, 1) == LUA_TSTRING) chargeWork(L, rates::kByte, lua_objlen(L, 1));
        if (lua_isnumber(L, 1)) {
            lua_pushnumber(L, lua_tonumber(L, 1));
            return 1;
        }
    } else {
        size_t length = 0;
        const char* text = luaL_checklstring(L, 1, &length);
        luaL_argcheck(L, kLowestBase <= base && base <= kHighestBase, 2, "base out of range");
        chargeWork(L, rates::kByte, length);
        char* rest = nullptr;
        const unsigned long number = std::strtoul(text, &rest, base);
        if (rest != text) {  // at least one digit
            while (std::isspace(static_cast<unsigned char>(*rest))) ++rest;
            if (*rest == '\0') {
                lua_pushnumber(L, static_cast<lua_Number>(number));
                return 1;
            }
        }
    }
    lua_pushnil(L);
    return 1;
}

// The loaded function, or nil and the message.
int loadResult(lua_State* L, int status) {
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int loadstring(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* chunkName = luaL_optstring(L, 2, text);
    chargeWork(L, rates::kSourceByte, length);
    return loadResult(L, luaL_loadbuffer(L, text, length, chunkName));
}

// Each piece the script's reader function hands over is counted as it comes; the reader keeps
// the piece in stack slot 3 while the compiler reads it. An error here is caught by the loader
// and becomes its message; a run that the bound ended ends again at its next instruction.
const char* readPiece(lua_State* L, void*, size_t* size) {
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);
    const char* piece = lua_tolstring(L, 3, size);
    chargeWork(L, rates::kSourceByte, *size);
    return piece;
}

int load(lua_State* L) {
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3);  // the function, the name and the slot of the piece being read
    return loadResult(L, lua_load(L, readPiece, nullptr, chunkName));
}

// A full collection walks the whole heap; a step at most the kilobytes asked for (a step of 0
// takes one small step), and never more than the heap.
uint64_t collectionBytes(int option, int amount) {
    const uint64_t heap = scriptMemoryInUse();
    if (option == LUA_GCCOLLECT) return heap;
    if (option != LUA_GCSTEP) return 0;
    const uint64_t asked = static_cast<uint64_t>(amount > 0 ? amount : 1) * kBytesPerKilobyte;
    return asked < heap ? asked : heap;
}

int collectgarbage(lua_State* L) {
    static const char* const options[] = {"stop", "restart", "collect", "count", "step", "setpause", "setstepmul",
                                          nullptr};
    static const int optionCodes[] = {LUA_GCSTOP,  LUA_GCRESTART, LUA_GCCOLLECT,   LUA_GCCOUNT,
                                      LUA_GCSTEP, LUA_GCSETPAUSE, LUA_GCSETSTEPMUL};
    const int option = optionCodes[luaL_checkoption(L, 1, "collect", options)];
    const int amount = luaL_optint(L, 2, 0);
    chargeWork(L, rates::kByte, collectionBytes(option, amount));
    const int result = lua_gc(L, option, amount);
    switch (option) {
        case LUA_GCCOUNT:
            lua_pushnumber(L, result + static_cast<lua_Number>(lua_gc(L, LUA_GCCOUNTB, 0)) / kBytesPerKilobyte);
            return 1;
        case LUA_GCSTEP:
            lua_pushboolean(L, result);
            return 1;
        default:
            lua_pushnumber(L, result);
            return 1;
    }
}

}  // namespace

void installBaseFunctions(lua_State* L) {
    const luaL_Reg functions[] = {
        {"tonumber", tonumber}, {"loadstring", loadstring}, {"load", load}, {"collectgarbage", collectgarbage}};
    for (const luaL_Reg& function : functions) lua_register(L, function.name, function.func);
}

}  // namespace script
