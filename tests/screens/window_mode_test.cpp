// The window mode as the player meets it: a full screen the display refuses leaves the game in
// its window with `s_fullScreenMode`, the pause menu's switch and "config.sta" saying so (at the
// start, from the switch and from Alt+Enter); a full screen it gives keeps the display awake.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/profiles.h"
#include "core/cvar_catalogue.h"
#include "flash/movie/movie_root.h"
#include "graphics/d3d_application.h"
#include "platform/graphics/gfx_control.h"
#include "platform/graphics/message_pump.h"
#include "screens/game_menu.h"
#include "tests/screens/screen_test_support.h"

namespace {

class WindowMode : public ::testing::Test {
protected:
    void TearDown() override {
        game.reset();
        platform::gfx::resetFaults();
    }
    void startGame(bool fullScreen) {
        game = std::make_unique<screentest::ScreenGame>(screentest::withProfiles({"Ann"}, "Ann"));
        s_fullScreenMode->setEnabled(fullScreen);
        ASSERT_TRUE(game->start());
        frame = CMyD3DApplication::instance();
        ASSERT_NE(frame, nullptr);
        menu = GameMenu::instance();
        ASSERT_NE(menu, nullptr);
        menu->show(true);
        button = screentest::find(menu, "FullScreen");
        ASSERT_NE(button, nullptr);
    }
    float buttonAlpha() const { return button->get_cxform().m_[3][0]; }
    // "config.sta" as the next save writes it.
    std::string savedSettings() {
        EXPECT_TRUE(Profiles::instance()->save());  // the profile and "config.sta"
        std::ifstream in(game->profilesFolder() / "config.sta");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Alt+Enter over the main menu (the pause menu, modal, would take the keys itself), held over
    // turns unless the keys are given.
    void altEnter(const char* keys = "key Alt down\n+1 key Enter\n+1 key Alt up\n") {
        menu->hide();
        ASSERT_TRUE(game->fixture().runInput(std::string(keys) + "+3 move 1 1\n"));
        menu->show(true);
    }

    std::unique_ptr<screentest::ScreenGame> game;
    CMyD3DApplication* frame = nullptr;
    GameMenu* menu = nullptr;
    flash::character* button = nullptr;
};

TEST_F(WindowMode, AFullScreenRefusedAtTheStartIsAWindowInTheSettingAndTheSwitch) {
    platform::gfx::faults().refuseFullScreen = true;
    startGame(true);
    EXPECT_TRUE(frame->isWindowed());
    EXPECT_FALSE(s_fullScreenMode->value.b);
    EXPECT_FLOAT_EQ(buttonAlpha(), 0.0f);
    EXPECT_FALSE(platform::gfx::displayKeptAwake());
    EXPECT_NE(savedSettings().find("s_fullScreenMode\tfalse"), std::string::npos);
}

TEST_F(WindowMode, ASwitchTheDisplayRefusesLeavesTheWindowTheSettingAndTheSwitchAsTheyWere) {
    startGame(false);
    platform::gfx::faults().refuseFullScreen = true;
    ASSERT_TRUE(screentest::click(button));
    EXPECT_TRUE(s_fullScreenMode->value.b);  // asked for, until the draw tries it
    game->frames(1);
    EXPECT_TRUE(frame->isWindowed());
    EXPECT_FALSE(s_fullScreenMode->value.b);
    EXPECT_FLOAT_EQ(buttonAlpha(), 0.0f);
    altEnter();
    EXPECT_TRUE(frame->isWindowed());
    EXPECT_FALSE(s_fullScreenMode->value.b);
    EXPECT_FLOAT_EQ(buttonAlpha(), 0.0f);
    EXPECT_NE(savedSettings().find("s_fullScreenMode\tfalse"), std::string::npos);
    EXPECT_EQ(game->logLines("ERROR", "CD3DApplication::changeResolution: full screen refused, windowed").size(), 2u);
    EXPECT_TRUE(game->logLines("ERROR", "This sample will now exit").empty());
}

// Full screen keeps the display from sleeping; back in the window it may sleep again.
TEST_F(WindowMode, FullScreenKeepsTheDisplayAwakeAndTheWindowLetsItSleep) {
    startGame(false);
    EXPECT_FALSE(platform::gfx::displayKeptAwake());
    ASSERT_TRUE(screentest::click(button));
    game->frames(1);
    ASSERT_FALSE(frame->isWindowed());
    EXPECT_TRUE(s_fullScreenMode->value.b);
    EXPECT_FLOAT_EQ(buttonAlpha(), 1.0f);
    EXPECT_TRUE(platform::gfx::displayKeptAwake());
    altEnter();
    ASSERT_TRUE(frame->isWindowed());
    EXPECT_FALSE(platform::gfx::displayKeptAwake());
}

// An Alt+Enter whose keys go down and up inside one turn, as `xdotool key alt+Return` sends it
// (Alt down, Enter down, Alt up, Enter up), switches as one held over turns does.
TEST_F(WindowMode, AnAltEnterInsideOneTurnSwitchesAsAHeldOneDoes) {
    startGame(false);
    const struct {
        const char* what;
        const char* keys;
    } presses[] = {
        {"held over turns", "key Alt down\n+1 key Enter\n+1 key Alt up\n"},
        {"inside one turn", "key Alt down\nkey Enter down\nkey Alt up\nkey Enter up\n"},
        {"inside one turn, Enter up first", "key Alt down\nkey Enter down\nkey Enter up\nkey Alt up\n"},
    };
    for (const auto& press : presses) {
        for (const bool full : {true, false}) {
            altEnter(press.keys);
            EXPECT_EQ(frame->isWindowed(), !full) << press.what;
            EXPECT_EQ(s_fullScreenMode->value.b, full) << press.what;
            EXPECT_FLOAT_EQ(buttonAlpha(), full ? 1.0f : 0.0f) << press.what;
        }
    }
}

}  // namespace
