#pragma once
// What work done in C counts as, in Lua instructions of the running call from the game. The count
// hook sees only the virtual machine's own instructions; a library function's loop over a string
// or a table, or the compiler reading a source, runs where it never looks. Each kind of such work
// is charged here at a fixed rate: about its time against one instruction of a tight script loop,
// rounded up, so that a loop over a heavy library call reaches the instruction bound no later than
// a loop of that many instructions would. Rates are counted from sizes, never timed, so a run ends
// at the same point on every machine. This is the one table of rates (docs/behaviour-notes.md
// lists them); script_work.h charges by them.
#include <cstdint>

namespace script {

// Rates are given in sixteenths of an instruction for each unit of work, so that the lightest
// (a byte a plain find scans) is a whole number.
constexpr uint64_t kWorkSubdivisions = 16;

struct WorkRate {
    uint64_t sixteenthsPerUnit;
};

namespace rates {
// A byte the state allocates, or a library function copies, converts or reads through.
inline constexpr WorkRate kByte{4};
// A table element a library function moves, visits or pushes (insert, remove, concat, unpack,
// maxn, foreach).
inline constexpr WorkRate kElement{4 * kWorkSubdivisions};
// A comparison of two elements by table.sort.
inline constexpr WorkRate kComparison{8 * kWorkSubdivisions};
// A byte of source text compiled (loadstring, load, exec_string).
inline constexpr WorkRate kSourceByte{8 * kWorkSubdivisions};
// A byte string.format's "%q" writes out (each may take an escape).
inline constexpr WorkRate kQuotedByte{1 * kWorkSubdivisions};
// The pattern matcher: a pattern item read, or tried at a place of the subject,
inline constexpr WorkRate kPatternItem{2 * kWorkSubdivisions};
// a character scanned by a repetition ("*", "+", "-") or a balance ("%b"),
inline constexpr WorkRate kPatternCharacter{1 * kWorkSubdivisions};
// a match begun at a new place of the subject,
inline constexpr WorkRate kMatchAttempt{8 * kWorkSubdivisions};
// a replacement gsub adds,
inline constexpr WorkRate kReplacement{8 * kWorkSubdivisions};
// and a byte a plain find (no pattern specials) scans: a memory search, a sixteenth each.
inline constexpr WorkRate kPlainFindByte{1};
// A file `require`'s searcher tries to open, one of package.path's templates: a system call,
// about a microsecond even when the file is missing.
inline constexpr WorkRate kFileOpen{1024 * kWorkSubdivisions};
}  // namespace rates

// Sixteenths of an instruction, and whole instructions, that many units of work count as,
// saturating (a range no run could walk may be near the type's top).
constexpr uint64_t sixteenthsFor(WorkRate rate, uint64_t units) {
    return rate.sixteenthsPerUnit != 0 && units > UINT64_MAX / rate.sixteenthsPerUnit ? UINT64_MAX
                                                                                       : units * rate.sixteenthsPerUnit;
}
constexpr uint64_t instructionsFor(WorkRate rate, uint64_t units) { return sixteenthsFor(rate, units) / kWorkSubdivisions; }

}  // namespace script
