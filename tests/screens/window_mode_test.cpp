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
    // Alt+Enter over the main menu (the pause menu, modal, would take the keys itself).
    void altEnter() {
        menu->hide();
        ASSERT_TRUE(game->fixture().runInput("key Alt down\n+1 key Enter\n+1 key Alt up\n+3 move 1 1\n"));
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

}  // namespace
