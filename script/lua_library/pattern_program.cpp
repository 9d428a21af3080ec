#include "script/lua_library/internal/pattern_program.h"

#include <array>

namespace script::pattern {

namespace {

constexpr char kEscape = '%';

// The faults a pattern can hold, in Lua 5.1's words.
enum Fault : uint32_t {
    kEndsWithEscape,
    kSetUnclosed,
    kFrontierWithoutSet,
    kBalanceUnfinished,
    kCaptureIndexInvalid,
    kNoCaptureToClose,
    kTooManyCaptures,
};

constexpr const char* kFaultMessages[] = {
    "malformed pattern (ends with '%')",
    "malformed pattern (missing ']')",
    "missing '[' after '%f' in pattern",
    "unbalanced pattern",
    "invalid capture index",
    "invalid pattern capture",
    "too many captures",
};

// The letters that name classes after '%', in ByteClass order, and the class of each lower-case
// letter (kNoClass: none).
constexpr char kClassLetters[] = "acdlpsuwxz";
constexpr uint8_t kNoClass = 0xff;
constexpr auto kClassOfLetter = [] {
    std::array<uint8_t, 26> classes{};
    classes.fill(kNoClass);
    for (uint8_t k = 0; kClassLetters[k] != '\0'; ++k) classes[kClassLetters[k] - 'a'] = k;
    return classes;
}();

// The class a byte after '%' names (a capital: its complement); false for any other byte, which
// then stands for itself.
bool classNamed(unsigned char letter, ByteClass* byteClass, bool* negated) {
    const bool capital = letter >= 'A' && letter <= 'Z';
    const int lower = capital ? letter - 'A' + 'a' : letter;
    if (lower < 'a' || lower > 'z' || kClassOfLetter[lower - 'a'] == kNoClass) return false;
    *byteClass = static_cast<ByteClass>(kClassOfLetter[lower - 'a']);
    *negated = capital;
    return true;
}

// Where a set that opens at '[' closes: its ']', or null when the pattern ends first. The first
// member (after a '^') never closes the set, even a ']', and a '%' carries the byte after it.
const char* setClose(const char* open) {
    const char* q = open + 1;
    if (*q == '^') ++q;
    for (;;) {
        if (*q == '\0') return nullptr;
        q += (*q == kEscape && q[1] != '\0') ? 2 : 1;
        if (*q == ']') return q;
    }
}

void addByte(ByteSet& set, unsigned char c) { set.bytes[c >> 5] |= 1u << (c & 31); }

// The members from '[' to its ']': "%x" a class (or the byte x), "x-y" a range when y comes before
// the ']', any other byte itself. A range's last byte may be a '%' the close was found past, so the
// members are read apart from the search for the close, as Lua 5.1 reads them.
void fillSet(ByteSet& set, const char* open, const char* close) {
    set = ByteSet{};
    const char* q = open + 1;
    if (*q == '^') {
        set.complement = true;
        ++q;
    }
    while (q < close) {
        const auto c = static_cast<unsigned char>(q[0]);
        if (c == kEscape) {
            const auto named = static_cast<unsigned char>(q[1]);  // may be the close itself
            ByteClass byteClass;
            bool negated;
            if (!classNamed(named, &byteClass, &negated))
                addByte(set, named);
            else if (negated)
                set.negatedClasses |= static_cast<uint16_t>(1u << static_cast<unsigned>(byteClass));
            else
                set.classes |= static_cast<uint16_t>(1u << static_cast<unsigned>(byteClass));
            q += 2;
        } else if (q[1] == '-' && q + 2 < close) {
            for (unsigned b = c; b <= static_cast<unsigned char>(q[2]); ++b)
                addByte(set, static_cast<unsigned char>(b));
            q += 3;
        } else {
            addByte(set, c);
            ++q;
        }
    }
}

enum class CaptureState : uint8_t { Open, Closed, Position };

// Reads items into the program while they fit and counts them on.
class Reader {
public:
    Reader(Program& program, ProgramSize room) : program_(program), room_(room) {}

    ProgramSize read(const char* p) {
        for (;;) {
            const char* next = readItem(p);
            if (!next) break;
            p = next;
        }
        program_.captureCount = captureCount_;
        return used_;
    }

private:
    // One item from p: where the next begins, or null after the last.
    const char* readItem(const char* p) {
        switch (*p) {
            case '\0':
                add(Item{ItemKind::End, Repetition::Once, 0, 0, 0});
                return nullptr;
            case '(':
                return readOpenCapture(p);
            case ')':
                return readCloseCapture(p);
            case '$':
                if (p[1] != '\0') break;  // elsewhere '$' is itself
                add(Item{ItemKind::EndOfSubject, Repetition::Once, 0, 0, 0});
                return p + 1;
            case kEscape:
                if (p[1] == 'b') return readBalance(p);
                if (p[1] == 'f') return readFrontier(p);
                if (p[1] >= '0' && p[1] <= '9') return readBackReference(p);
                break;
            default:
                break;
        }
        return readSingle(p);
    }

    const char* readOpenCapture(const char* p) {
        if (captureCount_ == kMaxCaptures) return fault(kTooManyCaptures);
        const bool position = p[1] == ')';
        captures_[captureCount_] = position ? CaptureState::Position : CaptureState::Open;
        add(Item{position ? ItemKind::PositionCapture : ItemKind::OpenCapture, Repetition::Once,
                 static_cast<uint8_t>(captureCount_), 0, 0});
        ++captureCount_;
        return p + (position ? 2 : 1);
    }

    // ')' closes the latest capture still open.
    const char* readCloseCapture(const char* p) {
        int index = static_cast<int>(captureCount_) - 1;
        while (index >= 0 && captures_[index] != CaptureState::Open) --index;
        if (index < 0) return fault(kNoCaptureToClose);
        captures_[index] = CaptureState::Closed;
        add(Item{ItemKind::CloseCapture, Repetition::Once, static_cast<uint8_t>(index), 0, 0});
        return p + 1;
    }

    const char* readBalance(const char* p) {
        if (p[2] == '\0' || p[3] == '\0') return fault(kBalanceUnfinished);
        add(Item{ItemKind::Balance, Repetition::Once, static_cast<uint8_t>(p[2]), static_cast<uint8_t>(p[3]),
                 0});
        return p + 4;
    }

    const char* readFrontier(const char* p) {
        const char* open = p + 2;
        if (*open != '[') return fault(kFrontierWithoutSet);
        const char* close = setClose(open);
        if (!close) return fault(kSetUnclosed);
        add(Item{ItemKind::Frontier, Repetition::Once, 0, 0, addSet(open, close)});
        return close + 1;
    }

    // "%1" to "%9" name a capture closed before them ("%0" none); a position capture is named
    // too, and never matches.
    const char* readBackReference(const char* p) {
        const int index = p[1] - '1';
        if (index < 0 || index >= static_cast<int>(captureCount_) || captures_[index] == CaptureState::Open)
            return fault(kCaptureIndexInvalid);
        add(Item{ItemKind::BackReference, Repetition::Once, static_cast<uint8_t>(index), 0, 0});
        return p + 2;
    }

    // One byte's item and the repetition after it, if any.
    const char* readSingle(const char* p) {
        Item item{ItemKind::Byte, Repetition::Once, static_cast<uint8_t>(*p), 0, 0};
        const char* next = p + 1;
        if (*p == kEscape) {
            if (p[1] == '\0') return fault(kEndsWithEscape);
            ByteClass byteClass;
            bool negated;
            if (classNamed(static_cast<unsigned char>(p[1]), &byteClass, &negated))
                item = Item{ItemKind::Class, Repetition::Once, static_cast<uint8_t>(byteClass), negated, 0};
            else
                item.value = static_cast<uint8_t>(p[1]);
            next = p + 2;
        } else if (*p == '[') {
            const char* close = setClose(p);
            if (!close) return fault(kSetUnclosed);
            item = Item{ItemKind::Set, Repetition::Once, 0, 0, addSet(p, close)};
            next = close + 1;
        } else if (*p == '.') {
            item.kind = ItemKind::AnyByte;
        }
        switch (*next) {
            case '?':
                item.repetition = Repetition::Optional;
                break;
            case '*':
                item.repetition = Repetition::Longest;
                break;
            case '+':
                item.repetition = Repetition::AtLeastOnce;
                break;
            case '-':
                item.repetition = Repetition::Shortest;
                break;
            default:
                add(item);
                return next;
        }
        add(item);
        return next + 1;
    }

    // The fault's item ends the list: the matcher raises it there.
    const char* fault(Fault which) {
        add(Item{ItemKind::Malformed, Repetition::Once, 0, 0, which});
        return nullptr;
    }

    void add(const Item& item) {
        if (used_.items < room_.items) program_.items[used_.items] = item;
        ++used_.items;
    }

    uint32_t addSet(const char* open, const char* close) {
        if (used_.sets < room_.sets) fillSet(program_.sets[used_.sets], open, close);
        return static_cast<uint32_t>(used_.sets++);
    }

    Program& program_;
    ProgramSize room_;
    ProgramSize used_{0, 0};
    uint32_t captureCount_ = 0;
    CaptureState captures_[kMaxCaptures] = {};
};

}  // namespace

ProgramSize readPattern(const char* pattern, Program& program, ProgramSize room) {
    return Reader(program, room).read(pattern);
}

const char* malformedMessage(uint32_t index) { return kFaultMessages[index]; }

}  // namespace script::pattern
