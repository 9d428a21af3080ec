#include "script/script_strings.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "script/script_limits.h"
#include "script/script_work.h"

// Errors raised here leave by longjmp through the matcher's frames: they hold plain data only.
namespace script {

namespace {

constexpr char kEscape = '%';
// Captures one match may hold (as Lua 5.1's library).
constexpr int kMaxCaptures = 32;
// Capture lengths that are no lengths: one still open, and "()", which captures a position.
constexpr ptrdiff_t kCaptureOpen = -1;
constexpr ptrdiff_t kCapturePosition = -2;
// A pattern without any of these is searched for as plain text by `find`.
constexpr const char* kPatternSpecials = "^$*+?.([%-";

int byteAt(const char* p) { return static_cast<unsigned char>(*p); }

[[noreturn]] void fail(lua_State* L, const char* message) {
    luaL_error(L, "%s", message);
    std::abort();  // luaL_error does not return
}

struct Capture {
    const char* start;
    ptrdiff_t length;  // or kCaptureOpen, kCapturePosition
};

// One match of a pattern (a NUL-terminated text, as Lua 5.1 reads patterns) against a subject.
struct Matcher {
    lua_State* L;
    const char* subject;
    const char* subjectEnd;
    int depth;      // nesting of matchFrom now
    int level;      // captures opened
    WorkTally work;  // not charged yet
    Capture captures[kMaxCaptures];
};

Matcher newMatcher(lua_State* L, const char* subject, size_t length) {
    Matcher m;
    m.L = L;
    m.subject = subject;
    m.subjectEnd = subject + length;
    m.depth = 0;
    m.level = 0;
    m.work = WorkTally{L};
    return m;
}

void chargeWork(Matcher& m) { m.work.flush(); }

void tally(Matcher& m, WorkRate rate, uint64_t units = 1) { m.work.add(rate, units); }

// Whether c is in the class of a letter after '%' (a capital: the complement). Any other
// character after '%' stands for itself. The class letters are ASCII, lower or upper case in
// every locale.
bool inClass(int c, int letter) {
    const bool capital = letter >= 'A' && letter <= 'Z';
    bool in;
    switch (capital ? letter - 'A' + 'a' : letter) {
        case 'a':
            in = std::isalpha(c);
            break;
        case 'c':
            in = std::iscntrl(c);
            break;
        case 'd':
            in = std::isdigit(c);
            break;
        case 'l':
            in = std::islower(c);
            break;
        case 'p':
            in = std::ispunct(c);
            break;
        case 's':
            in = std::isspace(c);
            break;
        case 'u':
            in = std::isupper(c);
            break;
        case 'w':
            in = std::isalnum(c);
            break;
        case 'x':
            in = std::isxdigit(c);
            break;
        case 'z':
            in = c == 0;
            break;
        default:
            return letter == c;
    }
    return capital ? !in : in;
}

// Whether c is in the set from its '[' to its closing ']'.
bool inSet(int c, const char* open, const char* close) {
    bool wanted = true;
    const char* p = open + 1;
    if (*p == '^') {
        wanted = false;
        ++p;
    }
    for (; p < close; ++p) {
        if (*p == kEscape) {
            ++p;
            if (inClass(c, byteAt(p))) return wanted;
        } else if (p[1] == '-' && p + 2 < close) {
            if (byteAt(p) <= c && c <= byteAt(p + 2)) return wanted;
            p += 2;
        } else if (byteAt(p) == c) {
            return wanted;
        }
    }
    return !wanted;
}

// The end of the single-character class at p: past "%x", past a set's ']', or past one character.
const char* classEnd(Matcher& m, const char* p) {
    const char first = *p++;
    if (first == kEscape) {
        if (*p == '\0') fail(m.L, "malformed pattern (ends with '%')");
        return p + 1;
    }
    if (first == '[') {
        if (*p == '^') ++p;
        // The set's first character belongs to it, even a ']'.
        do {
            if (*p == '\0') fail(m.L, "malformed pattern (missing ']')");
            if (*p++ == kEscape && *p != '\0') ++p;
        } while (*p != ']');
        return p + 1;
    }
    return p;
}

bool matchesClass(int c, const char* p, const char* end) {
    switch (*p) {
        case '.':
            return true;
        case kEscape:
            return inClass(c, byteAt(p + 1));
        case '[':
            return inSet(c, p, end - 1);
        default:
            return byteAt(p) == c;
    }
}

bool matchesHere(const Matcher& m, const char* s, const char* p, const char* end) {
    return s < m.subjectEnd && matchesClass(byteAt(s), p, end);
}

const char* matchFrom(Matcher& m, const char* s, const char* p);

// "%bxy" (p at x): from an x to the y that balances it.
const char* matchBalanced(Matcher& m, const char* s, const char* p) {
    if (p[0] == '\0' || p[1] == '\0') fail(m.L, "unbalanced pattern");
    if (s >= m.subjectEnd || *s != p[0]) return nullptr;
    const char open = p[0];
    const char close = p[1];
    int openCount = 1;
    while (++s < m.subjectEnd) {
        tally(m, rates::kPatternCharacter);
        if (*s == close) {
            if (--openCount == 0) return s + 1;
        } else if (*s == open) {
            ++openCount;
        }
    }
    return nullptr;
}

int closedCapture(Matcher& m, int digit) {
    const int index = digit - '1';
    if (index < 0 || index >= m.level || m.captures[index].length == kCaptureOpen)
        fail(m.L, "invalid capture index");
    return index;
}

// "%1" to "%9": the text the capture holds, again. A position capture never matches.
const char* matchBackReference(Matcher& m, const char* s, int digit) {
    const Capture& capture = m.captures[closedCapture(m, digit)];
    const size_t length = static_cast<size_t>(capture.length);
    if (static_cast<size_t>(m.subjectEnd - s) < length) return nullptr;
    tally(m, rates::kByte, length);
    return std::memcmp(capture.start, s, length) == 0 ? s + length : nullptr;
}

const char* openCapture(Matcher& m, const char* s, const char* p, ptrdiff_t kind) {
    if (m.level >= kMaxCaptures) fail(m.L, "too many captures");
    m.captures[m.level] = Capture{s, kind};
    ++m.level;
    const char* end = matchFrom(m, s, p);
    if (!end) --m.level;
    return end;
}

const char* closeCapture(Matcher& m, const char* s, const char* p) {
    int index = m.level - 1;
    while (index >= 0 && m.captures[index].length != kCaptureOpen) --index;
    if (index < 0) fail(m.L, "invalid pattern capture");
    m.captures[index].length = s - m.captures[index].start;
    const char* end = matchFrom(m, s, p);
    if (!end) m.captures[index].length = kCaptureOpen;
    return end;
}

// "x*" and "x+" (after its first): as many as match, then one fewer at a time.
const char* matchLongest(Matcher& m, const char* s, const char* p, const char* end) {
    ptrdiff_t many = 0;
    while (matchesHere(m, s + many, p, end)) {
        ++many;
        tally(m, rates::kPatternCharacter);
    }
    for (; many >= 0; --many)
        if (const char* matched = matchFrom(m, s + many, end + 1)) return matched;
    return nullptr;
}

// "x-": as few as let the rest match.
const char* matchShortest(Matcher& m, const char* s, const char* p, const char* end) {
    for (;;) {
        if (const char* matched = matchFrom(m, s, end + 1)) return matched;
        if (!matchesHere(m, s, p, end)) return nullptr;
        ++s;
        tally(m, rates::kPatternCharacter);
    }
}

// The pattern items from p on against the subject from s: where the match ends, or null.
const char* matchItems(Matcher& m, const char* s, const char* p) {
    for (;;) {
        tally(m, rates::kPatternItem);
        switch (*p) {
            case '\0':
                return s;
            case '(':
                if (p[1] == ')') return openCapture(m, s, p + 2, kCapturePosition);
                return openCapture(m, s, p + 1, kCaptureOpen);
            case ')':
                return closeCapture(m, s, p + 1);
            case '$':
                if (p[1] == '\0') return s == m.subjectEnd ? s : nullptr;
                break;  // elsewhere '$' is itself
            case kEscape:
                if (p[1] == 'b') {
                    s = matchBalanced(m, s, p + 2);
                    if (!s) return nullptr;
                    p += 4;
                    continue;
                }
                if (p[1] == 'f') {
                    p += 2;
                    if (*p != '[') fail(m.L, "missing '[' after '%f' in pattern");
                    const char* end = classEnd(m, p);
                    const int before = s == m.subject ? '\0' : byteAt(s - 1);
                    const int here = s < m.subjectEnd ? byteAt(s) : '\0';
                    if (inSet(before, p, end - 1) || !inSet(here, p, end - 1)) return nullptr;
                    p = end;
                    continue;
                }
                if (std::isdigit(byteAt(p + 1))) {
                    s = matchBackReference(m, s, byteAt(p + 1));
                    if (!s) return nullptr;
                    p += 2;
                    continue;
                }
                break;
            default:
                break;
        }
        // One character class with its repetition, if any.
        const char* end = classEnd(m, p);
        const bool here = matchesHere(m, s, p, end);
        switch (*end) {
            case '?':
                if (here)
                    if (const char* matched = matchFrom(m, s + 1, end + 1)) return matched;
                p = end + 1;
                continue;
            case '*':
                return matchLongest(m, s, p, end);
            case '+':
                return here ? matchLongest(m, s + 1, p, end) : nullptr;
            case '-':
                return matchShortest(m, s, p, end);
            default:
                if (!here) return nullptr;
                ++s;
                p = end;
                continue;
        }
    }
}

const char* matchFrom(Matcher& m, const char* s, const char* p) {
    if (++m.depth > kMaxPatternDepth)
        fail(m.L, "pattern too complex: its matching would nest more than 200 deep");
    const char* end = matchItems(m, s, p);
    --m.depth;
    return end;
}

// One match attempt from s with a fresh set of captures.
const char* matchAt(Matcher& m, const char* s, const char* p) {
    tally(m, rates::kMatchAttempt);
    m.level = 0;
    m.depth = 0;
    return matchFrom(m, s, p);
}

void pushCapture(Matcher& m, int index, const char* s, const char* e) {
    if (index >= m.level) {
        if (index != 0) fail(m.L, "invalid capture index");
        lua_pushlstring(m.L, s, e - s);  // no captures: the whole match
        return;
    }
    const Capture& capture = m.captures[index];
    if (capture.length == kCaptureOpen) fail(m.L, "unfinished capture");
    if (capture.length == kCapturePosition)
        lua_pushinteger(m.L, capture.start - m.subject + 1);
    else
        lua_pushlstring(m.L, capture.start, capture.length);
}

// The captures, or the whole match s..e when the pattern has none (none at all for null s).
int pushCaptures(Matcher& m, const char* s, const char* e) {
    const int count = m.level == 0 && s ? 1 : m.level;
    luaL_checkstack(m.L, count, "too many captures");
    for (int i = 0; i < count; ++i) pushCapture(m, i, s, e);
    return count;
}

// A search's first position (1-based, negative from the end) as an offset into the subject.
size_t startOffset(lua_Integer position, size_t length) {
    if (position < 0) position += static_cast<lua_Integer>(length) + 1;
    if (position < 1) return 0;
    const size_t offset = static_cast<size_t>(position - 1);
    return offset > length ? length : offset;
}

int findOrMatch(lua_State* L, bool find) {
    size_t length = 0;
    size_t patternLength = 0;
    const char* subject = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const size_t start = startOffset(luaL_optinteger(L, 3, 1), length);
    if (find && (lua_toboolean(L, 4) || !std::strpbrk(pattern, kPatternSpecials))) {
        chargeWork(L, rates::kPlainFindByte, length - start);
        const void* at = ::memmem(subject + start, length - start, pattern, patternLength);
        if (at) {
            const lua_Integer offset = static_cast<const char*>(at) - subject;
            lua_pushinteger(L, offset + 1);
            lua_pushinteger(L, offset + static_cast<lua_Integer>(patternLength));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    const bool anchored = *pattern == '^';
    if (anchored) ++pattern;
    Matcher m = newMatcher(L, subject, length);
    for (const char* from = subject + start;; ++from) {
        if (const char* end = matchAt(m, from, pattern)) {
            chargeWork(m);
            if (!find) return pushCaptures(m, from, end);
            lua_pushinteger(L, from - subject + 1);
            lua_pushinteger(L, end - subject);
            return pushCaptures(m, nullptr, nullptr) + 2;
        }
        if (anchored || from == m.subjectEnd) break;
    }
    chargeWork(m);
    lua_pushnil(L);
    return 1;
}

int find(lua_State* L) { return findOrMatch(L, true); }
int match(lua_State* L) { return findOrMatch(L, false); }

// Upvalues: the subject, the pattern and the offset the next match is searched from.
int gmatchStep(lua_State* L) {
    size_t length = 0;
    const char* subject = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* pattern = lua_tostring(L, lua_upvalueindex(2));
    Matcher m = newMatcher(L, subject, length);
    for (size_t offset = static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(3))); offset <= length;
         ++offset) {
        const char* from = subject + offset;
        if (const char* end = matchAt(m, from, pattern)) {
            // An empty match moves on by one, or the next call would find it again.
            lua_pushinteger(L, end - subject + (end == from ? 1 : 0));
            lua_replace(L, lua_upvalueindex(3));
            chargeWork(m);
            return pushCaptures(m, from, end);
        }
    }
    chargeWork(m);
    return 0;
}

int gmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, gmatchStep, 3);
    return 1;
}

// A replacement text: "%0" is the whole match, "%1" to "%9" a capture, '%' before anything else
// that character.
void addTemplate(Matcher& m, luaL_Buffer* out, const char* s, const char* e) {
    size_t length = 0;
    const char* text = lua_tolstring(m.L, 3, &length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != kEscape) {
            luaL_addchar(out, text[i]);
            continue;
        }
        ++i;  // a '%' at the end takes the text's terminating NUL, as Lua 5.1's does
        const int c = byteAt(text + i);
        if (!std::isdigit(c)) {
            luaL_addchar(out, text[i]);
        } else if (c == '0') {
            luaL_addlstring(out, s, e - s);
        } else {
            pushCapture(m, c - '1', s, e);
            luaL_addvalue(out);
        }
    }
}

// What replaces the match s..e: the template, the function's result or the table's value for the
// first capture; nil or false keeps the match.
void addReplacement(Matcher& m, luaL_Buffer* out, const char* s, const char* e) {
    lua_State* L = m.L;
    switch (lua_type(L, 3)) {
        case LUA_TNUMBER:
        case LUA_TSTRING:
            addTemplate(m, out, s, e);
            return;
        case LUA_TFUNCTION: {
            lua_pushvalue(L, 3);
            const int count = pushCaptures(m, s, e);
            lua_call(L, count, 1);
            break;
        }
        default:  // a table
            pushCapture(m, 0, s, e);
            lua_gettable(L, 3);
            break;
    }
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        lua_pushlstring(L, s, e - s);
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(out);
}

int gsub(lua_State* L) {
    size_t length = 0;
    const char* subject = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checkstring(L, 2);
    const int replacementType = lua_type(L, 3);
    const int maxReplacements = luaL_optint(L, 4, static_cast<lua_Integer>(length) + 1);
    luaL_argcheck(L,
                  replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING ||
                      replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
                  3, "string/function/table expected");
    const bool anchored = *pattern == '^';
    if (anchored) ++pattern;
    luaL_Buffer out;
    luaL_buffinit(L, &out);
    Matcher m = newMatcher(L, subject, length);
    const char* s = subject;
    int replaced = 0;
    while (replaced < maxReplacements) {
        const char* end = matchAt(m, s, pattern);
        if (end) {
            ++replaced;
            tally(m, rates::kReplacement);
            addReplacement(m, &out, s, end);
        }
        if (end && end > s)
            s = end;
        else if (s < m.subjectEnd)
            luaL_addchar(&out, *s++);
        else
            break;
        if (anchored) break;
    }
    luaL_addlstring(&out, s, m.subjectEnd - s);
    luaL_pushresult(&out);
    lua_pushinteger(L, replaced);
    chargeWork(m);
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
    const luaL_Reg functions[] = {{"find", find}, {"match", match}, {"gsub", gsub}, {"rep", rep}, {nullptr, nullptr}};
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

}  // namespace script
