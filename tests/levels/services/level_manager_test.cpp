// The level manager on a copy of the demo chapter with a level graph of its own: the parent
// chains, the routes to a level, progress in the profile, preloading, the failures that end in
// the main menu, and its script functions and class.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/game_layers.h"
#include "app/game_timers.h"
#include "app/game_timers.h"
#include "app/profiles.h"
#include "core/cvar_catalogue.h"
#include "flash/movie/edit_text_character.h"
#include "flash/movie/player.h"
#include "input/input_event.h"
#include "levels/base/base_element.h"
#include "levels/kinds/movie_level.h"
#include "levels/services/level_manager.h"
#include "screens/main_panel.h"
#include "screens/main_panel_notice.h"
#include "script/script_core.h"
#include "script/script_timers.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string document(const std::string& top, const std::string& inner) {
    return "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<root>\n<object name=\"" + top + "\">\n" + inner +
           "</object>\n</root>\n";
}

std::string str(const std::string& name, const std::string& value) {
    return "<string name=\"" + name + "\" value=\"" + value + "\" />\n";
}

std::string movieLevel(const std::string& name, const std::string& file) {
    return document(name, str("Type", "movie") + (file.empty() ? "" : str("FileName", file)));
}

// The graph of these tests: a chain a <- b <- c of scenes inside one another, a loop x <-> y,
// a kind written in the wrong case, a load list with a gap, a level behind the loading screen.
const char* const kGraph =
    "<string name=\"StartLevel\" value=\"a\" />\n"
    "<object name=\"a\"><string name=\"next_level\" value=\"d\" /></object>\n"
    "<object name=\"b\"><string name=\"parent\" value=\"a\" /></object>\n"
    "<object name=\"c\"><string name=\"parent\" value=\"b\" /></object>\n"
    "<object name=\"d\"><string name=\"next_level\" value=\"e\" /></object>\n"
    "<object name=\"e\"></object>\n"
    "<object name=\"x\"><string name=\"parent\" value=\"y\" /></object>\n"
    "<object name=\"y\"><string name=\"parent\" value=\"x\" /></object>\n"
    "<object name=\"h\"></object>\n"
    "<object name=\"l\"><object name=\"LoadList\">"
    "<string name=\"1\" value=\"letters.swf\" /><string name=\"2\" value=\"puzzle.swf\" />"
    "<string name=\"4\" value=\"rotator.swf\" /></object></object>\n"
    "<object name=\"s\"><boolean name=\"loadscreen\" value=\"true\" /></object>\n"
    "<object name=\"bad\"><string name=\"next_level\" value=\"nosuch\" /></object>\n"
    // The routes a won level leaves by: w_direct, w_fade, w_late to w_to; w_child to its own
    // w_child_in; w_cont_a on to its sibling w_cont_b; w_load and the movie w_movie (next_level)
    // through the loading screen to w_loaded; w_last, the end of the game.
    "<object name=\"w_movie\"><string name=\"next_level\" value=\"w_loaded\" /></object>\n"
    "<object name=\"w_loaded\"><boolean name=\"loadscreen\" value=\"true\" /></object>\n"
    "<object name=\"w_child_in\"><string name=\"parent\" value=\"w_child\" /></object>\n"
    "<object name=\"w_cont_a\"><string name=\"parent\" value=\"w_cont\" /></object>\n"
    "<object name=\"w_cont_b\"><string name=\"parent\" value=\"w_cont\" /></object>\n"
    "<object name=\"w_last\"></object>\n"
    // A room with a door, and the scene that continues it in the room's movie.
    "<object name=\"door_room_on\"><string name=\"parent\" value=\"door_room\" /></object>\n";

struct ScriptedLevel {
    const char* name;
    const char* script;
    bool hidden;  // a hidden-object level on the room's movie with the object cup_1; else a movie level
};
const ScriptedLevel kScriptedLevels[] = {
    {"k_init", "function k_init_init() clear_levels() end", false},
    {"k_again", "function k_again_init() set_del_lev_when_leave(true) start_level_no_fade('a') end", false},
    {"k_enter", "function k_enter_ON_ENTER() clear_levels() end", false},
    {"k_update", "function k_update_update() clear_levels() return 1 end", false},
    {"k_leave", "function k_leave_ON_LEAVE() clear_levels() end", false},
    {"k_end", "", false},
    {"k_timer", "function k_timer_ON_LEAVE() clear_levels() end", false},
    {"k_dialog", "function k_dialog_update() start_dialog_ex('nosuch', true, 'clear_levels()') return 1 end", false},
    {"k_script_timer", "function k_script_timer_init() add_timer('clear_levels()', 0.5, 1) end", false},
    {"k_click", "function element_fly_to_main_panel(element) clear_levels() end", true},
};

constexpr int kFanDepth = 4;
// A chain of levels each kept when left, longer than any bound on the levels held would allow.
constexpr int kKeptChain = 300;

// A hidden-object level on the demo room's movie (or its parent's, without a file) whose object
// cup_1 (or another) is still to find, so that it never completes by itself.
std::string hiddenLevel(const std::string& name, const std::string& file, const std::string& object,
                        const std::string& inner = "") {
    return document(name, str("Type", "hidden") + (file.empty() ? "" : str("FileName", file)) +
                              "<object name=\"hidden\">" + str(object, "") + "</object>\n" + inner);
}

class Levels : public ::testing::Test {
protected:
    testsupport::TempDir dir{false};
    std::unique_ptr<testsupport::GameFixture> game;

    void SetUp() override {
        fs::copy(fs::path(TOV_TEST_SOURCE_DIR) / "demo", dir.path(), fs::copy_options::recursive);
        const fs::path levels = dir.path() / "data" / "levels";
        // The kept chain k0 -> k1 -> ... of movie levels.
        std::string chain;
        for (int i = 0; i < kKeptChain; ++i) {
            const std::string name = "k" + std::to_string(i);
            chain += "<object name=\"" + name + "\">" +
                     (i + 1 < kKeptChain ? str("next_level", "k" + std::to_string(i + 1)) : "") + "</object>\n";
            testsupport::writeFile(levels / (name + ".xml"), movieLevel(name, "intro.swf"));
        }
        testsupport::writeFile(levels / "levels.xml", document("levels", kGraph + chain));
        for (const char* name : {"a", "d", "e", "x", "y", "l", "s", "bad"})
            testsupport::writeFile(levels / (std::string(name) + ".xml"), movieLevel(name, "intro.swf"));
        testsupport::writeFile(levels / "b.xml", movieLevel("b", ""));
        testsupport::writeFile(levels / "c.xml", movieLevel("c", ""));
        testsupport::writeFile(levels / "h.xml", document("h", str("Type", "Hidden") + str("FileName", "intro.swf")));
        // Minilevels inside themselves (the kind that reads them): m1 in m1, and m2 in m3 in m2.
        const auto withMinilevel = [](const std::string& name, const std::string& file, const std::string& inner) {
            return document(name, str("Type", "hidden") + (file.empty() ? "" : str("FileName", file)) +
                                      "<object name=\"minilevels\">" + str("door", inner) + "</object>\n");
        };
        testsupport::writeFile(levels / "m1.xml", withMinilevel("m1", "room.swf", "m1"));
        testsupport::writeFile(levels / "m2.xml", withMinilevel("m2", "room.swf", "m3"));
        testsupport::writeFile(levels / "m3.xml", withMinilevel("m3", "", "m2"));
        // A tree that fans out without a loop: f0 lists f1 ten times, f1 lists f2 ten times, and so
        // on, 1,111 levels in all.
        for (int depth = 0; depth < kFanDepth; ++depth) {
            const std::string name = "f" + std::to_string(depth);
            std::string doors;
            if (depth + 1 < kFanDepth)
                for (int door = 0; door < LevelManager::kMaxMinilevels; ++door)
                    doors += str("door" + std::to_string(door), "f" + std::to_string(depth + 1));
            testsupport::writeFile(levels / (name + ".xml"),
                                   document(name, str("Type", "hidden") + (depth == 0 ? str("FileName", "room.swf") : "") +
                                                      "<object name=\"minilevels\">" + doors + "</object>\n"));
        }
        for (const char* name : {"w_direct", "w_fade", "w_late", "w_to", "w_child", "w_cont", "w_load", "w_loaded",
                                 "w_last"})
            testsupport::writeFile(levels / (std::string(name) + ".xml"), hiddenLevel(name, "room.swf", "cup_1"));
        testsupport::writeFile(levels / "w_child_in.xml", hiddenLevel("w_child_in", "", "cup_2"));
        testsupport::writeFile(levels / "w_cont_a.xml", hiddenLevel("w_cont_a", "", "cup_2"));
        testsupport::writeFile(levels / "w_cont_b.xml", hiddenLevel("w_cont_b", "", "book"));
        testsupport::writeFile(levels / "w_movie.xml", movieLevel("w_movie", "intro.swf"));
        testsupport::writeFile(levels / "door_room.xml",
                               hiddenLevel("door_room", "room.swf", "cup_1",
                                           "<object name=\"minilevels\">" + str("door", "closeup") + "</object>\n"));
        testsupport::writeFile(levels / "door_room_on.xml", hiddenLevel("door_room_on", "", "cup_2"));
        // Levels whose scripts delete levels from each place a level calls a script.
        for (const ScriptedLevel& level : kScriptedLevels) {
            testsupport::writeFile(levels / (std::string(level.name) + ".xml"),
                                   level.hidden ? document(level.name, str("Type", "hidden") + str("FileName", "room.swf") +
                                                                           "<object name=\"hidden\">" + str("cup_1", "") +
                                                                           "</object>\n")
                                                : movieLevel(level.name, "intro.swf"));
            testsupport::writeFile(levels / (std::string(level.name) + ".lua"), level.script);
        }
        game = std::make_unique<testsupport::GameFixture>(dir.path(), 100);
        ASSERT_TRUE(game->start());
        Profiles* profiles = Profiles::instance();
        ASSERT_NE(profiles, nullptr);
        if (profiles->name.empty()) {
            ASSERT_TRUE(profiles->createProfile("Tester"));
        }
        game->skipLogos();
        // The first start's name entry holds the game: the profile is made without it.
        if (BaseRender* entry = app::screen(app::Screen::EnterName)) entry->hide();
        game->app().setActivePanel(nullptr);
        ASSERT_NE(manager(), nullptr);
    }
    void TearDown() override { game.reset(); }

    LevelManager* manager() { return LevelManager::instance(); }
    std::string current() { return manager()->getCurrentLevelName(); }
    std::vector<std::string> listed() {
        std::vector<std::string> names;
        for (const BaseLevel* level : manager()->levels()) names.push_back(level->getName());
        return names;
    }
    bool inLibrary(const char* movie) { return game->app().player()->get_movie_library().find(movie) != nullptr; }
    bool fadingOut() { return game->app().fades().anyFlag(ScreenFades::kFadeOut); }
    // Frames until no fade runs any more (at most 40).
    void settle() {
        for (int i = 0; i < 40 && game->app().fades().running(); ++i)
            game->runFrames(1);
    }
    int lua(const std::string& text) { return runScriptBuffer(text.c_str(), 0, "test"); }
    std::string log() { return game->log(); }
    // The entries of the script's list `leaves`, in order.
    std::vector<std::string> leaveCalls() {
        std::vector<std::string> calls;
        lua_State* L = currentScriptState();
        lua_getglobal(L, "leaves");
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            const char* call = lua_tostring(L, -1);
            lua_pop(L, 1);
            if (!call) break;
            calls.emplace_back(call);
        }
        lua_pop(L, 1);
        return calls;
    }
};

TEST_F(Levels, TheGraphDecidesWhatLoadsAndWhatCannotStart) {
    struct Case {
        const char* what;
        const char* level;
        bool starts;
        std::vector<std::string> listedAfter;
        const char* logged;  // a line the log has afterwards
    };
    const Case cases[] = {
        {"a parent chain loads from the top down", "c", true, {"a", "b", "c"}, "LevelManager::loadLevel c"},
        {"a loop of parents names its levels and loads nothing", "x", false, {},
         "the parents of x loop in levels.xml: x y x"},
        {"the kind's name is compared exactly", "h", false, {}, "ERROR\tnot defined type of level for h in levels.xml"},
        {"a level without a description", "nosuch", false, {}, "ERROR\tnot find level with name nosuch"},
        {"no name at all", "", false, {}, "ERROR\tnot defined start level in levels.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager()->clear();
        Profiles::instance()->CurrentLevel = "before";
        EXPECT_EQ(manager()->startLevel(c.level), c.starts);
        EXPECT_EQ(listed(), c.listedAfter);
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
        // A level that cannot start leaves the progress alone.
        EXPECT_EQ(Profiles::instance()->CurrentLevel, c.starts ? c.level : "before");
    }
    // The walk that loads a chain stops at the loop on its own, too.
    manager()->clear();
    EXPECT_EQ(manager()->findLevel("x", true), nullptr);
    EXPECT_TRUE(listed().empty());
    EXPECT_NE(log().find("LevelManager::findLevel: the parents of x loop in levels.xml: x y x"), std::string::npos);
    const std::string text = log();
    EXPECT_LT(text.find("LevelManager::loadLevel a"), text.find("LevelManager::loadLevel b"));
    EXPECT_LT(text.find("LevelManager::loadLevel b"), text.find("LevelManager::loadLevel c"));
}

TEST_F(Levels, AMinilevelLoopIsSkippedWithOneError) {
    struct Case {
        const char* level;
        const char* logged;
        int minilevels;  // of the level started
    };
    const Case cases[] = {
        {"m1", "ERROR\tBaseLevel::initInternal: the minilevels of m1 loop: m1 m1; the entry door is skipped", 0},
        {"m2", "ERROR\tBaseLevel::initInternal: the minilevels of m3 loop: m2 m3 m2; the entry door is skipped", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        manager()->clear();
        const size_t from = log().size();
        ASSERT_TRUE(manager()->startLevel(c.level));
        const std::string text = log().substr(from);
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        size_t loops = 0;
        for (size_t at = text.find(" loop: "); at != std::string::npos; at = text.find(" loop: ", at + 1)) ++loops;
        EXPECT_EQ(loops, 1u) << text;
        EXPECT_EQ(manager()->currentLevel()->minilevelCount(), c.minilevels);
        if (c.minilevels > 0) {
            EXPECT_EQ(manager()->currentLevel()->getMinilevel(0)->minilevelCount(), 0);
        }
    }
}

TEST_F(Levels, AMinilevelTreeThatFansOutStopsAtTheLevelCapWithOneError) {
    const char* const capped = "ERROR\tLevelManager::loadLevel: f3 is not made: one load makes at most 256 levels\n";
    const size_t from = log().size();
    ASSERT_TRUE(manager()->startLevel("f0"));
    const std::string text = log().substr(from);
    size_t said = 0;
    for (size_t at = text.find(" is not made: "); at != std::string::npos; at = text.find(" is not made: ", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << text.substr(0, 2000);
    EXPECT_NE(text.find(capped), std::string::npos) << text.substr(0, 2000);
    EXPECT_EQ(manager()->levels().size(), LevelManager::kMaxLevelsPerLoad);
    EXPECT_EQ(current(), "f0");
    // The bound is each load's, not the levels held: the next load makes its level beside the 256.
    EXPECT_NE(manager()->findLevel("a", true), nullptr);
    EXPECT_EQ(manager()->levels().size(), LevelManager::kMaxLevelsPerLoad + 1);
    // A new load of the tree says so again.
    manager()->clear();
    ASSERT_TRUE(manager()->startLevel("f0"));
    EXPECT_NE(log().find(capped, from + text.size()), std::string::npos);
}

// A long game keeps the places it has been to: a chain of 300 levels, each kept when left, plays
// through to its last level, all of them held.
TEST_F(Levels, AChainOfMoreKeptLevelsThanOneLoadMayMakePlaysThrough) {
    ASSERT_EQ(lua("set_need_fade(false)"), kScriptOk);
    d_DisableDialogs->value.b = true;
    ASSERT_TRUE(manager()->startLevel("k0"));
    for (int i = 1; i < kKeptChain; ++i) {
        const std::string next = "k" + std::to_string(i);
        manager()->currentLevel()->forceWin();
        for (int check = 0; check < 3 && current() != next; ++check) manager()->update();
        ASSERT_EQ(current(), next) << log().substr(log().size() > 2000 ? log().size() - 2000 : 0);
    }
    d_DisableDialogs->value.b = false;
    EXPECT_EQ(manager()->levels().size(), static_cast<size_t>(kKeptChain));
    EXPECT_EQ(log().find("\tERROR\t"), std::string::npos);
}

TEST_F(Levels, TheDebugStartLevelSkipsTheMenuAndIsEmptied) {
    d_StartLevel->setFromString("d");
    ASSERT_TRUE(manager()->init());
    EXPECT_EQ(current(), "d");
    EXPECT_EQ(d_StartLevel->text, "");
    // An empty setting leaves the game in the main menu.
    manager()->clear();
    ASSERT_TRUE(manager()->init());
    EXPECT_EQ(manager()->currentLevel(), nullptr);
}

TEST_F(Levels, ALevelThatCannotStartKeepsTheRunningOne) {
    ASSERT_TRUE(manager()->startLevel("a"));
    settle();
    for (const char* bad : {"h", "x", "nosuch"}) {
        EXPECT_FALSE(manager()->startLevel(bad)) << bad;
        EXPECT_EQ(current(), "a") << bad;
        EXPECT_EQ(Profiles::instance()->CurrentLevel, "a") << bad;
    }
}

TEST_F(Levels, TheRoutesToALevel) {
    ASSERT_TRUE(manager()->startLevel("a"));
    settle();
    ASSERT_EQ(lua("start_level('b')"), kScriptOk);
    EXPECT_EQ(current(), "b") << "a child of the running scene starts at once";
    EXPECT_FALSE(fadingOut());

    ASSERT_EQ(lua("start_level('d')"), kScriptOk);
    EXPECT_EQ(current(), "b") << "another level waits for the fade-out";
    EXPECT_TRUE(fadingOut());
    EXPECT_EQ(manager()->pendingLevel(), "d");
    settle();
    EXPECT_EQ(current(), "d");
    EXPECT_EQ(manager()->pendingLevel(), "");

    manager()->goToLevel("s");
    EXPECT_TRUE(fadingOut()) << "the loading screen's route fades out first";
    ASSERT_NE(app::loadingScreen(), nullptr);
    EXPECT_EQ(app::loadingScreen()->levelName(), "s");
    for (int i = 0; i < 80 && current() != "s"; ++i) game->runFrames(1);
    EXPECT_EQ(current(), "s");
    EXPECT_FALSE(app::screen(app::Screen::Loading)->isVisible());
}

// A scene's task notice stays until the next task: a visit to a scene inside it and the return,
// whose hooks set no task again (the task came from the scene's play), leave it shown.
TEST_F(Levels, ASceneKeepsItsTaskNoticeOverAVisitToASceneInsideItAndBack) {
    ASSERT_TRUE(manager()->startLevel("a"));
    settle();
    ASSERT_EQ(lua("set_level_task('a_objectives', false)"), kScriptOk);
    MainPanel* panel = MainPanel::instance();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->taskNotice(), nullptr);
    const MainPanel::NotificationElement* task = panel->taskNotice();
    manager()->goToLevel("b");
    ASSERT_EQ(current(), "b");
    manager()->goToLevel("a");
    settle();
    ASSERT_EQ(current(), "a");
    game->runFrames(5);
    ASSERT_EQ(panel->taskNotice(), task);
    EXPECT_EQ(task->name(), "a_objectives");
    ASSERT_NE(task->field(), nullptr);
    EXPECT_TRUE(task->field()->get_visible());
}

// A game timer as a level's win sequence starts them.
struct TimerOwner {
    void fire(void*) {}
};

// Each route leaves the running level: it is ended once (one _ON_LEAVE), and no timer of it
// (a script's, or a game timer of its win sequence) is left running into the next level or the
// menu.
TEST_F(Levels, EveryRouteEndsTheLevelItLeavesOnceAndDropsItsTimers) {
    std::string hooks = "ends = {} ticks = 0\n";
    for (const char* name : {"a", "b", "c", "d", "s"})
        hooks += std::string("function ") + name + "_ON_LEAVE() ends." + name + " = (ends." + name +
                 " or 0) + 1 end\n";
    ASSERT_EQ(lua(hooks), kScriptOk);
    ASSERT_TRUE(manager()->startLevel("a"));
    settle();
    struct Step {
        const char* route;
        std::function<void()> go;
        const char* arrives;  // empty: the main menu
    };
    const auto until = [this](const char* level) {
        for (int i = 0; i < 200 && current() != level; ++i) game->runFrames(1);
        settle();
    };
    const Step steps[] = {
        {"a direct start", [this] { manager()->startLevel("d"); }, "d"},
        {"the fade", [&] { manager()->goToLevel("a"); until("a"); }, "a"},
        {"a minilevel of the running scene", [this] { manager()->goToLevel("b"); }, "b"},
        {"one inside that", [this] { manager()->goToLevel("c"); }, "c"},
        {"a continuation back up the scene's chain", [this] { manager()->goToLevel("b"); }, "b"},
        {"the loading screen", [&] { manager()->goToLevel("s"); until("s"); }, "s"},
        {"the end of the game", [&] { manager()->goToLevel(""); until(""); }, ""},
    };
    std::map<std::string, int> ends;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.route);
        const std::string left = current();
        ASSERT_EQ(lua("add_timer('ticks = ticks + 1', 0, 0)"), kScriptOk);
        TimerOwner owner;
        GameTimerManager::instance()->start(&owner, &TimerOwner::fire, nullptr, 1000.0f);
        step.go();
        ASSERT_EQ(current(), step.arrives);
        ++ends[left];
        for (const auto& [level, count] : ends)
            EXPECT_EQ(lua("assert((ends." + level + " or 0) == " + std::to_string(count) + ")"), kScriptOk)
                << level << " should have been ended " << count << " times";
        EXPECT_EQ(ScriptTimerManager::instance()->count(), 0u);
        const int before = lua("ticks_before = ticks");
        game->runFrames(2);
        EXPECT_EQ(before, kScriptOk);
        EXPECT_EQ(lua("assert(ticks == ticks_before)"), kScriptOk) << "a timer of the level left still runs";
        EXPECT_EQ(GameTimerManager::instance()->size(), 0u) << "a game timer of the level left is still due";
    }
}

// A won level is ended once whichever route leaves it, and left by its _ON_LEAVE at its win's
// leave step (3 s after the win) and again at its end: twice when a closing dialog outlasted the
// leave step, once when the level ended first. Each call comes while the level is still the
// current one: no stale leave timer calls it in the loading screen's time or after the next
// level's start.
TEST_F(Levels, AWonLevelIsLeftAtItsLeaveStepAndAgainAtItsEndOnEveryRoute) {
    std::string hooks = "leaves = {}\n";
    for (const char* name : {"w_direct", "w_fade", "w_late", "w_to", "w_child", "w_child_in", "w_cont", "w_cont_a",
                             "w_cont_b", "w_load", "w_loaded", "w_movie", "w_last"})
        hooks += std::string("function ") + name +
                 "_ON_LEAVE() local now = get_current_level() leaves[#leaves + 1] = '" + name +
                 " in ' .. (now and now:getName() or 'none') end\n";
    ASSERT_EQ(lua(hooks), kScriptOk);
    // Past the win's leave step: the loading screen stays 4 s.
    s_LoadingLevelTime->value.f[0] = 4.0f;
    const auto win = [this] {
        manager()->currentLevel()->forceWin();
        // The level's own step starts its win sequence (the manager's check comes with the frames).
        manager()->currentLevel()->update(0.1f);
        ASSERT_TRUE(manager()->currentLevel()->isWinStarted());
    };
    const auto arrive = [this](const char* level) {
        for (int i = 0; i < 200 && current() != level; ++i) game->runFrames(1);
    };
    const auto escape = [this] {
        KeyEvent key;
        key.type = KEY_CLICKED;
        key.scanCode = 1;
        manager()->currentLevel()->onKey(&key);
    };
    struct Route {
        const char* what;
        std::vector<const char*> before;  // started first
        std::function<void()> leave;      // after the level's start
        const char* left;
        const char* arrives;  // empty: the main menu
        int leaves;           // the left level's _ON_LEAVE calls
    };
    const std::vector<Route> routes = {
        {"a direct start", {"w_direct"}, [&] { win(); manager()->startLevel("w_to"); }, "w_direct", "w_to", 1},
        {"the fade", {"w_fade"}, [&] { win(); manager()->goToLevel("w_to"); }, "w_fade", "w_to", 1},
        {"a scene inside the running one", {"w_child"}, [&] { win(); manager()->goToLevel("w_child_in"); },
         "w_child", "w_child_in", 1},
        {"the continuation of a scene", {"w_cont", "w_cont_a"}, [&] { win(); manager()->goToLevel("w_cont_b"); },
         "w_cont_a", "w_cont_b", 1},
        {"the loading screen", {"w_load"}, [&] { win(); manager()->goToLevel("w_loaded"); }, "w_load", "w_loaded", 1},
        {"a movie level skipped with Escape, on to its next level", {"w_movie"}, escape, "w_movie", "w_loaded", 1},
        {"the end of the game", {"w_last"}, [&] { win(); }, "w_last", "", 1},
        {"the fade after the win's leave step", {"w_late"},
         [&] {
             win();
             // Its leave step reached before its end (a closing dialog read for 3 s).
             GameTimerManager::instance()->update(BaseLevel::kLeaveDelay + 0.1f);
             manager()->goToLevel("w_to");
         },
         "w_late", "w_to", 2},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.what);
        manager()->clear();
        for (const char* level : route.before) {
            ASSERT_TRUE(manager()->startLevel(level));
            settle();
        }
        ASSERT_EQ(lua("leaves = {}"), kScriptOk);
        // The closing dialog is not this test's.
        manager()->setFlag(LevelManager::kSkipFinishDialog, true);
        route.leave();
        arrive(route.arrives);
        ASSERT_EQ(current(), route.arrives);
        // Well past the win's leave (3 s) and end script (3.5 s).
        game->runFrames(45);
        ASSERT_EQ(current(), route.arrives);
        std::vector<std::string> expected(static_cast<size_t>(route.leaves),
                                          std::string(route.left) + " in " + route.left);
        EXPECT_EQ(leaveCalls(), expected);
    }
    s_LoadingLevelTime->value.f[0] = 2.0f;
}

// A room left for the scene that continues it lets its door clips go with their owner: no line a
// frame about an end of their animation that no element is there to hear.
TEST_F(Levels, TheDoorsOfARoomLeftForItsContinuationReportNothing) {
    ASSERT_TRUE(manager()->startLevel("door_room"));
    settle();
    ASSERT_NE(manager()->currentLevel()->getElementByName("door"), nullptr);
    const size_t from = log().size();
    manager()->goToLevel("door_room_on");
    ASSERT_EQ(current(), "door_room_on");
    game->runFrames(30);
    const std::string text = log().substr(from);
    EXPECT_EQ(text.find("endAnimCallback"), std::string::npos) << text.substr(0, 2000);
}

TEST_F(Levels, TheLoadingScreenStaysForItsMinimumTimeOfTheFixedClock) {
    // s_LoadingLevelTime is 2 s and each frame 100 ms: the movie reads at once, the screen stays.
    manager()->goToLevel("s");
    int shown = 0, frames = 0;
    for (; frames < 200 && current() != "s"; ++frames) {
        game->runFrames(1);
        if (app::screen(app::Screen::Loading)->isVisible()) ++shown;
    }
    ASSERT_EQ(current(), "s");
    EXPECT_GE(shown * 100, 2000) << "the loading screen went before its minimum time";
    // The fades of the hand-over run on either side of the minimum time.
    EXPECT_LE(shown * 100, 2000 + 1000) << "it stayed well past its minimum time";
}

TEST_F(Levels, FailedStartsEndInTheMainMenuWithTheProgressKept) {
    ASSERT_TRUE(manager()->startLevel("bad"));
    settle();
    manager()->currentLevel()->forceWin();
    // The closing dialog's turn, then the next level "nosuch", which cannot start.
    for (int i = 0; i < 40 && !manager()->levels().empty(); ++i) game->runFrames(1);
    EXPECT_TRUE(manager()->levels().empty());
    EXPECT_EQ(manager()->currentLevel(), nullptr);
    EXPECT_EQ(Profiles::instance()->CurrentLevel, "bad");
    EXPECT_FALSE(app::screen(app::Screen::Loading)->isVisible());
    if (BaseRender* menu = app::screen(app::Screen::MainMenu)) {
        EXPECT_TRUE(menu->isVisible());
    }

    // An old profile's level the graph does not have: the start level is loaded instead.
    Profiles::instance()->CurrentLevel = "gone";
    game->app().startLoading(Profiles::instance()->CurrentLevel);
    EXPECT_EQ(app::loadingScreen()->levelName(), "a");
}

TEST_F(Levels, FinishingTheLastLevelRecreatesTheProfileEmpty) {
    Profiles::instance()->setKey("found", "yes");
    ASSERT_TRUE(manager()->startLevel("e"));
    settle();
    manager()->currentLevel()->forceWin();
    for (int i = 0; i < 40 && !manager()->levels().empty(); ++i) game->runFrames(1);
    EXPECT_TRUE(manager()->levels().empty());
    EXPECT_NE(log().find("ERROR\tnot defined start level in levels.xml"), std::string::npos);
    EXPECT_EQ(Profiles::instance()->name, "Tester");
    EXPECT_EQ(Profiles::instance()->CurrentLevel, "");
    EXPECT_EQ(Profiles::instance()->getKey("found").value_or(""), "");
}

TEST_F(Levels, ALoadListStopsAtItsFirstGap) {
    ASSERT_FALSE(inLibrary("letters.swf"));
    ASSERT_TRUE(manager()->startLevel("l"));
    manager()->joinWorkers();
    EXPECT_TRUE(inLibrary("letters.swf"));
    EXPECT_TRUE(inLibrary("puzzle.swf"));
    EXPECT_FALSE(inLibrary("rotator.swf"));
    EXPECT_EQ(manager()->busy(), 0);
    EXPECT_NE(log().find("Async loaded swf: puzzle.swf; "), std::string::npos);

    manager()->loadSWF("nosuch.swf");
    manager()->joinWorkers();
    EXPECT_NE(log().find("ERROR\tNot found swf filenosuch.swf"), std::string::npos) << log();
}

TEST_F(Levels, TheDialogFlagsAndTheEndOfALevel) {
    manager()->setFlag(LevelManager::kSkipStartDialog, true);
    ASSERT_TRUE(manager()->startLevel("a"));
    EXPECT_FALSE(manager()->anyFlag(LevelManager::kSkipStartDialog)) << "the level's entry takes it";
    settle();

    manager()->currentLevel()->forceWin();
    manager()->update();
    EXPECT_TRUE(manager()->anyFlag(LevelManager::kFinishDialogStarted));
    EXPECT_FALSE(fadingOut()) << "the closing dialog comes first";
    manager()->update();
    EXPECT_TRUE(fadingOut());
    EXPECT_EQ(manager()->pendingLevel(), "d");
    settle();
    EXPECT_EQ(current(), "d");

    // Without the closing dialog the next level follows on the first check.
    manager()->setFlag(LevelManager::kSkipFinishDialog, true);
    manager()->currentLevel()->forceWin();
    manager()->update();
    EXPECT_TRUE(fadingOut());
    EXPECT_FALSE(manager()->anyFlag(LevelManager::kSkipFinishDialog));
    EXPECT_EQ(manager()->pendingLevel(), "e");
}

TEST_F(Levels, AScriptMayDeleteAnyLevelFromEveryPlaceALevelCallsIt) {
    // Each level's script deletes it (and every other level) from one of the places the level
    // layers call scripts; the level is parked until the next frame, when nothing of it runs.
    const auto level = [this] { return manager()->currentLevel(); };
    struct Case {
        const char* name;
        std::function<void()> drive;  // after the level's start
        const char* currentAfter;
    };
    const std::vector<Case> cases = {
        {"k_init", [] {}, ""},
        {"k_again", [] {}, "a"},
        {"k_enter", [] {}, ""},
        {"k_update", [&] { level()->update(0.1f); }, ""},
        {"k_leave", [this] { ASSERT_TRUE(manager()->startLevel("a")); }, "a"},
        {"k_end",
         [&] {
             // No win effect: the leave step and the end script run in the frame step at once.
             level()->setEndScript("clear_levels()");
             level()->setFlag(BaseLevel::kFlagNoWinEffect, true);
             level()->forceWin();
             level()->update(0.1f);
         },
         ""},
        {"k_timer",
         [&] {
             level()->forceWin();
             level()->update(0.1f);
             GameTimerManager::instance()->update(BaseLevel::kLeaveDelay + 0.1f);
         },
         ""},
        {"k_dialog", [&] { level()->update(0.1f); }, ""},
        {"k_script_timer", [] { ScriptTimerManager::instance()->update(1.0f, false); }, ""},
        {"k_click",
         [&] {
             d_DebugMode->setFromString("true");
             BaseElement* cup = level()->getElementByName("cup_1");
             ASSERT_NE(cup, nullptr);
             level()->onEvent(cup->getCharacter(), 1);
             d_DebugMode->setFromString("false");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager()->clear();
        game->runFrames(1);
        ASSERT_TRUE(manager()->startLevel(c.name));
        c.drive();
        EXPECT_FALSE(manager()->parkedLevels().empty()) << "the level was deleted inside a script call";
        EXPECT_EQ(current(), c.currentAfter);
        for (const std::string& name : listed()) EXPECT_NE(name, c.name);
        game->runFrames(2);
        EXPECT_TRUE(manager()->parkedLevels().empty()) << "freed at the next frame";
        EXPECT_EQ(current(), c.currentAfter);
    }
}

// A level whose minilevel slots the test fills.
class SlotLevel : public MovieLevel {
public:
    using MovieLevel::MovieLevel;
    void setSlot(int slot, BaseLevel* level) { m_minilevels[static_cast<size_t>(slot)] = level; }
};

TEST_F(Levels, TheDeepCurrentLevelIsTheFirstOpenMinilevelBeforeAnEmptySlot) {
    levels::LevelMaker earlier =
        levels::setLevelMaker("movie", [](BaseLevel* parent) -> BaseLevel* { return new SlotLevel(parent); });
    ASSERT_TRUE(manager()->startLevel("a"));
    levels::setLevelMaker("movie", earlier);
    auto* top = static_cast<SlotLevel*>(manager()->currentLevel());
    auto* closed = new SlotLevel(top);
    auto* open = new SlotLevel(top);
    open->setFlag(BaseLevel::kFlagOpen, true);
    struct Case {
        BaseLevel* slots[3];
        BaseLevel* deep;
    };
    const Case cases[] = {
        {{closed, nullptr, open}, top},
        {{closed, open, nullptr}, open},
        {{open, closed, nullptr}, open},
        {{nullptr, open, nullptr}, top},
    };
    for (const Case& c : cases) {
        for (int slot = 0; slot < 3; ++slot) top->setSlot(slot, c.slots[slot]);
        EXPECT_EQ(manager()->getCurrentLevel(true), c.deep);
        EXPECT_EQ(manager()->getCurrentLevel(false), top);
    }
    for (int slot = 0; slot < 3; ++slot) top->setSlot(slot, nullptr);
    delete closed;
    delete open;
}

// Each kind's registration row and its constructor agree: the maker registered under a "Type"
// makes a level that reports that type's kind code.
TEST_F(Levels, EachTypeMakesALevelThatReportsItsKind) {
    const struct {
        const char* type;
        int kind;
    } cases[] = {{"hidden", 0}, {"puzzle", 1}, {"rotator", 2}, {"contour", 7}, {"letters", 11}, {"movie", 12}};
    for (const auto& c : cases) {
        const levels::LevelMaker maker = levels::setLevelMaker(c.type, nullptr);
        levels::setLevelMaker(c.type, maker);
        ASSERT_NE(maker, nullptr) << c.type;
        const std::unique_ptr<BaseLevel> level(maker(nullptr));
        EXPECT_EQ(level->getLevelKind(), c.kind) << c.type;
    }
}

TEST_F(Levels, ScriptFunctionsAndTheScriptClass) {
    struct Case {
        const char* script;
        std::function<bool()> holds;
    };
    const std::vector<Case> cases = {
        {"assert(level_manager() ~= nil)", [] { return true; }},
        {"start_level_no_fade('a')", [this] { return current() == "a"; }},
        {"set_need_clear_levels()", [this] { return manager()->anyFlag(LevelManager::kClearOnEnd); }},
        {"set_del_lev_when_leave()",
         [this] { return manager()->currentLevel()->anyFlag(LevelManager::kLevelDeleteWhenLeft); }},
        {"level_manager():setShowTask(false)", [this] { return manager()->anyFlag(LevelManager::kTaskHidden); }},
        {"level_manager():setShowTask(true)", [this] { return !manager()->anyFlag(LevelManager::kTaskHidden); }},
        {"log_levels()", [this] { return log().find("\tMESSAGE\ta\n") != std::string::npos; }},
        {"level_manager():loadSWF('outro.swf')",
         [this] {
             manager()->joinWorkers();
             return inLibrary("outro.swf");
         }},
        {"clear_levels()", [this] { return manager()->levels().empty() && !manager()->currentLevel(); }},
        {"start_level('a')", [this] { return fadingOut() && manager()->pendingLevel() == "a"; }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lua(c.script), kScriptOk) << c.script;
        EXPECT_TRUE(c.holds()) << c.script;
    }
}

// The preload workers, each case on its own so that a thread-sanitizer build names the one
// that races.
TEST_F(Levels, RepeatedPreloadsAreEachReadByTheirOwnWorkerAndJoined) {
    for (int i = 0; i < 8; ++i) manager()->loadSWF(i % 2 ? "letters.swf" : "puzzle.swf");
    manager()->joinWorkers();
    EXPECT_EQ(manager()->busy(), 0);
    EXPECT_TRUE(inLibrary("letters.swf"));
    EXPECT_TRUE(inLibrary("puzzle.swf"));
}

TEST_F(Levels, ALevelDeletedDuringItsPreloadLeavesTheWorkerToFinish) {
    for (int i = 0; i < 4; ++i) manager()->loadSWF(i % 2 ? "letters.swf" : "puzzle.swf");
    ASSERT_TRUE(manager()->startLevel("l"));
    manager()->deleteLevelByName("l");
    // The return to the main menu waits for them.
    manager()->waitLoader();
    manager()->joinWorkers();
    EXPECT_EQ(manager()->busy(), 0);
    EXPECT_EQ(manager()->currentLevel(), nullptr);
}

TEST_F(Levels, AQuitDuringAPreloadJoinsTheWorkersBeforeTheLibraryGoes) {
    for (int i = 0; i < 4; ++i) manager()->loadSWF(i % 2 ? "rotator.swf" : "room.swf");
    game->shutdown();
    EXPECT_EQ(LevelManager::instance(), nullptr);
    EXPECT_EQ(log().find("still runs"), std::string::npos) << log();
}

}  // namespace
