#include "script/lua_library/internal/pattern_matcher.h"

#include <cstdlib>
#include <cstring>

namespace script::pattern {

namespace {

// The unit of the counted work.
constexpr WorkRate kSixteenth{1};

[[noreturn]] void raise(lua_State* L, const char* message) {
    luaL_error(L, "%s", message);
    std::abort();  // luaL_error does not return
}

inline bool takesAt(const Matcher& m, const Item& item, const char* s) {
    return s < m.subjectEnd && takes(m.program, item, static_cast<unsigned char>(*s));
}

// The end of the run of bytes from s on that a single-byte item takes.
const char* runEnd(const Matcher& m, const Item& item, const char* s) {
    const char* end = m.subjectEnd;
    switch (item.kind) {
        case ItemKind::AnyByte:
            return end;
        case ItemKind::Byte:
            while (s < end && static_cast<unsigned char>(*s) == item.value) ++s;
            return s;
        case ItemKind::Class:
            while (s < end && inClass(static_cast<ByteClass>(item.value), item.closing != 0,
                                      static_cast<unsigned char>(*s)))
                ++s;
            return s;
        default: {  // ItemKind::Set
            const ByteSet& set = m.program.sets[item.index];
            while (s < end && inSet(set, static_cast<unsigned char>(*s))) ++s;
            return s;
        }
    }
}

void addChoice(Matcher& m, uint32_t item, const char* first, const char* at) {
    if (m.choiceCount == kMaxChoices)
        luaL_error(m.L, "pattern too complex: its matching would nest more than %d deep", kMaxPatternDepth);
    m.choices[m.choiceCount++] = Choice{first, at, item};
}

// "%bxy" from s: past the y that balances the x at s, or null. A y is looked for first, so
// "%bxx" ends at the next x.
const char* balancedEnd(Matcher& m, const Item& item, const char* s) {
    if (s == m.subjectEnd || static_cast<unsigned char>(*s) != item.value) return nullptr;
    int depth = 1;
    for (const char* q = s + 1; q < m.subjectEnd; ++q) {
        const auto c = static_cast<unsigned char>(*q);
        if (c == item.closing) {
            if (--depth == 0) {
                countWork(m, rates::kPatternCharacter, static_cast<uint64_t>(q - s));
                return q + 1;
            }
        } else if (c == item.value) {
            ++depth;
        }
    }
    countWork(m, rates::kPatternCharacter, static_cast<uint64_t>(m.subjectEnd - s));
    return nullptr;
}

// A single-byte item with its repetition at s: true with i and s past it (and a choice left where
// another count could do), false when it fails here.
bool trySingle(Matcher& m, uint32_t& i, const char*& s) {
    const Item& item = m.program.items[i];
    switch (item.repetition) {
        case Repetition::Once:
            if (!takesAt(m, item, s)) return false;
            ++s;
            break;
        case Repetition::Optional:
            if (takesAt(m, item, s)) {
                addChoice(m, i, s, s);  // coming back: the rest without this byte
                ++s;
            }
            break;
        case Repetition::Longest:
        case Repetition::AtLeastOnce: {
            const char* first = s;
            if (item.repetition == Repetition::AtLeastOnce) {
                if (!takesAt(m, item, s)) return false;
                ++first;
            }
            const char* last = runEnd(m, item, first);
            countWork(m, rates::kPatternCharacter, static_cast<uint64_t>(last - first));
            addChoice(m, i, first, last);  // coming back: one byte fewer
            s = last;
            break;
        }
        case Repetition::Shortest:
            addChoice(m, i, s, s);  // coming back: one byte more
            break;
    }
    ++i;
    return true;
}

// Item i at s: true with i and s past it, false when it fails here.
bool tryItem(Matcher& m, uint32_t& i, const char*& s) {
    const Item& item = m.program.items[i];
    switch (item.kind) {
        case ItemKind::Byte:
        case ItemKind::AnyByte:
        case ItemKind::Class:
        case ItemKind::Set:
            return trySingle(m, i, s);
        case ItemKind::Balance: {
            const char* end = balancedEnd(m, item, s);
            if (!end) return false;
            s = end;
            break;
        }
        case ItemKind::Frontier: {
            // Before the subject and at its end stands a NUL.
            const auto before = static_cast<unsigned char>(s == m.subject ? '\0' : s[-1]);
            const auto here = static_cast<unsigned char>(s == m.subjectEnd ? '\0' : *s);
            const ByteSet& set = m.program.sets[item.index];
            if (inSet(set, before) || !inSet(set, here)) return false;
            break;
        }
        case ItemKind::BackReference: {
            const Capture& capture = m.captures[item.value];
            if (capture.length == kCapturePosition) return false;
            const auto length = static_cast<size_t>(capture.length);
            if (static_cast<size_t>(m.subjectEnd - s) < length) return false;
            countWork(m, rates::kByte, length);
            if (std::memcmp(capture.start, s, length) != 0) return false;
            s += length;
            break;
        }
        case ItemKind::OpenCapture:
            m.captures[item.value] = Capture{s, kCaptureOpen};
            break;
        case ItemKind::PositionCapture:
            m.captures[item.value] = Capture{s, kCapturePosition};
            break;
        case ItemKind::CloseCapture:
            m.captures[item.value].length = s - m.captures[item.value].start;
            break;
        case ItemKind::EndOfSubject:
            if (s != m.subjectEnd) return false;
            break;
        case ItemKind::Malformed:
            raise(m.L, malformedMessage(item.index));
        case ItemKind::End:
            break;  // the caller stops before it
    }
    ++i;
    return true;
}

// Back to the latest choice that has another count to offer: true with i and s where the rest of
// the pattern is tried next, false when no choice is left.
bool goBack(Matcher& m, uint32_t& i, const char*& s) {
    while (m.choiceCount > 0) {
        Choice& choice = m.choices[m.choiceCount - 1];
        const Item& item = m.program.items[choice.item];
        bool another = false;
        switch (item.repetition) {
            case Repetition::Optional:
                --m.choiceCount;  // its one other count: none
                another = true;
                break;
            case Repetition::Longest:
            case Repetition::AtLeastOnce:
                another = choice.at > choice.first;
                if (another) --choice.at;
                break;
            default:  // Repetition::Shortest
                another = takesAt(m, item, choice.at);
                if (another) {
                    ++choice.at;
                    countWork(m, rates::kPatternCharacter, 1);
                }
                break;
        }
        if (another) {
            i = choice.item + 1;
            s = choice.at;
            return true;
        }
        --m.choiceCount;
    }
    return false;
}

// The byte every match begins with, when the first item needs one; -1 when not.
int requiredFirstByte(const Program& program) {
    const Item& first = program.items[0];
    const bool taken = first.repetition == Repetition::Once || first.repetition == Repetition::AtLeastOnce;
    if ((first.kind == ItemKind::Byte && taken) || first.kind == ItemKind::Balance) return first.value;
    return -1;
}

// The first place from s on that holds the byte (null when none), the places passed over counted
// as the attempts that would have failed there at their first item.
const char* skipToByte(Matcher& m, const char* s, int byte) {
    const auto* at = static_cast<const char*>(std::memchr(s, byte, static_cast<size_t>(m.subjectEnd - s)));
    const auto passed = static_cast<uint64_t>((at ? at : m.subjectEnd) - s) + (at ? 0 : 1);
    countWork(m, rates::kMatchAttempt, passed);
    countWork(m, rates::kPatternItem, passed);
    return at;
}

// One match begun at s: its end, or null.
const char* matchAt(Matcher& m, const char* s) {
    countWork(m, rates::kMatchAttempt, 1);
    m.choiceCount = 0;
    uint32_t i = 0;
    for (;;) {
        countWork(m, rates::kPatternItem, 1);
        if (m.program.items[i].kind == ItemKind::End) return s;
        if (!tryItem(m, i, s) && !goBack(m, i, s)) return nullptr;
    }
}

}  // namespace

void startMatcher(Matcher& m, lua_State* L, const char* subject, size_t length) {
    m.L = L;
    m.program = Program{nullptr, nullptr, 0};
    m.subject = subject;
    m.subjectEnd = subject + length;
    m.uncounted = 0;
    m.work = WorkTally{L};
    m.choiceCount = 0;
}

void handOverWork(Matcher& m) {
    m.work.add(kSixteenth, m.uncounted);
    m.uncounted = 0;
}

void finishCounting(Matcher& m) {
    handOverWork(m);
    m.work.flush();
}

const char* search(Matcher& m, const char* from, bool anchored, const char** end) {
    const int firstByte = anchored ? -1 : requiredFirstByte(m.program);
    for (const char* s = from;; ++s) {
        if (firstByte >= 0 && !(s = skipToByte(m, s, firstByte))) return nullptr;
        if (const char* matchEnd = matchAt(m, s)) {
            *end = matchEnd;
            return s;
        }
        if (anchored || s == m.subjectEnd) return nullptr;
    }
}

MatchValue matchValue(Matcher& m, const Match& match, int index) {
    if (m.program.captureCount == 0) return MatchValue{match.start, static_cast<size_t>(match.end - match.start), false};
    const Capture& capture = m.captures[index];
    switch (capture.length) {
        case kCaptureOpen:
            raise(m.L, "unfinished capture");
        case kCapturePosition:
            return MatchValue{capture.start, 0, true};
        default:
            return MatchValue{capture.start, static_cast<size_t>(capture.length), false};
    }
}

void pushMatchValue(Matcher& m, const Match& match, int index) {
    const MatchValue value = matchValue(m, match, index);
    if (value.isPlace)
        lua_pushinteger(m.L, value.text - m.subject + 1);
    else
        lua_pushlstring(m.L, value.text, value.length);
}

int pushMatchValues(Matcher& m, const Match& match) {
    const int count = matchValueCount(m);
    luaL_checkstack(m.L, count, "too many captures");
    for (int index = 0; index < count; ++index) pushMatchValue(m, match, index);
    return count;
}

}  // namespace script::pattern
