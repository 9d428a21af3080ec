#pragma once
// Internal to the scripts' string functions: a pattern read once, before any matching, into a flat
// list of items that the matcher walks by index. Every item takes at least one byte of the
// pattern, so the list is never longer than the pattern; a repetition belongs to the one
// single-byte item before it, so walking the list needs no nesting.
//
// A malformed pattern still reads: the place where its fault lies becomes an item that raises the
// fault's message when the matcher reaches it, and the reading stops there. A fault the matcher
// never reaches (the subject ran out, or an earlier item failed at every place) is no error, as
// in Lua 5.1: ('b'):find('a[') is nil.
#include <cctype>
#include <cstddef>
#include <cstdint>

namespace script::pattern {

// Captures one match may hold (as Lua 5.1's library).
constexpr int kMaxCaptures = 32;

// How deep matching may nest, counting the match itself and each choice it keeps: the bound of
// later Lua versions, far above what ordinary patterns need. Deeper matching ends with the script
// error "pattern too complex".
constexpr int kMaxPatternDepth = 200;

enum class ItemKind : uint8_t {
    // One byte of the subject, with its repetition:
    Byte,     // the byte `value`
    AnyByte,  // '.'
    Class,    // "%a" and the like: class `value`, its complement when `negated`
    Set,      // "[...]": the set of index `index`
    // Tests taking no byte, or a run of them:
    Balance,          // "%bxy": x is `value`, y `closing`
    Frontier,         // "%f[...]": the set of index `index`
    BackReference,    // "%1" to "%9": capture `value` again
    OpenCapture,      // "(": capture `value` begins
    PositionCapture,  // "()": capture `value` is the place
    CloseCapture,     // ")": capture `value` ends
    EndOfSubject,     // '$' ending the pattern
    End,              // the pattern's end: a match
    Malformed,        // the fault whose message is `index` (see malformedMessage)
};

enum class Repetition : uint8_t {
    Once,
    Optional,     // '?'
    Longest,      // '*'
    AtLeastOnce,  // '+'
    Shortest,     // '-'
};

// The classes the letters "acdlpsuwxz" name after '%', in that order; a capital names the complement.
enum class ByteClass : uint8_t {
    Letter,
    Control,
    Digit,
    Lower,
    Punctuation,
    Space,
    Upper,
    Alphanumeric,
    HexDigit,
    Zero
};

struct Item {
    ItemKind kind;
    Repetition repetition;
    uint8_t value;
    uint8_t closing;  // Balance; for Class: 1 when the class is negated
    uint32_t index;
};

// A set's members: bytes named one by one or as ranges in a bitmap, classes in masks of their
// ByteClass bits (tested when matching: the classes follow the C library's locale).
struct ByteSet {
    uint32_t bytes[8];
    uint16_t classes;
    uint16_t negatedClasses;
    bool complement;  // "[^...]"
};

struct Program {
    Item* items;
    ByteSet* sets;
    uint32_t captureCount;  // captures the whole pattern opens: those a match holds
};

// What a pattern needs: items (its End included) and sets.
struct ProgramSize {
    size_t items;
    size_t sets;
};

// Reads the pattern (up to its first NUL, as Lua 5.1 reads patterns) into the given room: items
// and sets are written while they fit and counted on. Returns what the whole pattern needs; the
// program is complete when that fits the room. captureCount is set either way.
ProgramSize readPattern(const char* pattern, Program& program, ProgramSize room);

const char* malformedMessage(uint32_t index);

// The classes follow the C library's locale, as Lua 5.1's do (a script may set it).
inline bool inClass(ByteClass byteClass, bool negated, unsigned char c) {
    bool in = false;
    switch (byteClass) {
        case ByteClass::Letter:
            in = std::isalpha(c);
            break;
        case ByteClass::Control:
            in = std::iscntrl(c);
            break;
        case ByteClass::Digit:
            in = std::isdigit(c);
            break;
        case ByteClass::Lower:
            in = std::islower(c);
            break;
        case ByteClass::Punctuation:
            in = std::ispunct(c);
            break;
        case ByteClass::Space:
            in = std::isspace(c);
            break;
        case ByteClass::Upper:
            in = std::isupper(c);
            break;
        case ByteClass::Alphanumeric:
            in = std::isalnum(c);
            break;
        case ByteClass::HexDigit:
            in = std::isxdigit(c);
            break;
        case ByteClass::Zero:
            in = c == 0;
            break;
    }
    return in != negated;
}

inline bool inSet(const ByteSet& set, unsigned char c) {
    bool member = (set.bytes[c >> 5] >> (c & 31)) & 1;
    if (!member && (set.classes | set.negatedClasses)) {
        for (uint8_t k = 0; k <= static_cast<uint8_t>(ByteClass::Zero) && !member; ++k) {
            if (set.classes & (1u << k)) member = inClass(static_cast<ByteClass>(k), false, c);
            if (!member && (set.negatedClasses & (1u << k)))
                member = inClass(static_cast<ByteClass>(k), true, c);
        }
    }
    return member != set.complement;
}

// Whether a single-byte item takes the subject's byte c.
inline bool takes(const Program& program, const Item& item, unsigned char c) {
    switch (item.kind) {
        case ItemKind::Byte:
            return c == item.value;
        case ItemKind::AnyByte:
            return true;
        case ItemKind::Class:
            return inClass(static_cast<ByteClass>(item.value), item.closing != 0, c);
        default:  // ItemKind::Set
            return inSet(program.sets[item.index], c);
    }
}

}  // namespace script::pattern
