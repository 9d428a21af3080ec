// Work done in C charged to the running call from the game: gathered across calls of the run, and
// charged once a block of it gathers; what a run gathered is never charged to the next one.
#include "script/script_work.h"

#include <gtest/gtest.h>

#include "script/script_limits.h"
#include "tests/script/script_fixture.h"

namespace scripttest {
namespace {

// chargeElements(n): n table elements' worth of library work, four instructions each.
int chargeElements(lua_State* L) {
    script::chargeRunWork(L, script::rates::kElement, static_cast<uint64_t>(luaL_checkinteger(L, 1)));
    return 0;
}

class RunWork : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        lua_register(L, "chargeElements", chargeElements);
    }
    void TearDown() override {
        script::resetScriptLimits();
        ScriptTest::TearDown();
    }
};

TEST_F(RunWork, WhatARunGathersIsChargedInBlocksAndNeverToTheNextRun) {
    constexpr uint64_t kElementsInABlock = script::kTallyBlockInstructions / 4;
    // A bound below a block, above the few instructions the runs themselves take.
    constexpr uint64_t kBound = script::kTallyBlockInstructions * 3 / 4;
    const std::string justShortOfABlock = "chargeElements(" + std::to_string(kElementsInABlock - 1) + ")";
    struct Case {
        const char* what;
        std::string first;   // run with no bound to speak of
        std::string second;  // run under the bound
        int secondResult;
    };
    const Case cases[] = {
        {"a block gathered in one run is charged", "", justShortOfABlock + " chargeElements(1)", kScriptRunError},
        {"less than a block is not", "", justShortOfABlock, kScriptOk},
        // The first block leaves less than an instruction gathered, whatever came before.
        {"a run starts without what the last one gathered",
         "chargeElements(" + std::to_string(kElementsInABlock) + ") " + justShortOfABlock, "chargeElements(1)",
         kScriptOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir caseDir;
        attrtest::LogCapture caseLog{caseDir};
        script::resetScriptLimits();
        ASSERT_EQ(run(c.first), kScriptOk);
        script::setScriptLimits({kBound, script::scriptLimits().memoryBytes});
        EXPECT_EQ(run(c.second), c.secondResult);
        const auto errors = caseLog.lines("ERROR");
        if (c.secondResult == kScriptOk) {
            EXPECT_TRUE(errors.empty()) << caseLog.text();
        } else {
            ASSERT_EQ(errors.size(), 1u) << caseLog.text();
            EXPECT_NE(errors[0].find("[string \"test\"]:1: script ran past 3072 instructions"), std::string::npos)
                << errors[0];
        }
    }
}

}  // namespace
}  // namespace scripttest
