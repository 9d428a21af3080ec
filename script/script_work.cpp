#include "script/script_work.h"

#include "script/script_limits.h"

namespace script {

namespace {

constexpr uint64_t kTallyBlockSixteenths = kTallyBlockInstructions * kWorkSubdivisions;

}  // namespace

void chargeWork(lua_State* L, WorkRate rate, uint64_t units) { chargeInstructions(L, instructionsFor(rate, units)); }

void WorkTally::add(WorkRate rate, uint64_t units) {
    const uint64_t work = sixteenthsFor(rate, units);
    pendingSixteenths = work > UINT64_MAX - pendingSixteenths ? UINT64_MAX : pendingSixteenths + work;
    if (pendingSixteenths >= kTallyBlockSixteenths) flush();
}

void WorkTally::flush() {
    const uint64_t work = pendingSixteenths / kWorkSubdivisions;
    pendingSixteenths %= kWorkSubdivisions;
    chargeInstructions(L, work);
}

}  // namespace script
