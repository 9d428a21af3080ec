// The letters level: "POOL" to "LOOP" by one swap on both flight paths, selection and its undo,
// presses on flying letters, a start word already spelled, the placed event raised once, a
// restart that can complete again, skip with repeated letters, a minigame inside another level,
// the words it refuses, and the heads-up skip button.
#include <cmath>

#include "core/attr_xml.h"
#include "levels/kinds/letters_level.h"
#include "tests/levels/minigame_fixture.h"

namespace minigametest {
namespace {

// The time step handed to every level and panel update below; the frame counts checked in the
// first test are counts of updates of this size.
constexpr float kDt = 0.05f;
// The row's places are kept in twips, so the 300-twip move per update checked below is 15 pixels.
constexpr float kPx = 20.0f;  // twips a pixel
// The row of pool.swf: P_letter, O_letter_1, O_letter_2, L_letter, 110 pixels apart.
constexpr float kRowX[] = {312 * kPx, 422 * kPx, 532 * kPx, 642 * kPx};
// The row's height, where each letter ends again after a curved flight.
constexpr float kRowY = 300 * kPx;

// Adds Lua helpers and row checks to the minigame fixture; the tests start levels through the
// fixture and drive them by presses or direct updates.
class Letters : public MinigameTest {
protected:
    void TearDown() override {
        // A hook left behind would make completion the script's in every later test, as the
        // placed-event test shows, so both globals are cleared before the base teardown.
        runLua("pool_on_parts_placed = nil placed_calls = nil");
        MinigameTest::TearDown();
    }
    // The script's result is ignored here; the tests check what it changed.
    static void runLua(const std::string& text) { runScriptBuffer(text.c_str(), text.size(), "test"); }
    // Reads a Lua global as an int and pops it to keep the stack balanced; a global that is nil or
    // not a number reads as 0, and fractions are truncated.
    static int luaNumber(const char* name) {
        lua_State* L = currentScriptState();
        lua_getglobal(L, name);
        const int value = static_cast<int>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return value;
    }
    // Spells the letters in list order, which changes at the moment of a swap even while their
    // clips are still flying.
    static std::string row(LettersLevel* level) {
        std::string out;
        for (int i = 0; i < level->wordLength(); ++i) out += level->letterAt(i)->letter();
        return out;
    }
    // Updates until no letter flies; the frames it took (the largest move of one frame in *step).
    static int flyOut(LettersLevel* level, float* step = nullptr) {
        int frames = 0;
        float largest = 0.0f;
        const auto flying = [&] {
            for (int i = 0; i < level->wordLength(); ++i)
                if (!level->letterAt(i)->idle()) return true;
            return false;
        };
        // The 1000-update cap ends the loop if some letter never turns idle; the caller then sees
        // 1000.
        while (flying() && frames < 1000) {
            float before[8][2];
            for (int i = 0; i < level->wordLength(); ++i) {
                before[i][0] = tx(level->letterAt(i)->getCharacter());
                before[i][1] = ty(level->letterAt(i)->getCharacter());
            }
            // Positions are sampled before and after each update, so the step in *step is the
            // largest single-axis move of any letter in any one update.
            level->update(kDt);
            ++frames;
            for (int i = 0; i < level->wordLength(); ++i) {
                flash::character* ch = level->letterAt(i)->getCharacter();
                largest = std::max({largest, std::fabs(tx(ch) - before[i][0]), std::fabs(ty(ch) - before[i][1])});
            }
        }
        if (step) *step = largest;
        return frames;
    }
};

TEST_F(Letters, POOLBecomesLOOPByOneSwapOnEitherPath) {
    const struct {
        const char* level;
        bool straight;
        int frames;  // 8 up, 22 across, 8 down and 3 settling; straight: 22 and 3
    } cases[] = {{"pool", false, 41}, {"pool_straight", true, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Each case starts its own level and clears the manager at the end, so the two paths never
        // share state.
        LettersLevel* level = start<LettersLevel>(c.level);
        ASSERT_NE(level, nullptr);
        sounds.clear();
        EXPECT_EQ(level->getLevelKind(), levels::kLevelLetters);
        ASSERT_EQ(row(level), "POOL");
        EXPECT_EQ(level->endMessage(), "ids_letters_done");
        flash::character* p = clip(level, "P_letter");
        flash::character* l = clip(level, "L_letter");
        // A first press selects the letter and scales it to 1.1.
        ASSERT_TRUE(press(p));
        EXPECT_EQ(level->selected(), p);
        EXPECT_FLOAT_EQ(p->get_matrix().get_x_scale(), 1.1f);
        // A second press on another letter swaps the two, clears the selection and restores
        // nothing until the flight ends.
        ASSERT_TRUE(press(l));
        EXPECT_EQ(level->selected(), nullptr);
        EXPECT_EQ(row(level), "LOOP") << "the list is swapped at once";
        EXPECT_EQ(sounds, (std::vector<std::string>{"page_select", "page_slide"}));
        auto* letterL = static_cast<LetterElement*>(level->letterAt(0));
        EXPECT_TRUE(letterL->upper()) << "the pressed letter takes the upper path";
        // Both flying letters pass over the letters that stay.
        for (const char* staying : {"O_letter_1", "O_letter_2"}) {
            EXPECT_GT(p->get_depth(), clip(level, staying)->get_depth()) << staying;
            EXPECT_GT(l->get_depth(), clip(level, staying)->get_depth()) << staying;
        }
        // One update already moves each letter 300 twips: up and down on the curved path, or along
        // the row on the straight one.
        level->update(kDt);
        if (!c.straight) {
            EXPECT_FLOAT_EQ(ty(l), kRowY - 300) << "up";
            EXPECT_FLOAT_EQ(ty(p), kRowY + 300) << "and down";
        } else {
            EXPECT_FLOAT_EQ(tx(l), kRowX[3] - 300);
            EXPECT_FLOAT_EQ(tx(p), kRowX[0] + 300);
        }
        float step = 0.0f;
        // The +1 counts the update above. Across is 330 pixels (312 to 642) at 15 a frame, so 22
        // updates; the curved path adds 8 up and 8 down, the settling adds 3: 41 in all, or 25 on
        // the straight path.
        EXPECT_EQ(flyOut(level, &step) + 1, c.frames);
        EXPECT_FLOAT_EQ(step, 300.0f) << "15 pixels a frame";
        EXPECT_FLOAT_EQ(tx(l), kRowX[0]);
        EXPECT_FLOAT_EQ(tx(p), kRowX[3]);
        EXPECT_FLOAT_EQ(ty(l), kRowY);
        EXPECT_FLOAT_EQ(l->get_matrix().get_x_scale(), 1.0f);
        EXPECT_TRUE(level->isComplete()) << "no script hook: complete once placed";
        EXPECT_EQ(p->get_event_callback(), nullptr);
        LevelManager::instance()->clear();
    }
}

TEST_F(Letters, ThePressedSelectionUnselectsSilentlyAndFlyingLettersTakeNoPresses) {
    LettersLevel* level = start<LettersLevel>("pool");
    ASSERT_NE(level, nullptr);
    sounds.clear();
    flash::character* p = clip(level, "P_letter");
    ASSERT_TRUE(press(p));
    // Pressing the selected letter again unselects it with no second sound.
    ASSERT_TRUE(press(p));
    EXPECT_EQ(level->selected(), nullptr);
    EXPECT_FLOAT_EQ(p->get_matrix().get_x_scale(), 1.0f);
    EXPECT_EQ(sounds, std::vector<std::string>{"page_select"});
    // P swaps with the first O and one update sets it flying, so the press on it below is ignored
    // and the press on L selects L.
    press(p);
    press(clip(level, "O_letter_1"));
    level->update(kDt);
    // Cleared after the swap so that only L's selection sound is left to compare.
    sounds.clear();
    press(p);
    press(clip(level, "L_letter"));
    EXPECT_EQ(level->selected(), clip(level, "L_letter")) << "the flying P was not taken";
    EXPECT_EQ(sounds, std::vector<std::string>{"page_select"});
}

TEST_F(Letters, AStartWordAlreadySpelledIsPlacedOnTheFirstUpdate) {
    LettersLevel* level = start<LettersLevel>("pool_same");
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(level->isComplete());
    // The spelled start word is only noticed by an update; before it the level is not complete.
    level->update(kDt);
    EXPECT_TRUE(level->isComplete());
}

TEST_F(Letters, ThePlacedEventIsRaisedOnceAndARestartCanCompleteAgain) {
    runLua("placed_calls = 0 function pool_on_parts_placed() placed_calls = placed_calls + 1 end");
    LettersLevel* level = start<LettersLevel>("pool");
    ASSERT_NE(level, nullptr);
    flash::character* p = clip(level, "P_letter");
    flash::character* l = clip(level, "L_letter");
    // Sends event 1 to each clip in turn and flies the letters home before returning.
    const auto swap = [&](flash::character* a, flash::character* b) {
        level->handleEvent(a, 1);
        level->handleEvent(b, 1);
        flyOut(level);
    };
    swap(p, l);
    EXPECT_EQ(luaNumber("placed_calls"), 1);
    EXPECT_FALSE(level->isComplete()) << "with the hook, completion is the script's";
    // Moved out of place and back: no second event.
    swap(p, l);
    swap(p, l);
    EXPECT_EQ(row(level), "LOOP");
    EXPECT_EQ(luaNumber("placed_calls"), 1);
    // forceWin asks the script too.
    level->forceWin();
    EXPECT_EQ(luaNumber("placed_calls"), 2);
    EXPECT_FALSE(level->isComplete());

    // Without the hook the second solve completes the level by itself.
    runLua("pool_on_parts_placed = nil");
    level->restart();
    EXPECT_FALSE(level->placedLatch());
    EXPECT_EQ(row(level), "POOL") << "the restart puts the start word back";
    ASSERT_NE(p->get_event_callback(), nullptr) << "the restart gives the presses back";
    EXPECT_FALSE(level->isComplete());
    // L pressed first this time; the swap still yields LOOP.
    press(l);
    press(p);  // solved a second time
    flyOut(level);
    EXPECT_TRUE(level->isComplete());
    EXPECT_EQ(level->slotPositions().size(), 4u) << "the row's places are the first start's";
}

TEST_F(Letters, SkipPutsRepeatedLettersOnTheirLastPlaceAndWinsAfterTwoSeconds) {
    LettersLevel* level = start<LettersLevel>("pool_dup");  // POOL to OPLO
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(panelFlags() & MainPanel::kSkipShown);
    GameTimerManager* timers = GameTimerManager::instance();
    // Cleared so that the only timer is the one the skip starts.
    timers->clear();
    sounds.clear();
    EXPECT_TRUE(level->skip());
    EXPECT_EQ(sounds, std::vector<std::string>{"page_slide"});
    EXPECT_FALSE(panelFlags() & MainPanel::kSkipShown);
    // Final OPLO: P's place is 1, L's 2, and both O's land on the last O, place 3.
    const struct {
        const char* clip;
        int place;
    } expected[] = {{"P_letter", 1}, {"O_letter_1", 3}, {"O_letter_2", 3}, {"L_letter", 2}};
    for (const auto& e : expected) EXPECT_FLOAT_EQ(tx(clip(level, e.clip)), kRowX[e.place]) << e.clip;
    EXPECT_FALSE(level->isComplete());
    // 1.9 s is short of the two seconds; another 0.2 s brings it to 2.1 s, past them.
    timers->update(1.9f);
    EXPECT_FALSE(level->isComplete());
    timers->update(0.2f);
    EXPECT_TRUE(level->isComplete());
}

TEST_F(Letters, AMinigameInsideAnotherLevelShowsNoSkipButtonAndASkipEndsItAtOnce) {
    // The host makes this level a minigame inside another one; the nested level is made and
    // deleted here rather than by the manager.
    LettersLevel host(nullptr);
    auto* level = new LettersLevel(&host);
    ASSERT_TRUE(level->initElements(Attr::loadDocument("pool_dup.xml")));
    // Cleared first, so the check below shows the restart does not raise it.
    MainPanel::instance()->setFlag(MainPanel::kSkipShown, false);
    level->restart();
    EXPECT_FALSE(panelFlags() & MainPanel::kSkipShown);
    // The skip must complete the level at once without adding a timer, so the count stays as it
    // was.
    const size_t timers = GameTimerManager::instance()->size();
    EXPECT_TRUE(level->skip());
    EXPECT_TRUE(level->isComplete());
    EXPECT_EQ(GameTimerManager::instance()->size(), timers);
    delete level;
}

TEST_F(Letters, WordsThatCannotBeSpelledFailTheSetUpAndAMissingClipIsWarnedOf) {
    // Each level name is paired with the error line its start must log.
    expectStartsFail({
        {"pool_utf8", "ERROR\tLettersLevel::initInternal FinalWord and StartWord must be ASCII"},
        {"pool_nonperm", "ERROR\tLettersLevel::initInternal StartWord \"POOL\" is no reordering of FinalWord \"POOP\""},
        {"pool_short", "ERROR\tLettersLevel::initInternal FinalWord \"LOOP\" and StartWord \"POO\" must be of one length"},
        {"pool_empty", "ERROR\tLettersLevel::initInternal FinalWord \"\" and StartWord \"\""},
    });
    // The missing clips only warn: their letter entries are still made, with no character.
    LettersLevel* level = start<LettersLevel>("pool_missing");  // the demo's row has no P nor L
    ASSERT_NE(level, nullptr);
    EXPECT_NE(logSince().find("WARNING\tLettersLevel::restart not find element P_letter"), std::string::npos);
    EXPECT_EQ(level->letterAt(0)->getCharacter(), nullptr);
    EXPECT_NE(level->letterAt(1)->getCharacter(), nullptr);
}

TEST_F(Letters, TheSkipButtonSkipsOnceReadyOrInDebugModeAndHides) {
    MainPanel* panel = MainPanel::instance();
    flash::sprite_instance* button = panel->skipButton();
    ASSERT_NE(button, nullptr);
    const struct {
        bool debug;
        bool ready;
        bool skips;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "debug " << c.debug << " ready " << c.ready);
        LettersLevel* level = start<LettersLevel>("pool");
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(panel->anyFlag(MainPanel::kSkipShown)) << "shown at the start";
        d_DebugMode->value.b = c.debug;
        // Up to 200 panel updates, ten seconds at the time step, are given for the button to
        // become ready.
        for (int i = 0; c.ready && i < 200 && !panel->anyFlag(MainPanel::kSkipReady); ++i) panel->update(kDt);
        EXPECT_EQ(panel->anyFlag(MainPanel::kSkipReady), c.ready);
        panel->onEvent(button, 1);
        EXPECT_EQ(!panel->anyFlag(MainPanel::kSkipShown), c.skips) << "the skip hides the button";
        // Only a skipped level reads POOL with P on the last place; an unskipped one still has P
        // on the first.
        EXPECT_EQ(row(level) == "POOL" && tx(clip(level, "P_letter")) == kRowX[3], c.skips);
        // Reset each case so that later cases and tests start outside debug mode.
        d_DebugMode->value.b = false;
        LevelManager::instance()->clear();
    }
}

}  // namespace
}  // namespace minigametest
