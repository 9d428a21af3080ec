#include "script/script_text_functions.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "script/internal/script_positions.h"
#include "script/script_limits.h"
#include "script/script_work.h"

// Errors raised here leave by longjmp: the frames hold plain data only.
namespace script {

namespace {

// The format items of Lua 5.1: its flags, at most two digits of width and of precision, and the
// room an item's text may take.
constexpr const char* kFormatFlags = "-+ #0";
constexpr size_t kFormatFlagsSize = sizeof("-+ #0");
constexpr size_t kMaxItemText = 512;
constexpr size_t kMaxItemFormat = kFormatFlagsSize + sizeof("l") + 10;
// A `%s` text this long and without a precision is added whole instead of through printf.
constexpr size_t kLongText = 100;
constexpr char kEscape = '%';

int byteAt(const char* p) { return static_cast<unsigned char>(*p); }

// A new text as long as the script's, made by `make` block by block through Lua's own buffer
// (as Lua 5.1 makes it, so the garbage left behind is the same).
template <typename Make>
int remake(lua_State* L, Make make) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    chargeWork(L, rates::kByte, length);
    luaL_Buffer out;
    luaL_buffinit(L, &out);
    for (size_t done = 0; done < length;) {
        const size_t block = length - done < LUAL_BUFFERSIZE ? length - done : LUAL_BUFFERSIZE;
        make(text, length, done, block, luaL_prepbuffer(&out));
        luaL_addsize(&out, block);
        done += block;
    }
    luaL_pushresult(&out);
    return 1;
}

// Each byte's case-mapped twin, as the C library's toupper or tolower gives it.
struct CaseTable {
    char to[256];
    explicit CaseTable(int (*map)(int)) {
        for (int c = 0; c < 256; ++c) to[c] = static_cast<char>(map(c));
    }
    void apply(const char* text, size_t from, size_t count, char* out) const {
        for (size_t i = 0; i < count; ++i) out[i] = to[byteAt(text + from + i)];
    }
};

int upper(lua_State* L) {
    static const CaseTable table(std::toupper);
    return remake(L, [](const char* text, size_t, size_t from, size_t count, char* out) {
        table.apply(text, from, count, out);
    });
}

int lower(lua_State* L) {
    static const CaseTable table(std::tolower);
    return remake(L, [](const char* text, size_t, size_t from, size_t count, char* out) {
        table.apply(text, from, count, out);
    });
}

int reverse(lua_State* L) {
    return remake(L, [](const char* text, size_t length, size_t from, size_t count, char* out) {
        for (size_t i = 0; i < count; ++i) out[i] = text[length - 1 - from - i];
    });
}

// A position in a text: negative ones count back from its end; before the start is 0.
int64_t textPosition(int64_t position, size_t length) {
    if (position < 0) position += static_cast<int64_t>(length) + 1;
    return position >= 0 ? position : 0;
}

// The bytes copied are counted even when the state already holds the result and makes nothing.
int sub(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    int64_t start = textPosition(checkPosition(L, 2), length);
    int64_t end = textPosition(optPosition(L, 3, -1), length);
    if (start < 1) start = 1;
    if (end > static_cast<int64_t>(length)) end = static_cast<int64_t>(length);
    if (start > end) {
        lua_pushliteral(L, "");
        return 1;
    }
    const size_t count = static_cast<size_t>(end - start + 1);
    chargeWork(L, rates::kByte, count);
    lua_pushlstring(L, text + start - 1, count);
    return 1;
}

// The argument as the C conversions of the x86-64 machines Lua 5.1 runs on give it, without the
// undefined behaviour of converting a double that does not fit: a double beyond the type (and
// NaN) gives the processor's "indefinite" value.
long toSignedItem(lua_Number number) {
    constexpr double kTwo63 = 9223372036854775808.0;
    if (!(number >= -kTwo63 && number < kTwo63)) return INT64_MIN;
    return static_cast<long>(number);
}

unsigned long toUnsignedItem(lua_Number number) {
    constexpr double kTwo63 = 9223372036854775808.0;
    constexpr double kTwo64 = 18446744073709551616.0;
    if (number >= kTwo63 && number < kTwo64)
        return static_cast<unsigned long>(static_cast<long>(number - kTwo63)) + (1ul << 63);
    if (number >= -kTwo63 && number < kTwo63) return static_cast<unsigned long>(static_cast<long>(number));
    return number < 0 ? 1ul << 63 : 0;  // below the range; NaN or above it
}

int toCharacterItem(lua_Number number) {
    if (!(number > INT32_MIN - 1.0 && number < INT32_MAX + 1.0)) return INT32_MIN;
    return static_cast<int>(number);
}

void addQuoted(lua_State* L, luaL_Buffer* out, int arg) {
    size_t length = 0;
    const char* s = luaL_checklstring(L, arg, &length);
    chargeWork(L, rates::kQuotedByte, length);
    luaL_addchar(out, '"');
    for (; length > 0; --length, ++s) {
        switch (*s) {
            case '"':
            case '\\':
            case '\n':
                luaL_addchar(out, '\\');
                luaL_addchar(out, *s);
                break;
            case '\r':
                luaL_addlstring(out, "\\r", 2);
                break;
            case '\0':
                luaL_addlstring(out, "\\000", 4);
                break;
            default:
                luaL_addchar(out, *s);
                break;
        }
    }
    luaL_addchar(out, '"');
}

// Reads one item's flags, width and precision after its '%' into `form` ("%" and them, and the
// conversion letter); returns the letter's place.
const char* scanItem(lua_State* L, const char* item, char* form) {
    const char* p = item;
    while (*p != '\0' && std::strchr(kFormatFlags, *p) != nullptr) ++p;
    if (static_cast<size_t>(p - item) >= kFormatFlagsSize) luaL_error(L, "invalid format (repeated flags)");
    if (std::isdigit(byteAt(p))) ++p;  // width, two digits at most
    if (std::isdigit(byteAt(p))) ++p;
    if (*p == '.') {
        ++p;
        if (std::isdigit(byteAt(p))) ++p;  // precision, two digits at most
        if (std::isdigit(byteAt(p))) ++p;
    }
    if (std::isdigit(byteAt(p))) luaL_error(L, "invalid format (width or precision too long)");
    *form++ = kEscape;
    const size_t length = static_cast<size_t>(p - item) + 1;
    std::memcpy(form, item, length);
    form[length] = '\0';
    return p;
}

// The integer items take a long: "l" goes before the conversion letter.
void widenItem(char* form) {
    const size_t length = std::strlen(form);
    const char conversion = form[length - 1];
    form[length - 1] = 'l';
    form[length] = conversion;
    form[length + 1] = '\0';
}

int format(lua_State* L) {
    const int top = lua_gettop(L);
    int arg = 1;
    size_t formatLength = 0;
    const char* p = luaL_checklstring(L, arg, &formatLength);
    const char* const end = p + formatLength;
    chargeWork(L, rates::kByte, formatLength);
    luaL_Buffer out;
    luaL_buffinit(L, &out);
    while (p < end) {
        if (*p != kEscape) {
            luaL_addchar(&out, *p++);
            continue;
        }
        if (*++p == kEscape) {
            luaL_addchar(&out, *p++);  // %%
            continue;
        }
        char form[kMaxItemFormat];
        char item[kMaxItemText];
        if (++arg > top) luaL_argerror(L, arg, "no value");
        p = scanItem(L, p, form);
        switch (*p++) {
            case 'c':
                std::snprintf(item, sizeof item, form, toCharacterItem(luaL_checknumber(L, arg)));
                break;
            case 'd':
            case 'i':
                widenItem(form);
                std::snprintf(item, sizeof item, form, toSignedItem(luaL_checknumber(L, arg)));
                break;
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                widenItem(form);
                std::snprintf(item, sizeof item, form, toUnsignedItem(luaL_checknumber(L, arg)));
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G':
                std::snprintf(item, sizeof item, form, static_cast<double>(luaL_checknumber(L, arg)));
                break;
            case 'q':
                addQuoted(L, &out, arg);
                continue;
            case 's': {
                size_t length = 0;
                const char* s = luaL_checklstring(L, arg, &length);
                if (!std::strchr(form, '.') && length >= kLongText) {
                    // Too long for an item and not cut by a precision: added whole.
                    chargeWork(L, rates::kByte, length);
                    lua_pushvalue(L, arg);
                    luaL_addvalue(&out);
                    continue;
                }
                std::snprintf(item, sizeof item, form, s);
                break;
            }
            default:  // also the length letters l, L, h, n and p of C's printf
                return luaL_error(L, "invalid option '%%%c' to 'format'", *(p - 1));
        }
        luaL_addlstring(&out, item, std::strlen(item));
    }
    luaL_pushresult(&out);
    return 1;
}

}  // namespace

void installTextFunctions(lua_State* L) {
    const luaL_Reg functions[] = {{"upper", upper}, {"lower", lower}, {"reverse", reverse}, {"sub", sub},
                                  {"format", format}, {nullptr, nullptr}};
    luaL_register(L, LUA_STRLIBNAME, functions);
    lua_pop(L, 1);
}

}  // namespace script
