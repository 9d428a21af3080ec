#include "script/script_text_functions.h"

#include <cstdint>
#include <cstring>

#include "script/internal/library_wrappers.h"
#include "script/script_work.h"

// Errors raised here leave by longjmp: the frames hold plain data only.
namespace script {

namespace {

// Lua 5.1's own functions behind the wrappers.
lua_CFunction g_upper;
lua_CFunction g_lower;
lua_CFunction g_reverse;
lua_CFunction g_sub;
lua_CFunction g_format;

// upper, lower and reverse: one pass over the whole text.
template <lua_CFunction& library>
int wholeText(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING) chargeLibraryWork(L, rates::kByte, lua_objlen(L, 1));
    return library(L);
}

// The bytes of the part, counted from the result: the state may hold that text already, and
// then makes nothing the allocator could count.
int sub(lua_State* L) {
    const int results = g_sub(L);
    chargeLibraryWork(L, rates::kByte, lua_objlen(L, -1));
    return results;
}

// What may stand between a format item's '%' and its conversion letter: flags, width, precision.
bool isItemModifier(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ' || c == '#' || c == '.';
}

// The bytes format reads: its format text, each text a "%s" item copies and each text a "%q"
// item quotes (at its own rate: each byte may take an escape). Items the library refuses are
// counted all the same; its error follows.
void chargeFormat(lua_State* L) {
    size_t length = 0;
    const char* p = lua_tolstring(L, 1, &length);
    const char* const end = p + length;
    uint64_t copied = length;
    uint64_t quoted = 0;
    int arg = 1;
    while ((p = static_cast<const char*>(std::memchr(p, '%', static_cast<size_t>(end - p)))) != nullptr) {
        if (++p < end && *p == '%') {
            ++p;
            continue;
        }
        ++arg;
        while (p < end && isItemModifier(*p)) ++p;
        if (p == end) break;
        if (*p != 'q' && *p != 's') continue;
        if (lua_type(L, arg) != LUA_TSTRING) continue;
        (*p == 'q' ? quoted : copied) += lua_objlen(L, arg);
    }
    chargeLibraryWork(L, rates::kByte, copied);
    if (quoted != 0) chargeLibraryWork(L, rates::kQuotedByte, quoted);
}

int format(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING) chargeFormat(L);
    return g_format(L);
}

}  // namespace

void installTextFunctions(lua_State* L) {
    lua_getglobal(L, LUA_STRLIBNAME);
    const int table = lua_gettop(L);
    wrapLibraryFunction(L, table, "upper", g_upper, wholeText<g_upper>);
    wrapLibraryFunction(L, table, "lower", g_lower, wholeText<g_lower>);
    wrapLibraryFunction(L, table, "reverse", g_reverse, wholeText<g_reverse>);
    wrapLibraryFunction(L, table, "sub", g_sub, sub);
    wrapLibraryFunction(L, table, "format", g_format, format);
    lua_pop(L, 1);
}

}  // namespace script
