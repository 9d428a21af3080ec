// The heads-up task notice across games, on a copy of the demo chapter played as a player would:
// the rotator's task ("TURN THE TILES") shown, the game left from the pause menu for the main
// menu, and then either the same game resumed by Play, which shows the rotator with its task, or
// a new profile made and played, whose room shows its list with no task over it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/cvar_catalogue.h"
#include "levels/base/base_level.h"
#include "levels/services/level_manager.h"
#include "screens/main_menu.h"
#include "screens/main_panel.h"
#include "screens/main_panel_notice.h"
#include "script/script_core.h"
#include "tests/screens/screen_test_support.h"

namespace {

constexpr const char* kRotatorTask = "rotator_objectives";

// From the rotator with its task shown to the main menu, through the pause menu's question.
const char* const kLeaveForTheMainMenu =
    "+5 key Escape\n"
    "+5 click @mainmenu_btn\n"
    "+5 click @msg_button_yes\n"
    "+5 move 1 1\n";

struct Route {
    const char* what;
    const char* input;      // from the main menu to the level named below
    const char* arrivesIn;  // the level the route ends in
    const char* task;       // the task notice's name there; empty: none
    bool listed;            // the level lists objects in the panel
};

TEST(TaskNoticeAcrossGames, ALeftGameResumedKeepsItsTaskAndANewProfilesGameShowsNoneOverItsRoom) {
    const Route routes[] = {
        {"the same game resumed by Play",
         "+10 click @mm_play_btn\nwait \"rotator_ON_ENTER\" max 400\n+20 move 2 2\n", "rotator", kRotatorTask,
         false},
        {"a new profile made and played",
         "+10 click @change_profile_text\n"
         "+10 click @cn_Btnnew\n"
         "+10 type \"Bob\"\n"
         "+2 key Enter\n"
         "+10 click @mm_play_btn\n"
         "wait \"LevelManager::startLevel intro\" max 400\n"
         "+8 key Escape\n"
         "wait \"room_ON_ENTER\" max 400\n"
         "+20 move 2 2\n",
         "room", "", true},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.what);
        screentest::ScreenGame game(screentest::withProfiles({"Ann"}, "Ann"));
        ASSERT_TRUE(game.start());
        // The levels' dialogs would hold the game: this is about the panel.
        d_DisableDialogs->value.b = true;
        ASSERT_EQ(runScriptBuffer("start_level_no_fade('rotator')", 0, "test"), 0);
        game.frames(30);
        MainPanel* panel = MainPanel::instance();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->taskNotice(), nullptr);
        ASSERT_EQ(panel->taskNotice()->name(), kRotatorTask);

        ASSERT_TRUE(game.fixture().runInput(kLeaveForTheMainMenu));
        ASSERT_TRUE(MainMenu::instance()->isVisible());
        ASSERT_EQ(LevelManager::instance()->currentLevel(), nullptr);
        // Left, not ended: the task is the game's still.
        ASSERT_NE(panel->taskNotice(), nullptr);
        EXPECT_EQ(panel->taskNotice()->name(), kRotatorTask);

        ASSERT_TRUE(game.fixture().runInput(route.input)) << game.log();
        BaseLevel* level = LevelManager::instance()->currentLevel();
        ASSERT_NE(level, nullptr);
        ASSERT_EQ(level->getName(), route.arrivesIn);
        EXPECT_EQ(panel->entries().empty(), !route.listed);
        if (*route.task) {
            ASSERT_NE(panel->taskNotice(), nullptr);
            EXPECT_EQ(panel->taskNotice()->name(), route.task);
        } else {
            EXPECT_EQ(panel->taskNotice(), nullptr) << panel->taskNotice()->name();
        }
        d_DisableDialogs->value.b = false;
    }
}

}  // namespace
