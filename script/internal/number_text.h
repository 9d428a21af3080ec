#pragma once
#include <cstdio>
#include <lua.hpp>
#include <string>

namespace script {

// A number as Lua writes it (tostring, ..), made without a Lua allocation: usable where an error
// may not be raised, and after the state ran out of memory.
inline std::string numberText(lua_Number number) {
    char buffer[LUAI_MAXNUMBER2STR];
    std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT, number);
    return buffer;
}

}  // namespace script
