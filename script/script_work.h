#pragma once
// Charging work done in C to the running call from the game, at the rates of script_work_rates.h:
// at once, or gathered in blocks.
#include <cstdint>
#include <lua.hpp>

#include "script/script_work_rates.h"

namespace script {

// Work counted at once, before it is done: past the bound the run ends right here (a Lua error),
// so a range no run could finish ends the run before it starts. The caller's frame must hold
// nothing to unwind.
void chargeWork(lua_State* L, WorkRate rate, uint64_t units);

// Work of the running call from the game gathered across calls (a library function's), so that a
// cheap call pays no look at the run: a block or more gathered is charged at once and may end the
// run right here (a Lua error). The gathered rest stays with the run: the next call from the game
// starts without it.
void chargeRunWork(lua_State* L, WorkRate rate, uint64_t units);

// Work of a loop whose frames no Lua error may leave (they hold objects with destructors): counted
// at once, never raising; false once the run must end, and the loop stops there (the run ends at
// its next instruction).
[[nodiscard]] bool countWorkAndGoOn(WorkRate rate, uint64_t units);

// Work gathered piece by piece (a matcher's steps, a sort's comparisons) and charged in blocks of
// kTallyBlockInstructions, each of which may end the run; flush charges the rest. Plain data: a
// charge that ends the run leaves by longjmp.
constexpr uint64_t kTallyBlockInstructions = 4096;

struct WorkTally {
    lua_State* L;
    uint64_t pendingSixteenths = 0;

    void add(WorkRate rate, uint64_t units);
    void flush();
};

}  // namespace script
