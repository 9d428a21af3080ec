// A level made from its description: the elements of each list in the tree's order, the
// minilevels in their slots, the shared movie of a minilevel, the effects at their clips, the
// ambient and timed sounds, and the errors of descriptions that cannot make a level.
#include <fstream>

#include "core/log_stream.h"
#include "flash/movie/player.h"
#include "particles/effect_mgr.h"
#include "particles/particle_effect.h"
#include "platform/memory.h"
#include "screens/main_panel.h"
#include "tests/levels/level_fixture.h"

namespace leveltest {
namespace {


// A row of one element's name, kind and target name, so a level's whole element list can be
// checked against an expected vector in one EXPECT_EQ.
struct ElementRow {
    std::string name;
    int kind;
    std::string target;
};

// Copies each element in the order getElements returns it, so the rows keep the order the tests
// check, and an element without a target gives an empty target string.
std::vector<ElementRow> rows(const BaseLevel& level) {
    std::vector<ElementRow> out;
    for (const BaseElement* element : level.getElements())
        out.push_back({element->getName(), element->getKind(), element->getTargetName()});
    return out;
}

// EXPECT_EQ on two row vectors needs this; rows are equal only when all three fields match.
bool operator==(const ElementRow& a, const ElementRow& b) {
    return a.name == b.name && a.kind == b.kind && a.target == b.target;
}

// Lets a failing check print a row as name/kind/target, for example door/<kind>/closeup, rather
// than its raw bytes.
void PrintTo(const ElementRow& row, std::ostream* out) { *out << row.name << "/" << row.kind << "/" << row.target; }

using Construction = LevelTest;

// topLevel("room") builds the demo room from its description, so every check below reads state
// left by that single set-up.
TEST_F(Construction, TheDemoRoomMakesItsElementsDoorMinilevelEffectAndSounds) {
    TestLevel* room = topLevel("room");
    EXPECT_EQ(room->getName(), "room");
    EXPECT_EQ(room->getSwfFile(), "room.swf");
    EXPECT_EQ(room->getChapter(), "chapter1");
    EXPECT_EQ(room->getTaskText(), "ids_room_objectives");
    EXPECT_TRUE(room->getNoAutoAddIOC());
    // The lists in their order, each list's entries in the tree's order (length, then bytes).
    const std::vector<ElementRow> expected = {
        {"curtain", app::kElementNotGame, ""},
        {"drawer", app::kElementOpenAnimation, ""},
        {"key", app::kElementInventoryOnCursor, ""},
        {"vase_1", app::kElementInventoryOnCursor, ""},
        {"door", app::kElementMinilevelDoor, "closeup"},
    };
    // The order is list by list, and within a list shorter names come first, then byte order:
    // "key" (3 letters) comes before "vase_1" (6) in the same list.
    EXPECT_EQ(rows(*room), expected);
    // The same walk as the heads-up panel makes it.
    struct Collect : app::GameLevel::ElementVisitor {
        std::vector<ElementRow> seen;
        void visit(const std::string& name, int kind) override { seen.push_back({name, kind, ""}); }
    } collect;
    room->visitElements(collect);
    // Asserting the size first keeps the indexing in the loop below within both vectors.
    ASSERT_EQ(collect.seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(collect.seen[i].name, expected[i].name);
        EXPECT_EQ(collect.seen[i].kind, expected[i].kind);
    }
    // Only elements that own a clip give one back: the door's is the movie's "door" clip, the
    // not-game curtain gives null, and so does a name no element has.
    EXPECT_EQ(room->elementClip("door"), clip(room, "door"));
    EXPECT_EQ(room->elementClip("curtain"), nullptr);
    EXPECT_EQ(room->elementClip("nobody"), nullptr);
    // Every element made by the room points back to the room as its level.
    for (const BaseElement* element : room->getElements()) EXPECT_EQ(element->getLevel(), room);

    // The door stands for its clip, which knows it as its owner and reports its ends to it.
    BaseElement* door = room->getElementByName("door");
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->getCharacter(), nullptr);
    EXPECT_EQ(std::string(door->getCharacter()->get_name().c_str()), "door");
    // The clip-to-owner link works in both directions, so an event on the clip can be traced back
    // to this element.
    EXPECT_EQ(levels::ClipOwner::elementOf(door->getCharacter()), door);
    // The clip's stop callback is the element's end-of-animation handler, so a finished animation
    // reaches the door.
    EXPECT_EQ(door->getCharacter()->get_stop_callback(), &BaseElement::endAnimCallback);
    // The plain kinds get no clip from the base.
    EXPECT_EQ(room->getElementByName("curtain")->getCharacter(), nullptr);

    // The minilevel: slot 0, hidden, with its own movie and the room as parent.
    EXPECT_EQ(made, std::vector<std::string>{"closeup"});
    BaseLevel* closeup = room->getMinilevel(0);
    ASSERT_NE(closeup, nullptr);
    EXPECT_EQ(room->minilevelCount(), 1);
    EXPECT_EQ(closeup->getParent(), room);
    EXPECT_EQ(closeup->getName(), "closeup");
    EXPECT_FALSE(closeup->isVisible());
    EXPECT_TRUE(room->isVisible());
    // The close-up has a root of its own because it names its own movie; without a FileName it
    // would share its parent's root, as the next test shows.
    EXPECT_NE(closeup->getRoot(), room->getRoot());
    // The close-up has its button and area; the room an area only.
    ASSERT_NE(closeup->getZoomOutButton(), nullptr);
    EXPECT_EQ(levels::ClipOwner::levelOf(closeup->getZoomOutButton()), closeup);
    // A press on the zoom-out button goes to onZoomOutButton of the level that owns the button,
    // which is the close-up.
    EXPECT_EQ(closeup->getZoomOutButton()->get_event_callback(), &BaseLevel::onZoomOutButton);
    EXPECT_NE(closeup->getLevelArea(), nullptr);
    // Only the close-up gets a zoom-out button, while both levels get an area.
    EXPECT_EQ(room->getZoomOutButton(), nullptr);
    ASSERT_NE(room->getLevelArea(), nullptr);
    // The close-up's area stands at (212, 134) pixels.
    EXPECT_FLOAT_EQ(closeup->getLevelAreaMatrix().m_[0][2], 212 * 20.0f);
    // The world matrix shows the same thing for y: 134 px becomes 2680.
    EXPECT_FLOAT_EQ(closeup->getLevelAreaWorldMatrix().m_[1][2], 134 * 20.0f);

    // The fireplace's effect at the clip's place, in the room's list.
    ASSERT_EQ(room->effectCount(), 1u);
    EXPECT_EQ(room->effectAt(0)->name(), "room_fire");
    EXPECT_FLOAT_EQ(room->effectAt(0)->position().x, 60.0f);
    EXPECT_FLOAT_EQ(room->effectAt(0)->position().y, 300.0f);

    // Ambient loops, the minilevel's first (it is made inside the room's set-up).
    const std::vector<SoundCall> ambient = {{"closeup_ambient", true}, {"room_ambient", true}};
    // The close-up's ambient loop starts first because the room makes its minilevel before it
    // starts its own ambient loop.
    EXPECT_EQ(sounds, ambient);
    ASSERT_EQ(room->getSounds().size(), 1u);
    EXPECT_EQ(room->getSounds()[0].file, "room_bell");
    EXPECT_EQ(room->getSounds()[0].startTime, 2);
    EXPECT_EQ(room->getSounds()[0].loopTime, 10);
    // The one timer is the bell's, which first rings at 2 s and then every 10 s.
    EXPECT_EQ(GameTimerManager::instance()->size(), 1u);
    // No error lines at all: the construction above produced no errors.
    EXPECT_EQ(count(logSince(), "\tERROR\t"), 0u) << logSince();
}

// One description and what setting it up must do: whether it makes a level, which error line it
// logs and how many heap trims follow.
struct DescriptionCase {
    const char* what;
    std::string inner;
    bool withParent;
    bool made;
    const char* errorLine;  // null: none
    uint64_t heapTrims;     // a movie read (or tried) gives the freed heap back after it
};

// Each case sets up a fresh level on the stack, and only the log written since that case began is
// checked.
TEST_F(Construction, DescriptionsThatCannotMakeALevelLogTheirErrorAndNothingElse) {
    const DescriptionCase cases[] = {
        {"no FileName, no parent", "", false, false, "\tERROR\tSWF file not found in config file", 0},
        {"no FileName, a parent", "", true, true, nullptr, 0},
        {"a movie that is missing", stringKey("FileName", "nosuch.swf"), false, false,
         "\tERROR\tnosuch.swf not found in BaseLevel::initElements", 1},
        {"a movie", stringKey("FileName", "closeup.swf"), false, true, nullptr, 1},
    };
    // The parent reads room.swf, so a parented case with no FileName has a movie to share.
    TestLevel* parent = topLevel("parent", description("parent", stringKey("FileName", "room.swf")));
    for (const DescriptionCase& c : cases) {
        // The log length before the case, so that substr below keeps only this case's lines.
        const size_t before = logSince().size();
        TestLevel level(c.withParent ? parent : nullptr);
        const uint64_t trims = platform::heapTrimCount();
        EXPECT_EQ(level.initElements(description("probe", c.inner)), c.made) << c.what;
        // Cases that read or try a movie trim the heap once; the two cases with no FileName trim
        // it zero times.
        EXPECT_EQ(platform::heapTrimCount() - trims, c.heapTrims) << c.what;
        const std::string log = logSince().substr(before);
        if (c.errorLine) {
            // The case's own error appears once; the next check allows the engine's extra "failed
            // to open" line and nothing more.
            EXPECT_EQ(count(log, c.errorLine), 1u) << c.what << "\n" << log;
            // Besides the engine's own line on the file it could not open.
            EXPECT_EQ(count(log, "\tERROR\t") - count(log, "\tERROR\tfailed to open"), 1u) << c.what << "\n" << log;
        } else {
            EXPECT_EQ(count(log, "\tERROR\t"), 0u) << c.what << "\n" << log;
        }
        // A minilevel with a parent and no FileName plays inside its parent's movie.
        if (c.withParent) {
            // A minilevel without a movie of its own plays inside its parent's.
            EXPECT_EQ(level.getRoot(), parent->getRoot()) << c.what;
            // Hiding the minilevel must not hide the parent, even though both draw into the same
            // root.
            level.setVisible(false);
            EXPECT_TRUE(parent->isVisible()) << c.what << ": hiding it hid the parent's scene";
            EXPECT_FALSE(level.isVisible()) << c.what;
        }
    }
}

// Setting up a level shows the heads-up panel and copies NoAutoAddIOC into its
// no-inventory-entries flag; releasing the level hides the panel again.
TEST_F(Construction, TheHeadsUpPanelShowsWithTheInventoryFlagOfTheDescription) {
    MainPanel* panel = MainPanel::instance();
    ASSERT_NE(panel, nullptr);
    // A missing key counts as true, the same as an explicit "true".
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"<boolean name=\"NoAutoAddIOC\" value=\"false\" />", false},
        {"<boolean name=\"NoAutoAddIOC\" value=\"true\" />", true},
    };
    for (const auto& [key, flag] : cases) {
        panel->setVisible(false);
        // The flag starts as the opposite of the expected value, so passing proves the level wrote
        // it.
        panel->setFlag(MainPanel::kNoInventoryEntries, !flag);
        TestLevel* level = topLevel("p", description("p", stringKey("FileName", "room.swf") + key));
        EXPECT_TRUE(panel->isVisible()) << key;
        EXPECT_EQ(panel->anyFlag(MainPanel::kNoInventoryEntries), flag) << key;
        EXPECT_EQ(level->getNoAutoAddIOC(), flag) << key;
        // Releasing the level must hide the panel, or the next case would begin with it already
        // shown.
        release(level);
        EXPECT_FALSE(panel->isVisible()) << key;
    }
}

// An empty name, a null pointer and a string attribute that is not a tree all fail the same way:
// one name error, no root and no sounds started.
TEST_F(Construction, AnEmptyNameOrNoTreeIsRefusedWithTheNameError) {
    const Attr::AttributePtr notATree = Attr::createAttribute(Attr::TYPE_STRING, "room");
    const Attr::AttributePtr trees[] = {description("", stringKey("FileName", "room.swf")), Attr::AttributePtr(),
                                        notATree};
    for (const Attr::AttributePtr& tree : trees) {
        const size_t before = logSince().size();
        TestLevel level(nullptr);
        EXPECT_FALSE(level.initElements(tree));
        const std::string log = logSince().substr(before);
        EXPECT_EQ(count(log, "\tERROR\tlevel name empty!!! BaseLevel::initElements"), 1u) << log;
        EXPECT_EQ(level.getRoot(), nullptr);
        EXPECT_TRUE(sounds.empty());
    }
}

// Twelve minilevel entries, doora to doorl, all naming the same description "mini".
TEST_F(Construction, TwelveMinilevelsKeepTheFirstTenWithOneError) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 12; ++i) entries.push_back({"door" + std::string(1, static_cast<char>('a' + i)), "mini"});
    descriptions["mini"] = description("mini", "");
    TestLevel* level =
        topLevel("many", description("many", stringKey("FileName", "room.swf") + list("minilevels", entries)));
    // The slot count stops at kMaxMinilevels, while made shows the factory was called only ten
    // times.
    EXPECT_EQ(level->minilevelCount(), BaseLevel::kMaxMinilevels);
    EXPECT_EQ(made.size(), 10u);
    for (int slot = 0; slot < BaseLevel::kMaxMinilevels; ++slot) {
        ASSERT_NE(level->getMinilevel(slot), nullptr) << slot;
        EXPECT_FALSE(level->getMinilevel(slot)->isVisible()) << slot;
        // The "mini" description has no FileName, so each minilevel shares the parent's root.
        EXPECT_EQ(level->getMinilevel(slot)->getRoot(), level->getRoot()) << slot;
    }
    // Ten doors, the first ten of the tree's order.
    ASSERT_EQ(level->getElements().size(), 10u);
    // Index 9 is 'a' + 9, which is "doorj"; "doork", the eleventh, gets no door element.
    EXPECT_EQ(level->getElements()[9]->getName(), "doorj");
    EXPECT_EQ(level->getElementByName("doork"), nullptr);
    const std::string log = logSince();
    // The two extra entries together log one error, not one each.
    EXPECT_EQ(count(log, "\tERROR\t"), 1u) << log;
    EXPECT_EQ(count(log, "more than 10 minilevels"), 1u) << log;
    EXPECT_EQ(count(log, "create minilevel: mini"), 10u) << log;
}

// One timed sound's start and loop times and the seconds at which it must play within 16 s of
// steps.
struct TimedSoundCase {
    const char* what;
    int start;
    int loop;  // -2: the key is missing
    std::vector<float> playedAt;  // seconds, within the first 16
};

// Each case writes the chapter's timed_ext.xml with one "tone" sound and then counts plays over 32
// steps of 0.5 s.
TEST_F(Construction, TimedSoundsPlayAfterTheirStartAndRepeatByTheirLoopTime) {
    const TimedSoundCase cases[] = {
        {"loop 0 plays once", 1, 0, {1.0f}},
        {"no loop time plays once", 3, -2, {3.0f}},
        {"loop 5 repeats every 5 s", 2, 5, {2.0f, 7.0f, 12.0f}},
        {"start 0 plays on the first step", 0, 0, {0.5f}},
    };
    for (const TimedSoundCase& c : cases) {
        std::string sound = "<object name=\"tone\">";
        sound += "<integer name=\"start_time\" value=\"" + std::to_string(c.start) + "\" />";
        if (c.loop != -2) sound += "<integer name=\"loop_time\" value=\"" + std::to_string(c.loop) + "\" />";
        sound += "</object>";
        {
            // The inner block closes the stream, so the file is complete on disk before topLevel
            // runs.
            std::ofstream ext(LevelGame::instance()->folder() / "timed_ext.xml");
            ext << "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<root><object name=\"timed_ext\"><object "
                   "name=\"sounds\">"
                << sound << "</object></object></root>\n";
        }
        sounds.clear();
        TestLevel* level = topLevel("timed", description("timed", stringKey("FileName", "room.swf")));
        // Clearing again after set-up drops the ambient loops, so only the timer's plays are
        // counted.
        sounds.clear();
        std::vector<float> playedAt;
        // 32 steps of 0.5 s cover 16 s; with start 2 and loop 5 the plays fall at 2, 7 and 12, and
        // 17 is past the end.
        for (int step = 1; step <= 32; ++step) {
            GameTimerManager::instance()->update(0.5f);
            for (const SoundCall& call : sounds) {
                EXPECT_EQ(call, (SoundCall{"tone", false})) << c.what;
                playedAt.push_back(step * 0.5f);
            }
            sounds.clear();
        }
        EXPECT_EQ(playedAt, c.playedAt) << c.what;
        release(level);
        // Releasing the level must also remove its timer, so the next case starts with none.
        EXPECT_EQ(GameTimerManager::instance()->size(), 0u) << c.what;
    }
    // Removes the file the cases wrote so later tests don't read it.
    fs::remove(LevelGame::instance()->folder() / "timed_ext.xml");
}

// Releasing the room must unload its movies, cancel its timers, stop its ambient loop and end its
// effects.
TEST_F(Construction, DeletingALevelReleasesItsMovieTimersAmbientAndEffects) {
    TestLevel* room = topLevel("room");
    // A 100 s timer that cannot fire during the test, so only the release can remove it.
    GameTimerManager::instance()->start(room, &TestLevel::noop, nullptr, 100.0f);
    flash::player* player = LevelGame::instance()->game().app().player();
    ASSERT_NE(player->get_movie_library().find("room.swf"), nullptr);
    const int ambient = room->getAmbientSound();
    ASSERT_EQ(room->effectCount(), 1u);
    const size_t effectsBefore = particle::fxParticleEffectMgr::instance()->getEffectCount();
    release(room);
    EXPECT_EQ(player->get_movie_library().find("room.swf"), nullptr);
    EXPECT_EQ(player->get_movie_library().find("closeup.swf"), nullptr);
    EXPECT_EQ(GameTimerManager::instance()->size(), 0u);
    // The ambient handle taken before the release must appear among the stopped sounds.
    EXPECT_NE(std::find(stopped.begin(), stopped.end(), ambient), stopped.end());
    EXPECT_LT(particle::fxParticleEffectMgr::instance()->getEffectCount(), effectsBefore);
    // The minilevel still in its slot went back through the entry.
    EXPECT_EQ(destroyed, 1);
    EXPECT_NE(logSince().find("BaseLevel::~BaseLevel, removing from chardef_library room.swf"), std::string::npos);
    // A later level reads the movie again.
    TestLevel* again = topLevel("room");
    EXPECT_NE(again->getRoot(), nullptr);
    EXPECT_NE(player->get_movie_library().find("room.swf"), nullptr);
}

}  // namespace
}  // namespace leveltest

namespace leveltest {
namespace {

// An effect stopped from outside leaves the level's list at once, and later steps must not touch
// it.
TEST_F(LevelTest, AnEffectTheManagerStopsLeavesTheLevelsList) {
    TestLevel* room = topLevel("room");
    ASSERT_EQ(room->effectCount(), 1u);
    // Finished effects are stopped by the manager's own step: the level must not keep them.
    room->effectAt(0)->stop();
    // The count falls to zero straight after stop(), before any level update runs.
    EXPECT_EQ(room->effectCount(), 0u);
    // Updating and ending the level after the stop must run with the emptied list.
    room->update(0.1f);
    room->onEndLevel();
}

}  // namespace
}  // namespace leveltest
