// The hidden-object level on the demo room: its element groups, the start state of its clips,
// what a press and a roll-over mean per element kind, the use target's proximity, completion,
// the hint, the skip, the debug labels and its script functions.
#include <cmath>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/mouse_cursor.h"
#include "core/cvar_catalogue.h"
#include "flash/movie/clip_lookup.h"
#include "flash/movie/edit_text_character.h"
#include "input/input_event.h"
#include "levels/kinds/hidden_level.h"
#include "levels/services/fly_elements.h"
#include "particles/effect_mgr.h"
#include "screens/main_panel.h"
#include "screens/main_panel_notice.h"
#include "tests/levels/level_fixture.h"

namespace leveltest {
namespace {

// Tests a hidden-object level built from the demo room's description. The fixture loads the level,
// makes it current, restarts it and resets the application's timer before each test, as a level
// manager entering it would. Each test hands clips and event codes to handleEvent, update, hint,
// skip or onKey. It then checks the level's counters, the clips' callbacks, frames and alpha, the
// wrong-click series, the main panel's rows and the Lua globals that script hooks write. Debug
// mode and the cursor are shared global state: tests switch them, and tear-down puts both back.
// kPress, kRollOver and kRollOut are the event codes handleEvent reads; the roll-over test also
// sends 8, a code it does not take.
constexpr int kPress = 1;
constexpr int kRollOver = 4;
constexpr int kRollOut = 5;

// Opens BaseLevel::setFlag to the tests, which set and clear level flags directly; the completion
// table clears every flag with ~0u before setting a case's own.
class TestHidden : public HiddenLevel {
public:
    using HiddenLevel::HiddenLevel;
    using BaseLevel::setFlag;
};

// The demo room as a hidden-object level and the current level, its task list built and its
// clips started, as the level manager enters it. No modal screen holds the wrong clicks.
class Hidden : public LevelTest {
protected:
    // The enter-name screen is hidden and the active panel cleared before the room is built.
    // Pending flights are dropped so none queued by an earlier test keeps isComplete false here.
    void SetUp() override {
        LevelTest::SetUp();
        Application& app = LevelGame::instance()->game().app();
        if (BaseRender* entry = app::screen(app::Screen::EnterName)) entry->hide();
        app.setActivePanel(nullptr);
        d_DebugMode->value.b = false;
        if (FlyElementsManager* flights = FlyElementsManager::instance()) flights->clear();
        // The demo's flight moves the clip into the panel for good; here the call is recorded.
        runLua("hidden_test_flown = ''; element_fly_to_main_panel = function(e) hidden_test_flown = "
               "hidden_test_flown .. e:getName() .. ' ' end");
        // The room is loaded from room.xml and then entered, so every test starts after one
        // restart.
        room = hidden("room");
        enter(room);
    }
    // The cursor is reset so an element a test left connected to it is not carried into the next
    // test.
    void TearDown() override {
        if (MouseCursor* cursor = MouseCursor::instance()) cursor->reset();
        d_DebugMode->value.b = false;
        LevelTest::TearDown();
    }

    // The level goes into owned before its init is checked, so a level whose init fails is still
    // tracked. A given tree replaces loading name.xml, which lets tests build small descriptions
    // inline. A failed init is reported with the name, but the level is still returned.
    TestHidden* hidden(const std::string& name, const Attr::AttributePtr& tree = Attr::AttributePtr()) {
        auto* level = new TestHidden(nullptr);
        owned.push_back(level);
        EXPECT_TRUE(level->initElements(tree ? tree : Attr::loadDocument(name + ".xml"))) << name;
        return level;
    }
    // The panel is reset before restart, so the rows the restart sets up are this level's. The
    // timer is reset last, so it starts after the restart's own work.
    void enter(TestHidden* level) {
        current.level = level;
        if (MainPanel* panel = MainPanel::instance()) panel->reset();
        level->restart();
        app().resetTimer();
    }
    static Application& app() { return LevelGame::instance()->game().app(); }
    // Looks up a clip of the room by name; press sends kPress to it and returns whether the level
    // took the event.
    flash::character* at(const std::string& name) { return clip(room, name); }
    bool press(const std::string& name) { return room->handleEvent(at(name), kPress); }
    BaseElement* element(const std::string& name) { return room->getElementByName(name); }
    static MainPanel* panel() { return MainPanel::instance(); }

    TestHidden* room = nullptr;
};

// ---- Groups ------------------------------------------------------------------------------

TEST_F(Hidden, TheRoomsGroupsMakeTheirKindsAndCounts) {
    // Each name with the kind number its group gives it; kind 0 marks the plain hidden objects.
    const std::vector<std::pair<std::string, int>> kinds = {
        {"curtain", 2}, {"drawer", 1}, {"key", 7}, {"vase_1", 7}, {"door", 10}, {"cup_1", 0}, {"cup_2", 0},
        {"book", 0},    {"clock", 0},  {"candle", 0}, {"bird", 6}, {"lock", 13}};
    for (const auto& [name, kind] : kinds) {
        BaseElement* e = element(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->getKind(), kind) << name;
        // Only elements of kind 0 are made as HiddenElement; every other kind stays a plainer
        // element type.
        EXPECT_EQ(dynamic_cast<HiddenElement*>(e) != nullptr, kind == 0) << name;
    }
    // The six objects are the five kind-0 entries (cup_1, cup_2, book, clock, candle) plus bird,
    // the one of kind 6.
    EXPECT_EQ(room->objectCount(), 6);  // five hidden, one staying
    EXPECT_EQ(room->useTargetCount(), 1);
    EXPECT_EQ(room->foundCount(), 0);
    EXPECT_EQ(room->getLevelKind(), levels::kLevelHidden);
    // The lock, of kind 13, is the single use target; its target name names the element it
    // accepts.
    EXPECT_EQ(element("lock")->getTargetName(), "key");
    // Log lines carry a tab before and after the severity word and end in a newline; each group's
    // creation is logged per element.
    const std::string log = LevelGame::instance()->game().log();
    EXPECT_NE(log.find("\tMESSAGE\tcreate hidden element: cup_1\n"), std::string::npos);
    EXPECT_NE(log.find("\tMESSAGE\tcreate hidden_and_staying element: bird\n"), std::string::npos);
    EXPECT_NE(log.find("\tMESSAGE\tcreate script element: lock\n"), std::string::npos);
}

TEST_F(Hidden, MissingGroupsAreLoggedAndOddNamesSkipped) {
    struct Case {
        std::string inner;
        int objects, targets;
        // How many times the missing-group message appears in the log this case writes.
        size_t missingLines;  // "not find node with hidden objects!!!"
        size_t skipped;       // ERROR lines of skipped entries
    };
    // Every description needs the movie file key; the cases add their groups after it.
    const std::string file = stringKey("FileName", "room.swf");
    // A 300-character name, long enough that the level skips the entry with an ERROR line.
    const std::string longName(300, 'x');
    // Traced: no groups logs the message twice; hidden alone or script_objects alone logs it once;
    // all four groups log it never. A script object counts as an object, so cup_1, book and bird
    // make 3. Both invisible entries count as targets, even clock whose target names no element.
    // An entry with an empty name is skipped with one ERROR line, and book after it is kept.
    const std::vector<Case> cases = {
        {file, 0, 0, 2, 0},
        {file + list("hidden", {{"cup_1", ""}}), 1, 0, 1, 0},
        {file + list("script_objects", {{"book", ""}}), 1, 0, 1, 0},
        {file + list("hidden", {{"cup_1", ""}}) + list("script_objects", {{"book", ""}}) +
             list("hidden_and_staying", {{"bird", ""}}) + list("invisible", {{"lock", "key"}, {"clock", "x"}}),
         3, 2, 0, 0},
        {file + list("hidden", {{"cup_1", ""}, {longName, ""}}), 1, 0, 1, 1},
        // The tree keeps the first of two entries of one name.
        {file + list("hidden", {{"cup_1", "a"}, {"cup_1", "b"}}), 1, 0, 1, 0},
        {file + "<object name=\"hidden\">\n<string name=\"\" value=\"\" />\n<string name=\"book\" value=\"\" />\n</object>\n",
         1, 0, 1, 1},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Marks the log's length so only this case's lines are counted.
        const size_t mark = LevelGame::instance()->game().log().size();
        TestHidden* level = hidden("odd", description("odd", cases[i].inner));
        const std::string log = LevelGame::instance()->game().log().substr(mark);
        EXPECT_EQ(level->objectCount(), cases[i].objects) << i;
        EXPECT_EQ(level->useTargetCount(), cases[i].targets) << i;
        EXPECT_EQ(count(log, "\tMESSAGE\tnot find node with hidden objects!!!\n"), cases[i].missingLines) << i << log;
        EXPECT_EQ(count(log, "\tERROR\tHiddenLevel::initInternal"), cases[i].skipped) << i << log;
        // Each odd level is entered as well, so a restart also runs on it before it is released.
        enter(level);
        release(level);
    }
    // The surviving entry of a duplicate keeps its first value.
    TestHidden* level = hidden("dup", description("dup", file + list("hidden", {{"cup_1", "a"}, {"cup_1", "b"}})));
    // The first of the two values, "a", is the one the surviving element keeps.
    EXPECT_EQ(level->getElementByName("cup_1")->getTargetName(), "a");
}

// ---- Start state -------------------------------------------------------------------------

TEST_F(Hidden, RestartPutsEveryClipInItsStartState) {
    struct Case {
        const char* name;
        // Whether the level put its event callback on the clip.
        bool callback;
        // The alpha multiplier, read from the colour transform's entry [3][0].
        float alpha;
        bool pressSound;
    };
    // The lock starts at alpha 0, since it is only shown near the carried key. The curtain gets no
    // callback, so presses on it are never served. Only the kind-0 cup gets the "right_object"
    // press sound.
    const Case cases[] = {{"cup_1", true, 1.0f, true}, {"bird", true, 1.0f, false},   {"key", true, 1.0f, false},
                          {"drawer", true, 1.0f, false}, {"door", true, 1.0f, false}, {"lock", true, 0.0f, false},
                          {"curtain", false, 1.0f, false}};
    for (const Case& c : cases) {
        flash::character* ch = at(c.name);
        ASSERT_NE(ch, nullptr) << c.name;
        EXPECT_EQ(element(c.name)->getCharacter(), ch) << c.name;
        EXPECT_EQ(levels::ClipOwner::elementOf(ch), element(c.name)) << c.name;
        EXPECT_EQ(ch->get_event_callback() != nullptr, c.callback) << c.name;
        EXPECT_TRUE(ch->get_visible()) << c.name;
        EXPECT_FLOAT_EQ(ch->get_cxform().m_[3][0], c.alpha) << c.name;
        // Each clip's start sound is its name with "_sndstart" appended.
        EXPECT_STREQ(ch->get_play_name().c_str(), (std::string(c.name) + "_sndstart").c_str()) << c.name;
        EXPECT_STREQ(ch->get_slot_sound(flash::SOUND_PRESS).c_str(), c.pressSound ? "right_object" : "") << c.name;
    }
    // A hidden object starts on frame 0 and playing (play state 1). The curtain is stopped, with a
    // loop count of -1, and its start sound name is kept in the element's extra.
    auto* cup = static_cast<flash::sprite_instance*>(at("cup_1"));
    EXPECT_EQ(cup->get_current_frame(), 0);
    EXPECT_EQ(cup->get_play_state(), 1);
    auto* curtain = static_cast<flash::sprite_instance*>(at("curtain"));
    EXPECT_EQ(curtain->get_play_state(), 0);
    EXPECT_EQ(curtain->get_loop_count(), -1);
    EXPECT_EQ(element("curtain")->getExtra(), "curtain_sndstart");
    // The background takes the level's callback; the found count and the forced win are cleared.
    EXPECT_NE(at("clickarea")->get_event_callback(), nullptr);
    // A found object and a forced win are set first, so the restart after them has something to
    // clear.
    ASSERT_TRUE(press("cup_1"));
    room->forceWin();
    room->restart();
    EXPECT_EQ(room->foundCount(), 0);
    EXPECT_FALSE(room->isForcedWin());
}

TEST_F(Hidden, MissingClipsAreLoggedAtEachRestartAndNeverUsed) {
    // ghost in the hidden group and shade in the invisible group name clips the movie does not
    // have.
    TestHidden* level = hidden("gaps", description("gaps", stringKey("FileName", "room.swf") +
                                                               list("hidden", {{"cup_1", ""}, {"ghost", ""}}) +
                                                               list("invisible", {{"shade", "key"}})));
    enter(level);
    // One restart came from enter and this is a second one; the warnings below are counted twice,
    // once per restart.
    level->restart();
    const std::string log = logSince();
    EXPECT_EQ(count(log, "\tWARNING\tin flash file not found element ghost\n"), 2u) << log;
    EXPECT_EQ(count(log, "\tWARNING\tin flash file not found element shade\n"), 2u) << log;
    EXPECT_EQ(level->getElementByName("ghost")->getCharacter(), nullptr);
    // None of the paths that walk the elements reaches for the missing clips.
    EXPECT_TRUE(level->hint());
    level->update(0.1f);
    level->forceWin();
    // forceWin counts both hidden entries, the one without a clip among them, so the count is 2.
    EXPECT_EQ(level->foundCount(), 2);

    // A level without a movie says so and stops.
    TestHidden bare(nullptr);
    bare.restart();
    EXPECT_EQ(count(logSince(), "\tERROR\tmRoot == NULL in HiddenLevel::restart\n"), 1u);
}

TEST_F(Hidden, AddElementBindsItsClipOrSaysItIsMissing) {
    // An element added after the restart is bound at once. It gets its clip, the clip's owner and
    // the level's callback without waiting for another restart.
    auto* added = new BaseElement(app::kElementContourPart, "fireplace", "");
    room->addElement(added);
    EXPECT_EQ(added->getCharacter(), at("fireplace"));
    EXPECT_EQ(levels::ClipOwner::elementOf(at("fireplace")), added);
    EXPECT_NE(at("fireplace")->get_event_callback(), nullptr);
    // A name the movie lacks is logged, yet the element still joins the level's list.
    room->addElement(new BaseElement(app::kElementContourPart, "nowhere", ""));
    EXPECT_EQ(count(logSince(), "\tERROR\tHiddenLevel::addElement character nowhere not found\n"), 1u);
    EXPECT_NE(room->getElementByName("nowhere"), nullptr);
}

// ---- Presses -----------------------------------------------------------------------------

TEST_F(Hidden, APressMeansWhatTheElementsKindSays) {
    struct Case {
        const char* name;
        bool taken;
        int found;          // found count after the press
        int wrongClicks;    // the wrong-click series after the press
        bool callbackLeft;  // the clip can be pressed again
        // -1 marks a row whose frame is not checked.
        int frame;          // the clip's frame after the press (-1: not checked)
    };
    // Traced per kind: cup_1 (0) is found, goes to frame 1 and loses its callback. bird (6) has
    // its panel row below the visible list, so its press is wrong. drawer (1) loses its callback.
    // door (10) keeps its callback. key (7) is picked up to frame 1 and loses its callback. lock
    // (13), with nothing carried, takes the press silently. curtain, without a callback, is not
    // taken. A press on clickarea, the background, is a wrong click.
    const Case cases[] = {
        {"cup_1", true, 1, 0, false, 1}, {"bird", true, 0, 1, true, 0},  // bird's row is below the list
        {"drawer", true, 0, 0, false, -1}, {"door", true, 0, 0, true, -1},
        {"key", true, 0, 0, false, 1},     {"lock", true, 0, 0, true, -1},  // nothing carried
        {"curtain", false, 0, 0, false, -1}, {"clickarea", true, 0, 1, true, -1},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh restart and timer, so found counts, callbacks and the
        // wrong-click series do not carry over between rows.
        room->restart();
        app().resetTimer();
        flash::character* ch = at(c.name);
        EXPECT_EQ(room->handleEvent(ch, kPress), c.taken) << c.name;
        EXPECT_EQ(room->foundCount(), c.found) << c.name;
        EXPECT_EQ(app().wrongClicks().count(), c.wrongClicks) << c.name;
        EXPECT_EQ(ch->get_event_callback() != nullptr, c.callbackLeft) << c.name;
        if (c.frame >= 0) {
            EXPECT_EQ(ch->get_current_frame(), c.frame) << c.name;
        }
    }
    // A found object's callback is gone: the engine no longer offers it, and the level's answer
    // for a press handed to it all the same changes nothing.
    room->restart();
    // The first row of the loop already served one press of cup_1, so this second served press
    // makes two recorded flights.
    ASSERT_TRUE(press("cup_1"));
    EXPECT_EQ(room->foundCount(), 1);
    EXPECT_EQ(at("cup_1")->get_event_callback(), nullptr);
    // Each served press of a kind-0 object hands it to the script's flight once.
    EXPECT_EQ(luaString("hidden_test_flown"), "cup_1 cup_1 ");
}

TEST_F(Hidden, ScriptObjectsNeedAClickScriptAndPickUpsWithOneRunOnlyIt) {
    // An element of the contour-part kind with no click script is pressable, but its press is a
    // wrong click.
    auto* script5 = new BaseElement(app::kElementContourPart, "fireplace", "");
    room->addElement(script5);
    EXPECT_TRUE(press("fireplace"));
    EXPECT_EQ(app().wrongClicks().count(), 1);
    script5->setScriptCallback(eiLeftClick, "hidden_test_clicks = (hidden_test_clicks or 0) + 1");
    EXPECT_TRUE(press("fireplace"));
    // A served click script ends the wrong-click series, taking the count from 1 back to 0.
    EXPECT_EQ(app().wrongClicks().count(), 0);
    EXPECT_EQ(luaString("hidden_test_clicks"), "1");
    // As a script object the element still runs its click script, and it does not add to the found
    // count.
    script5->setKind(app::kElementScriptObject);
    EXPECT_TRUE(press("fireplace"));
    EXPECT_EQ(luaString("hidden_test_clicks"), "2");
    EXPECT_EQ(room->foundCount(), 0);

    // A pick-up with a click script: only the script, the clip stays pressable.
    element("key")->setScriptCallback(eiLeftClick, "hidden_test_key = 'script'");
    // A pick-up with a click script keeps frame 0 and its callback, unlike the plain key press in
    // the table above.
    EXPECT_TRUE(press("key"));
    EXPECT_EQ(luaString("hidden_test_key"), "script");
    EXPECT_NE(at("key")->get_event_callback(), nullptr);
    EXPECT_EQ(at("key")->get_current_frame(), 0);
}

TEST_F(Hidden, OnlyElementsOfThisLevelAnswer) {
    // A level-owned clip, an ownerless clip, a clip of another level's element, null.
    levels::ClipOwner::setOwnerOf(at("fireplace"), room);
    EXPECT_FALSE(room->handleEvent(at("fireplace"), kPress));
    EXPECT_FALSE(room->handleEvent(at("LevelArea"), kPress));
    EXPECT_FALSE(room->handleEvent(nullptr, kPress));
    TestHidden* other = hidden("room");
    // cup_1's clip now names an element of another level as its owner; the room refuses both the
    // press and the roll-over.
    levels::ClipOwner::setOwnerOf(at("cup_1"), other->getElementByName("cup_1"));
    EXPECT_FALSE(room->handleEvent(at("cup_1"), kPress));
    EXPECT_FALSE(room->handleEvent(at("cup_1"), kRollOver));
    EXPECT_EQ(room->foundCount(), 0);
    release(other);
    // None of the refused events counted as a wrong click.
    EXPECT_EQ(app().wrongClicks().count(), 0);
}

TEST_F(Hidden, AHiddenRowIsAWrongClickUnlessDebugMode) {
    // The bird's row exists but lies below the list's visible rows, which is what makes its press
    // wrong outside debug mode.
    ASSERT_FALSE(panel()->isEntryVisible(panel()->findEntry("bird")));
    EXPECT_TRUE(press("bird"));
    EXPECT_EQ(room->foundCount(), 0);
    EXPECT_EQ(app().wrongClicks().count(), 1);
    // Debug mode lifts the row check, so the same press finds the bird and ends the wrong-click
    // series.
    d_DebugMode->value.b = true;
    EXPECT_TRUE(press("bird"));
    EXPECT_EQ(room->foundCount(), 1);
    EXPECT_EQ(app().wrongClicks().count(), 0);
}

// A staying object has no flight to the panel to count its row down: the level does it. An
// object that flies leaves its row to the flight (here a recording stand-in), counted down once.
TEST_F(Hidden, AStayingObjectsRowIsCountedDownByTheLevelAFlyingObjectsByItsFlight) {
    d_DebugMode->value.b = true;  // the bird's row is still below the list's visible rows
    const MainPanel::NotificationElement* bird = panel()->findEntry("bird");
    ASSERT_NE(bird, nullptr);
    ASSERT_EQ(bird->count(), 1);
    ASSERT_TRUE(press("bird"));
    EXPECT_EQ(room->foundCount(), 1);
    // The level itself takes the row from 1 to 0 and starts its fade-out.
    EXPECT_EQ(bird->count(), 0);
    EXPECT_TRUE(bird->anyFlag(MainPanel::NotificationElement::kFadingOut));

    ASSERT_TRUE(press("cup_1"));
    EXPECT_EQ(luaString("hidden_test_flown"), "cup_1 ");
    // One row named "cup" stands for cup_1 and cup_2. It stays at 2 because the recorded flight
    // never runs its count-down.
    ASSERT_NE(panel()->findEntry("cup"), nullptr);
    EXPECT_EQ(panel()->findEntry("cup")->count(), 2);
}

TEST_F(Hidden, AClickAreaPressIsWrongEvenWithAMinilevelOpen) {
    // The room's first minilevel, a test level whose answers to events, hints and skips the tests
    // set.
    BaseLevel* closeup = room->getMinilevel(0);
    ASSERT_NE(closeup, nullptr);
    closeup->enterMinilevel();
    ASSERT_TRUE(closeup->anyFlag(BaseLevel::kFlagOpen));
    // The open minilevel does not take the event by default, so the press falls through to the
    // level's wrong-click rule.
    EXPECT_TRUE(press("clickarea"));
    EXPECT_EQ(app().wrongClicks().count(), 1);
    // A minilevel that takes the event ends it there.
    static_cast<TestLevel*>(closeup)->takesEvents = true;
    EXPECT_TRUE(press("clickarea"));
    // The count stays 1: the press neither adds to nor ends the series once the minilevel takes
    // it.
    EXPECT_EQ(app().wrongClicks().count(), 1);
}

TEST_F(Hidden, TheDoorOpensItsMinilevelOnlyWhenNeitherOpenNorComplete) {
    auto* closeup = static_cast<TestLevel*>(room->getMinilevel(0));
    ASSERT_NE(closeup, nullptr);
    ASSERT_EQ(closeup->getName(), "closeup");
    // A complete close-up is not reopened, though the door press is still taken.
    closeup->complete = true;
    EXPECT_TRUE(press("door"));
    EXPECT_FALSE(closeup->anyFlag(BaseLevel::kFlagOpen));
    closeup->complete = false;
    EXPECT_TRUE(press("door"));
    EXPECT_TRUE(closeup->anyFlag(BaseLevel::kFlagOpen));
    EXPECT_TRUE(closeup->isVisible());
}

TEST_F(Hidden, AnObjectIsNotTakenWhileTheCursorShowsAClipOfAnotherMovie) {
    MouseCursor* cursor = MouseCursor::instance();
    ASSERT_NE(cursor, nullptr);
    // The vase is connected to the cursor in carried mode, so the cursor shows a clip that is not
    // the pressed object's.
    cursor->setConnectedElement(element("vase_1"), true);
    ASSERT_EQ(cursor->clipMode(), MouseCursor::kModeCarried);
    EXPECT_TRUE(press("cup_1"));
    EXPECT_EQ(room->foundCount(), 0);
    // The press is taken but nothing is found; the callback stays, so the cup can still be pressed
    // later.
    EXPECT_NE(at("cup_1")->get_event_callback(), nullptr);
}

// ---- Use target --------------------------------------------------------------------------

TEST_F(Hidden, TheUseTargetShowsNearTheCarriedKeyAndTakesOnlyIt) {
    MouseCursor* cursor = MouseCursor::instance();
    flash::character* lock = at("lock");
    // Nothing carried: the press is taken silently, the target stays.
    EXPECT_TRUE(press("lock"));
    EXPECT_EQ(app().wrongClicks().count(), 0);
    // The lock's visibility is set by update, not by the press, so an update runs before each
    // check.
    room->update(0.01f);
    EXPECT_FALSE(lock->get_visible());

    // The wrong item.
    cursor->setConnectedElement(element("vase_1"), true);
    room->update(0.01f);
    EXPECT_FALSE(lock->get_visible());
    EXPECT_TRUE(press("lock"));
    EXPECT_EQ(room->useTargetCount(), 1);
    EXPECT_NE(lock->get_event_callback(), nullptr);

    cursor->setConnectedElement(element("key"), true);
    flash::character* key = element("key")->getCharacter();
    ASSERT_EQ(key->get_parent() != nullptr, true);
    // Half the key's width is the distance up to which the lock shows; it must exceed 100 so the
    // 100-twip row falls inside.
    const float half = key->get_width() * 0.5f;
    ASSERT_GT(half, 100.0f);
    // The key placed `d` twips right of the lock, in world space.
    auto place = [&](float d) {
        const flash::matrix target = lock->get_world_matrix();
        const flash::matrix now = key->get_world_matrix();
        flash::matrix local = key->get_matrix();
        // The translation moves by the gap between the two world positions plus d, so the key's
        // world x lands d right of the lock's and its world y on the lock's.
        local.m_[0][2] += target.m_[0][2] + d - now.m_[0][2];
        local.m_[1][2] += target.m_[1][2] - now.m_[1][2];
        key->set_matrix(local);
    };
    struct Case {
        float d;
        bool visible;
        float alpha;
    };
    // Alpha is 40 / (d * 0.05), d taken in pixels, and held at 40 near the lock; traced, d=100
    // gives 40 / 5 = 8. At d=0 it stays 40, a finite value rather than a division by zero. One
    // twip past half the width the lock hides, though its alpha still follows the formula.
    const Case cases[] = {{0.0f, true, 40.0f}, {100.0f, true, 8.0f}, {half, true, 40.0f / (half * 0.05f)},
                          {half + 1.0f, false, 40.0f / ((half + 1.0f) * 0.05f)}};
    for (const Case& c : cases) {
        place(c.d);
        room->update(0.01f);
        EXPECT_EQ(lock->get_visible(), c.visible) << c.d;
        EXPECT_NEAR(lock->get_cxform().m_[3][0], c.alpha, 1e-3f) << c.d;
        EXPECT_TRUE(std::isfinite(lock->get_cxform().m_[3][0])) << c.d;
    }
    // Pressing the lock while the key is carried uses the target up: the count drops to 0 and the
    // lock's callback is removed.
    EXPECT_TRUE(press("lock"));
    EXPECT_EQ(room->useTargetCount(), 0);
    EXPECT_EQ(lock->get_event_callback(), nullptr);
}

// ---- Roll-over and roll-out --------------------------------------------------------------

TEST_F(Hidden, RollOverAndOutPerKind) {
    MouseCursor* cursor = MouseCursor::instance();
    struct Case {
        const char* name;
        int event;
        bool debug;
        bool taken;
        // Checked as the cursor clip standing on frame 1.
        bool overBlocked;  // the cursor shows "over_blocked" afterwards
        int frame;         // -1: not checked
    };
    // Door and drawer roll-overs block the cursor and their roll-outs clear it. A cup roll-over
    // shows the found frame only in debug mode, and its roll-out returns it to frame 0. A key with
    // no roll scripts does not take roll events. Event 8 is not taken at all.
    const Case cases[] = {
        {"door", kRollOver, false, true, true, -1},    {"door", kRollOut, false, true, false, -1},
        {"drawer", kRollOver, false, true, true, -1},  {"drawer", kRollOut, false, true, false, -1},
        {"cup_1", kRollOver, false, true, false, 0},   {"cup_1", kRollOver, true, true, false, 1},
        {"cup_1", kRollOut, true, true, false, 0},     {"key", kRollOver, false, false, false, -1},
        {"cup_1", 8, false, false, false, -1},
    };
    for (const Case& c : cases) {
        d_DebugMode->value.b = c.debug;
        // The blocked state is cleared before each row, so each row is checked on its own.
        cursor->setOverBlocked(false);
        EXPECT_EQ(room->handleEvent(at(c.name), c.event), c.taken) << c.name << " " << c.event;
        EXPECT_EQ(cursor->cursorClip() && cursor->cursorClip()->get_current_frame() == 1, c.overBlocked)
            << c.name << " " << c.event;
        if (c.frame >= 0) {
            EXPECT_EQ(at(c.name)->get_current_frame(), c.frame) << c.name;
        }
    }
    // Element scripts for events 2 and 3.
    d_DebugMode->value.b = false;
    // Once roll scripts are set, the key's roll-over and roll-out each run their own script.
    element("key")->setScriptCallback(eiRollOver, "hidden_test_roll = 'over'");
    element("key")->setScriptCallback(eiRollOut, "hidden_test_roll = 'out'");
    room->handleEvent(at("key"), kRollOver);
    EXPECT_EQ(luaString("hidden_test_roll"), "over");
    room->handleEvent(at("key"), kRollOut);
    EXPECT_EQ(luaString("hidden_test_roll"), "out");
}

// ---- Completion --------------------------------------------------------------------------

TEST_F(Hidden, IsCompleteTable) {
    auto* closeup = static_cast<TestLevel*>(room->getMinilevel(0));
    ASSERT_NE(closeup, nullptr);
    struct Case {
        const char* what;
        unsigned flags;      // level flags set
        bool allFound;       // every object served
        bool forced;         // forceWin
        bool minilevelDone;  // the close-up reports complete
        bool minilevelShown;
        bool expected;
    };
    // Short names for the four level flags the table combines.
    const unsigned script = BaseLevel::kFlagScriptUpdate, answered = BaseLevel::kFlagScriptResult,
                   byCount = BaseLevel::kFlagNoScriptWin, animating = BaseLevel::kFlagAnimating;
    // Reading the rows: the count rule needs every object found, the close-up complete and hidden,
    // and no animation running. The script flag alone gives false until the script result flag is
    // set. The count flag overrides a script's answer of 1. A forced win completes the level even
    // with the close-up incomplete.
    const Case cases[] = {
        {"nothing found", byCount, false, false, true, false, false},
        {"all found by count", byCount, true, false, true, false, true},
        {"all found, close-up not complete", byCount, true, false, false, false, false},
        {"all found, close-up still shown", byCount, true, false, true, true, false},
        {"all found, an animation running", byCount | animating, true, false, true, false, false},
        {"no script: by count", 0, true, false, true, false, true},
        {"script answering 0", script, true, false, true, false, false},
        {"script answering 1", script | answered, false, false, true, false, true},
        {"script answering 1, close-up open", script | answered, false, false, true, true, false},
        {"script, forced", script, false, true, false, false, true},
        {"script with the count rule, answering 1", script | answered | byCount, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        room->restart();
        // Every flag is cleared first, so only the row's flags hold, whatever restart left set.
        room->setFlag(~0u, false);
        room->setFlag(c.flags, true);
        closeup->complete = c.minilevelDone;
        closeup->setVisible(c.minilevelShown);
        if (c.allFound) {
            // Debug mode is on for these presses so the bird, whose row is hidden, is counted too.
            d_DebugMode->value.b = true;
            for (const char* name : {"cup_1", "cup_2", "book", "clock", "candle", "bird"}) press(name);
            d_DebugMode->value.b = false;
            ASSERT_EQ(room->foundCount(), room->objectCount()) << c.what;
        }
        if (c.forced) room->forceWin();
        // The staying object's own flight is queued until its animation ends.
        if (c.allFound && c.expected) {
            EXPECT_FALSE(room->isComplete()) << c.what << ": a flight queued";
            // Dropping the queued flight is what lets the level then report complete.
            FlyElementsManager::instance()->clear();
        }
        EXPECT_EQ(room->isComplete(), c.expected) << c.what;
        // Flights are cleared after every row so none queued here is left for the next row.
        FlyElementsManager::instance()->clear();
    }
}

TEST_F(Hidden, ForcedWinWithoutObjectsAndScriptObjectsThatBlockTheCount) {
    const std::string file = stringKey("FileName", "room.swf");
    // No objects: complete by count at once; a scripted one only once forced.
    TestHidden* empty = hidden("empty", description("empty", file));
    enter(empty);
    EXPECT_TRUE(empty->isComplete());
    // With the script flag on, an empty level waits for a script's answer or a forced win.
    empty->setFlag(BaseLevel::kFlagScriptUpdate, true);
    EXPECT_FALSE(empty->isComplete());
    empty->forceWin();
    EXPECT_TRUE(empty->isComplete());

    // A script object counts: the served presses of the found objects never reach the count.
    TestHidden* scripted =
        hidden("scripted", description("scripted", file + list("hidden", {{"cup_1", ""}}) +
                                                       list("script_objects", {{"book", ""}})));
    enter(scripted);
    scripted->getElementByName("book")->setScriptCallback(eiLeftClick, "hidden_test_book = 1");
    // cup_1 is counted; book, a script object, runs its click script but is not counted, so found
    // stays 1 of 2.
    EXPECT_TRUE(scripted->handleEvent(clip(scripted, "cup_1"), kPress));
    EXPECT_TRUE(scripted->handleEvent(clip(scripted, "book"), kPress));
    EXPECT_EQ(scripted->foundCount(), 1);
    EXPECT_FALSE(scripted->isComplete());
    // forceWin counts the script object as well, which brings found up to the object count.
    scripted->forceWin();
    EXPECT_EQ(scripted->foundCount(), 2);
    EXPECT_TRUE(scripted->isComplete());
}

TEST_F(Hidden, ForceWinShowsFoundFramesAndClearsCallbacks) {
    room->forceWin();
    // A forced win puts each hidden object on its found frame and removes its callback; the drawer
    // is stopped and loses its callback as well.
    EXPECT_EQ(at("cup_1")->get_current_frame(), 1);
    EXPECT_EQ(at("cup_1")->get_event_callback(), nullptr);
    EXPECT_EQ(static_cast<flash::sprite_instance*>(at("drawer"))->get_play_state(), 0);
    EXPECT_EQ(at("drawer")->get_event_callback(), nullptr);
    // Other kinds keep theirs.
    EXPECT_NE(at("key")->get_event_callback(), nullptr);
    EXPECT_EQ(room->foundCount(), room->objectCount());
    EXPECT_TRUE(room->isForcedWin());
}

TEST_F(Hidden, DebugCountsAndPlayTime) {
    d_DebugMode->value.b = true;
    room->update(0.5f);
    // The remained line shows the object count minus the found count; the time line shows update
    // seconds with two decimals, adding up across updates.
    EXPECT_EQ(app().debugText(HiddenLevel::kRemainedLine), "remained objects: 6");
    EXPECT_EQ(app().debugText(HiddenLevel::kTimeLine), "time: 0.50");
    press("cup_1");
    room->update(0.25f);
    EXPECT_EQ(app().debugText(HiddenLevel::kRemainedLine), "remained objects: 5");
    EXPECT_EQ(app().debugText(HiddenLevel::kTimeLine), "time: 0.75");
    // Found beyond the groups' count (an object a script added): never below 0.
    room->forceWin();
    // An object added after the forced win, so found ends one above the six the groups made.
    auto* extra = new HiddenElement("fireplace", "");
    room->addElement(extra);
    ASSERT_TRUE(press("fireplace"));
    room->update(0.25f);
    EXPECT_EQ(room->foundCount(), room->objectCount() + 1);
    // The remained count is held at 0 rather than going to -1.
    EXPECT_EQ(app().debugText(HiddenLevel::kRemainedLine), "remained objects: 0");
    // Complete by count: the clock stands.
    room->restart();
    room->forceWin();
    room->update(1.0f);
    EXPECT_EQ(app().debugText(HiddenLevel::kTimeLine), "time: 1.00");
    {
        // A level that goes out of scope clears both debug lines.
        TestHidden level(nullptr);
    }
    EXPECT_EQ(app().debugText(HiddenLevel::kRemainedLine), "");
    EXPECT_EQ(app().debugText(HiddenLevel::kTimeLine), "");
}

// ---- Hint and skip -----------------------------------------------------------------------

TEST_F(Hidden, HintTable) {
    auto* closeup = static_cast<TestLevel*>(room->getMinilevel(0));
    particle::fxParticleEffectMgr* effects = particle::fxParticleEffectMgr::instance();
    ASSERT_NE(effects, nullptr);
    struct Case {
        const char* what;
        // The script update flag on or off for the row.
        bool script;          // flag 0x001
        const char* onHint;   // room_on_hint's answer; null: no function
        const char* common;   // common_hint's answer
        bool expected;
        bool firework;
    };
    // Without the script flag the level hints the first free object with a firework. A script
    // answer of 1 from room_on_hint or common_hint takes the hint, and no firework is shown.
    // Answers of 0, or an answer of 2, fall back to the level's own firework.
    const Case cases[] = {
        {"no script: the first free object", false, "1", "1", true, true},
        {"room_on_hint 1", true, "1", "0", true, false},
        {"common_hint 1", true, "0", "1", true, false},
        {"common_hint 1, no room_on_hint", true, nullptr, "1", true, false},
        {"both 0", true, "0", "0", true, true},
        {"room_on_hint 2 is no answer", true, "2", "0", true, true},
    };
    for (const Case& c : cases) {
        room->restart();
        room->setFlag(BaseLevel::kFlagScriptUpdate, c.script);
        // room_on_hint is redefined or set to nil on every row, so no row's function is left over
        // for the next.
        runLua(std::string("room_on_hint = ") + (c.onHint ? std::string("function() return ") + c.onHint + " end" : "nil"));
        runLua(std::string("common_hint = function() return ") + c.common + " end");
        effects->clearEffects();
        EXPECT_EQ(room->hint(), c.expected) << c.what;
        EXPECT_EQ(effects->getEffectCount() > 0, c.firework) << c.what;
    }
    runLua("room_on_hint = nil; common_hint = function() return 0 end");
    room->setFlag(BaseLevel::kFlagScriptUpdate, false);

    // The first unfound object of kind 0, 6 or 7 whose row is absent or visible; then nothing.
    room->restart();
    std::vector<std::string> order;
    // Kinds 0 and 7 without the bird give cup_1, cup_2, book, clock, candle, key and vase_1: seven
    // objects in element order.
    for (BaseElement* e : room->getElements())
        if ((e->getKind() == 0 || e->getKind() == 7) && e->getName() != "bird") order.push_back(e->getName());
    ASSERT_EQ(order.size(), 7u);
    for (const std::string& name : order) {
        effects->clearEffects();
        ASSERT_TRUE(room->hint()) << name;
        const flash::matrix world = at(name)->get_world_matrix();
        particle::fxParticleEffect2D* fx = effects->getLastEffect();
        ASSERT_NE(fx, nullptr) << name;
        EXPECT_EQ(fx->name(), "firework");
        // The firework is placed at the clip's world translation times 0.05, that is, twips turned
        // into pixels.
        EXPECT_NEAR(fx->position().x, world.m_[0][2] * 0.05f, 1e-3f) << name;
        EXPECT_NEAR(fx->position().y, world.m_[1][2] * 0.05f, 1e-3f) << name;
        // Removing the callback makes the object no longer free, so the next hint moves on to the
        // next one.
        at(name)->set_event_callback(nullptr);
    }
    // The bird's row is below the list.
    EXPECT_FALSE(room->hint());

    // A visible minilevel that gives a hint takes it.
    closeup->setVisible(true);
    // The visible close-up does not take the hint by default, yet the level still gives none.
    EXPECT_FALSE(room->hint());
    // A minilevel that would take the hint gets it only while it is open.
    closeup->takesHint = true;
    closeup->setVisible(false);
    EXPECT_FALSE(room->hint());
    closeup->setVisible(true);
    EXPECT_TRUE(room->hint());
    closeup->takesHint = false;
    closeup->setVisible(false);
}

TEST_F(Hidden, SkipWithAndWithoutTheScriptsHandler) {
    struct Case {
        const char* handler;  // null: none
        bool expected;
        size_t errors;
    };
    // A handler answering 1 skips; one answering 0 refuses; with no handler the skip is refused
    // and one ERROR line is logged.
    const Case cases[] = {{"function() return 1 end", true, 0}, {"function() return 0 end", false, 0}, {nullptr, false, 1}};
    for (const Case& c : cases) {
        const size_t mark = LevelGame::instance()->game().log().size();
        // The handler's global is the level's name, "room", followed by "_ON_SKIP".
        runLua(std::string("room_ON_SKIP = ") + (c.handler ? c.handler : "nil"));
        EXPECT_EQ(room->skip(), c.expected) << (c.handler ? c.handler : "none");
        EXPECT_EQ(count(LevelGame::instance()->game().log().substr(mark), "\tERROR\tNo ON_SKIP handler in room\n"),
                  c.errors);
    }
    // A minilevel that would take the skip gets it, before the level's handler, only while open.
    auto* closeup = static_cast<TestLevel*>(room->getMinilevel(0));
    ASSERT_NE(closeup, nullptr);
    runLua("room_ON_SKIP = function() return 0 end");
    closeup->takesSkip = true;
    closeup->setVisible(false);
    // The hidden close-up is passed over, and the level's handler answers 0.
    EXPECT_FALSE(room->skip());
    closeup->setVisible(true);
    EXPECT_TRUE(room->skip());
    closeup->takesSkip = false;
    closeup->setVisible(false);
    runLua("room_ON_SKIP = nil");
}

// ---- Keys and labels ---------------------------------------------------------------------

TEST_F(Hidden, LabelsShowInDebugModeAndHTogglesThem) {
    auto* cup = dynamic_cast<HiddenElement*>(element("cup_1"));
    ASSERT_NE(cup, nullptr);
    // The label is an edit-text child of the object's own clip, named after it with "_text".
    flash::edit_text_character* label = cup->label();
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->get_name().c_str(), "cup_1_text");
    EXPECT_EQ(label->get_parent(), at("cup_1"));
    EXPECT_FALSE(label->get_visible());
    EXPECT_EQ(label->get_color().m_r, 255);
    EXPECT_EQ(label->get_color().m_a, 255);
    // 600 twips, that is, a 30-pixel text height.
    EXPECT_FLOAT_EQ(label->get_text_height(), 600.0f);
    EXPECT_STREQ(label->get_text().c_str(), "IDS_cup_1");  // no text of its own in the table
    // The tests' string table is empty: the key stands for its text.
    EXPECT_STREQ(dynamic_cast<HiddenElement*>(element("book"))->label()->get_text().c_str(), "IDS_book");
    EXPECT_EQ(dynamic_cast<HiddenElement*>(element("bird")), nullptr);

    KeyEvent h;
    h.type = KEY_CLICKED;
    h.scanCode = HiddenLevel::kLabelsScanCode;
    KeyEvent other = h;
    // A key of another scan code is not taken by the level.
    other.scanCode = 36;
    EXPECT_FALSE(room->onKey(&other));
    // Outside debug mode the labels key is taken both times, but the label stays hidden.
    const bool expected[] = {false, false};
    for (bool shown : expected) {
        EXPECT_TRUE(room->onKey(&h));
        EXPECT_EQ(label->get_visible(), shown);
    }
    // In debug mode each press of the key toggles the label.
    d_DebugMode->value.b = true;
    EXPECT_TRUE(room->onKey(&h));
    EXPECT_TRUE(label->get_visible());
    EXPECT_TRUE(room->onKey(&h));
    EXPECT_FALSE(label->get_visible());
    // A second restart makes no second label.
    room->restart();
    // The restart keeps the label the element already had rather than making another.
    EXPECT_EQ(cup->label(), label);
}

// ---- Script functions --------------------------------------------------------------------

TEST_F(Hidden, ScriptFunctionsOnTheRoom) {
    runLua("hidden_test_cup = level_manager and nil");
    // Puts the book element in a Lua global so script calls can name it.
    lua_State* L = currentScriptState();
    ScriptBinding::push(L, element("book"));
    lua_setglobal(L, "hidden_test_book");

    // The row of "book": entry position plus "TextPlace"'s translation, in pixels.
    const MainPanel::NotificationElement* row = panel()->findEntry("book");
    ASSERT_NE(row, nullptr);
    flash::character* place = flash::find_descendant(panel()->getRoot(), "TextPlace");
    // Each pixel value is the row's position plus TextPlace's local translation times 0.05; Lua's
    // answer is that value truncated to an int.
    const float x = row->x() + place->get_matrix().m_[0][2] * 0.05f;
    const float y = row->y() + place->get_matrix().m_[1][2] * 0.05f;
    EXPECT_EQ(luaString("get_target_pos_main_panel(hidden_test_book).x"), std::to_string(static_cast<int>(x)));
    EXPECT_EQ(luaString("get_target_pos_main_panel(hidden_test_book).y"), std::to_string(static_cast<int>(y)));
    // The key has no panel row, and the position asked for it comes back as 0, as does the one
    // asked for nil.
    ScriptBinding::push(L, element("key"));  // not listed
    lua_setglobal(L, "hidden_test_key");
    EXPECT_EQ(luaString("get_target_pos_main_panel(hidden_test_key).x"), "0");
    EXPECT_EQ(luaString("get_target_pos_main_panel(nil).y"), "0");

    // Into the panel's movie, where it stood on the screen.
    flash::character* book = at("book");
    const flash::matrix before = book->get_world_matrix();
    // The book is moved into the movie that holds TextPlace and keeps its world position. The room
    // can no longer find it, and the element still owns the clip.
    runLua("set_parent_to_main_panel(hidden_test_book, 'TextPlace')");
    flash::character* panelMovie = flash::as_character(flash::find_descendant(panel()->getRoot(), "TextPlace")->get_root_movie());
    EXPECT_EQ(book->get_parent(), panelMovie);
    EXPECT_EQ(room->findCharacter("book", false), nullptr);
    EXPECT_FLOAT_EQ(book->get_world_matrix().m_[0][2], before.m_[0][2]);
    EXPECT_FLOAT_EQ(book->get_world_matrix().m_[1][2], before.m_[1][2]);
    EXPECT_TRUE(element("book")->ownsCharacter());
    // A nested or missing clip name moves nothing.
    runLua("set_parent_to_main_panel(hidden_test_key, 'nothing')");
    EXPECT_EQ(element("key")->getCharacter()->get_parent(), at("LevelArea")->get_parent());

    // The clip's depth changes only when the third argument names a clip the call finds; 'nothing'
    // leaves 20000 in place.
    runLua("set_clip_depth('book', 20000, 'TextPlace')");
    EXPECT_EQ(book->get_depth(), 20000);
    runLua("set_clip_depth('book', 20001, 'nothing')");
    EXPECT_EQ(book->get_depth(), 20000);

    // The count is read from the current level; with no current level it comes back as 0, so the
    // current level is restored afterwards.
    EXPECT_EQ(luaString("get_ho_founded_count()"), "0");
    press("cup_1");
    EXPECT_EQ(luaString("get_ho_founded_count()"), "1");
    current.level = nullptr;
    EXPECT_EQ(luaString("get_ho_founded_count()"), "0");
    current.level = room;
}

TEST_F(Hidden, StartMinigameOpensTheMinilevelAndStartsItsScriptOnce) {
    auto* closeup = static_cast<TestLevel*>(room->getMinilevel(0));
    ASSERT_NE(closeup, nullptr);
    // An unknown minilevel name opens nothing.
    runLua("start_minigame('nothing', 'x = 1')");
    EXPECT_FALSE(closeup->isVisible());
    // The first start opens the close-up, stores the end script, logs its script init once and
    // plays close_up_ph once.
    runLua("start_minigame('closeup', 'hidden_test_end = 1')");
    EXPECT_EQ(closeup->getEndScript(), "hidden_test_end = 1");
    EXPECT_TRUE(closeup->anyFlag(BaseLevel::kFlagOpen));
    EXPECT_EQ(count(logSince(), "\tMESSAGE\tScript inited for minigame: closeup\n"), 1u);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), SoundCall{"close_up_ph", false}), 1);
    // Open: nothing more.
    runLua("start_minigame('closeup', 'again')");
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), SoundCall{"close_up_ph", false}), 1);
    // Closed again, not complete: opened, its script not started a second time.
    closeup->setVisible(false);
    // With the inited flag set, reopening plays the sound again but does not init the script a
    // second time.
    closeup->setFlag(BaseLevel::kFlagInited, true);
    runLua("start_minigame('closeup', 'again')");
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), SoundCall{"close_up_ph", false}), 2);
    EXPECT_EQ(count(logSince(), "\tMESSAGE\tScript inited for minigame: closeup\n"), 1u);
    // Complete and started: nothing.
    closeup->setVisible(false);
    closeup->complete = true;
    // A complete close-up is not reopened.
    room->initMinigameScript("closeup");
    EXPECT_FALSE(closeup->isVisible());
    // The level complete: nothing.
    closeup->complete = true;
    room->forceWin();
    room->setFlag(BaseLevel::kFlagNoScriptWin, true);
    runLua("start_minigame('closeup', 'late')");
    // Once the level itself is complete the start is ignored, and the end script is still the one
    // stored by the earlier call.
    EXPECT_EQ(closeup->getEndScript(), "again");
}

}  // namespace
}  // namespace leveltest
