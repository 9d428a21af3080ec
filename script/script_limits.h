#pragma once
// The bounds of Lua runs, so that no script can freeze or exhaust the game: each call from the
// game into Lua may run a fixed number of Lua instructions (counted, never timed, so a run ends at
// the same point on any machine; the work of library functions and the bytes the state allocates
// count as instructions too), and the state as a whole may hold a fixed number of bytes (its
// allocator refuses past them, so Lua raises "not enough memory"). A run past either bound ends
// with an error naming the script; the caller reports it as any other script error and the game
// goes on. A run that goes on after a close signal arrived ends too, so the window closes; one
// that has used a limit of processor time in work no count sees ends as at the bound.
#include <cstddef>
#include <cstdint>
#include <lua.hpp>

namespace script {

struct ScriptLimits {
    // Lua instructions of one call from the game, the script functions and coroutines it calls
    // included: about a second of the tightest loop, thousands of times what a level script needs.
    uint64_t instructions = 250'000'000;
    // Bytes the Lua state may hold: hundreds of times what the game's scripts use.
    size_t memoryBytes = size_t{256} << 20;
    // The last resort for work that no count sees (joining, comparing or converting huge strings
    // in the virtual machine, the collector's own settings, files read by dofile): a call from
    // the game whose last grace of processor time is more than the instructions counted in it
    // explain ends at its next instruction, as at the instruction bound. Counted work takes about
    // 4 ns an instruction, so no run that its count bounds (an ordinary one, or one that runs to
    // the bound, on however slow or busy a machine) is ended by it, and counted work done earlier
    // buys no uncounted time later; processor time, not the wall clock.
    unsigned processorGraceMs = 3'000;
    unsigned processorNsPerInstruction = 100;
};

// Instructions counted between two looks at the run (its count, the close signal).
constexpr int kHookInterval = 1000;

// Instructions a run may still take once a close signal waits: a short run ends as usual, a long
// one stops within a few milliseconds.
constexpr uint64_t kCloseGraceInstructions = 10'000'000;

// Tests lower the bounds; reset brings back the defaults.
void setScriptLimits(const ScriptLimits& limits);
void resetScriptLimits();
const ScriptLimits& scriptLimits();

// Bytes the Lua state holds now.
size_t scriptMemoryInUse();
// How often the Lua state has asked the C heap for a block or a larger one: the scripts' own
// allocations, which counts of the program's allocations take apart from the engine's.
uint64_t scriptHeapRequests();

// A new state whose allocator keeps to the memory bound (while a call from the game runs) and
// whose instructions are counted.
lua_State* newBoundedState();

// lua_pcall (function below the n arguments, no message handler) as a call from the game: the
// outermost such call starts a new instruction count, nested ones share it. An out-of-memory
// error is replaced by a text naming the function's script and the bound.
int boundedCall(lua_State* L, int argumentCount, int resultCount);

// True inside a call from the game that a bound has ended: the calls nested in it end as well and
// leave the one report to the outermost.
bool runEnding();
// True when the last outermost call from the game was ended by the instruction bound (not by
// memory or a close); stays so until the next outermost call begins.
bool lastCallHitInstructionBound();
// Pushes the function of that call (false when there is none) and forgets it.
void pushFunctionEndedAtBound(lua_State* L);

// Work done inside one of the game's own library functions, counted as that many instructions of
// the running call: past the bound, or past the grace while a close waits, the run ends right
// there, as the count hook would end it. Raises a Lua error then, so the caller's frame must have
// nothing to unwind. Library code charges through script_work.h, at the rates of script_work_rates.h.
void chargeInstructions(lua_State* L, uint64_t count);
// Library work of the running call from the game gathered and not yet charged, in sixteenths of an
// instruction (script_work.h's chargeRunWork): kept with the run, so each outermost call starts it
// at 0 and no run pays for work of the one before.
uint64_t& runGatheredWork();

// Work counted where no Lua error may be raised (native code between two script calls, a loop of
// the game's own whose frames hold objects with destructors): answers whether the caller may go
// on. False once the run must end (past its bound, found overdue by the watch, a close waiting
// past its grace, or ended already): the caller stops there, and the run ends at its next
// instruction. Outside a call from the game nothing is counted and the answer is true.
bool addInstructions(uint64_t count);

// A Lua thread starts or goes on running inside the call from the game: one resumed
// (coroutine.resume, a function made by coroutine.wrap, the game's resumeThread), from its first
// instruction, or the one that resumed it, once it yields, returns or fails. It is noted as the
// running thread, so that a stop (the instruction bound's, the watch's over processor time)
// reaches it at its next instruction however few it runs, and stops at once if the run is ending.
void noteThreadRuns(lua_State* thread);

}  // namespace script
