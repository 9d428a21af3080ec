// The heads-up task notice across games, on a copy of the demo chapter played as a player would:
// the rotator's task ("TURN THE TILES") shown, the game left from the pause menu for the main
// menu, and then either the same game resumed by Play, which shows the rotator with its task; or
// a new profile made and played, whose room shows its list with no task over it; or that room
// left unfinished the same way and the first profile chosen and played, whose rotator shows its
// task as the straight resume does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/cvar_catalogue.h"
#include "flash/api/text_fields.h"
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

// From the main menu, Ann's game resumed by Play in the rotator.
const char* const kResumeTheRotator = "+10 click @mm_play_btn\nwait \"rotator_ON_ENTER\" max 400\n+20 move 2 2\n";

// From the main menu, a new profile made and played: the intro skipped, its room entered.
const char* const kNewProfileInTheRoom =
    "+10 click @change_profile_text\n"
    "+10 click @cn_Btnnew\n"
    "+10 type \"Bob\"\n"
    "+2 key Enter\n"
    "+10 click @mm_play_btn\n"
    "wait \"LevelManager::startLevel intro\" max 400\n"
    "+8 key Escape\n"
    "wait \"room_ON_ENTER\" max 400\n"
    "+20 move 2 2\n";

// From the main menu, CHANGE PLAYER with Ann (listed first) chosen.
const char* const kChooseAnn =
    "+10 click @change_profile_text\n"
    "+10 click @profileName1\n"
    "+10 click @cn_Btndone\n";

struct Route {
    const char* what;
    std::string input;      // from the main menu to the level named below
    const char* arrivesIn;  // the level the route ends in
    const char* task;       // the task notice's name there; empty: none
    bool listed;            // the level lists objects in the panel
};

TEST(TaskNoticeAcrossGames, ALeftGameResumedShowsItsTaskAfterAnyGameBetweenAndANewProfilesRoomShowsNone) {
    const Route routes[] = {
        {"the same game resumed by Play", kResumeTheRotator, "rotator", kRotatorTask, false},
        {"a new profile made and played", kNewProfileInTheRoom, "room", "", true},
        // The room's list, left unfinished, must not fade the task the rotator sets at its entry.
        {"a new profile's room left unfinished, the first profile chosen and resumed",
         std::string(kNewProfileInTheRoom) + kLeaveForTheMainMenu + kChooseAnn + kResumeTheRotator, "rotator",
         kRotatorTask, false},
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
            const MainPanel::NotificationElement* task = panel->taskNotice();
            ASSERT_NE(task, nullptr);
            EXPECT_EQ(task->name(), route.task);
            // Shown: fading in over the level, not out.
            EXPECT_FALSE(task->anyFlag(MainPanel::NotificationElement::kFadingOut));
            ASSERT_NE(task->field(), nullptr);
            EXPECT_GT(static_cast<int>(task->field()->get_color().m_a), 0);
        } else {
            EXPECT_EQ(panel->taskNotice(), nullptr) << panel->taskNotice()->name();
        }
        d_DisableDialogs->value.b = false;
    }
}

}  // namespace
