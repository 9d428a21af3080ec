#pragma once
// Internal to the scripts' string functions: a read pattern matched against a subject. Matching
// walks the items in order; each item whose repetition could take another number of bytes leaves
// a choice to come back to, in a fixed stack of kMaxPatternDepth - 1 (the nesting a recursive
// matcher would need, its own call included). Nothing recurses, and every step is counted.
//
// Errors (a malformed item reached, the choices full, the work past the run's bound) leave by
// longjmp through these frames: everything here is plain data.
#include <cstddef>
#include <cstdint>
#include <lua.hpp>

#include "script/lua_library/internal/pattern_program.h"
#include "script/script_work.h"

namespace script::pattern {

constexpr int kMaxChoices = kMaxPatternDepth - 1;

// A capture's length while it is open, and for "()", which captures a place.
constexpr ptrdiff_t kCaptureOpen = -1;
constexpr ptrdiff_t kCapturePosition = -2;

struct Capture {
    const char* start;
    ptrdiff_t length;  // or kCaptureOpen, kCapturePosition
};

// An item that took bytes and may take another count of them: its first place and where the
// rest of the pattern is tried from now.
struct Choice {
    const char* first;
    const char* at;
    uint32_t item;
};

struct Matcher {
    lua_State* L;
    Program program;
    const char* subject;
    const char* subjectEnd;
    // Work is counted here, in sixteenths of an instruction, and handed to the run's tally in
    // blocks (and by finishCounting), so that counting a step costs an addition.
    uint64_t uncounted;
    WorkTally work;
    int choiceCount;
    // Each match writes a capture at its '(' and ')' before any later item reads it, so the
    // captures need no undoing when the match goes back.
    Capture captures[kMaxCaptures];
    Choice choices[kMaxChoices];
};

// A matcher over the subject; its program is set next.
void startMatcher(Matcher& m, lua_State* L, const char* subject, size_t length);

// Work is handed to the run's tally in blocks of this many sixteenths of an instruction.
constexpr uint64_t kHandOverSixteenths = 64 * kWorkSubdivisions;

void handOverWork(Matcher& m);

inline void countWork(Matcher& m, WorkRate rate, uint64_t units) {
    m.uncounted += rate.sixteenthsPerUnit * units;
    if (m.uncounted >= kHandOverSixteenths) handOverWork(m);
}

// Hands what is counted to the run's tally and charges it: past the bound the run ends here.
void finishCounting(Matcher& m);

// The first match at or after `from` (only at `from` when anchored): its start, with its end in
// *end; null when there is none.
const char* search(Matcher& m, const char* from, bool anchored, const char** end);

// A match found: the subject's bytes [start, end).
struct Match {
    const char* start;
    const char* end;
};

// What a match gives a script, value by value: each capture of the pattern in order, or the whole
// match alone when the pattern has none. A captured place is a number, the rest are texts.
struct MatchValue {
    const char* text;
    size_t length;
    bool isPlace;  // a "()" capture: the place is text's, counted from 1
};

inline int matchValueCount(const Matcher& m) {
    return m.program.captureCount > 0 ? static_cast<int>(m.program.captureCount) : 1;
}

// Value `index` (below matchValueCount) of the match; a capture the match left open (a pattern
// whose ')' is missing) is the error "unfinished capture".
MatchValue matchValue(Matcher& m, const Match& match, int index);

void pushMatchValue(Matcher& m, const Match& match, int index);
// Pushes every value of the match; returns their count.
int pushMatchValues(Matcher& m, const Match& match);

}  // namespace script::pattern
