#include "script/script_limits.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <thread>

#include "platform/process.h"
#include "platform/run_watch.h"
#include "script/native_call.h"
#include "script/script_work_rates.h"

namespace script {

namespace {

ScriptLimits g_limits;

// Calls from the game now running (nested ones included) and the instructions run since the
// outermost of them began.
int g_depth = 0;
// Written by the main thread only; read by the watch over the run's processor time as well.
std::atomic<uint64_t> g_instructions{0};

uint64_t instructionsCounted() { return g_instructions.load(std::memory_order_relaxed); }
// Saturates: a charge for a range no run could walk may be near the type's top.
void countInstructions(uint64_t count) {
    const uint64_t counted = g_instructions.load(std::memory_order_relaxed);
    g_instructions.store(count > UINT64_MAX - counted ? UINT64_MAX : counted + count, std::memory_order_relaxed);
}
bool g_ended = false;  // a bound ended the outermost call: the calls inside it end unreported
bool g_endedAtBound = false;  // ... and that bound was the instruction count (not a close)

// Registry slot of the function whose outermost call the instruction bound ended last (false when
// none yet): made with the state, so that filling it never needs memory.
char g_functionEndedAtBoundSlot;

size_t g_memoryInUse = 0;
uint64_t g_heapRequests = 0;
// The running call's allocations not yet counted as a whole instruction, in sixteenths of one.
uint64_t g_uncountedSixteenths = 0;
// The running call's library work gathered and not yet charged, in sixteenths of an instruction.
uint64_t g_gatheredSixteenths = 0;

// The Lua thread that runs the call from the game now (each call, each resume and its return, and
// the count hook note it), and the state's main thread: where a count past the bound, made where
// no error may be raised, ends the run at its next instruction, and where the watch over
// processor time stops an overdue run. Each is forgotten when its memory is freed. Written by the
// state's own thread only; the watch's thread reads them too.
std::atomic<lua_State*> g_runningThread{nullptr};
std::atomic<lua_State*> g_mainThread{nullptr};
// The thread whose hook the watch's thread is setting, if any: its memory is not freed meanwhile.
std::atomic<lua_State*> g_threadBeingStopped{nullptr};

void noteRunningThread(lua_State* L) {
    if (g_runningThread.load(std::memory_order_relaxed) != L) g_runningThread.store(L);
}

bool threadIn(const lua_State* thread, const void* block, size_t size) {
    return thread && reinterpret_cast<uintptr_t>(thread) - reinterpret_cast<uintptr_t>(block) < size;
}

void countHook(lua_State* L, lua_Debug*);

// Past the bound, the running thread stops at its next instruction (the hook ends the run there).
void stopAtNextInstruction() {
    lua_State* const running = g_runningThread.load(std::memory_order_relaxed);
    if (instructionsCounted() > g_limits.instructions && running) lua_sethook(running, countHook, LUA_MASKCOUNT, 1);
}

// The watch's stop of an overdue run, on the watch's own thread while the state's thread runs on:
// the thread noted as running, and the main thread, get the hook at every instruction, so the run
// ends at its next instruction, also when each of its instructions is long (joining huge texts
// the state already holds, which no count sees) and the next count hook is a thousand of them
// away. Why writing from this thread is sound:
// - lua_sethook only stores the hook, its mask and its counts in the thread's own fields, and Lua
//   lets it be called at any moment (from a signal handler): the interpreter reads those fields
//   before each instruction. Should the interpreter's own step of the count overwrite the
//   store, the watch stops the run again at its next look, as long as the run stays overdue.
// - The thread must still exist while the watch writes into it. Threads are freed on the state's
//   own thread, through boundedAlloc. The watch names the thread in g_threadBeingStopped, reads
//   the note again and writes only when it still names that thread; the allocator drops a note
//   that lies in a freed block (moving the note to another thread drops it too), then waits
//   while g_threadBeingStopped lies in the block. All these steps are sequentially consistent:
//   either the watch's second read sees the note dropped and writes nothing, or the allocator
//   sees the name and waits out the few stores.
// - A stop that comes after its run ended reaches a thread of a later run, or none: the count
//   hook finds nothing to end and gives the thread its interval back.
// Each resume notes the thread it runs, and gives the note back to the resumer when it returns,
// so the note names the running thread from its first instruction on.
void stopThreadFromWatch(const std::atomic<lua_State*>& note) {
    lua_State* const thread = note.load();
    if (!thread) return;
    g_threadBeingStopped.store(thread);
    if (note.load() == thread) lua_sethook(thread, countHook, LUA_MASKCOUNT, 1);
    g_threadBeingStopped.store(nullptr);
}

void stopFromWatch() {
    stopThreadFromWatch(g_runningThread);
    stopThreadFromWatch(g_mainThread);
}

// Before a block is freed: notes of threads in it are dropped, and a stop writing into it ends.
void forgetThreadsIn(const void* block, size_t size) {
    for (std::atomic<lua_State*>* note : {&g_runningThread, &g_mainThread})
        if (threadIn(note->load(std::memory_order_relaxed), block, size)) note->store(nullptr);
    while (threadIn(g_threadBeingStopped.load(), block, size)) std::this_thread::yield();
}

// Making a string or a table costs its bytes, as copying them does: a loop that joins or converts
// huge strings in the virtual machine (the `..` operator) is counted by what it makes. A result
// the state already holds is made without an allocation; that work is left to the watch over the
// run's processor time.
void countAllocation(size_t bytes) {
    g_uncountedSixteenths += sixteenthsFor(rates::kByte, bytes);
    if (g_uncountedSixteenths < kWorkSubdivisions) return;
    countInstructions(g_uncountedSixteenths / kWorkSubdivisions);
    g_uncountedSixteenths %= kWorkSubdivisions;
    stopAtNextInstruction();
}

void* boundedAlloc(void*, void* block, size_t oldSize, size_t newSize) {
    if (newSize == 0) {
        forgetThreadsIn(block, oldSize);
        std::free(block);
        g_memoryInUse -= oldSize;
        return nullptr;
    }
    // Only growth is refused (Lua takes a shrink as always possible), and only inside a protected
    // call from the game: elsewhere a refusal would end the process.
    if (newSize > oldSize && g_depth > 0) {
        if (g_memoryInUse - oldSize + newSize > g_limits.memoryBytes) return nullptr;
        countAllocation(newSize - oldSize);
    }
    ++g_heapRequests;
    void* grown = std::realloc(block, newSize);
    if (!grown) return nullptr;
    g_memoryInUse = g_memoryInUse - oldSize + newSize;
    return grown;
}

// A bound has ended the run, or the run is past its instruction bound or found overdue by the watch.
bool pastABound() {
    return g_ended || instructionsCounted() > g_limits.instructions || platform::watchedRunOverdue();
}

// A close waits and the run is past the grace it gets to end by itself.
bool closeOverdue() { return instructionsCounted() > kCloseGraceInstructions && platform::closeRequestPending(); }

// Ends the run with "<script>:<line>: <reason>", the place being the running script function's
// (or, inside a library function or a function it calls back, such as a counting order function
// of table.sort, the nearest script function's). The error is raised again at every next
// instruction of the thread, so the script's own pcall or coroutine cannot catch it and go on.
// Nothing here has a destructor: the error leaves the frame without unwinding it.
[[noreturn]] void endRun(lua_State* L, const char* reason) {
    g_ended = true;
    lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
    lua_Debug where{};
    bool placed = false;
    for (int level = 0; level < 3 && !placed; ++level)
        placed = lua_getstack(L, level, &where) && lua_getinfo(L, "Sl", &where) && where.currentline > 0;
    if (placed)
        lua_pushfstring(L, "%s:%d: %s", where.short_src, where.currentline, reason);
    else
        lua_pushstring(L, reason);
    lua_error(L);
    std::abort();  // lua_error does not return
}

// Ends the run when the count is past the bound, when the run has used its processor time, or
// past the grace while a close waits.
void checkCount(lua_State* L) {
    if (instructionsCounted() > g_limits.instructions) {
        g_endedAtBound = true;
        char reason[128];
        std::snprintf(reason, sizeof reason, "script ran past %" PRIu64 " instructions in one call from the game; it ends",
                      g_limits.instructions);
        endRun(L, reason);
    }
    if (platform::watchedRunOverdue()) {
        g_endedAtBound = true;
        char reason[128];
        std::snprintf(reason, sizeof reason,
                      "script ran past %u ms of processor time in one call from the game on work its instruction "
                      "count does not see; it ends",
                      g_limits.processorGraceMs);
        endRun(L, reason);
    }
    if (closeOverdue()) endRun(L, "script run stopped: the game is closing");
}

// A thread that runs while a bound has ended the run, or is past, stops at its next instruction:
// a stop sent while another thread was noted did not reach it.
void stopIfTheRunEnds(lua_State* L) {
    if (g_depth > 0 && pastABound()) lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
}

void countHook(lua_State* L, lua_Debug*) {
    noteRunningThread(L);
    countInstructions(static_cast<uint64_t>(lua_gethookcount(L)));
    checkCount(L);
    // Nothing ends the run: a stop at every instruction (the watch's, come after its run ended)
    // gives way to the interval.
    if (lua_gethookcount(L) != kHookInterval) lua_sethook(L, countHook, LUA_MASKCOUNT, kHookInterval);
}

// Runs protected: a full collection may call finalizers.
int collectGarbage(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// The out-of-memory report, made under protection: an allocator that still refuses (a host's own
// budget) leaves Lua's message in place instead of ending the process. The text is handed out of
// the protected call through a registry slot, which reading and clearing never allocate.
struct MemoryReport {
    const char* script;
    int line;  // where the function is defined; 0 when unknown
    lua_Number bound;
};
char g_reportSlot;

int makeMemoryReport(lua_State* L) {
    const auto* report = takeNativeData<const MemoryReport>(L, makeMemoryReport);
    lua_pushlightuserdata(L, &g_reportSlot);
    if (report->line > 0)
        lua_pushfstring(L, "%s:%d: not enough memory (scripts may hold at most %f bytes); the run ends",
                        report->script, report->line, report->bound);
    else
        lua_pushfstring(L, "%s: not enough memory (scripts may hold at most %f bytes); the run ends",
                        report->script, report->bound);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

int makeFunctionEndedAtBoundSlot(lua_State* L) {
    lua_pushlightuserdata(L, &g_functionEndedAtBoundSlot);
    lua_pushboolean(L, false);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

void setFunctionEndedAtBound(lua_State* L, int index) {
    if (index < 0) index += lua_gettop(L) + 1;
    lua_pushlightuserdata(L, &g_functionEndedAtBoundSlot);
    lua_pushvalue(L, index);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

void setScriptLimits(const ScriptLimits& limits) { g_limits = limits; }
void resetScriptLimits() { g_limits = ScriptLimits{}; }
const ScriptLimits& scriptLimits() { return g_limits; }
size_t scriptMemoryInUse() { return g_memoryInUse; }

uint64_t scriptHeapRequests() { return g_heapRequests; }
uint64_t& runGatheredWork() { return g_gatheredSixteenths; }
bool runEnding() { return g_ended && g_depth > 0; }
bool lastCallHitInstructionBound() { return g_endedAtBound; }

void chargeInstructions(lua_State* L, uint64_t count) {
    countInstructions(count);
    checkCount(L);
}

bool addInstructions(uint64_t count) {
    if (g_depth == 0) return true;
    countInstructions(count);
    if (!pastABound() && !closeOverdue()) return true;
    if (lua_State* const running = g_runningThread.load(std::memory_order_relaxed))
        lua_sethook(running, countHook, LUA_MASKCOUNT, 1);
    return false;
}

void noteThreadRuns(lua_State* thread) {
    noteRunningThread(thread);
    stopIfTheRunEnds(thread);
}

lua_State* newBoundedState() {
    lua_State* L = lua_newstate(boundedAlloc, nullptr);
    if (!L) return nullptr;
    if (lua_cpcall(L, makeFunctionEndedAtBoundSlot, nullptr) != 0) {
        lua_close(L);
        return nullptr;
    }
    lua_sethook(L, countHook, LUA_MASKCOUNT, kHookInterval);
    g_mainThread.store(L);
    platform::setWatchedRunStop(stopFromWatch);
    return L;
}

void pushFunctionEndedAtBound(lua_State* L) {
    lua_pushlightuserdata(L, &g_functionEndedAtBoundSlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushboolean(L, false);
    setFunctionEndedAtBound(L, -1);
    lua_pop(L, 1);
}

int boundedCall(lua_State* L, int argumentCount, int resultCount) {
    const bool outermost = g_depth == 0;
    if (outermost) {
        g_instructions.store(0, std::memory_order_relaxed);
        g_uncountedSixteenths = 0;
        g_gatheredSixteenths = 0;
        g_ended = false;
        g_endedAtBound = false;
        platform::beginWatchedRun(&g_instructions, {g_limits.processorGraceMs, g_limits.processorNsPerInstruction});
    }
    noteRunningThread(L);
    // A new count on this thread: also undoes the instruction-by-instruction hook of a run that
    // ended, and gives a coroutine made before the hook was set its hook.
    if (outermost || lua_gethook(L) != countHook) lua_sethook(L, countHook, LUA_MASKCOUNT, kHookInterval);
    // A copy of the function stays below the arguments, to name its script should memory run out.
    const int function = lua_gettop(L) - argumentCount;
    lua_pushvalue(L, function);
    lua_insert(L, function);
    ++g_depth;
    int status = lua_pcall(L, argumentCount, resultCount, 0);
    --g_depth;
    // The calling thread runs on (a note saved before the call could name a thread freed since).
    if (outermost)
        g_runningThread.store(nullptr);
    else
        noteRunningThread(L);
    if (outermost) platform::endWatchedRun();
    if (outermost && g_endedAtBound) setFunctionEndedAtBound(L, function);
    if (status == LUA_ERRMEM) {
        // What the run left is garbage now; collecting it first gives the report room, and the
        // report itself is not refused.
        if (outermost) lua_cpcall(L, collectGarbage, nullptr);
        const int depth = g_depth;
        g_depth = 0;
        lua_Debug ar{};
        lua_pushvalue(L, function);
        const bool known = lua_getinfo(L, ">S", &ar) != 0;
        MemoryReport report{known ? ar.short_src : "?", known ? ar.linedefined : 0,
                            static_cast<lua_Number>(g_limits.memoryBytes)};
        if (runNative(L, makeMemoryReport, &report) == 0) {
            lua_pop(L, 1);  // the old message
            lua_pushlightuserdata(L, &g_reportSlot);
            lua_rawget(L, LUA_REGISTRYINDEX);
            lua_pushlightuserdata(L, &g_reportSlot);
            lua_pushnil(L);
            lua_rawset(L, LUA_REGISTRYINDEX);
        } else {
            lua_pop(L, 1);  // the report's own failure: Lua's message stays
        }
        g_depth = depth;
    }
    lua_remove(L, function);
    // Whatever runs next outside a call from the game starts with a new count on this thread.
    if (outermost) {
        g_instructions.store(0, std::memory_order_relaxed);
        lua_sethook(L, countHook, LUA_MASKCOUNT, kHookInterval);
    }
    return status;
}

}  // namespace script
