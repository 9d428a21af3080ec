// The fades that hand the game from a menu to the loading screen and from there to a level, and
// the script functions of the wrong clicks and the fades, on the fixed clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/message_pump.h"
#include "tests/app/handover_fixture.h"

namespace handovertest {
namespace {

TEST_F(Handover, TheLoadingRouteFadesOutLoadsShowsLongEnoughAndFadesOutToTheLevel) {
    app->startLoading("room");
    EXPECT_TRUE(app->fades().anyFlag(ScreenFades::kFadeOut));
    EXPECT_EQ(loading.level, "room");
    EXPECT_EQ(loading.movies, std::vector<std::string>{"dialogs.swf"});
    frames(4);
    EXPECT_EQ(loading.starts, 0) << "the loader starts when the fade-out ends";
    frames(2);
    EXPECT_EQ(levels.calls, std::vector<std::string>{"end for room"});
    EXPECT_EQ(loading.starts, 1);
    EXPECT_TRUE(loading.visible);
    EXPECT_TRUE(app->fades().anyFlag(ScreenFades::kFadeIn));

    // Loaded, but shown for less than the minimum time: nothing moves.
    frames(6);
    loading.finished = true;
    loading.shown = 1.9f;
    frames(3);
    EXPECT_FALSE(fading());
    EXPECT_EQ(levels.calls.size(), 1u);
    loading.shown = 2.0f;
    frames(1);
    EXPECT_TRUE(app->fades().anyFlag(ScreenFades::kFadeOut));
    frames(6);
    EXPECT_FALSE(loading.visible);
    EXPECT_EQ(levels.calls, (std::vector<std::string>{"end for room", "enter room"}));
    EXPECT_EQ(log().find("\tERROR\t"), std::string::npos) << log();
}

TEST_F(Handover, LoaderExitCodesAndTheNameOfANewGame) {
    struct Case {
        const char* requested;
        uint32_t code;
        float minimum;
        const char* entered;
        bool error;
    };
    // A failed loader is logged and the level is still started (its own checks then decide);
    // without a name the level manager names the level; a minimum of 0 waits for nothing.
    const Case cases[] = {
        {"room", 0, 2.0f, "enter room", false},
        {"room", 1, 2.0f, "enter room", true},
        {"", 2, 2.0f, "enter first", true},
        {"intro", 0, 0.0f, "enter intro", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested + std::string(" code ") + std::to_string(c.code));
        Tov::LogStream::setFile(logPath, false);
        levels.calls.clear();
        loading.reset();
        s_LoadingLevelTime->setFromString(std::to_string(c.minimum).c_str());
        app->startLoading(c.requested);
        // The fade-out to the loading screen, then its fade-in.
        frames(12);
        ASSERT_TRUE(loading.visible);
        ASSERT_FALSE(fading());
        loading.finished = true;
        loading.code = c.code;
        // Codes other than 0 do not wait for the minimum time.
        frames(1);
        EXPECT_EQ(app->fades().anyFlag(ScreenFades::kFadeOut), c.code != 0 || c.minimum == 0.0f);
        loading.shown = c.minimum;
        frames(8);
        ASSERT_FALSE(levels.calls.empty());
        EXPECT_EQ(levels.calls.back(), c.entered);
        const std::string expected = "Application::onLevelLoad _code = " + std::to_string(c.code);
        EXPECT_EQ(log().find(expected) != std::string::npos, c.error) << log();
    }
}

TEST_F(Handover, WithFadesDisabledTheHandOverGoesOnAtOnceAndScriptFadesDoNothing) {
    ASSERT_TRUE(startScriptState());
    ASSERT_EQ(runScriptBuffer("set_need_fade(false) set_fade_cb_script('faded = true')", 0, "test"), kScriptOk);
    EXPECT_FALSE(app->fades().enabled());

    app->startLoading("room");
    EXPECT_FALSE(fading());
    EXPECT_EQ(loading.starts, 1);
    EXPECT_EQ(levels.calls, std::vector<std::string>{"end for room"});
    loading.finished = true;
    loading.shown = 2.0f;
    frames(1);
    EXPECT_FALSE(loading.visible);
    ASSERT_FALSE(levels.calls.empty());
    EXPECT_EQ(levels.calls.back(), "enter room");

    // The script's fade-out starts nothing, so its end script waits for fades to come back.
    ASSERT_EQ(runScriptBuffer("start_fade_out()", 0, "test"), kScriptOk);
    frames(10);
    EXPECT_FALSE(fading());
    ASSERT_EQ(runScriptBuffer("assert(faded == nil) set_need_fade(true) start_fade_out()", 0, "test"), kScriptOk);
    EXPECT_TRUE(app->fades().anyFlag(ScreenFades::kFadeOut));
    frames(6);
    EXPECT_EQ(runScriptBuffer("assert(faded == true)", 0, "test"), kScriptOk);

    // A loader that cannot start still leads to the level.
    levels.calls.clear();
    loading.reset();
    loading.startable = false;
    app->fades().setEnabled(false);
    app->startLoading("room");
    EXPECT_EQ(levels.calls, (std::vector<std::string>{"end for room", "enter room"}));
    EXPECT_FALSE(loading.visible);
}

TEST_F(Handover, ScriptFunctionsOfTheCounterTheFadesAndActivation) {
    ASSERT_TRUE(startScriptState());
    struct Case {
        const char* script;
        int wrongClicks;
        unsigned flags;  // fade-in, fade-out, fades disabled
    };
    const Case cases[] = {
        {"add_wrong_click()", 1, 0},
        {"add_wrong_click()", 2, 0},
        {"reset_wrong_click()", 0, 0},
        {"ret_wrong_click()", 2, 0},
        {"start_fade_out()", 2, ScreenFades::kFadeOut},
        {"start_fade_in()", 2, ScreenFades::kFadeIn},
        {"set_need_fade(false)", 2, ScreenFades::kFadeIn | ScreenFades::kFadesDisabled},
        {"start_fade_out()", 2, ScreenFades::kFadeIn | ScreenFades::kFadesDisabled},
        {"set_need_fade(true)", 2, ScreenFades::kFadeIn},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(runScriptBuffer(c.script, 0, "test"), kScriptOk) << c.script;
        EXPECT_EQ(app->wrongClicks().count(), c.wrongClicks) << c.script;
        EXPECT_EQ(app->fades().anyFlag(ScreenFades::kFadeIn), (c.flags & ScreenFades::kFadeIn) != 0) << c.script;
        EXPECT_EQ(app->fades().anyFlag(ScreenFades::kFadeOut), (c.flags & ScreenFades::kFadeOut) != 0) << c.script;
        EXPECT_EQ(app->fades().enabled(), (c.flags & ScreenFades::kFadesDisabled) == 0) << c.script;
    }
    // The activation script runs on every activation change.
    ASSERT_EQ(runScriptBuffer("activations = 0 set_func_on_activate('activations = activations + 1')", 0, "t"),
              kScriptOk);
    app->wndProc(nullptr, WM_ACTIVATE, WA_ACTIVE, 0);
    app->wndProc(nullptr, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(runScriptBuffer("assert(activations == 2)", 0, "t"), kScriptOk);
}

}  // namespace
}  // namespace handovertest
