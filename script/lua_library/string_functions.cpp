#include "script/lua_library/string_functions.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "script/lua_library/internal/library_wrappers.h"
#include "script/lua_library/internal/pattern_matcher.h"
#include "script/lua_library/internal/pattern_program.h"
#include "script/script_limits.h"
#include "script/script_work.h"

// Errors raised here leave by longjmp: the frames hold plain data only.
namespace script {

namespace {

using pattern::ByteSet;
using pattern::Item;
using pattern::Matcher;
using pattern::Program;
using pattern::ProgramSize;

constexpr char kAnchor = '^';
constexpr char kEscape = '%';
// A pattern without any of these is searched for as plain text by `find`.
constexpr const char* kPatternSpecials = "^$*+?.([%-";

// Room on the C stack for the patterns scripts write; a longer one is read into a block of the
// state's memory.
constexpr ProgramSize kRoomOnStack{48, 4};

struct ProgramRoom {
    Item items[kRoomOnStack.items];
    ByteSet sets[kRoomOnStack.sets];
};

// A pattern read into a block of the state's memory (a full userdata), its items and sets after
// it. `next` is where gmatch's iterator searches from.
struct ProgramBlock {
    Program program;
    size_t next;
};

ProgramBlock* pushProgramBlock(lua_State* L, const char* text, ProgramSize size) {
    const size_t bytes = sizeof(ProgramBlock) + size.items * sizeof(Item) + size.sets * sizeof(ByteSet);
    auto* block = new (lua_newuserdata(L, bytes)) ProgramBlock{};
    block->program.items = reinterpret_cast<Item*>(block + 1);
    block->program.sets = reinterpret_cast<ByteSet*>(block->program.items + size.items);
    pattern::readPattern(text, block->program, size);
    return block;
}

// The pattern read into the room given, or, when it needs more, into a block left on the stack.
Program readProgram(lua_State* L, const char* text, ProgramRoom& room, Matcher& m) {
    Program program{room.items, room.sets, 0};
    const ProgramSize size = pattern::readPattern(text, program, kRoomOnStack);
    pattern::countWork(m, rates::kPatternItem, size.items);
    if (size.items <= kRoomOnStack.items && size.sets <= kRoomOnStack.sets) return program;
    pattern::countWork(m, rates::kPatternItem, size.items);  // read again
    return pushProgramBlock(L, text, size)->program;
}

// A search's first place (1-based, negative from the end) as an offset into the subject.
size_t startOffset(lua_Integer position, size_t length) {
    if (position < 0) position += static_cast<lua_Integer>(length) + 1;
    if (position < 1) return 0;
    const auto offset = static_cast<size_t>(position - 1);
    return offset > length ? length : offset;
}

// `find` of a pattern without specials, or with its fourth argument true: a memory search.
int findPlain(lua_State* L, const char* subject, size_t length, size_t start, const char* text,
              size_t textLength) {
    chargeWork(L, rates::kPlainFindByte, length - start);
    const void* at = ::memmem(subject + start, length - start, text, textLength);
    if (!at) {
        lua_pushnil(L);
        return 1;
    }
    const lua_Integer offset = static_cast<const char*>(at) - subject;
    lua_pushinteger(L, offset + 1);
    lua_pushinteger(L, offset + static_cast<lua_Integer>(textLength));
    return 2;
}

int findOrMatch(lua_State* L, bool find) {
    size_t length = 0;
    size_t textLength = 0;
    const char* subject = luaL_checklstring(L, 1, &length);
    const char* text = luaL_checklstring(L, 2, &textLength);
    const size_t start = startOffset(luaL_optinteger(L, 3, 1), length);
    if (find && (lua_toboolean(L, 4) || !std::strpbrk(text, kPatternSpecials)))
        return findPlain(L, subject, length, start, text, textLength);
    const bool anchored = *text == kAnchor;
    Matcher m;
    pattern::startMatcher(m, L, subject, length);
    ProgramRoom room;
    m.program = readProgram(L, text + (anchored ? 1 : 0), room, m);
    const char* end = nullptr;
    const char* found = pattern::search(m, subject + start, anchored, &end);
    pattern::finishCounting(m);
    if (!found) {
        lua_pushnil(L);
        return 1;
    }
    const pattern::Match matched{found, end};
    if (!find) return pattern::pushMatchValues(m, matched);
    lua_pushinteger(L, found - subject + 1);
    lua_pushinteger(L, end - subject);
    // find gives the places, and then the captures only: a pattern without any adds nothing.
    return 2 + (m.program.captureCount > 0 ? pattern::pushMatchValues(m, matched) : 0);
}

int find(lua_State* L) { return findOrMatch(L, true); }
int match(lua_State* L) { return findOrMatch(L, false); }

// gmatch's iterator. Upvalues: the subject and the pattern's block. '^' is no anchor here.
int gmatchStep(lua_State* L) {
    size_t length = 0;
    const char* subject = lua_tolstring(L, lua_upvalueindex(1), &length);
    auto* block = static_cast<ProgramBlock*>(lua_touserdata(L, lua_upvalueindex(2)));
    if (block->next > length) return 0;
    Matcher m;
    pattern::startMatcher(m, L, subject, length);
    m.program = block->program;
    const char* end = nullptr;
    const char* found = pattern::search(m, subject + block->next, false, &end);
    pattern::finishCounting(m);
    if (!found) {
        block->next = length + 1;  // no match is left
        return 0;
    }
    // After an empty match the next search begins one further, or it would find the same.
    block->next = static_cast<size_t>(end - subject) + (end == found ? 1 : 0);
    return pattern::pushMatchValues(m, pattern::Match{found, end});
}

int gmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    const char* text = luaL_checkstring(L, 2);
    lua_settop(L, 2);
    Program sizing{nullptr, nullptr, 0};
    const ProgramSize size = pattern::readPattern(text, sizing, ProgramSize{0, 0});
    chargeWork(L, rates::kPatternItem, 2 * size.items);  // read twice: sized, then kept
    pushProgramBlock(L, text, size);
    lua_remove(L, 2);
    lua_pushcclosure(L, gmatchStep, 2);
    return 1;
}

// What gsub's third argument makes of each match.
enum class Replacement : uint8_t {
    Template,  // a text (a number is read as its text) in which "%0" to "%9" name the match's parts
    Call,      // a function, called with the match's values
    Lookup,    // a table, indexed by the match's first value
};

constexpr int kSubjectArg = 1;
constexpr int kPatternArg = 2;
constexpr int kReplacementArg = 3;
constexpr int kMostReplacementsArg = 4;

// The kind of the replacement argument, or the argument error when it has none.
Replacement replacementKind(lua_State* L, int type) {
    switch (type) {
        case LUA_TNUMBER:
        case LUA_TSTRING:
            return Replacement::Template;
        case LUA_TFUNCTION:
            return Replacement::Call;
        case LUA_TTABLE:
            return Replacement::Lookup;
        default:
            luaL_argerror(L, kReplacementArg, "string/function/table expected");
            return Replacement::Template;  // luaL_argerror does not return
    }
}

// Bytes of the subject (or of the template) copied into the result, counted as they go.
void addCounted(Matcher& m, luaL_Buffer* out, const char* text, size_t length) {
    luaL_addlstring(out, text, length);
    pattern::countWork(m, rates::kByte, length);
}

// A match's value in the template: a text as it is, a place as its number's digits.
void addMatchValue(Matcher& m, luaL_Buffer* out, const pattern::Match& match, int index) {
    const pattern::MatchValue value = pattern::matchValue(m, match, index);
    if (!value.isPlace) {
        addCounted(m, out, value.text, value.length);
        return;
    }
    char digits[std::numeric_limits<ptrdiff_t>::digits10 + 2];
    const auto written = std::to_chars(digits, digits + sizeof digits, value.text - m.subject + 1);
    addCounted(m, out, digits, static_cast<size_t>(written.ptr - digits));
}

// The template with each escape replaced: "%0" by the whole match, "%1" to "%9" by the match's
// values (a pattern without captures has one: the whole match), '%' before any other byte by that
// byte (a '%' ending the text takes the text's terminating NUL, as in Lua 5.1).
void addExpandedTemplate(Matcher& m, luaL_Buffer* out, const pattern::Match& match) {
    size_t length = 0;
    const char* text = lua_tolstring(m.L, kReplacementArg, &length);
    const char* const textEnd = text + length;
    while (text < textEnd) {
        const auto* escape =
            static_cast<const char*>(std::memchr(text, kEscape, static_cast<size_t>(textEnd - text)));
        const char* runEnd = escape ? escape : textEnd;
        addCounted(m, out, text, static_cast<size_t>(runEnd - text));
        if (!escape) break;
        const char named = escape[1];
        if (named == '0') {
            addCounted(m, out, match.start, static_cast<size_t>(match.end - match.start));
        } else if (named >= '1' && named <= '9') {
            const int index = named - '1';
            if (index >= pattern::matchValueCount(m)) luaL_error(m.L, "invalid capture index");
            addMatchValue(m, out, match, index);
        } else {
            luaL_addchar(out, named);
        }
        text = escape + 2;
    }
}

// What replaces the match: the expanded template, or what the function returns for the match's
// values or the table holds under its first value, where false or nil keeps the match as it is.
void addReplacement(Matcher& m, luaL_Buffer* out, Replacement kind, const pattern::Match& match) {
    lua_State* L = m.L;
    switch (kind) {
        case Replacement::Template:
            addExpandedTemplate(m, out, match);
            return;
        case Replacement::Call: {
            lua_pushvalue(L, kReplacementArg);
            const int arguments = pattern::pushMatchValues(m, match);
            lua_call(L, arguments, 1);
            break;
        }
        case Replacement::Lookup:
            pattern::pushMatchValue(m, match, 0);
            lua_gettable(L, kReplacementArg);
            break;
    }
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        addCounted(m, out, match.start, static_cast<size_t>(match.end - match.start));
        return;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(out);
}

// The subject with each match, up to the given count, replaced; the text between matches is
// copied in runs.
int gsub(lua_State* L) {
    size_t length = 0;
    const char* subject = luaL_checklstring(L, kSubjectArg, &length);
    const char* text = luaL_checkstring(L, kPatternArg);
    const int replacementType = lua_type(L, kReplacementArg);
    // Without a count, every match: never more than one at each place of the subject.
    const lua_Integer most = lua_isnoneornil(L, kMostReplacementsArg) ? static_cast<lua_Integer>(length) + 1
                                                                      : luaL_checkint(L, kMostReplacementsArg);
    const Replacement kind = replacementKind(L, replacementType);
    const bool anchored = *text == kAnchor;
    Matcher m;
    pattern::startMatcher(m, L, subject, length);
    ProgramRoom room;
    m.program = readProgram(L, text + (anchored ? 1 : 0), room, m);
    luaL_Buffer out;
    luaL_buffinit(L, &out);
    const char* copiedTo = subject;  // the subject before it is in the result
    const char* from = subject;
    lua_Integer replaced = 0;
    while (replaced < most) {
        const char* end = nullptr;
        const char* found = pattern::search(m, from, anchored, &end);
        if (!found) break;
        addCounted(m, &out, copiedTo, static_cast<size_t>(found - copiedTo));
        pattern::countWork(m, rates::kReplacement, 1);
        addReplacement(m, &out, kind, pattern::Match{found, end});
        copiedTo = end;
        ++replaced;
        // After an empty match the next is looked for one byte further, that byte kept.
        if (end > found)
            from = end;
        else if (found < m.subjectEnd)
            from = found + 1;
        else
            break;
        if (anchored) break;
    }
    addCounted(m, &out, copiedTo, static_cast<size_t>(m.subjectEnd - copiedTo));
    pattern::finishCounting(m);
    luaL_pushresult(&out);
    lua_pushinteger(L, replaced);
    return 2;
}

// The text count times over: refused before anything is made when the count or the result is
// more than scripts may hold, copied in doubling blocks otherwise.
int rep(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const int count = luaL_checkint(L, 2);
    if (count <= 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    const uint64_t bound = scriptLimits().memoryBytes;
    if (static_cast<uint64_t>(count) > bound)
        luaL_error(L, "string.rep: %d copies are more than scripts may hold (%f bytes)", count,
                   static_cast<lua_Number>(bound));
    if (length > bound / static_cast<uint64_t>(count))
        luaL_error(L, "string.rep: a result of %f bytes is more than scripts may hold (%f bytes)",
                   static_cast<lua_Number>(length) * count, static_cast<lua_Number>(bound));
    if (length == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    const size_t total = length * static_cast<size_t>(count);
    chargeWork(L, rates::kByte, total);
    char* block = static_cast<char*>(lua_newuserdata(L, total));
    std::memcpy(block, text, length);
    for (size_t made = length; made < total; made *= 2)
        std::memcpy(block + made, block, made < total - made ? made : total - made);
    lua_pushlstring(L, block, total);
    return 1;
}

}  // namespace

void installStringFunctions(lua_State* L) {
    const luaL_Reg functions[] = {
        {"find", find}, {"match", match}, {"gsub", gsub}, {"rep", rep}, {nullptr, nullptr}};
    luaL_register(L, LUA_STRLIBNAME, functions);
    // gfind, the old name of gmatch, is the same function where the library keeps it.
    lua_getfield(L, -1, "gfind");
    const bool oldName = !lua_isnil(L, -1);
    lua_pop(L, 1);
    lua_pushcfunction(L, gmatch);
    if (oldName) {
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, "gfind");
    }
    lua_setfield(L, -2, "gmatch");
    lua_pop(L, 1);
}

// The functions that make a new text out of a whole text: Lua 5.1's own behind wrappers.
namespace {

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
