// The demo room played through the game's input, as a player presses it: rows counting down and
// fading, the wrong-click series on the background, the hidden fifth row, the pick-up, and the
// win once everything is found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/game_layers.h"
#include "app/mouse_cursor.h"
#include "app/profiles.h"
#include "core/cvar_catalogue.h"
#include "flash/movie/movie_root.h"
#include "flash/movie/sprite_instance.h"
#include "levels/kinds/hidden_level.h"
#include "levels/services/fly_elements.h"
#include "levels/services/level_manager.h"
#include "particles/effect_mgr.h"
#include "particles/particle_effect.h"
#include "platform/image/image.h"
#include "screens/main_panel.h"
#include "screens/main_panel_notice.h"
#include "script/script_core.h"
#include "script/script_timers.h"
#include "tests/levels/demo_room_input.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class Room : public ::testing::Test {
protected:
    testsupport::TempDir dir{false};
    std::unique_ptr<testsupport::GameFixture> game;
    HiddenLevel* room = nullptr;

    void SetUp() override {
        fs::copy(fs::path(TOV_TEST_SOURCE_DIR) / "demo", dir.path(), fs::copy_options::recursive);
        game = std::make_unique<testsupport::GameFixture>(dir.path(), 100);
        ASSERT_TRUE(game->startWithProfile());
        game->skipLogos();
        LevelManager* manager = LevelManager::instance();
        // The room's own dialogs wait for presses: these tests are about the scene.
        manager->setFlag(LevelManager::kSkipStartDialog | LevelManager::kSkipFinishDialog, true);
        ASSERT_TRUE(manager->startLevel("room"));
        room = dynamic_cast<HiddenLevel*>(manager->currentLevel());
        ASSERT_NE(room, nullptr);
        // The count rule, as the room's script asks for it.
        room->setFlag(BaseLevel::kFlagNoScriptWin, true);
        game->app().setActivePanel(nullptr);
        // As Play does: the main menu's buttons would otherwise take the presses under them.
        if (BaseRender* menu = app::screen(app::Screen::MainMenu)) menu->setVisible(false);
        game->runFrames(30);
    }
    void TearDown() override { game.reset(); }

    MainPanel::NotificationElement* row(const char* name) { return MainPanel::instance()->findEntry(name); }
    // Frames until the row has faded out and left the list (at most `frames`).
    int framesUntilGone(const char* name, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (!row(name)) return i;
            game->runFrames(1);
        }
        return -1;
    }
};

using leveltest::kRoomSteps;

// The pause menu's restart after any step leaves the room as it started, wherever the step left
// its clips (flown into the heads-up panel, in the inventory row, on the cursor, used), and the
// room can still be won.
TEST_F(Room, ARestartAfterAnyStepLeavesTheRoomAsAtItsStartAndWinnable) {
    flash::character* movie = room->getRoot()->get_root_sprite();
    const auto expectFresh = [&] {
        EXPECT_EQ(room->foundCount(), 0);
        EXPECT_EQ(room->useTargetCount(), 1);
        EXPECT_EQ(MouseCursor::instance()->connectedElement(), nullptr);
        ASSERT_NE(row("cup"), nullptr);
        EXPECT_EQ(row("cup")->count(), 2);
        for (const char* name : {"cup_1", "cup_2", "book", "clock", "candle", "bird", "key", "vase_1"}) {
            BaseElement* element = room->getElementByName(name);
            flash::character* clip = element ? element->getCharacter() : nullptr;
            ASSERT_NE(clip, nullptr) << name;
            EXPECT_EQ(clip->get_root_movie(), movie) << name << " is not back in the room";
            EXPECT_TRUE(clip->get_visible()) << name;
            EXPECT_FLOAT_EQ(clip->get_world_cxform().m_[3][0], 1.0f) << name;
            EXPECT_EQ(clip->get_event_callback(), &BaseLevel::levelEventCallback) << name;
        }
        EXPECT_EQ(runScriptBuffer("assert(#inventory.items == 0)", 0, "test"), kScriptOk);
    };
    // Each restart point: the step and the steps it needs before it (a restart leaves the room as
    // at its start, so each row plays from there).
    struct RestartPoint {
        const char* after;
        std::vector<size_t> steps;
    };
    const RestartPoint points[] = {
        {"the cups found, still flying", {0}},
        {"the book and the clock found", {1}},
        {"the wrong-click message answered", {2}},
        {"a hint", {3}},
        {"the pause menu, then the candle", {4}},
        {"the key picked up into the row", {5}},
        {"the key on the cursor", {5, 6}},
        {"the key used on the lock", {5, 6, 7}},
        {"the vase picked up", {8}},
        {"the close-up open with the vase on the cursor", {8, 9}},
        {"the vase placed and the close-up won", {8, 9, 10}},
    };
    for (const RestartPoint& point : points) {
        SCOPED_TRACE(std::string("a restart after ") + point.after);
        // The wrong-click message shows once a profile: each run sees it.
        Profiles::instance()->setFlag(Profiles::kWrongMsgShown, false);
        for (size_t step : point.steps) ASSERT_TRUE(game->runInput(kRoomSteps[step])) << step << game->log();
        // Its start dialog would wait for presses, as in the fixture's start.
        LevelManager::instance()->setFlag(LevelManager::kSkipStartDialog, true);
        ASSERT_EQ(runScriptBuffer("add_timer('run_ticks = 1', 1000, 0)", 0, "test"), kScriptOk);
        ASSERT_TRUE(game->runInput("+2 key Escape\n+3 click @restart_btn\n+3 move 0 0\n"));
        ASSERT_EQ(LevelManager::instance()->currentLevel(), room);
        EXPECT_EQ(ScriptTimerManager::instance()->find("run_ticks = 1"), nullptr) << "a timer of the run outlived it";
        expectFresh();
        if (HasFailure()) return;
    }
    Profiles::instance()->setFlag(Profiles::kWrongMsgShown, false);
    for (const char* step : kRoomSteps) ASSERT_TRUE(game->runInput(step)) << step << game->log();
    int frames = 0;
    for (; frames < 300 && LevelManager::instance()->currentLevel() == room; ++frames) game->runFrames(1);
    EXPECT_LT(frames, 300) << "the room was not won after its restarts";
}

TEST_F(Room, ObjectsPressedThroughTheInputCountTheirRowsDownAndFade) {
    ASSERT_NE(row("cup"), nullptr);
    EXPECT_EQ(row("cup")->count(), 2);
    ASSERT_TRUE(game->runInput("+2 click @cup_1\n+2 click @cup_2\n+2 click @book\n"));
    EXPECT_EQ(room->foundCount(), 3);
    for (const char* name : {"cup_1", "cup_2", "book"})
        EXPECT_EQ(room->findCharacter(name, true) ? room->findCharacter(name, true)->get_event_callback() : nullptr,
                  nullptr)
            << name;
    // Both rows fade out (51 frames at 5 a frame) and leave; the rows below slide up.
    EXPECT_GE(framesUntilGone("cup", 80), 0);
    EXPECT_GE(framesUntilGone("book", 80), 0);
    EXPECT_NE(row("clock"), nullptr);
}

TEST_F(Room, ThreeQuickPressesOnTheBackgroundShowTheMessageOnce) {
    Profiles* profiles = Profiles::instance();
    ASSERT_NE(profiles, nullptr);
    ASSERT_FALSE(profiles->anyFlag(Profiles::kWrongMsgShown));
    // The free point of "clickarea", twice; then a press there is the third.
    ASSERT_TRUE(game->runInput("+2 click 480 350\n+2 click 480 350\n"));
    EXPECT_EQ(game->app().wrongClicks().count(), 2);
    EXPECT_FALSE(profiles->anyFlag(Profiles::kWrongMsgShown));
    ASSERT_TRUE(game->runInput("+2 click 480 350\n+2 move 480 350\n"));
    EXPECT_TRUE(profiles->anyFlag(Profiles::kWrongMsgShown));
    EXPECT_EQ(game->app().wrongClicks().count(), 0);
    BaseRender* box = app::screen(app::Screen::MsgBox);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
}

TEST_F(Room, TheHiddenFifthRowsObjectIsWrongUntilItsRowSlidesIntoView) {
    ASSERT_FALSE(MainPanel::instance()->isEntryVisible(row("bird")));
    ASSERT_TRUE(game->runInput("+2 click @bird\n"));
    EXPECT_EQ(room->foundCount(), 0);
    EXPECT_EQ(game->app().wrongClicks().count(), 1);
    // The cups' row above it goes; the bird's row slides up into the list.
    ASSERT_TRUE(game->runInput("+4 click @cup_1\n+4 click @cup_2\n"));
    ASSERT_GE(framesUntilGone("cup", 80), 0);
    game->runFrames(30);
    ASSERT_TRUE(MainPanel::instance()->isEntryVisible(row("bird")));
    ASSERT_TRUE(game->runInput("+2 click @bird\n"));
    EXPECT_EQ(room->foundCount(), 3);
}

TEST_F(Room, TheKeyIsTakenIntoTheRowCarriedFromThereAndUsedOnTheLock) {
    BaseElement* key = room->getElementByName("key");
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(game->runInput("+2 click @key\n"));
    // The demo's module keeps what on_inventory_item_added handed it and moves it into the row.
    const char* check = "assert(inventory.counts.key == 1 and inventory.items[#inventory.items] == 'key')";
    EXPECT_EQ(runScriptBuffer(check, 0, "test"), kScriptOk) << game->log();
    flash::character* clip = key->getCharacter();
    ASSERT_NE(clip, nullptr);
    // (The module's next update wires it as a row item, whenever the shared 0.4 s period falls.)
    EXPECT_NE(clip->get_event_callback(), &BaseLevel::levelEventCallback)
        << "a taken item takes no more presses in the room";
    EXPECT_EQ(clip->get_parent(), static_cast<flash::character*>(MainPanel::instance()->getRoot()->get_root_sprite()));
    // Laid out in the row by the module's update, a press there puts it on the cursor.
    game->runFrames(10);
    ASSERT_TRUE(game->runInput("+2 click @key\n"));
    MouseCursor* cursor = MouseCursor::instance();
    ASSERT_NE(cursor->connectedElement(), nullptr);
    EXPECT_EQ(cursor->connectedName(), "key");
    // Brought onto the chest's keyhole (the key is carried by its corner, the lock stands on its
    // centre), the hidden lock shows; a press there uses the key: the lock's script drops it from
    // the cursor and the inventory.
    flash::character* lock = room->findCharacter("lock", true);
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->get_visible());
    ASSERT_TRUE(game->runInput("+2 move 780 440\n+3 move 780 440\n"));
    EXPECT_TRUE(lock->get_visible());
    ASSERT_TRUE(game->runInput("+1 click 780 440\n+20 move 780 440\n"));
    EXPECT_EQ(room->useTargetCount(), 0);
    EXPECT_EQ(cursor->connectedElement(), nullptr);
    EXPECT_EQ(key->getCharacter(), nullptr) << "the used key left the panel";
    EXPECT_EQ(runScriptBuffer("assert(inventory.counts.key == nil and #inventory.items == 0)", 0, "test"), kScriptOk);
}

// The lock waits hidden for its key: a press on it with nothing held (or another item) is taken
// there, silently, while a press on the open background is a wrong click.
TEST_F(Room, APressOnAWaitingUseTargetIsNoWrongClick) {
    flash::character* lock = room->findCharacter("lock", true);
    ASSERT_NE(lock, nullptr);
    flash::rect bound;
    // The bound is in the parent's frame.
    lock->get_bound(&bound);
    lock->get_parent()->get_world_matrix().transform(&bound);
    const int lockX = static_cast<int>((bound.m_x_min + bound.m_x_max) * 0.5f * flash::pixels_per_twip);
    const int lockY = static_cast<int>((bound.m_y_min + bound.m_y_max) * 0.5f * flash::pixels_per_twip);
    struct Case {
        const char* what;
        std::string presses;
        int wrongClicks;
    };
    const Case cases[] = {
        {"the hidden lock, nothing held", "+2 click " + std::to_string(lockX) + " " + std::to_string(lockY) + "\n", 0},
        {"the open background", "+2 click 480 350\n", 1},
    };
    for (const Case& c : cases) {
        game->app().resetTimer();
        ASSERT_TRUE(game->runInput("+2 move " + std::to_string(lockX) + " " + std::to_string(lockY) + "\n"));
        ASSERT_FALSE(lock->get_visible()) << c.what;
        ASSERT_TRUE(game->runInput(c.presses)) << c.what;
        EXPECT_EQ(game->app().wrongClicks().count(), c.wrongClicks) << c.what;
    }
    EXPECT_EQ(room->useTargetCount(), 1) << "the lock still waits for its key";
}

TEST_F(Room, TheDoorOpensTheCloseUpWhereTheVaseFromTheRowIsPlaced) {
    BaseLevel* closeup = room->getMinilevel(0);
    ASSERT_NE(closeup, nullptr);
    ASSERT_FALSE(closeup->isVisible());
    // The door opens the close-up, whose _ON_ENTER brings the vase on the cursor.
    ASSERT_TRUE(game->runInput("+2 click @vase_1\n+20 click @door\n+20 move 462 254\n"));
    ASSERT_TRUE(closeup->isVisible()) << game->log();
    MouseCursor* cursor = MouseCursor::instance();
    ASSERT_NE(cursor->connectedElement(), nullptr);
    EXPECT_EQ(cursor->connectedName(), "vase_1");
    // Dropped on its place the vase is placed; the close-up is solved and fades back to the room.
    ASSERT_TRUE(game->runInput("+2 click 462 254\n"));
    EXPECT_EQ(cursor->connectedElement(), nullptr);
    EXPECT_TRUE(closeup->isComplete());
    int frames = 0;
    for (; frames < 100 && closeup->isVisible(); ++frames) game->runFrames(1);
    EXPECT_LT(frames, 100);
    EXPECT_NE(game->log().find("\tMESSAGE\tinventory delete: vase_1\n"), std::string::npos);
}

TEST_F(Room, EverythingFoundRunsTheWinAndTheManagerMovesOn) {
    ASSERT_TRUE(game->runInput("+2 click @cup_1\n+2 click @cup_2\n+2 click @book\n+2 click @clock\n+2 click @candle\n"));
    EXPECT_EQ(room->foundCount(), 5);
    EXPECT_FALSE(room->isComplete());
    // The close-up done too, the last object makes the scene complete: the win sequence runs
    // and the level manager moves on.
    for (int slot = 0; slot < BaseLevel::kMaxMinilevels; ++slot)
        if (BaseLevel* minilevel = room->getMinilevel(slot)) minilevel->forceWin();
    d_DebugMode->value.b = true;
    ASSERT_TRUE(game->runInput("+2 click @bird\n"));
    d_DebugMode->value.b = false;
    // The bird stays and plays where it stands: the scene waits for that flight.
    EXPECT_EQ(room->foundCount(), 6);
    EXPECT_GT(FlyElementsManager::instance()->count(), 0u);
    EXPECT_FALSE(room->isComplete());
    // The manager ends the scene (the pointer is only compared: the room is gone then).
    int frames = 0;
    for (; frames < 300 && LevelManager::instance()->currentLevel() == room; ++frames) game->runFrames(1);
    EXPECT_LT(frames, 300);
    const std::string log = game->log();
    EXPECT_NE(log.find("\tMESSAGE\tStart level win effect: room\n"), std::string::npos);
}

// The composed frame of the next draw, as the screenshot key saves it (A8R8G8B8, top row first).
platform::image::Image screenshot(testsupport::GameFixture& game) {
    game.app().saveScreenshot();
    game.runFrames(1);
    // The game names it the Windows way, in its working folder.
    std::string name = game.app().lastScreenshot();
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string bytes = testsupport::readFile(name);
    platform::image::Image picture;
    EXPECT_EQ(platform::image::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture),
              platform::image::Result::Ok);
    return picture;
}

// Pixels of the box (x, y, width, height) that differ between two pictures by more than a step.
int changedPixels(const platform::image::Image& a, const platform::image::Image& b, int x0, int y0, int w, int h) {
    if (a.surfaces.empty() || b.surfaces.empty()) return -1;
    const platform::image::Level &pa = a.surfaces[0], &pb = b.surfaces[0];
    int changed = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const size_t at = (static_cast<size_t>(y) * pa.width + static_cast<size_t>(x)) * 4;
            for (size_t c = 0; c < 3; ++c) {
                if (std::abs(pa.bytes[at + c] - pb.bytes[at + c]) > 8) {
                    ++changed;
                    break;
                }
            }
        }
    }
    return changed;
}

// The bird, as a player takes it: the other listed objects found, its row slid into view, some
// seconds later the pointer moved onto the middle of its drawn body and pressed there. It flaps
// where it stands and stays; its row counts down and leaves the list.
TEST_F(Room, TheBirdTakenAsAPlayerDoesFlapsWhereItStandsAndItsRowLeaves) {
    constexpr int kX = 500, kY = 60, kW = 50, kH = 40;  // the bird's box in the room
    constexpr int kBodyX = 522, kBodyY = 83;
    const std::string onBody = std::to_string(kBodyX) + " " + std::to_string(kBodyY) + "\n";
    ASSERT_TRUE(game->runInput("+2 click @cup_1\n+2 click @cup_2\n+2 click @book\n+2 click @clock\n+2 click @candle\n"));
    int frames = 0;
    for (; frames < 300 && !MainPanel::instance()->isEntryVisible(row("bird")); ++frames) game->runFrames(1);
    ASSERT_LT(frames, 300) << "the bird's row never slid into view";
    game->runFrames(100);
    ASSERT_TRUE(game->runInput("+2 move " + onBody + "+2 move " + onBody));
    const platform::image::Image perched = screenshot(*game);

    ASSERT_TRUE(game->runInput("+1 click " + onBody));
    EXPECT_EQ(room->foundCount(), 6);
    EXPECT_EQ(game->app().wrongClicks().count(), 0);
    int mostChanged = 0;
    for (int turn = 0; turn < 6; ++turn)
        mostChanged = std::max(mostChanged, changedPixels(perched, screenshot(*game), kX, kY, kW, kH));
    EXPECT_GT(mostChanged, 50) << "the bird did not move its wing";
    EXPECT_GE(framesUntilGone("bird", 80), 0) << "the bird's row stayed in the list";
    EXPECT_EQ(FlyElementsManager::instance()->count(), 0u);
    EXPECT_EQ(changedPixels(perched, screenshot(*game), kX, kY, kW, kH), 0) << "the bird is not perched where it was";
}

TEST_F(Room, AnEffectAttachedToAClipsPressIsDrawnOverTheClipWhileItIsPressed) {
    // The curtain (800, 40, 150 x 250) looks the same on every frame and has no effect of its
    // own; a script lets it take presses and gives its press an effect.
    constexpr int kX = 800, kY = 40, kW = 150, kH = 250;
    ASSERT_EQ(runScriptBuffer("activate_element('curtain', true) set_fx_on_event('test', 'curtain', 1)", 0, "test"),
              kScriptOk);
    // The cursor stands over the curtain in every picture: only particles change its pixels.
    ASSERT_TRUE(game->runInput("+2 move 875 165\n+2 move 875 165\n"));
    const platform::image::Image before = screenshot(*game);
    const uint32_t effectsBefore = room->effectCount();
    game->runFrames(10);
    EXPECT_EQ(changedPixels(before, screenshot(*game), kX, kY, kW, kH), 0) << "nothing moves there unpressed";

    ASSERT_TRUE(game->runInput("+1 press 875 165\n"));
    game->runFrames(2);
    EXPECT_EQ(room->effectCount(), effectsBefore + 1);
    const int sparks = changedPixels(before, screenshot(*game), kX, kY, kW, kH);
    EXPECT_GT(sparks, 100) << sparks << " pixels changed";
    // The release has no effect of its own: it stops the press's at once, sparks and all.
    ASSERT_TRUE(game->runInput("+1 release 875 165\n"));
    EXPECT_EQ(room->effectCount(), effectsBefore);
    EXPECT_EQ(changedPixels(before, screenshot(*game), kX, kY, kW, kH), 0);
}

}  // namespace
