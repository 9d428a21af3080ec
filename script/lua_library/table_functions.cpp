#include "script/lua_library/table_functions.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "script/lua_library/internal/library_wrappers.h"
#include "script/lua_library/internal/script_positions.h"
#include "script/script_limits.h"
#include "script/script_work.h"

// Errors raised here leave by longjmp: the frames hold plain data only.
namespace script {

namespace {

// The least a table spends on one element (a value of its array part): no table the scripts'
// memory holds has more elements than its bound over this.
constexpr uint64_t kSmallestElementBytes = 16;
// maxn counts the keys it walks in blocks of this many.
constexpr uint64_t kKeysPerCharge = 4096;

// Lua 5.1's own functions behind the wrappers.
lua_CFunction g_unpack;
lua_CFunction g_insert;
lua_CFunction g_remove;
lua_CFunction g_concat;
lua_CFunction g_foreach;
lua_CFunction g_foreachi;
lua_CFunction g_sort;

// The library keeps the count of a range in an int and pushes that many values; past an int the
// count overflows and its guard lets it push beyond the stack. A whole table (no positions given)
// is no such range: no table the state can hold has 2^31 elements.
int unpack(lua_State* L) {
    if (lua_gettop(L) > 1) {
        luaL_checktype(L, 1, LUA_TTABLE);
        const int64_t first = optLibraryInt(L, 2, 1);
        const int64_t last = lua_isnoneornil(L, 3) ? libraryLength(L, 1) : checkLibraryInt(L, 3);
        if (last - first + 1 > INT_MAX) return luaL_error(L, "too many results to unpack");
    }
    const int results = g_unpack(L);  // a count the stack cannot take is its own error
    chargeLibraryWork(L, rates::kElement, static_cast<uint64_t>(results));
    return results;
}

// Inserting at a position below the end moves every element from there up by one.
int insert(lua_State* L) {
    if (lua_gettop(L) == 3 && lua_type(L, 1) == LUA_TTABLE) {
        const int64_t end = libraryLength(L, 1) + 1;
        const int64_t position = checkLibraryInt(L, 2);
        if (position < end) chargeLibraryWork(L, rates::kElement, static_cast<uint64_t>(end - position));
    }
    return g_insert(L);
}

// Removing inside the array moves every element above it down by one. Without a position the
// last element goes and nothing moves: the call is the library's alone, with no look at the table.
int remove(lua_State* L) {
    if (lua_gettop(L) >= 2 && lua_type(L, 1) == LUA_TTABLE) {
        const int64_t end = libraryLength(L, 1);
        const int64_t position = optLibraryInt(L, 2, end);
        if (position >= 1 && position < end)
            chargeLibraryWork(L, rates::kElement, static_cast<uint64_t>(end - position));
    }
    return g_remove(L);
}

// How many elements concat's walk from first to last can take: it stops at the first that is no
// text. A range starting inside the array ends at the border's nil at the latest; one starting
// elsewhere (a hole past the border, positions below 1) goes on only when its first element is
// there, and then at most as far as the scripts' memory can hold elements.
uint64_t concatWalk(lua_State* L, int64_t first, int64_t last, int64_t length) {
    if (first > last) return 0;
    int64_t end = last;
    if (first >= 1 && first <= length + 1) {
        end = std::min(last, length + 1);
    } else {
        lua_rawgeti(L, 1, static_cast<int>(first));
        const bool isText = lua_isstring(L, -1);
        lua_pop(L, 1);
        if (!isText) return 1;
        const int64_t heldAtMost = static_cast<int64_t>(scriptLimits().memoryBytes / kSmallestElementBytes);
        end = std::min(last, first + heldAtMost);
    }
    return static_cast<uint64_t>(end - first + 1);
}

// The elements before the call; the bytes joined after it, from the result (the state may hold
// that text already, and then makes nothing the allocator could count).
int concat(lua_State* L) {
    const int separator = lua_type(L, 2);
    const bool separatorIsText = separator <= LUA_TNIL || separator == LUA_TSTRING || separator == LUA_TNUMBER;
    if (lua_type(L, 1) != LUA_TTABLE || !separatorIsText) return g_concat(L);
    const int64_t length = libraryLength(L, 1);
    if (lua_gettop(L) <= 2) {
        chargeLibraryWork(L, rates::kElement, static_cast<uint64_t>(std::max<int64_t>(length, 0)));
    } else {
        const int64_t first = optLibraryInt(L, 3, 1);
        chargeLibraryWork(L, rates::kElement, concatWalk(L, first, optLibraryInt(L, 4, length), length));
    }
    const int results = g_concat(L);
    chargeLibraryWork(L, rates::kByte, lua_objlen(L, -1));
    return results;
}

// The largest positive number among the keys, 0 when there is none: every key is visited.
int maxn(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_Number largest = 0;
    uint64_t uncharged = 0;
    for (lua_pushnil(L); lua_next(L, 1) != 0; lua_pop(L, 1)) {
        if (lua_type(L, -2) == LUA_TNUMBER) largest = std::max(largest, lua_tonumber(L, -2));
        if (++uncharged == kKeysPerCharge) {
            chargeLibraryWork(L, rates::kElement, uncharged);
            uncharged = 0;
        }
    }
    chargeLibraryWork(L, rates::kElement, uncharged);
    lua_pushnumber(L, largest);
    return 1;
}

// A C function the script hands over (upvalue 1), called with this call's arguments and one
// result, each call counted as `rate`.
template <const WorkRate& rate>
int countedCall(lua_State* L) {
    chargeLibraryWork(L, rate, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// The library calls the function at `arg` from C, where the count hook sees nothing of a C
// function's call: such a function is put in a counting closure. A script function is counted by
// the hook already (each of its calls runs one instruction at least) and is left as it is.
void countCallsOfCFunction(lua_State* L, int arg, lua_CFunction counted) {
    if (!lua_iscfunction(L, arg)) return;
    lua_pushvalue(L, arg);
    lua_pushcclosure(L, counted, 1);
    lua_replace(L, arg);
}

// foreach and foreachi: each element is one call of the script's function.
template <lua_CFunction& library>
int forEach(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTABLE) countCallsOfCFunction(L, 2, countedCall<rates::kElement>);
    return library(L);
}

// The order the library sorts by when the script gives none, counted one comparison a call.
int countedLessThan(lua_State* L) {
    chargeLibraryWork(L, rates::kComparison, 1);
    lua_pushboolean(L, lua_lessthan(L, 1, 2));
    return 1;
}

// The library sorts with an order function that counts: its own comparisons in its own order.
// An argument 2 that is no function is left to the library's own error.
int sort(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTABLE) {
        if (lua_isnoneornil(L, 2)) {
            lua_settop(L, std::max(lua_gettop(L), 2));
            lua_pushvalue(L, lua_upvalueindex(1));
            lua_replace(L, 2);
        } else {
            countCallsOfCFunction(L, 2, countedCall<rates::kComparison>);
        }
    }
    return g_sort(L);
}

}  // namespace

void installTableFunctions(lua_State* L) {
    wrapLibraryFunction(L, LUA_GLOBALSINDEX, "unpack", g_unpack, unpack);
    lua_getglobal(L, LUA_TABLIBNAME);
    const int table = lua_gettop(L);
    wrapLibraryFunction(L, table, "insert", g_insert, insert);
    wrapLibraryFunction(L, table, "remove", g_remove, remove);
    wrapLibraryFunction(L, table, "concat", g_concat, concat);
    wrapLibraryFunction(L, table, "foreach", g_foreach, forEach<g_foreach>);
    wrapLibraryFunction(L, table, "foreachi", g_foreachi, forEach<g_foreachi>);
    lua_pushcfunction(L, countedLessThan);
    wrapLibraryFunction(L, table, "sort", g_sort, sort, 1);
    lua_pushcfunction(L, maxn);
    lua_setfield(L, table, "maxn");
    lua_pop(L, 1);
}

}  // namespace script
