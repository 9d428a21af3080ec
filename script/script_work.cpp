/*
 * Turns counts of work done in C into instructions charged to the running call. chargeWork and
 * countWorkAndGoOn convert and charge at once, dropping any fraction of an instruction.
 * chargeRunWork and WorkTally instead add sixteenths to a pending count and charge whole
 * instructions only once a block has built up, so the remainder carries over.
 */
#include "script/script_work.h"

#include "script/script_limits.h"

namespace script {

namespace {

// 4096 instructions × 16 = 65536 sixteenths.
constexpr uint64_t kTallyBlockSixteenths = kTallyBlockInstructions * kWorkSubdivisions;

// Charges the whole instructions pending, keeping the fraction.
void chargePending(lua_State* L, uint64_t& pendingSixteenths) {
    const uint64_t work = pendingSixteenths / kWorkSubdivisions;
    // For example, 40 sixteenths charge 2 instructions and keep 8.
    pendingSixteenths %= kWorkSubdivisions;
    chargeInstructions(L, work);
}

void gather(lua_State* L, uint64_t& pendingSixteenths, WorkRate rate, uint64_t units) {
    const uint64_t work = sixteenthsFor(rate, units);
    // Saturating add: a huge count pins at the top rather than wrapping to a small one.
    pendingSixteenths = work > UINT64_MAX - pendingSixteenths ? UINT64_MAX : pendingSixteenths + work;
    if (pendingSixteenths >= kTallyBlockSixteenths) chargePending(L, pendingSixteenths);
}

}  // namespace

void chargeWork(lua_State* L, WorkRate rate, uint64_t units) { chargeInstructions(L, instructionsFor(rate, units)); }

bool countWorkAndGoOn(WorkRate rate, uint64_t units) { return addInstructions(instructionsFor(rate, units)); }

void chargeRunWork(lua_State* L, WorkRate rate, uint64_t units) { gather(L, runGatheredWork(), rate, units); }

void WorkTally::add(WorkRate rate, uint64_t units) { gather(L, pendingSixteenths, rate, units); }

void WorkTally::flush() { chargePending(L, pendingSixteenths); }

}  // namespace script
