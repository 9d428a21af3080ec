// The game's script functions of levels, tasks, the panel, sound, effects, the cursor and
// diagnostics, called from scripts on the demo chapter's room (made a plain test level): what each
// changes, the defaults they push without a level, and the random and library functions' edges.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/game_layers.h"
#include "app/mouse_cursor.h"
#include "app/profiles.h"
#include "audio/media_center.h"
#include "audio/sndfx_system.h"
#include "core/cvar_catalogue.h"
#include "core/random_tables.h"
#include "flash/movie/edit_text_character.h"
#include "flash/movie/player.h"
#include "levels/services/level_manager.h"
#include "particles/effect_mgr.h"
#include "particles/particle_effect.h"
#include "particles/particle_system.h"
#include "platform/clock.h"
#include "screens/console.h"
#include "screens/main_panel.h"
#include "screens/main_panel_notice.h"
#include "screens/msg_box.h"
#include "script/script_core.h"
#include "script/script_timers.h"
#include "tests/levels/level_fixture.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The frame length handed to GameFixture together with the copied data folder; runFrames in these
// tests advances the game by frames of this length, so ten frames stand for 500 ms.
constexpr unsigned kFrameMs = 50;

// Each test gets its own copy of the demo folder, a game started on the profile "Tester" with the
// logos skipped, and the demo room started as the current level, built as a TestLevel. The helpers
// run Lua text in the game's script state and read back globals, console lines and log lines.
class ScriptFunctions : public ::testing::Test {
protected:
    testsupport::TempDir dir{false};
    std::unique_ptr<testsupport::GameFixture> game;
    // The maker that "hidden" had before SetUp replaced it. TearDown puts it back so that later
    // fixtures build that kind as before.
    levels::LevelMaker earlierMaker = nullptr;

    void SetUp() override {
        // The copy goes into the temporary folder, so nothing the game writes while a test runs
        // reaches the demo folder itself or the next test.
        fs::copy(fs::path(TOV_TEST_SOURCE_DIR) / "demo", dir.path(), fs::copy_options::recursive);
        game = std::make_unique<testsupport::GameFixture>(dir.path(), kFrameMs);
        ASSERT_TRUE(game->startWithProfile("Tester"));
        game->skipLogos();
        if (BaseRender* entry = app::screen(app::Screen::EnterName)) entry->hide();
        game->app().setActivePanel(nullptr);
        // setLevelMaker returns the maker it replaces. From here on a level of kind "hidden" is
        // built as leveltest::TestLevel, and its parent is handed through.
        earlierMaker =
            levels::setLevelMaker("hidden", [](BaseLevel* parent) -> BaseLevel* { return new leveltest::TestLevel(parent); });
        // Every test below assumes that "room" is the current level when it begins. The one test
        // that clears the manager does this itself, after these checks.
        ASSERT_TRUE(manager()->startLevel("room"));
        ASSERT_NE(room(), nullptr);
        ASSERT_EQ(room()->getName(), "room");
    }
    void TearDown() override {
        // manager() is null-checked because the manager may already be gone. waitLoader runs
        // before the maker is restored and the game is destroyed, so that no level still being
        // loaded outlives them.
        if (LevelManager* m = manager()) m->waitLoader();
        levels::setLevelMaker("hidden", earlierMaker);
        game.reset();
    }

    LevelManager* manager() { return LevelManager::instance(); }
    // This is null after manager()->clear(), which two tests call on purpose.
    BaseLevel* room() { return manager()->currentLevel(); }
    // runScriptBuffer returns 0 when the chunk runs without error, and the tests assert that.
    // Every chunk is run under the name "test".
    int lua(const std::string& text) { return runScriptBuffer(text.c_str(), 0, "test"); }
    // The value of a script expression as a number, text or boolean.
    double number(const std::string& expression) {
        EXPECT_EQ(lua("_t = " + expression), 0) << expression;
        lua_State* L = currentScriptState();
        lua_getglobal(L, "_t");
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    // lua_tostring gives NULL for nil, booleans and tables, and these all come back as "<nil>".
    // This is why tests that expect true or false wrap their call in tostring first.
    std::string text(const std::string& expression) {
        EXPECT_EQ(lua("_t = " + expression), 0) << expression;
        lua_State* L = currentScriptState();
        lua_getglobal(L, "_t");
        const char* value = lua_tostring(L, -1);
        std::string out = value ? value : "<nil>";
        lua_pop(L, 1);
        return out;
    }
    // Lua's "and 1 or 0" maps any truthy value to 1 and maps nil or false to 0. For example,
    // truth("nil") runs "_t = (nil) and 1 or 0" and returns false.
    bool truth(const std::string& expression) { return number("(" + expression + ") and 1 or 0") == 1.0; }
    std::vector<std::string> consoleLinesAfter(size_t from) {
        const auto& output = Console::instance()->output();
        // The start is clamped to the output's size, so a mark taken before the console shrank
        // gives an empty list instead of an iterator past the end.
        return std::vector<std::string>(output.begin() + static_cast<long>(std::min(from, output.size())), output.end());
    }
    // Take this before a script call, then pass it to consoleLinesAfter to get only the lines that
    // the call printed.
    size_t consoleSize() { return Console::instance()->output().size(); }
    size_t logCount(const std::string& line) {
        const std::string log = game->log();
        size_t count = 0;
        // The search resumes one character past each hit, so overlapping hits count separately:
        // "aa" is found twice in "aaa".
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
        return count;
    }
};

TEST_F(ScriptFunctions, LevelFunctionsSteerTheCurrentLevelAndTheManager) {
    EXPECT_TRUE(truth("get_current_level() ~= nil"));
    // An unknown minigame name gives nil, not an error.
    EXPECT_TRUE(truth("get_minigame('nosuch') == nil"));
    // The room's minilevel slot holds the close-up, matched by its exact name.
    if (BaseLevel* closeup = room()->getMinilevel(0)) {
        EXPECT_TRUE(truth("get_minigame('" + closeup->getName() + "') ~= nil"));
        EXPECT_TRUE(truth("get_minigame('" + closeup->getName().substr(1) + "') == nil"));
        ASSERT_EQ(lua("set_win_effect_enabled('" + closeup->getName() + "', false)"), 0);
        // set_win_effect_enabled(false) sets kFlagNoWinEffect on the named minilevel, and true
        // clears it again.
        EXPECT_TRUE(closeup->anyFlag(BaseLevel::kFlagNoWinEffect));
        ASSERT_EQ(lua("set_win_effect_enabled('" + closeup->getName() + "', true)"), 0);
        EXPECT_FALSE(closeup->anyFlag(BaseLevel::kFlagNoWinEffect));
    }
    // A levelFlag or managerFlag of 0 skips that check. levelOn is the state that the room's flag
    // must have after the call.
    struct Case {
        const char* call;
        unsigned levelFlag;
        bool levelOn;
        unsigned managerFlag;
    };
    // The cases run in order and share state. The empty-name case expects kFlagNoScriptWin still
    // set by the case before it, so reordering them changes what is tested.
    const Case cases[] = {
        {"set_level_need_fade_out(true)", BaseLevel::kFlagChainStop, true, 0},
        {"set_level_need_fade_out(false)", BaseLevel::kFlagChainStop, false, 0},
        {"set_no_check_win_by_script_c(true, 'room')", BaseLevel::kFlagNoScriptWin, true, 0},
        // An empty name finds no level: nothing changes.
        {"set_no_check_win_by_script_c(false, '')", BaseLevel::kFlagNoScriptWin, true, 0},
        {"set_no_check_win_by_script_c(false, 'room')", BaseLevel::kFlagNoScriptWin, false, 0},
        {"no_finish_dialog()", 0, false, LevelManager::kSkipFinishDialog},
        {"no_start_dialog()", 0, false, LevelManager::kSkipStartDialog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(lua(c.call), 0);
        if (c.levelFlag) {
            EXPECT_EQ(room()->anyFlag(c.levelFlag), c.levelOn);
        }
        if (c.managerFlag) {
            // A manager flag is only checked for being set, because these calls have no form that
            // clears it.
            EXPECT_TRUE(manager()->anyFlag(c.managerFlag));
        }
    }
    // get_prev_level_name reads the profile's LastLevel as it stands, so the test sets it
    // directly.
    Profiles::instance()->LastLevel = "intro";
    EXPECT_EQ(text("get_prev_level_name()"), "intro");
    const size_t before = consoleSize();
    // Both calls run in one chunk. The level's name comes first, then one line for each element,
    // in the order of getElements.
    ASSERT_EQ(lua("print_cur_level_name() list_elements()"), 0);
    const std::vector<std::string> lines = consoleLinesAfter(before);
    ASSERT_EQ(lines.size(), 1 + room()->getElements().size());
    EXPECT_EQ(lines[0], "room");
    for (size_t i = 0; i < room()->getElements().size(); ++i) EXPECT_EQ(lines[i + 1], room()->getElements()[i]->getName());
}

TEST_F(ScriptFunctions, TaskAndPanelFunctions) {
    // The second argument is false. set_level_task_ex on the next line replaces the task with its
    // first argument, and its second argument does not change the text.
    ASSERT_EQ(lua("set_level_task('ids_task_one', false)"), 0);
    EXPECT_EQ(room()->getTaskText(), "ids_task_one");
    ASSERT_EQ(lua("set_level_task_ex('ids_task_two', 'unused')"), 0);
    EXPECT_EQ(room()->getTaskText(), "ids_task_two");
    // Showing the task, with or without an argument, leaves the task text as it is.
    ASSERT_EQ(lua("show_level_task() show_level_task_ex('x')"), 0);
    EXPECT_EQ(room()->getTaskText(), "ids_task_two");
    MainPanel* panel = MainPanel::instance();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(lua("main_panel_visible(false)"), 0);
    EXPECT_FALSE(panel->isVisible());
    ASSERT_EQ(lua("main_panel_visible(true)"), 0);
    EXPECT_TRUE(panel->isVisible());
    // A list entry: grey, then white again.
    panel->addElement("cup");
    // The entry is looked up by the element name "cup". The script calls below use notice->name(),
    // which is what the panel functions match on.
    MainPanel::NotificationElement* notice = panel->findEntry("cup");
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(notice->field(), nullptr);
    {
        const std::string name = notice->name();
        // The expected 1, 2, 3, 255 fit truncation to 8 bits: 259 becomes 3 and -1 becomes 255.
        ASSERT_EQ(lua("set_main_panel_text_color('" + name + "', 1, 2, 259, -1)"), 0);
        const flash::rgba set = notice->field()->get_color();
        EXPECT_EQ((std::vector<int>{set.m_r, set.m_g, set.m_b, set.m_a}), (std::vector<int>{1, 2, 3, 255}));
        ASSERT_EQ(lua("disable_main_panel_text('" + name + "')"), 0);
        const flash::rgba grey = notice->field()->get_color();
        // Disabling sets the fixed grey 150/150/150, and enabling sets plain white. Neither one
        // restores the colour set just before.
        EXPECT_EQ((std::vector<int>{grey.m_r, grey.m_g, grey.m_b, grey.m_a}), (std::vector<int>{150, 150, 150, 255}));
        ASSERT_EQ(lua("enable_main_panel_text('" + name + "')"), 0);
        const flash::rgba white = notice->field()->get_color();
        EXPECT_EQ((std::vector<int>{white.m_r, white.m_g, white.m_b, white.m_a}), (std::vector<int>{255, 255, 255, 255}));
    }
    // A name that matches no entry still returns 0 and raises no script error.
    ASSERT_EQ(lua("disable_main_panel_text('no such entry')"), 0);
}

TEST_F(ScriptFunctions, SoundFunctionsSpeakZeroToOneOverTheMediaCentersHundred) {
    MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance();
    ASSERT_NE(media, nullptr);
    // The script speaks 0 to 1, and the media centre holds 0 to 100: 0.5 is stored as 50, and
    // get_volume divides it back to 0.5.
    ASSERT_EQ(lua("set_volume(false, 0.5)"), 0);
    EXPECT_FLOAT_EQ(media->getMusicVolume(), 50.0f);
    EXPECT_DOUBLE_EQ(number("get_volume(false)"), 0.5);
    ASSERT_EQ(lua("set_volume(true, 0.25)"), 0);
    EXPECT_FLOAT_EQ(media->getSoundVolume(), 25.0f);
    EXPECT_DOUBLE_EQ(number("get_volume(true)"), 0.25);
    // Not a number: silence, never NaN in the channel.
    ASSERT_EQ(lua("set_volume(false, 0/0)"), 0);
    EXPECT_EQ(media->getMusicVolume(), 0.0f);
    // The per-sound coefficient is stored as given (0.3 stays 0.3, not 30), and an entry is made
    // even for a name that has no entry yet.
    ASSERT_EQ(lua("set_snd_vol_coef('some_new_sound', 0.3)"), 0);
    EXPECT_FLOAT_EQ(media->getSoundVolumes()["some_new_sound"], 0.3f);

    const size_t before = consoleSize();
    ASSERT_EQ(lua("play_sound('room_bell') play_sound_loop('room_bell')"), 0);
    // Only play_sound prints (with two spaces after the colon), so exactly one line is expected
    // from the pair.
    EXPECT_EQ(consoleLinesAfter(before), std::vector<std::string>{"play_sound:  room_bell"});
    EXPECT_TRUE(truth("is_sound_playing('room_bell')"));
    ASSERT_EQ(lua("stop_sounds()"), 0);
    EXPECT_FALSE(truth("is_sound_playing('room_bell')"));
    // An empty name reports that nothing is playing.
    EXPECT_FALSE(truth("is_sound_playing('')"));

    ASSERT_EQ(lua("set_music_enabled(false)"), 0);
    EXPECT_FALSE(media->isMusicEnabled());
    ASSERT_EQ(lua("set_music_enabled(true)"), 0);
    EXPECT_TRUE(media->isMusicEnabled());
}

TEST_F(ScriptFunctions, TheTaskCompleteBoxDipsTheMusicThroughTheRealVolumeFunctions) {
    MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance();
    MsgBox* box = MsgBox::instance();
    ASSERT_NE(box, nullptr);
    // The music starts at 80 so that the dip can be traced from a known value.
    const float before = 80.0f;
    media->setMusicVolume(before);
    box->show(app::MessageBox::kTypeTaskComplete, "ids_yesno", nullptr);
    // Showing a task-complete box starts the dip timer, registered under MsgBox::kDipStep.
    ASSERT_NE(ScriptTimerManager::instance()->find(MsgBox::kDipStep), nullptr);
    game->runFrames(10);
    // Three steps, each taking a third of what is left.
    EXPECT_NEAR(media->getMusicVolume(), before * 8.0f / 27.0f, 1e-3f);
    flash::character* ok = box->getRoot()->get_root_sprite()->get_character_by_name(flash::bx_string("msg_button_ok"), true);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(ok->get_event_callback(), nullptr);
    // The OK button's event callback is called directly with 1, which closes the box as a press
    // would.
    ok->get_event_callback()(ok, 1);
    // The closing clip's end, as its last frame reports it.
    if (box->isOpen()) box->onAnimationDone();
    EXPECT_FALSE(box->isOpen());
    // Closing the box puts the volume back to exactly the 80 it had before the dip.
    EXPECT_FLOAT_EQ(media->getMusicVolume(), before);
}

TEST_F(ScriptFunctions, EffectsGoToTheLevelUnlessParticlesAreOff) {
    const uint32_t effects = room()->effectCount();
    // While the particle cvar is true, start_effect and start_effect_at add no effect to the level
    // and write no log line.
    d_disableParticles->setFromString("true");
    ASSERT_EQ(lua("start_effect('room_fire', 'fireplace') start_effect_at('room_fire', Vec2(10, 20))"), 0);
    EXPECT_EQ(room()->effectCount(), effects);
    EXPECT_EQ(logCount("start_effect room_fire"), 0u);
    d_disableParticles->setFromString("false");
    ASSERT_EQ(lua("start_effect('room_fire', 'fireplace')"), 0);
    // One MESSAGE line names both the effect and the clip it started on.
    EXPECT_EQ(logCount("MESSAGE\tstart_effect room_fire on fireplace"), 1u) << game->log();
    ASSERT_EQ(room()->effectCount(), effects + 1);
    // A new effect is appended, so index `effects` is the one just started.
    particle::fxParticleEffect2D* started = room()->effectAt(effects);
    // Taken over from the manager, placed at the clip (pixels).
    EXPECT_FALSE(particle::fxParticleEffectMgr::instance()->isActive(started));
    const flash::matrix world = room()->findCharacter("fireplace", true)->get_world_matrix();
    // The clip's world translation is in twips, and multiplying by 0.05 divides it by 20 into
    // pixels: 1200 twips gives 60.
    EXPECT_FLOAT_EQ(started->position().x, world.m_[0][2] * 0.05f);
    EXPECT_FLOAT_EQ(started->position().y, world.m_[1][2] * 0.05f);
    // start_effect_with_rect returns the effect's name when it succeeds.
    EXPECT_EQ(text("start_effect_with_rect('room_fire', 'fireplace')"), "room_fire");
    // Its systems emit over the clip's bounds (the fireplace stands at 60-220 x 300-500 pixels).
    ASSERT_EQ(room()->effectCount(), effects + 2);
    const particle::fxParticleEffect2D* overClip = room()->effectAt(effects + 1);
    ASSERT_FALSE(overClip->systems().empty());
    for (const particle::fxParticleEffect2D::SystemEntry& entry : overClip->systems()) {
        ASSERT_NE(entry.system, nullptr);
        // These points are one pixel inside two opposite corners of 60–220 × 300–500, and one
        // pixel outside to the left and below.
        EXPECT_TRUE(entry.system->insideQuad(61.0f, 301.0f));
        EXPECT_TRUE(entry.system->insideQuad(219.0f, 499.0f));
        EXPECT_FALSE(entry.system->insideQuad(59.0f, 400.0f));
        EXPECT_FALSE(entry.system->insideQuad(140.0f, 501.0f));
    }
    // A missing clip or a missing effect returns an empty string, and no effect is added.
    EXPECT_EQ(text("start_effect_with_rect('room_fire', 'no_clip')"), "");
    EXPECT_EQ(text("start_effect_with_rect('no_such_effect', 'fireplace')"), "");
    ASSERT_EQ(room()->effectCount(), effects + 2);
    ASSERT_EQ(lua("start_effect_at('room_fire', Vec2(0/0, 7))"), 0);
    ASSERT_EQ(room()->effectCount(), effects + 3);
    // A NaN coordinate becomes 0, and the other coordinate (7) is kept.
    EXPECT_EQ(room()->effectAt(effects + 2)->position().x, 0.0f);
    EXPECT_EQ(room()->effectAt(effects + 2)->position().y, 7.0f);
    // The first one of that name goes; the others stay.
    ASSERT_EQ(lua("stop_effect('room_fire')"), 0);
    EXPECT_EQ(room()->effectCount(), effects + 2);
}

TEST_F(ScriptFunctions, CursorFunctions) {
    MouseCursor* cursor = MouseCursor::instance();
    ASSERT_NE(cursor, nullptr);
    // With nothing carried, an empty name matches and any real name does not.
    EXPECT_TRUE(truth("is_conn_elem_name('')"));
    EXPECT_FALSE(truth("is_conn_elem_name('key')"));
    size_t before = consoleSize();
    ASSERT_EQ(lua("print_connected_el()"), 0);
    // "No element" is printed when nothing is connected.
    EXPECT_EQ(consoleLinesAfter(before), std::vector<std::string>{"No element"});
    cursor->setPosition(100, 150);
    EXPECT_EQ(number("get_cursor_pos_y()"), cursor->y());

    BaseElement* key = room()->getElementByName("key");
    ASSERT_NE(key, nullptr);
    // The test level leaves the clips to the elements' kinds: they are given here.
    key->setCharacter(room()->findCharacter("key", true));
    ASSERT_NE(key->getCharacter(), nullptr);
    // add_mouse_element attaches the named element to the cursor. It needs the clip given just
    // above.
    ASSERT_EQ(lua("add_mouse_element('key')"), 0);
    ASSERT_EQ(cursor->connectedElement(), key);
    EXPECT_TRUE(truth("is_conn_elem_name('key')"));
    EXPECT_FALSE(truth("is_conn_elem_name('')"));
    before = consoleSize();
    ASSERT_EQ(lua("print_connected_el()"), 0);
    EXPECT_EQ(consoleLinesAfter(before), std::vector<std::string>{"key"});
    // Given back, placed on the lock.
    ASSERT_EQ(lua("set_mouse_connected_character_pos('lock')"), 0);
    EXPECT_EQ(cursor->connectedElement(), nullptr);
    const flash::matrix lock = room()->findCharacter("lock", true)->get_matrix();
    // These are the local matrices, so the key's translation is copied from the lock's local
    // translation, not from its world position.
    EXPECT_EQ(key->getCharacter()->get_matrix().m_[0][2], lock.m_[0][2]);
    EXPECT_EQ(key->getCharacter()->get_matrix().m_[1][2], lock.m_[1][2]);
    // A missing clip gives the carried element back.
    ASSERT_EQ(lua("add_mouse_element('key') add_mouse_element('no_clip')"), 0);
    EXPECT_EQ(cursor->connectedElement(), nullptr);

    // The flight starts at the cursor and ends where the clip is.
    BaseElement* book = key;
    flash::character* clip = book->getCharacter();
    ASSERT_NE(clip, nullptr);
    // home is read before the flight, because the call moves the clip straight to its start.
    const flash::matrix home = clip->get_matrix();
    const flash::matrix world = clip->get_world_matrix();
    ASSERT_EQ(lua("fly_from_mouse_to_element('key')"), 0);
    ASSERT_EQ(book->animationCount(), 1u);
    const ElementAnimation* flight = book->currentAnimation();
    EXPECT_FLOAT_EQ(flight->duration, 0.3f);
    EXPECT_TRUE(flight->deltasFromTarget);
    EXPECT_EQ(flight->targetMatrix.m_[0][2], home.m_[0][2]);
    // The start adds the gap between the clip's world position and the cursor in twips (pixels ×
    // 20), truncated. For example, with world x 2400 and cursor x 100, the gap is 400, and the
    // start is home + 400.
    EXPECT_EQ(flight->startMatrix.m_[0][2], home.m_[0][2] + std::trunc(world.m_[0][2] - cursor->x() * 20.0f));
    EXPECT_EQ(flight->startMatrix.m_[1][2], home.m_[1][2] + std::trunc(world.m_[1][2] - cursor->y() * 20.0f));
    // The clip is set to the start matrix at once, and it flies back to home over 0.3 s.
    EXPECT_EQ(clip->get_matrix().m_[0][2], flight->startMatrix.m_[0][2]);

    // A cursor frame switch blocks the mouse until the picture changes.
    if (cursor->cursorClip()) {
        ASSERT_EQ(lua("switch_cursor_frame('cursor_penalty')"), 0);
        EXPECT_TRUE(cursor->isBlocked());
        cursor->reset();
    }
    // Only checks that hiding and showing the cursor return without error.
    ASSERT_EQ(lua("show_cursor_w(false) show_cursor_w(true)"), 0);
}

TEST_F(ScriptFunctions, GetRandomStaysInItsRangeAndStepsTheIndexByOne) {
    std::set<int> seen;
    // After 10000 draws only 3 to 6 appear, so the upper bound is never returned.
    for (int i = 0; i < 10000; ++i) seen.insert(static_cast<int>(number("get_random(3, 7)")));
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
    struct Case {
        int low, high;
        int lowest, highest;
    };
    // The edges are: equal bounds give that value, reversed bounds give only the low one (7), a
    // negative range stops one short of its top, and (0, 1) gives only 0.
    const Case cases[] = {{5, 5, 5, 5}, {7, 3, 7, 7}, {-4, -1, -4, -2}, {0, 1, 0, 0}};
    for (const Case& c : cases) {
        const std::string call = "get_random(" + std::to_string(c.low) + ", " + std::to_string(c.high) + ")";
        for (int i = 0; i < 200; ++i) {
            const uint16_t index = g_randomIntIndex;
            const int value = static_cast<int>(number(call));
            // The index is 16-bit. Casting the difference back to uint16_t lets a wrap from 65535
            // to 0 still count as one step.
            EXPECT_EQ(static_cast<uint16_t>(g_randomIntIndex - index), 1) << call;
            EXPECT_GE(value, c.lowest) << call;
            EXPECT_LE(value, c.highest) << call;
        }
    }
    // The value at the new index decides.
    const uint16_t next = static_cast<uint16_t>(g_randomIntIndex + 1);
    EXPECT_EQ(number("get_random(10, 20)"), 10 + g_randomInts[next] % 10);
}

TEST_F(ScriptFunctions, DiagnosticsListClipsLibraryStringsAndTime) {
    // The fixed clock: the tick count is the virtual clock's.
    EXPECT_EQ(number("get_tick_count()"), static_cast<double>(platform::monotonicMs()));
    ASSERT_EQ(lua("log_message('a line from the script')"), 0);
    EXPECT_EQ(logCount("MESSAGE\ta line from the script"), 1u);

    // A function name that Lua does not know is logged as an ERROR, and the call still returns 0.
    ASSERT_EQ(lua("get_all_chars('no_such_function', false)"), 0);
    EXPECT_EQ(logCount("ERROR\tget_all_chars invalid script func no_such_function"), 1u);
    // collect is called once for each character name and appends it to the global table names.
    ASSERT_EQ(lua("names = {} function collect(n) names[#names + 1] = n end get_all_chars('collect', false)"), 0);
    const int named = static_cast<int>(number("#names"));
    EXPECT_TRUE(truth("(function() for _, n in ipairs(names) do if n == 'book' then return true end end end)()"));
    ASSERT_EQ(lua("names = {} get_all_chars('collect', true)"), 0);
    // With the second argument true, the walk gives at least as many names as with false.
    EXPECT_GE(number("#names"), named);
    size_t before = consoleSize();
    ASSERT_EQ(lua("print_full_names()"), 0);
    // print_full_names prints one line for each name that the last walk (the true one) collected.
    EXPECT_EQ(consoleLinesAfter(before).size(), static_cast<size_t>(number("#names")));
    // A callback that ends the level ends the walk.
    ASSERT_EQ(lua("calls = 0 function ender(n) calls = calls + 1 level_manager_clear_for_test() end"), 0);
    // This is registered after the chunk that defines ender, which is fine, because Lua looks up
    // globals only when ender runs. The lambda has no captures, so it converts to lua_CFunction.
    lua_register(currentScriptState(), "level_manager_clear_for_test", [](lua_State*) -> int {
        LevelManager::instance()->clear();
        return 0;
    });
    ASSERT_EQ(lua("get_all_chars('ender', true)"), 0);
    // The level was cleared inside the first callback, so the walk makes no second call.
    EXPECT_EQ(number("calls"), 1);
    EXPECT_EQ(manager()->currentLevel(), nullptr);

    flash::movie_library& library = game->app().player()->get_movie_library();
    // A preload worker still reading would add an entry between the listing and the count.
    manager()->joinWorkers();
    before = consoleSize();
    ASSERT_EQ(lua("print_char_lib()"), 0);
    // The library dump prints one console line for each library entry.
    EXPECT_EQ(consoleLinesAfter(before).size(), static_cast<size_t>(library.size()));
    ASSERT_GT(library.size(), 0);
    ASSERT_EQ(lua("clear_char_lib()"), 0);
    // After clear_char_lib the library holds no entries.
    EXPECT_EQ(library.size(), 0);

    // Only checks that these diagnostic calls return without error.
    ASSERT_EQ(lua("test_strings() test_memleak() mem_dump() open_link()"), 0);
    // Outside debug mode the crash switch only warns.
    ASSERT_EQ(lua("crash_app()"), 0);
    // Exactly one WARNING line, so a second crash_app warning or a missing one both fail.
    EXPECT_EQ(logCount("WARNING\tcrash_app"), 1u);
}

TEST_F(ScriptFunctions, ClearingTheLibraryDuringAPreloadLeavesTheReadToFinish) {
    // The room's load list reads a movie on a loader thread; the clear runs beside it.
    flash::movie_library& library = game->app().player()->get_movie_library();
    // Each round clears the library, starts a load of letters.swf, and then clears and lists while
    // that load may still be reading.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(lua("clear_char_lib()"), 0);
        manager()->loadSWF("letters.swf");
        ASSERT_EQ(lua("clear_char_lib() print_char_lib()"), 0);
    }
    manager()->joinWorkers();
    // A read that ended after the last clear can leave its one entry. More than one would mean
    // that an earlier clear lost the race.
    EXPECT_LE(library.size(), 1);
    // The level goes on drawing its own movie, held by its root.
    ASSERT_NE(room(), nullptr);
    // Two frames show that the level is still there and still has its root after the library was
    // emptied.
    game->runFrames(2);
    ASSERT_NE(room(), nullptr);
    ASSERT_NE(room()->getRoot(), nullptr);
}

TEST_F(ScriptFunctions, WithoutALevelEachValueFunctionPushesOneDefault) {
    // From here on, every call runs with no current level.
    manager()->clear();
    ASSERT_EQ(manager()->currentLevel(), nullptr);
    struct Case {
        const char* call;
        const char* expected;  // the one value as text
    };
    const Case cases[] = {
        {"get_current_level()", "nil"},
        {"get_minigame('closeup')", "nil"},
        {"start_effect_with_rect('room_fire', 'fireplace')", ""},
        {"is_conn_elem_name('')", "true"},
        {"is_conn_elem_name('key')", "false"},
        {"is_sound_playing('nothing')", "false"},
        {"get_random(5, 5)", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // select('#', ...) counts every value returned, nil included. So a function that pushed
        // nothing would give 0, and one that pushed two values would give 2.
        EXPECT_EQ(number("select('#', " + std::string(c.call) + ")"), 1);
        // tostring turns nil and booleans into text, because text() alone would read them as
        // "<nil>".
        EXPECT_EQ(text("tostring(" + std::string(c.call) + ")"), c.expected);
    }
    // The rest are silent.
    const size_t before = consoleSize();
    const size_t errors = logCount("ERROR");
    // These are all calls that return nothing. Without a level they print nothing, log no ERROR,
    // and the chunk still returns 0.
    ASSERT_EQ(lua("set_level_task('x', true) set_level_task_ex('x', 'y') load_minigame('puzzle') "
                  "set_level_need_fade_out(true) print_cur_level_name() list_elements() start_effect('room_fire', 'x') "
                  "stop_effect('room_fire') add_mouse_element('key') set_mouse_connected_character_pos('lock') "
                  "fly_from_mouse_to_element('book') get_all_chars('print', true) print_full_names()"),
              0);
    EXPECT_EQ(consoleLinesAfter(before).size(), 0u);
    EXPECT_EQ(logCount("ERROR"), errors) << game->log();
}

}  // namespace
