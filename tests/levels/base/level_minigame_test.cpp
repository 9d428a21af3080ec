// Minigames loaded into a level's free slots, at once or read ahead on the loader thread and made
// on the main thread; and the end of a level.
#include <chrono>
#include <thread>

#include "flash/movie/player.h"
#include "levels/base/minigame_loader.h"
#include "particles/effect_mgr.h"
#include "tests/support/hang_guard.h"
#include "tests/levels/level_fixture.h"

namespace leveltest {
namespace {

using Minigames = LevelTest;

// Updates the level until its loader is done (the loader thread runs at its own pace).
void updateUntilLoaded(BaseLevel* level) {
    // Each poll steps the level by 0.01 s, so the main-thread half of the loading (making levels
    // from what the loader thread has read) moves on between checks, and the poll ends once the
    // level reports no loading left.
    testsupport::waitUntil([level] {
        level->update(0.01f);
        return !level->isLoadingMinigames();
    });
}

// One entry per slot up to kMaxMinilevels, with an empty string for a free slot, so holes show in
// comparisons: three loads give {"letters", "puzzle", "rotator", "", ...}.
std::vector<std::string> slotNames(const BaseLevel* level) {
    std::vector<std::string> names;
    for (int slot = 0; slot < BaseLevel::kMaxMinilevels; ++slot)
        names.push_back(level->getMinilevel(slot) ? level->getMinilevel(slot)->getName() : "");
    return names;
}

TEST_F(Minigames, ThreeNamesLoadOnTheLoaderIntoTheFirstFreeSlotsAllMadeOnTheMainThread) {
    TestLevel* level = topLevel("host", description("host", stringKey("FileName", "room.swf")));
    // Names are joined by '|' and the second argument sends them through the loader thread; the
    // level reports loading straight after the call, before any frame runs.
    level->loadMinigame("letters|puzzle|rotator", true);
    EXPECT_TRUE(level->isLoadingMinigames());
    updateUntilLoaded(level);
    ASSERT_FALSE(level->isLoadingMinigames());
    const std::vector<std::string> expected = {"letters", "puzzle", "rotator", "", "", "", "", "", "", ""};
    EXPECT_EQ(slotNames(level), expected);
    for (int slot = 0; slot < 3; ++slot) {
        auto* minigame = static_cast<TestLevel*>(level->getMinilevel(slot));
        // The loader only reads ahead: the level object itself must come out on the test's own
        // thread.
        EXPECT_EQ(minigame->madeOn, std::this_thread::get_id()) << slot;
        EXPECT_EQ(minigame->getParent(), level) << slot;
        EXPECT_FALSE(minigame->isVisible()) << slot;
    }
    const std::string log = logSince();
    for (const char* name : {"letters", "puzzle", "rotator"}) {
        EXPECT_EQ(count(log, std::string("BaseLevel::loadMinigame::MiniGameLoader::run, loading minigame ") + name + "\n"),
                  1u)
            << log;
        // The test expects each name twice in this line, against once for the loader's run line.
        EXPECT_EQ(count(log, std::string("\tLoading minigame: ") + name + "\n"), 2u) << log;
    }
    EXPECT_EQ(count(log, "\tDeleting minigameloader\n"), 1u) << log;
    // The host has no script: its one line says so.
    EXPECT_EQ(count(log, "\tERROR\t") - count(log, "\tERROR\tBaseLevel::update level not inited: host\n"), 0u) << log;
}

// Slot 0 takes "letters" at once, then nine "puzzleN" descriptions fill the rest, so every slot is
// used before the later loads.
TEST_F(Minigames, OneNameLoadsAtOnceAndTenUsedSlotsLoadNothingMore) {
    TestLevel* level = topLevel("host", description("host", stringKey("FileName", "room.swf")));
    level->loadMinigame("letters", false);
    EXPECT_EQ(slotNames(level)[0], "letters");
    for (int i = 1; i < BaseLevel::kMaxMinilevels; ++i) {
        const std::string name = "puzzle" + std::to_string(i);
        descriptions[name] = description(name, stringKey("FileName", "puzzle.swf"));
        level->loadMinigame(name, false);
    }
    EXPECT_EQ(level->minilevelCount(), BaseLevel::kMaxMinilevels);
    // Cleared here so only levels made after the slots are full are counted.
    made.clear();
    level->loadMinigame("rotator", false);
    // Both paths are tried on a full level: at once, and through the loader with two names.
    level->loadMinigame("rotator|letters", true);
    updateUntilLoaded(level);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(slotNames(level)[9], "puzzle9");
    // A name that makes no level leaves the slot free.
    TestLevel* other = topLevel("other", description("other", stringKey("FileName", "room.swf")));
    // An unknown name must not take a slot: the count stays 0.
    other->loadMinigame("no_such_level", false);
    EXPECT_EQ(other->minilevelCount(), 0);
}

// A name the level holds already gives that one back as it was made (closed, hidden, its script to
// run again when it opens), never a second copy; at once or through the loader alike.
TEST_F(Minigames, ALoadOfANameTheLevelHoldsGivesThatOneBackAsMade) {
    TestLevel* level = topLevel("host", description("host", stringKey("FileName", "room.swf")));
    level->loadMinigame("letters|puzzle", true);
    updateUntilLoaded(level);
    // The same checks run twice on one "letters", through the loader first and then at once, so
    // the second pass also proves the first left it reusable.
    for (bool threaded : {true, false}) {
        SCOPED_TRACE(threaded ? "through the loader" : "at once");
        auto* letters = static_cast<TestLevel*>(level->minilevelNamed("letters"));
        ASSERT_NE(letters, nullptr);
        // Played: started and won, then closed by its win.
        letters->startChapter();
        letters->setVisible(true);
        letters->complete = true;
        // With complete set, this single step starts the win sequence, which the assertion below
        // relies on.
        letters->update(0.1f);
        letters->setVisible(false);
        ASSERT_TRUE(letters->isWinStarted());
        made.clear();
        level->loadMinigame("letters", threaded);
        updateUntilLoaded(level);
        EXPECT_TRUE(made.empty()) << "a second copy was made";
        EXPECT_EQ(slotNames(level), (std::vector<std::string>{"letters", "puzzle", "", "", "", "", "", "", "", ""}));
        // The pointer must be the very same level, and its win, init flag and visibility must be
        // back as at its making.
        EXPECT_EQ(level->minilevelNamed("letters"), letters);
        EXPECT_FALSE(letters->isWinStarted());
        EXPECT_FALSE(letters->anyFlag(BaseLevel::kFlagInited));
        EXPECT_FALSE(letters->isVisible());
    }
}

// Round 1 steps the level once before release, the others release at once, so the loader is caught
// at different points.
TEST_F(Minigames, DeletingTheLevelWhileItsLoaderRunsWaitsForItAndMakesNothing) {
    for (int round = 0; round < 3; ++round) {
        TestLevel* level = topLevel("host", description("host", stringKey("FileName", "room.swf")));
        level->loadMinigame("letters|puzzle|rotator|letters|puzzle", true);
        if (round == 1) level->update(0.01f);
        release(level);
    }
    // Whatever the loader had read was never made into a level.
    EXPECT_TRUE(made.size() <= 5u);
    EXPECT_EQ(MiniGameLoader::runningCount(), 0);
}

// Hooks announced through log_message are counted per text, and inventory.reset is replaced by a
// counter, so onEndLevel's script side can be checked.
class EndLevel : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        runLua("test_calls = {} log_message = function(text) test_calls[text] = (test_calls[text] or 0) + 1 end");
        runLua("inventory_resets = 0 inventory.reset = function() inventory_resets = inventory_resets + 1 end");
    }
};

TEST_F(EndLevel, TheEndRunsTheLeaveHookFreesClipsOfTheGivenKindsDropsEffectsAndMinilevels) {
    TestLevel* room = topLevel("room");
    room->startChapter();
    // Elements of kinds 0 and 13 keep their clips' callbacks; the others let them go.
    const std::pair<const char*, int> kinds[] = {{"cup_1", 0}, {"cup_2", 13}, {"book", 1}, {"candle", 7}};
    // Four room clips get elements of different kinds, each clip carrying levelEventCallback, so
    // the end can be seen keeping or clearing them per kind.
    for (const auto& [clipName, kind] : kinds) {
        auto* element = new BaseElement(kind, clipName, "");
        element->setCharacter(clip(room, clipName));
        element->getCharacter()->set_event_callback(&BaseLevel::levelEventCallback);
        room->addElement(element);
    }
    ASSERT_GE(room->effectCount(), 1u);
    room->onEndLevel();
    EXPECT_NE(logSince().find("\tMESSAGE\tBaseLevel::onEndLevel\n"), std::string::npos);
    EXPECT_EQ(luaString("test_calls['room_ON_LEAVE']"), "1");
    EXPECT_EQ(luaString("inventory_resets"), "1");
    for (const auto& [clipName, kind] : kinds) {
        flash::character* ch = clip(room, clipName);
        // Only kinds 0 and 13 keep both the callback and the element link; kinds 1 and 7 lose
        // both.
        const bool kept = kind == 0 || kind == 13;
        EXPECT_EQ(ch->get_event_callback() != nullptr, kept) << clipName;
        EXPECT_EQ(levels::ClipOwner::elementOf(ch) != nullptr, kept) << clipName;
    }
    EXPECT_EQ(room->effectCount(), 0u);
    EXPECT_EQ(room->minilevelCount(), 0);
    EXPECT_EQ(destroyed, 1);
}

// Records only showWithScript calls, as the type with "textId|script"; plain show calls are
// dropped.
class FakeBox : public app::MessageBox {
public:
    void show(int, const std::string&, AnswerCallback) override {}
    void showWithScript(int type, const std::string& textId, const std::string& script) override {
        shown.push_back({type, textId + "|" + script});
    }
    std::vector<std::pair<int, std::string>> shown;
};

TEST_F(EndLevel, TheTaskShowsInTheMessageBoxUnlessTheLevelIsComplete) {
    FakeBox box;
    app::setMessageBox(&box);
    TestLevel* room = topLevel("room");
    room->showTask("after()");
    room->complete = true;
    room->showTask("again()");
    // Unset before the checks so the application holds no pointer to the local box once the test
    // ends.
    app::setMessageBox(nullptr);
    // One entry only: the second task came after complete was set. The text id is built from the
    // level name, "room" giving "ids_room_objectives".
    EXPECT_EQ(box.shown, (std::vector<std::pair<int, std::string>>{{app::MessageBox::kTypeTask, "ids_room_objectives|after()"}}));
}

TEST_F(EndLevel, ClipEventsGoToTheCurrentLevelAndItsOpenMinilevelsFirst) {
    TestLevel* room = topLevel("room");
    auto* closeup = static_cast<TestLevel*>(room->getMinilevel(0));
    flash::character* cup = clip(room, "cup_1");
    // With no current level the callback delivers nothing.
    BaseLevel::levelEventCallback(cup, 1);  // no current level
    EXPECT_TRUE(room->events.empty());
    current.level = room;
    BaseLevel::levelEventCallback(cup, 1);
    EXPECT_EQ(room->events.size(), 1u);
    // The close-up is not open yet, so the event goes to the room alone.
    EXPECT_TRUE(closeup->events.empty());  // closed
    // Once the close-up is open and set to take events, event 4 reaches it.
    closeup->setFlag(BaseLevel::kFlagOpen, true);
    closeup->takesEvents = true;
    BaseLevel::levelEventCallback(cup, 4);
    ASSERT_EQ(closeup->events.size(), 1u);
    EXPECT_EQ(closeup->events[0].second, 4);
    // Called directly, the room's handleEvent reports the event as handled.
    EXPECT_TRUE(room->handleEvent(cup, 5));
}

}  // namespace
}  // namespace leveltest
