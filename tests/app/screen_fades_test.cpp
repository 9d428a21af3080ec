// The fades of the final quad alone: the opacity per step, the end of a fade-out with its script
// and callback, a fade that takes over from the other, and fades disabled. Steps are powers of
// two, so every opacity is exact.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "app/base_render.h"
#include "app/game_layers.h"
#include "app/screen_fades.h"
#include "script/script_core.h"

namespace {

constexpr float kStep = 0.125f;

// Records its firing and its deletion into a shared list.
class RecordingCallback : public app_helpers::BaseCallBack {
public:
    RecordingCallback(std::vector<std::string>& calls, std::string name) : m_calls(calls), m_name(std::move(name)) {}
    ~RecordingCallback() override { m_calls.push_back("delete " + m_name); }
    void fire() override {
        lua_State* L = currentScriptState();
        lua_getglobal(L, "ends");
        m_calls.push_back("fire " + m_name + " after " + std::to_string(lua_tointeger(L, -1)) + " script runs");
        lua_pop(L, 1);
    }

private:
    std::vector<std::string>& m_calls;
    std::string m_name;
};

class Fades : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startScriptState()); }
    void TearDown() override { closeScriptState(); }
    ScreenFades fades;
    std::vector<std::string> calls;
};

TEST_F(Fades, AFadeOutLosesTwiceTheStepAFrameAndEndsBelowZeroWithItsScriptThenItsCallbackOnce) {
    fades.setScript("ends = (ends or 0) + 1");
    fades.setCallback(new RecordingCallback(calls, "first"));
    fades.setCallback(new RecordingCallback(calls, "second"));
    EXPECT_EQ(calls, std::vector<std::string>{"delete first"}) << "a new callback replaces the pending one";
    fades.startOut();
    EXPECT_EQ(fades.colour()[3], 1.0f);
    // At exactly 0 the fade still runs: it ends on the frame that goes below.
    const float alphas[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (float alpha : alphas) {
        EXPECT_FALSE(fades.advance(kStep));
        EXPECT_EQ(fades.colour()[3], alpha);
        EXPECT_TRUE(fades.anyFlag(ScreenFades::kFadeOut));
    }
    EXPECT_TRUE(fades.advance(kStep));
    EXPECT_EQ(fades.colour()[3], 0.0f);
    EXPECT_FALSE(fades.running());
    EXPECT_EQ(calls, (std::vector<std::string>{"delete first", "fire second after 1 script runs", "delete second"}));

    // The end actions ran once: a second fade-out ends with none.
    fades.startOut();
    for (int frame = 0; frame < 5; ++frame) fades.advance(kStep);
    EXPECT_FALSE(fades.running());
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(runScriptBuffer("assert(ends == 1)", 0, "test"), kScriptOk);
}

TEST_F(Fades, AFadeInHidesTheMessageBoxAndTakesOverFromAFadeOutAtItsOpacity) {
    BaseRender box;
    box.setVisible(true);
    app::setScreen(app::Screen::MsgBox, &box);
    fades.startOut();
    fades.advance(kStep);
    fades.advance(kStep);
    fades.startIn();
    EXPECT_FALSE(box.isVisible());
    app::setScreen(app::Screen::MsgBox, nullptr);
    EXPECT_EQ(fades.getFlags(), ScreenFades::kFadeIn);
    EXPECT_EQ(fades.colour()[3], 0.5f) << "it goes on from where the fade-out was";
    // Up to 1 and no further; at exactly 1 it still runs. A fade-in has no end actions.
    const float alphas[] = {0.75f, 1.0f, 1.0f};
    const bool running[] = {true, true, false};
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(fades.advance(kStep));
        EXPECT_EQ(fades.colour()[3], alphas[frame]) << frame;
        EXPECT_EQ(fades.running(), running[frame]) << frame;
    }
    // A fade-out started over a finished fade-in starts from full opacity.
    fades.startIn();
    EXPECT_EQ(fades.colour()[3], 0.0f);
    fades.startOut();
    EXPECT_EQ(fades.colour()[3], 0.0f) << "over a running fade-in it goes on from there";
    EXPECT_TRUE(fades.advance(kStep));
}

TEST_F(Fades, WhileDisabledNeitherStartsAndNoEndActionRuns) {
    fades.setCallback(new RecordingCallback(calls, "pending"));
    fades.setEnabled(false);
    fades.startOut();
    fades.startIn();
    EXPECT_EQ(fades.getFlags(), ScreenFades::kFadesDisabled);
    EXPECT_EQ(fades.colour()[3], 1.0f);
    EXPECT_FALSE(fades.advance(kStep));
    EXPECT_TRUE(calls.empty());
    fades.setEnabled(true);
    EXPECT_TRUE(fades.enabled());
    fades.startOut();
    for (int frame = 0; frame < 4; ++frame) EXPECT_FALSE(fades.advance(kStep));
    EXPECT_TRUE(fades.advance(kStep));
    EXPECT_EQ(calls, (std::vector<std::string>{"fire pending after 0 script runs", "delete pending"}));
}

}  // namespace
