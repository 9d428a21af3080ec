/*
 * Implements the argument readers behind every native function: each typed getter reads through
 * the set of four reader functions that `g_readers` points at, so switching that one pointer
 * changes every function's checking at once. The number-based getters then narrow the double
 * themselves, clamping or keeping low bits, without undefined conversions. `getStringArg` also
 * charges long texts to the running call.
 */
#include "script/script_args.h"

#include <cmath>
#include <limits>

#include "script/script_work.h"

namespace ScriptBinding {

namespace {

// Texts read from this length on are charged by their bytes.
constexpr size_t kChargedTextBytes = 1024;

// One reader per Lua type; a set is swapped whole, never reader by reader.
struct Readers {
    bool (*boolean)(lua_State*, int);
    double (*number)(lua_State*, int);
    const char* (*string)(lua_State*, int, size_t*);
    void* (*userdata)(lua_State*, int);
};

bool lenientBool(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
double lenientNumber(lua_State* L, int index) { return lua_tonumber(L, index); }
const char* lenientString(lua_State* L, int index, size_t* length) { return lua_tolstring(L, index, length); }
void* lenientUserdata(lua_State* L, int index) { return lua_touserdata(L, index); }

// Strict boolean and userdata readers let a missing or nil argument through as false or null,
// while the strict number and string readers raise on it through luaL_check*.
bool strictBool(lua_State* L, int index) {
    if (!lua_isnoneornil(L, index) && !lua_isboolean(L, index)) luaL_typerror(L, index, "boolean");
    return lua_toboolean(L, index) != 0;
}
double strictNumber(lua_State* L, int index) { return luaL_checknumber(L, index); }
const char* strictString(lua_State* L, int index, size_t* length) { return luaL_checklstring(L, index, length); }
void* strictUserdata(lua_State* L, int index) {
    if (!lua_isnoneornil(L, index) && !lua_isuserdata(L, index)) luaL_typerror(L, index, "userdata");
    return lua_touserdata(L, index);
}

constexpr Readers kLenient{lenientBool, lenientNumber, lenientString, lenientUserdata};
constexpr Readers kStrict{strictBool, strictNumber, strictString, strictUserdata};

// Starts lenient; the switch takes effect at the next read of any function.
const Readers* g_readers = &kLenient;

}  // namespace

void setStrictArguments(bool strict) { g_readers = strict ? &kStrict : &kLenient; }
bool strictArguments() { return g_readers == &kStrict; }

// The range checks come before the cast because casting an out-of-range double to int64_t is
// undefined; 2^63 is exact in a double, so 1e19 gives INT64_MAX, and -3.7 gives -3.
int64_t truncateNumber(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isnan(value)) return 0;
    if (value >= kLimit) return std::numeric_limits<int64_t>::max();
    if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

bool getBoolArg(lua_State* L, int index) { return g_readers->boolean(L, index); }
double getNumberArg(lua_State* L, int index) { return g_readers->number(L, index); }

// Clamps through 64 bits first, so 3e9 truncates to 3000000000 and becomes INT_MAX instead of
// wrapping.
int getIntArg(lua_State* L, int index) {
    int64_t value = truncateNumber(getNumberArg(L, index));
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Keeps only the low byte: 300.9 truncates to 300, which gives 44.
char getCharArg(lua_State* L, int index) {
    return static_cast<char>(static_cast<uint8_t>(truncateNumber(getNumberArg(L, index))));
}
short getShortArg(lua_State* L, int index) {
    return static_cast<short>(static_cast<uint16_t>(truncateNumber(getNumberArg(L, index))));
}
uint32_t getUIntArg(lua_State* L, int index) {
    return static_cast<uint32_t>(truncateNumber(getNumberArg(L, index)));
}
float getFloatArg(lua_State* L, int index) {
    double value = getNumberArg(L, index);
    // A finite double past the float range is mapped to an infinity by hand, since converting it
    // directly is undefined; 1e39 gives +inf, while NaN and infinities cast as they are.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
// A text the function goes through (copies, compares, looks up, logs) is work of the running call
// once it is long: a short one is work of the order of the call itself, which no rate counts.
const char* getStringArg(lua_State* L, int index) {
    size_t length = 0;
    const char* text = g_readers->string(L, index, &length);
    // Only texts of 1024 bytes or more are charged, so a 1023-byte text costs nothing; a strict
    // reader raises on a wrong type before any charge.
    if (length >= kChargedTextBytes) script::chargeRunWork(L, script::rates::kByte, length);
    return text;
}
void* getUserdataArg(lua_State* L, int index) { return g_readers->userdata(L, index); }

}  // namespace ScriptBinding
