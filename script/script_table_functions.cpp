#include "script/script_table_functions.h"

#include <cstdint>
#include <cstdlib>

#include "script/internal/script_positions.h"
#include "script/script_limits.h"
#include "script/script_work.h"

// Errors raised here leave by longjmp: the frames hold plain data only.
namespace script {

namespace {

// The table's length as the library takes it (its border).
int64_t checkLength(lua_State* L, int arg) {
    luaL_checktype(L, arg, LUA_TTABLE);
    return static_cast<int64_t>(lua_objlen(L, arg));
}

// t[position] pushed; positions past an int are looked up as numbers (the same key).
void pushElement(lua_State* L, int table, int64_t position) {
    if (position >= INT32_MIN && position <= INT32_MAX) {
        lua_rawgeti(L, table, static_cast<int>(position));
    } else {
        lua_pushnumber(L, static_cast<lua_Number>(position));
        lua_rawget(L, table);
    }
}

// t[position] = the value on top, popped.
void setElement(lua_State* L, int table, int64_t position) {
    if (position >= INT32_MIN && position <= INT32_MAX) {
        lua_rawseti(L, table, static_cast<int>(position));
    } else {
        lua_pushnumber(L, static_cast<lua_Number>(position));
        lua_insert(L, -2);
        lua_rawset(L, table);
    }
}

// The work of `count` elements counted before it is done: a range no run could finish ends the
// run at once.
void chargeElements(lua_State* L, uint64_t count) { chargeWork(L, rates::kElement, count); }

int unpack(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    int64_t first = optPosition(L, 2, 1);
    const int64_t last = lua_isnoneornil(L, 3) ? checkLength(L, 1) : checkPosition(L, 3);
    if (first > last) return 0;
    const int64_t count = last - first + 1;
    if (count > INT32_MAX || !lua_checkstack(L, static_cast<int>(count)))
        return luaL_error(L, "too many results to unpack");
    for (; first <= last; ++first) pushElement(L, 1, first);
    return static_cast<int>(count);
}

int insert(lua_State* L) {
    int64_t end = checkLength(L, 1) + 1;  // the first empty element
    int64_t position = end;
    switch (lua_gettop(L)) {
        case 2:
            break;
        case 3: {
            position = checkPosition(L, 2);
            if (position > end) end = position;  // the array grows to it
            chargeElements(L, static_cast<uint64_t>(end - position));
            for (int64_t i = end; i > position; --i) {
                pushElement(L, 1, i - 1);
                setElement(L, 1, i);
            }
            break;
        }
        default:
            return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    setElement(L, 1, position);
    return 0;
}

int remove(lua_State* L) {
    const int64_t end = checkLength(L, 1);
    int64_t position = optPosition(L, 2, end);
    if (position < 1 || position > end) return 0;  // nothing to remove
    chargeElements(L, static_cast<uint64_t>(end - position));
    pushElement(L, 1, position);  // the result
    for (; position < end; ++position) {
        pushElement(L, 1, position + 1);
        setElement(L, 1, position);
    }
    lua_pushnil(L);
    setElement(L, 1, end);
    return 1;
}

// Each element and its bytes are counted as they are added (the walk stops at the first element
// that is no text, so a range beyond the table costs nothing): a result the state already holds
// is made without a new allocation, but not without the copying.
void addField(lua_State* L, luaL_Buffer* out, int64_t position, size_t separatorLength) {
    pushElement(L, 1, position);
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid value (%s) at index %f in table for 'concat'", luaL_typename(L, -1),
                   static_cast<lua_Number>(position));
    chargeWork(L, rates::kElement, 1);
    chargeWork(L, rates::kByte, lua_objlen(L, -1) + separatorLength);
    luaL_addvalue(out);
}

int concat(lua_State* L) {
    size_t separatorLength = 0;
    const char* separator = luaL_optlstring(L, 2, "", &separatorLength);
    luaL_checktype(L, 1, LUA_TTABLE);
    int64_t position = optPosition(L, 3, 1);
    const int64_t last = lua_isnoneornil(L, 4) ? checkLength(L, 1) : checkPosition(L, 4);
    luaL_Buffer out;
    luaL_buffinit(L, &out);
    for (; position < last; ++position) {
        addField(L, &out, position, separatorLength);
        luaL_addlstring(&out, separator, separatorLength);
    }
    if (position == last) addField(L, &out, position, 0);  // the last value of a range not empty
    luaL_pushresult(&out);
    return 1;
}

int maxn(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    WorkTally tally{L};
    lua_Number largest = 0;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            const lua_Number key = lua_tonumber(L, -1);
            if (key > largest) largest = key;
        }
        tally.add(rates::kElement, 1);
    }
    tally.flush();
    lua_pushnumber(L, largest);
    return 1;
}

int foreachi(lua_State* L) {
    const int64_t length = checkLength(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    for (int64_t i = 1; i <= length; ++i) {
        chargeElements(L, 1);
        lua_pushvalue(L, 2);
        lua_pushnumber(L, static_cast<lua_Number>(i));
        pushElement(L, 1, i);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 1);
    }
    return 0;
}

int foreach(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        chargeElements(L, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);  // the key
        lua_pushvalue(L, -3);  // the value
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 2);  // the value and the result
    }
    return 0;
}

// Quicksort as Lua 5.1 sorts (the same comparisons in the same order, so equal elements and
// inconsistent order functions end up where they always did), each comparison counted.
struct Sorter {
    lua_State* L;
    WorkTally tally;
    bool hasOrder;  // argument 2 is an order function

    // Whether the value at a is less than the one at b (stack indices below the top).
    bool less(int a, int b) {
        tally.add(rates::kComparison, 1);
        if (!hasOrder) return lua_lessthan(L, a, b);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, a - 1);  // -1 for the function
        lua_pushvalue(L, b - 2);  // -2 for the function and a
        lua_call(L, 2, 1);
        const bool result = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return result;
    }
    // t[i] = the value on top, t[j] = the one below it; both popped.
    void setTwo(int i, int j) {
        lua_rawseti(L, 1, i);
        lua_rawseti(L, 1, j);
    }
    void sort(int low, int high);
};

void Sorter::sort(int low, int high) {
    while (low < high) {  // the larger part loops, the smaller one recurses
        // Order t[low], t[middle] and t[high].
        lua_rawgeti(L, 1, low);
        lua_rawgeti(L, 1, high);
        if (less(-1, -2))
            setTwo(low, high);
        else
            lua_pop(L, 2);
        if (high - low == 1) break;
        int i = low + (high - low) / 2;
        lua_rawgeti(L, 1, i);
        lua_rawgeti(L, 1, low);
        if (less(-2, -1)) {
            setTwo(i, low);
        } else {
            lua_pop(L, 1);
            lua_rawgeti(L, 1, high);
            if (less(-1, -2))
                setTwo(i, high);
            else
                lua_pop(L, 2);
        }
        if (high - low == 2) break;
        // The pivot t[middle] goes to high - 1; t[low] <= pivot <= t[high].
        lua_rawgeti(L, 1, i);
        lua_pushvalue(L, -1);
        lua_rawgeti(L, 1, high - 1);
        setTwo(i, high - 1);
        i = low;
        int j = high - 1;
        for (;;) {
            while (lua_rawgeti(L, 1, ++i), less(-1, -2)) {
                if (i > high) luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            while (lua_rawgeti(L, 1, --j), less(-3, -1)) {
                if (j < low) luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            if (j < i) {
                lua_pop(L, 3);  // the pivot, t[i] and t[j]
                break;
            }
            setTwo(i, j);
        }
        lua_rawgeti(L, 1, high - 1);
        lua_rawgeti(L, 1, i);
        setTwo(high - 1, i);  // the pivot to its place
        if (i - low < high - i) {
            j = low;
            i = i - 1;
            low = i + 2;
        } else {
            j = i + 1;
            i = high;
            high = j - 2;
        }
        sort(j, i);
    }
}

int sort(lua_State* L) {
    const int64_t length = checkLength(L, 1);
    luaL_checkstack(L, 40, "");  // the recursion's depth is at most log2 of the length
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    Sorter sorter{L, WorkTally{L}, !lua_isnil(L, 2)};
    // A border past an int is no table the state can hold.
    sorter.sort(1, static_cast<int>(length < INT32_MAX ? length : INT32_MAX));
    sorter.tally.flush();
    return 0;
}

}  // namespace

void installTableFunctions(lua_State* L) {
    lua_register(L, "unpack", unpack);
    const luaL_Reg functions[] = {{"insert", insert}, {"remove", remove},   {"concat", concat},     {"maxn", maxn},
                                  {"sort", sort},     {"foreach", foreach}, {"foreachi", foreachi}, {nullptr, nullptr}};
    luaL_register(L, LUA_TABLIBNAME, functions);
    lua_pop(L, 1);
}

}  // namespace script
