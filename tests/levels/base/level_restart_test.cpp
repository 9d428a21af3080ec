// The pause menu's restart of each level kind, pressed as a player presses it after some steps of
// play: the level and every minilevel it holds back as at their first start (close-ups closed at
// once, clips in their places, scripts run again in the first start's order, one copy of a
// minigame its script loads), and the level then played to its win.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/game_layers.h"
#include "app/mouse_cursor.h"
#include "app/profiles.h"
#include "flash/movie/movie_root.h"
#include "flash/movie/sprite_instance.h"
#include "levels/kinds/contour_level.h"
#include "levels/kinds/hidden_level.h"
#include "levels/kinds/letters_level.h"
#include "levels/kinds/puzzle_level.h"
#include "levels/kinds/rotator_level.h"
#include "levels/services/level_manager.h"
#include "script/script_core.h"
#include "tests/levels/demo_room_input.h"
#include "tests/support/game_fixture.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"
#include "tools/demo/demo_layout.h"
#include "tools/demo/movie_builder.h"

namespace {

namespace fs = std::filesystem;
using leveltest::kRoomSteps;

std::string document(const std::string& name, const std::string& inner) {
    return "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<root>\n<object name=\"" + name + "\">\n" + inner +
           "</object>\n</root>\n";
}
std::string str(const std::string& name, const std::string& value) {
    return "<string name=\"" + name + "\" value=\"" + value + "\" />\n";
}
std::string group(const std::string& name, const std::string& entry) {
    return "<object name=\"" + name + "\">" + str(entry, "") + "</object>\n";
}
// A level script whose hooks announce themselves in the log, as the demo's do.
std::string announcingScript(const std::string& level, const std::string& initExtra = "") {
    return "function " + level + "_init() announce('" + level + "_init') " + initExtra + " end\n" +
           "function " + level + "_ON_ENTER() announce('" + level + "_ON_ENTER') " +
           "set_no_check_win_by_script_c(true, '" + level + "') end\n";
}

demo::Clip* findClip(std::vector<demo::Clip>& clips, const std::string& name) {
    for (demo::Clip& clip : clips) {
        if (clip.name == name) return &clip;
        if (demo::Clip* inner = findClip(clip.children, name)) return inner;
    }
    return nullptr;
}

// A copy of a clip of the demo's movie under another name at another place.
demo::Clip copyOf(const char* movie, const std::string& name, const std::string& newName, int x, int y) {
    demo::Movie source = *demo::findMovie(movie);
    demo::Clip clip = *findClip(source.clips, name);
    clip.name = newName;
    clip.x = x, clip.y = y;
    return clip;
}

// The test levels beside the demo's: a room on the demo room's movie whose "_init" loads a rotator
// minigame, and the demo's close-up as a contour level of its own with a second place ("cup_sz",
// at 612, 254) and the two items in its movie (the vase at 100, 600, a cup at 200, 600).
void writeTestLevels(const fs::path& data) {
    const fs::path levels = data / "data" / "levels";
    testsupport::writeFile(levels / "mgroom.xml",
                           document("mgroom", str("Type", "hidden") + str("FileName", "room.swf") +
                                                  group("hidden", "cup_1")));
    testsupport::writeFile(levels / "mgroom.lua", announcingScript("mgroom", "load_minigame('mgrot')"));
    testsupport::writeFile(levels / "mgrot.xml",
                           document("mgrot", str("Type", "rotator") + str("FileName", "rotator.swf") +
                                                 "<integer name=\"PiecesNumber\" value=\"4\" />\n"));
    testsupport::writeFile(levels / "mgrot.lua", announcingScript("mgrot"));
    demo::Movie contour = *demo::findMovie("closeup.swf");
    contour.file = "contour_solo.swf";
    findClip(contour.clips, "LevelArea")->children.push_back(copyOf("closeup.swf", "vase_sz", "cup_sz", 400, 120));
    contour.clips.push_back(copyOf("room.swf", "vase_1", "vase_1", 100, 600));
    contour.clips.push_back(copyOf("room.swf", "vase_1", "cup_1", 200, 600));
    const swf::Bytes bytes = demo::buildMovie(contour);
    testsupport::writeFile(levels / "contour_solo.swf", std::string(bytes.begin(), bytes.end()));
    testsupport::writeFile(levels / "contour_solo.xml",
                           document("contour_solo", str("Type", "contour") + str("FileName", "contour_solo.swf") +
                                                        "<object name=\"contour\">" + str("vase_sz", "") +
                                                        str("cup_sz", "") + "</object>\n" +
                                                        "<object name=\"invent_on_cursor\">" + str("vase_1", "") +
                                                        str("cup_1", "") + "</object>\n"));
    testsupport::writeFile(levels / "contour_solo.lua", announcingScript("contour_solo"));
    const fs::path graphFile = levels / "levels.xml";
    std::string graph = testsupport::readFile(graphFile.string());
    const std::string nodes = "    <object name=\"mgroom\"><string name=\"next_level\" value=\"letters\" /></object>\n"
                              "    <object name=\"contour_solo\"><string name=\"next_level\" value=\"letters\" /></object>\n";
    graph.insert(graph.find("    <object name=\"outro\">"), nodes);
    testsupport::writeFile(graphFile, graph);
}

class Restart;

// One level kind: its level, the steps played before the restart, what the restart must have left
// (besides what every row checks), and its play to the win.
struct Row {
    const char* name;
    const char* level;
    std::function<void(Restart&)> steps;
    std::function<void(Restart&)> afterRestart;
    std::function<void(Restart&)> play;
    // The restart's start dialog is shown (and answered by afterRestart); else skipped.
    bool startDialog = false;
};

// Named by its row in test output.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class Restart : public ::testing::TestWithParam<Row> {
public:
    testsupport::TempDir dir{false};
    std::unique_ptr<testsupport::GameFixture> game;
    BaseLevel* level = nullptr;
    size_t restartMark = 0;

    void SetUp() override {
        fs::copy(fs::path(TOV_TEST_SOURCE_DIR) / "demo", dir.path(), fs::copy_options::recursive);
        writeTestLevels(dir.path());
        game = std::make_unique<testsupport::GameFixture>(dir.path(), 100);
        ASSERT_TRUE(game->startWithProfile());
        game->skipLogos();
        game->app().setActivePanel(nullptr);
        // As Play does: the main menu's buttons would otherwise take the presses under them.
        if (BaseRender* menu = app::screen(app::Screen::MainMenu)) menu->setVisible(false);
        manager()->setFlag(LevelManager::kSkipStartDialog, true);
        ASSERT_TRUE(manager()->startLevel(GetParam().level));
        level = manager()->currentLevel();
        ASSERT_NE(level, nullptr);
        game->runFrames(10);
    }
    void TearDown() override { game.reset(); }

    static LevelManager* manager() { return LevelManager::instance(); }
    std::string log() const { return game->log(); }
    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
        return n;
    }
    // Lines announced by the level scripts (the log's MESSAGE lines of log_message).
    size_t announced(const std::string& text) const { return count(log(), "\tMESSAGE\t" + text + "\n"); }
    void input(const std::string& script) { ASSERT_TRUE(game->runInput(script)) << script << log(); }
    void lua(const std::string& text) { ASSERT_EQ(runScriptBuffer(text.c_str(), 0, "test"), kScriptOk) << text; }
    // The pause menu's restart, pressed; `before` runs first in the same input (a press that
    // starts a piece turning, so that the restart finds it turning).
    void restart(const std::string& before = "+2 ") {
        manager()->setFlag(LevelManager::kSkipStartDialog, !GetParam().startDialog);
        restartMark = log().size();
        input(before + "key Escape\n+3 click @restart_btn\n");
        ASSERT_EQ(manager()->currentLevel(), level) << "the restart keeps the level";
    }
    // Frames of game time until the condition holds (at most a minute of it).
    void framesUntil(const std::function<bool()>& done) {
        int frames = 0;
        for (; frames < kMaxFrames && !done(); ++frames) game->runFrames(1);
        ASSERT_TRUE(done()) << "not within " << kMaxFrames << " frames";
    }
    // Frames until the level's minigame loader is done (its thread reads at its own pace).
    void loaderDone() {
        ASSERT_TRUE(testsupport::waitUntil([&] {
            game->runFrames(1);
            return !level->isLoadingMinigames();
        }));
    }
    static constexpr int kMaxFrames = 600;
    template <class Kind>
    Kind* as() {
        return dynamic_cast<Kind*>(level);
    }
};

// The rotator minigame the room's "_init" loads, opened as the room's click script would open it
// and turned upright; it closes itself after its win.
void playRotatorMinigame(Restart& t) {
    t.lua("start_minigame('mgrot', '')");
    t.input("+10 move 0 0\n+2 click @piece1 until @piece1 rotation 0 max 4\n"
            "+2 click @piece2 until @piece2 rotation 0 max 4\n+2 click @piece3 until @piece3 rotation 0 max 4\n"
            "+2 click @piece4 until @piece4 rotation 0 max 4\nwait \"Start level win effect: mgrot\" max 30\n");
    BaseLevel* minigame = t.level->minilevelNamed("mgrot");
    t.framesUntil([minigame] { return !minigame->isVisible(); });
}

const char* const kPuzzleSolution =
    "+30 move 0 0\n"
    "+2 click @pzl_Piece4\n+2 click @RotateArea until @pzl_Piece4 rotation 0 max 4\n+2 click 520 258\n"
    "+2 click @pzl_Piece3\n+2 click @RotateArea until @pzl_Piece3 rotation 0 max 4\n+2 click 320 258\n"
    "+2 click @pzl_Piece2\n+2 click @RotateArea until @pzl_Piece2 rotation 0 max 4\n+2 click 520 108\n";

const char* const kRotatorSolution =
    "+10 move 0 0\n+2 click @piece1 until @piece1 rotation 0 max 4\n+2 click @piece2 until @piece2 rotation 0 max 4\n"
    "+2 click @piece3 until @piece3 rotation 0 max 4\n+2 click @piece4 until @piece4 rotation 0 max 4\n";

const Row kRows[] = {
    {"HiddenObjectRoomWithItsCloseUpOpen", "room",
     [](Restart& t) {
         for (int step : {leveltest::kRoomCups, leveltest::kRoomVasePicked, leveltest::kRoomDoorOpened})
             t.input(kRoomSteps[step]);
         ASSERT_TRUE(t.level->getMinilevel(0)->anyFlag(BaseLevel::kFlagOpen));
     },
     [](Restart& t) {
         // While the room's start dialog holds the frame, the close-up is closed, not fading out
         // over the room.
         BaseLevel* closeup = t.level->getMinilevel(0);
         EXPECT_FALSE(closeup->isVisible());
         EXPECT_FALSE(closeup->anyFlag(BaseLevel::kFlagOpen | BaseLevel::kFlagTransition));
         EXPECT_EQ(MouseCursor::instance()->connectedElement(), nullptr);
         auto* room = t.as<HiddenLevel>();
         EXPECT_EQ(room->foundCount(), 0);
         for (const char* name : {"cup_1", "cup_2", "vase_1"}) {
             flash::character* clip = room->getElementByName(name)->getCharacter();
             EXPECT_EQ(clip->get_root_movie(), room->getRoot()->get_root_sprite()) << name << " is not back";
         }
         auto* contour = static_cast<ContourLevel*>(closeup);
         EXPECT_EQ(contour->placedCount(), 0);
         // The room's "_init" and then the close-up's ran again, in that order.
         const std::string since = t.log().substr(t.restartMark);
         EXPECT_LT(since.find("\tMESSAGE\troom_init\n"), since.find("\tMESSAGE\tcloseup_init\n")) << since;
         EXPECT_EQ(t.announced("closeup_init"), 2u);
         t.input("+20 click @WorkArea\n+20 click @WorkArea\n+20 click @WorkArea\n+20 move 0 0\n");
     },
     [](Restart& t) {
         Profiles::instance()->setFlag(Profiles::kWrongMsgShown, false);
         for (const char* step : kRoomSteps) t.input(step);
     },
     true},
    {"HiddenObjectRoomWhoseInitLoadsAMinigame", "mgroom",
     [](Restart& t) {
         t.loaderDone();
         ASSERT_NE(t.level->minilevelNamed("mgrot"), nullptr);
         playRotatorMinigame(t);
         EXPECT_TRUE(t.level->minilevelNamed("mgrot")->isComplete());
     },
     [](Restart& t) {
         // "_init" loads it again: the room holds the one it had, as it was made.
         t.loaderDone();
         int held = 0;
         for (int slot = 0; slot < BaseLevel::kMaxMinilevels; ++slot)
             if (BaseLevel* minilevel = t.level->getMinilevel(slot); minilevel && minilevel->getName() == "mgrot")
                 ++held;
         EXPECT_EQ(held, 1);
         EXPECT_EQ(t.count(t.log(), "\tLevelManager::loadLevel mgrot\n"), 1u);
         BaseLevel* minigame = t.level->minilevelNamed("mgrot");
         EXPECT_FALSE(minigame->isComplete());
         EXPECT_FALSE(minigame->isVisible());
         EXPECT_FALSE(minigame->anyFlag(BaseLevel::kFlagInited)) << "it starts when the script opens it";
         EXPECT_EQ(t.announced("mgroom_init"), 2u);
     },
     [](Restart& t) {
         playRotatorMinigame(t);
         EXPECT_EQ(t.announced("mgrot_init"), 2u);
         t.input("+2 click @cup_1\n");
     }},
    {"Contour", "contour_solo",
     [](Restart& t) {
         // A drop far from its place gives the vase back; the next one places it.
         t.lua("add_mouse_element('vase_1')");
         t.input("+2 click 700 450\n");
         t.lua("add_mouse_element('vase_1')");
         t.input("+2 click 462 254\n+30 move 0 0\n");
         ASSERT_EQ(t.as<ContourLevel>()->placedCount(), 1);
         ASSERT_FALSE(t.as<ContourLevel>()->isComplete());
     },
     [](Restart& t) {
         auto* contour = t.as<ContourLevel>();
         EXPECT_EQ(contour->placedCount(), 0);
         EXPECT_FALSE(contour->isComplete());
         flash::character* piece = contour->findCharacter("vase_sz", true);
         EXPECT_FALSE(piece->get_visible());
         EXPECT_EQ(flash::cast_to<flash::sprite_instance>(piece)->get_current_frame(), 0);
         flash::character* vase = contour->getElementByName("vase_1")->getCharacter();
         EXPECT_TRUE(vase->get_visible()) << "the used vase is back in the scene";
         EXPECT_FLOAT_EQ(vase->get_matrix().m_[0][2], 100.0f * 20.0f);
         EXPECT_EQ(vase->get_event_callback(), &BaseLevel::levelEventCallback);
     },
     [](Restart& t) {
         t.lua("add_mouse_element('vase_1')");
         t.input("+2 click 462 254\n+30 move 0 0\n");
         t.lua("add_mouse_element('cup_1')");
         t.input("+2 click 612 254\n");
     }},
    {"Letters", "letters",
     [](Restart& t) {
         // N and the first O swapped (NOOM spells ONOM), then M selected.
         t.input("+2 click @N_letter\n+2 click @O_letter_1\n+40 move 0 0\n+2 click @M_letter\n");
         ASSERT_NE(t.as<LettersLevel>()->selected(), nullptr);
     },
     [](Restart& t) {
         auto* letters = t.as<LettersLevel>();
         EXPECT_EQ(letters->selected(), nullptr);
         for (int i = 0; i < letters->wordLength(); ++i) {
             LetterElement* letter = letters->letterAt(i);
             EXPECT_EQ(letter->letter(), std::string("NOOM")[static_cast<size_t>(i)]) << i;
             const flash::matrix& at = letter->getCharacter()->get_matrix();
             EXPECT_FLOAT_EQ(at.m_[0][2], letters->slotPositions()[static_cast<size_t>(i)].m_[0][2]) << i;
             EXPECT_FLOAT_EQ(at.get_x_scale(), 1.0f) << i;
         }
     },
     [](Restart& t) { t.input("+2 click @N_letter\n+2 click @M_letter\n"); }},
    {"Puzzle", "puzzle",
     [](Restart& t) {
         // Piece 4 placed, piece 3 on the cursor.
         t.input("+30 move 0 0\n+2 click @pzl_Piece4\n+2 click @RotateArea until @pzl_Piece4 rotation 0 max 4\n"
                 "+2 click 520 258\n+2 click @pzl_Piece3\n");
         ASSERT_EQ(t.as<PuzzleLevel>()->placedCount(), 2);
         ASSERT_NE(t.as<PuzzleLevel>()->carriedPiece(), nullptr);
     },
     [](Restart& t) {
         auto* puzzle = t.as<PuzzleLevel>();
         EXPECT_EQ(puzzle->carriedPiece(), nullptr);
         EXPECT_EQ(puzzle->placedCount(), 1) << "only the largest piece starts placed";
         flash::character* layer = puzzle->findCharacter(PuzzleLevel::kPiecesLayer, true);
         for (int i = 0; i < puzzle->pieceCount(); ++i)
             EXPECT_EQ(puzzle->piece(i)->getCharacter()->get_parent(), layer) << i;
     },
     [](Restart& t) { t.input(kPuzzleSolution); }},
    {"Rotator", "rotator",
     [](Restart& t) { t.input("+2 click @piece2\n+10 move 0 0\n"); },
     [](Restart& t) {
         auto* rotator = t.as<RotatorLevel>();
         for (int i = 0; i < rotator->pieceCount(); ++i) {
             RotatorPart* part = rotator->piece(i);
             EXPECT_EQ(part->state(), RotatorPart::kIdle) << i;
             EXPECT_FLOAT_EQ(part->scale(), 1.0f) << i;
             const float degrees = std::round(part->angle() * 57.29578f);
             EXPECT_TRUE(degrees == 90.0f || degrees == 180.0f) << i << ": " << degrees;
         }
     },
     [](Restart& t) { t.input(kRotatorSolution); }},
};

TEST_P(Restart, LeavesTheLevelAsAtItsFirstStartAndWinnable) {
    const Row& row = GetParam();
    const std::string initLine = std::string(row.level) + "_init";
    ASSERT_EQ(announced(initLine), 1u);
    row.steps(*this);
    if (HasFatalFailure()) return;
    // The rotator's piece 1 starts turning just before the menu opens, and stays so under it.
    restart(row.level == std::string("rotator") ? "+2 click @piece1\n+1 " : "+2 ");
    EXPECT_EQ(announced(initLine), 2u) << "the level's script ran again";
    EXPECT_FALSE(level->isComplete());
    EXPECT_FALSE(level->isWinStarted());
    row.afterRestart(*this);
    if (HasFatalFailure()) return;
    row.play(*this);
    if (HasFatalFailure()) return;
    // Won: the level manager takes it as complete and plays its closing dialog.
    framesUntil([] { return manager()->anyFlag(LevelManager::kFinishDialogStarted); });
    EXPECT_EQ(manager()->currentLevel(), level);
}

INSTANTIATE_TEST_SUITE_P(EachKind, Restart, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
