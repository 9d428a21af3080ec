#pragma once
// Internal to the script core's library functions: a number a script gives as a position.
#include <cmath>
#include <cstdint>
#include <lua.hpp>

namespace script {

// Positions beyond this are no positions any table or text can hold; clamping to it keeps range
// arithmetic in 64 bits without overflow, and every position a double holds exactly.
constexpr int64_t kFarthestPosition = int64_t{1} << 53;

// Cut toward zero, as Lua 5.1 reads an integer, but never wrapped nor undefined: NaN is 0, and a
// number beyond the farthest position is the farthest position.
inline int64_t toPosition(lua_Number number) {
    if (std::isnan(number)) return 0;
    const double cut = std::trunc(number);
    if (cut > static_cast<double>(kFarthestPosition)) return kFarthestPosition;
    if (cut < -static_cast<double>(kFarthestPosition)) return -kFarthestPosition;
    return static_cast<int64_t>(cut);
}

inline int64_t checkPosition(lua_State* L, int arg) { return toPosition(luaL_checknumber(L, arg)); }

inline int64_t optPosition(lua_State* L, int arg, int64_t fallback) {
    return lua_isnoneornil(L, arg) ? fallback : checkPosition(L, arg);
}

}  // namespace script
