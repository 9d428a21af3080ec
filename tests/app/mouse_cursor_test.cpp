// The mouse cursor on the demo chapter's "cursor.swf" (and on small cursor movies of the tests'
// own): its picture and position, the penalty, carrying elements of a level movie and giving them
// back as they were, suspending it around a screen, its scales, a missing movie, and its script
// class.
#include "app/mouse_cursor.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "app/drawable_host.h"
#include "app/game_layers.h"
#include "core/cvar_catalogue.h"
#include "flash/base/bx_file.h"
#include "flash/movie/display_list.h"
#include "flash/movie/movie_library.h"
#include "flash/movie/movie_root.h"
#include "flash/movie/player.h"
#include "flash/movie/sprite_instance.h"
#include "graphics/d3d_application.h"
#include "platform/graphics/window.h"
#include "script/script_binding.h"
#include "script/script_core.h"
#include "tests/app/cursor_movie.h"
#include "tests/app/game_data.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Its address is what the tests compare against, so they can check that carrying takes a clip's
// event callback away and giving it back restores it.
void noCallback(flash::character*, int) {}

// An element of a level movie as the level base would hand it to the cursor.
class TestElement : public app::CarriedElement {
public:
    // The clip is held in a smart pointer for as long as the element exists, so the tests can look
    // at the clip after handing the element to the cursor.
    explicit TestElement(flash::character* clip) : m_clip(clip) {}
    flash::character* carriedClip() const override { return m_clip.get_ptr(); }
    // A null clip gives an empty name, not a crash.
    std::string carriedName() const override { return m_clip ? m_clip->get_name().c_str() : ""; }
    // Records each fade call as "in " or "out " in order, so a test can check the whole sequence
    // at once, e.g. "out out ".
    void fadeCarried(bool show) override { fades += show ? "in " : "out "; }
    // Pushes the clip's name, which is why the script test reads "cup_1" back from getConnElem().
    void pushScriptObject(lua_State* L) override { lua_pushstring(L, carriedName().c_str()); }
    std::string fades;

private:
    flash::smart_ptr<flash::character> m_clip;
};

// Scripts give elements as light userdata in these tests.
app::CarriedElement* readTestElement(lua_State* L, int index) {
    // Any value that is not light userdata reads as no element, so a script that passes a table to
    // setConnElem is refused and logs "no element given".
    return lua_islightuserdata(L, index) ? static_cast<app::CarriedElement*>(lua_touserdata(L, index)) : nullptr;
}

class Cursor : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own copy of the demo data, so anything a test changes or writes stays
        // out of the source tree and out of other tests.
        fs::copy(fs::path(TOV_TEST_SOURCE_DIR) / "demo", dir.path(), fs::copy_options::recursive);
        game = std::make_unique<testsupport::GameFixture>(dir.path(), 100);
        ASSERT_TRUE(game->start());
        // The game's start creates the cursor; the tests reach it through the static instance
        // rather than owning it.
        cursor = MouseCursor::instance();
        ASSERT_NE(cursor, nullptr);
        // The level movie is loaded into the game's own player, so its clips ("cup_1", "book") can
        // be moved into the cursor's movie and back.
        level = game->app().player()->load_file("room.swf");
        ASSERT_TRUE(level);
        // Scripts hand elements over as light userdata, so this reader is needed for setConnElem;
        // TearDown clears it again so no later test calls it.
        app::setCarriedElementReader(&readTestElement);
    }
    void TearDown() override { app::setCarriedElementReader(nullptr); }

    flash::character* levelClip(const char* name) {
        return level->get_root_sprite()->get_character_by_name(flash::bx_string(name), true);
    }
    // Runs a chunk and returns the global `result` as text.
    std::string script(const std::string& text) {
        // A failing chunk is reported but does not stop the test, so the global read after it may
        // be left over from an earlier chunk.
        EXPECT_EQ(runScriptBuffer(text.c_str(), 0, "test"), kScriptOk) << text;
        lua_State* L = currentScriptState();
        lua_getglobal(L, "result");
        // "nil" when the global is unset, "?" when it is a value that lua_tostring cannot turn
        // into text, such as a table.
        std::string out = lua_isnil(L, -1) ? "nil" : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        // Pops the global again so the stack is as the chunk left it.
        lua_pop(L, 1);
        return out;
    }

    testsupport::TempDir dir{false};
    std::unique_ptr<testsupport::GameFixture> game;
    MouseCursor* cursor = nullptr;
    flash::smart_ptr<flash::root> level;
};

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    // Searching again one character after each hit also counts overlapping matches, e.g. "aa" in
    // "aaa" counts 2.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(Cursor, StartsOnTheDefaultPictureLastInTheRenderListWithTheSystemCursorsHidden) {
    ASSERT_NE(cursor->cursorClip(), nullptr);
    EXPECT_STREQ(cursor->cursorClip()->get_name().c_str(), "default_cursor");
    // Only the console (start-up step 20) follows it.
    const std::vector<BaseRender*>& list = game->app().renderList();
    ASSERT_GE(list.size(), 2u);
    // The cursor must sit just before the console in the render list, so it is drawn above the
    // game's other screens.
    EXPECT_EQ(list[list.size() - 2], cursor);
    EXPECT_EQ(list.back(), app::screen(app::Screen::Console));
    EXPECT_EQ(cursor->clipMode(), MouseCursor::kModeNormal);
    // A negative display count means the system cursor is hidden under the game's own picture.
    EXPECT_LT(platform::gfx::cursorDisplayCount(), 0);
    EXPECT_FLOAT_EQ(cursor->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(cursor->scaleY(), 1.0f);
    EXPECT_NE(game->log().find("mScales.x = 1, mScales.y = 1"), std::string::npos) << game->log();
    // The movie stays still: every clip stopped.
    EXPECT_EQ(cursor->getRoot()->get_root_sprite()->get_play_state(), flash::character::STOP);
}

TEST_F(Cursor, PositionsAreTwipsOfGamePixels) {
    cursor->setPosition(10, 20);
    const flash::matrix& m = cursor->cursorClip()->get_matrix();
    // Positions are in twips, 20 per game pixel: x = 10 gives 200 and y = 20 gives 400.
    EXPECT_FLOAT_EQ(m.m_[0][2], 200.0f);
    EXPECT_FLOAT_EQ(m.m_[1][2], 400.0f);
    EXPECT_EQ(cursor->x(), 10);
    EXPECT_EQ(cursor->y(), 20);
    // Beyond a float's range the translation is 0, not infinite.
    cursor->setPosition(2147483647, -2147483647 - 1);
    EXPECT_TRUE(std::isfinite(cursor->cursorClip()->get_matrix().m_[0][2]));
}

TEST_F(Cursor, TheCurrentPictureAgainChangesNothingAnotherUnblocksAndAMissingOneShowsTheSystemCursor) {
    cursor->setBlocked(true);
    // Each change of picture logs one scale line, so counting those lines shows whether the
    // picture was set again.
    const int scaleLines = countOf(game->log(), "mScales.x = ");
    // The same picture again is no change: it keeps the cursor blocked and logs no scale line.
    cursor->setCursor("default_cursor", 0);
    EXPECT_TRUE(cursor->isBlocked());
    EXPECT_EQ(countOf(game->log(), "mScales.x = "), scaleLines);
    const int hidden = platform::gfx::cursorDisplayCount();
    // An unknown name unblocks, drops the picture and raises the display count by one, which shows
    // the system cursor.
    cursor->setCursor("no_such_cursor", 0);
    EXPECT_FALSE(cursor->isBlocked());
    EXPECT_EQ(cursor->cursorClip(), nullptr);
    EXPECT_EQ(platform::gfx::cursorDisplayCount(), hidden + 1);
    EXPECT_EQ(countOf(game->log(), "mScales.x = "), scaleLines + 1);
    cursor->setCursor("default_cursor", 0);
    EXPECT_NE(cursor->cursorClip(), nullptr);
    EXPECT_EQ(platform::gfx::cursorDisplayCount(), hidden - 1);
}

TEST_F(Cursor, APenaltyShowsThreeSecondsRestartsOnASecondAndNeverInDebugMode) {
    flash::character* clip = cursor->cursorClip();
    // Frame 2 is the penalty picture and frame 0 the default one.
    cursor->startPenalty();
    EXPECT_TRUE(cursor->penaltyShowing());
    EXPECT_EQ(clip->get_current_frame(), 2);  // "cursor_penalty"
    cursor->update(2.0f);
    // Starting again 2.0 s in restarts the three seconds: 2.9 s later it still shows, and only
    // after a further 0.2 s (3.1 s in all) does it end.
    cursor->startPenalty();
    cursor->update(2.9f);
    EXPECT_TRUE(cursor->penaltyShowing());
    EXPECT_EQ(clip->get_current_frame(), 2);
    cursor->update(0.2f);
    EXPECT_FALSE(cursor->penaltyShowing());
    EXPECT_EQ(clip->get_current_frame(), 0);  // "default_cursor"
    // In debug mode startPenalty changes neither the state nor the frame.
    d_DebugMode->setEnabled(true);
    cursor->startPenalty();
    d_DebugMode->setEnabled(false);
    EXPECT_FALSE(cursor->penaltyShowing());
    EXPECT_EQ(clip->get_current_frame(), 0);
}

TEST_F(Cursor, OverBlockedOnlyWhileNothingIsCarriedAndInputIsNotBlocked) {
    flash::character* clip = cursor->cursorClip();
    cursor->setOverBlocked(true);
    // Frame 1 is the over-blocked picture; it is refused while an element is carried and while the
    // cursor is blocked.
    EXPECT_EQ(clip->get_current_frame(), 1);
    cursor->setOverBlocked(false);
    EXPECT_EQ(clip->get_current_frame(), 0);
    TestElement cup(levelClip("cup_1"));
    cursor->setConnectedElement(&cup, false);
    cursor->setOverBlocked(true);
    EXPECT_EQ(clip->get_current_frame(), 0);
    cursor->setConnectedElement(nullptr, true);
    cursor->setBlocked(true);
    cursor->setOverBlocked(true);
    EXPECT_EQ(clip->get_current_frame(), 0);
}

TEST_F(Cursor, CarryingBWhileAIsCarriedGivesABackAsItWas) {
    flash::character* a = levelClip("cup_1");
    flash::character* b = levelClip("book");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both clips get a callback of their own, to check that carrying removes it and giving back
    // restores it.
    a->set_event_callback(&noCallback);
    b->set_event_callback(&noCallback);
    flash::matrix scaled = b->get_matrix();
    // B gets a 2 by 3 scale before it is taken, to check the carried clip keeps its world scale.
    scaled.set_scale_rotation(2.0f, 3.0f, 0.0f);
    b->set_matrix(scaled);
    const flash::matrix aMatrix = a->get_matrix();
    flash::character* aParent = a->get_parent();
    const int aDepth = a->get_depth();
    TestElement elementA(a), elementB(b);
    flash::character* cursorMovie = cursor->getRoot()->get_root_movie();
    const int pictureDepth = cursor->cursorClip()->get_depth();

    cursor->setPosition(100, 50);
    cursor->setConnectedElement(&elementA, false);
    EXPECT_EQ(cursor->connectedElement(), &elementA);
    EXPECT_EQ(cursor->clipMode(), MouseCursor::kModeCarried);
    EXPECT_EQ(a->get_parent(), cursorMovie);
    // The carried clip is placed below the cursor's picture by kCarriedDepthBelow, so the picture
    // is drawn over it.
    EXPECT_EQ(a->get_depth(), pictureDepth - MouseCursor::kCarriedDepthBelow);
    EXPECT_EQ(a->get_event_callback(), nullptr);
    // The carried clip follows the cursor: 100 and 50 pixels become 2000 and 1000 twips.
    EXPECT_FLOAT_EQ(a->get_matrix().m_[0][2], 2000.0f);
    EXPECT_FLOAT_EQ(a->get_matrix().m_[1][2], 1000.0f);
    EXPECT_EQ(cursor->connectedName(), "cup_1");

    // Taking B gives A back first: parent, depth, callback and every matrix entry are checked
    // against their values before A was taken.
    cursor->setConnectedElement(&elementB, false);
    EXPECT_EQ(a->get_parent(), aParent);
    EXPECT_EQ(a->get_depth(), aDepth);
    EXPECT_EQ(a->get_event_callback(), &noCallback);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(a->get_matrix().m_[r][c], aMatrix.m_[r][c]) << r << c;
    // After the give-back no clip named "cup_1" is left in the cursor's movie.
    EXPECT_EQ(cursorMovie->get_display_list()->get_character_by_name(flash::bx_string("cup_1"), false), nullptr);

    // B follows the mouse at the world scale it had when taken.
    EXPECT_EQ(b->get_parent(), cursorMovie);
    cursor->setPosition(7, 9);
    EXPECT_FLOAT_EQ(b->get_matrix().get_x_scale(), 2.0f);
    EXPECT_FLOAT_EQ(b->get_matrix().get_y_scale(), 3.0f);
    // 7 and 9 pixels become 140 and 180 twips.
    EXPECT_FLOAT_EQ(b->get_matrix().m_[0][2], 140.0f);
    EXPECT_FLOAT_EQ(b->get_matrix().m_[1][2], 180.0f);
    // reset gives back the carried element too, its callback included.
    cursor->reset();
    EXPECT_EQ(cursor->connectedElement(), nullptr);
    EXPECT_EQ(cursor->clipMode(), MouseCursor::kModeNormal);
    EXPECT_EQ(b->get_event_callback(), &noCallback);
}

TEST_F(Cursor, AHiddenCarriedElementStaysUnlessForcedAShownOneIsGivenBack) {
    TestElement cup(levelClip("cup_1"));
    struct Case {
        bool shown;
        bool force;
        bool givenBack;
    } cases[] = {{true, false, true}, {true, true, true}, {false, false, false}, {false, true, true}};
    for (const Case& c : cases) {
        // Each case ends with a forced release, so every case starts with nothing carried.
        cursor->setConnectedElement(&cup, true);
        if (!c.shown) cursor->showConnected(false);
        cursor->setConnectedElement(nullptr, c.force);
        EXPECT_EQ(cursor->connectedElement() == nullptr, c.givenBack) << c.shown << c.force;
        cursor->setConnectedElement(nullptr, true);
    }
    // The expected text has one "out " for each of the two hidden cases and no "in ".
    EXPECT_EQ(cup.fades, "out out ");
}

TEST_F(Cursor, SuspendedAroundAScreenWithAndWithoutACarriedElement) {
    // Nothing carried: only the cursor picture is put aside and brought back.
    flash::character* picture = cursor->cursorClip();
    // With nothing carried, hiding puts the picture on frame 0 and restoring brings back the frame
    // it had before, here 1.
    picture->goto_frame(1);
    cursor->hideConnected();
    EXPECT_EQ(cursor->cursorClip(), picture);
    EXPECT_EQ(picture->get_current_frame(), 0);
    cursor->showConnected(true);
    cursor->restoreConnected();
    EXPECT_EQ(cursor->cursorClip(), picture);
    EXPECT_EQ(picture->get_current_frame(), 1);

    flash::character* cup = levelClip("cup_1");
    TestElement element(cup);
    cursor->setConnectedElement(&element, false);
    // With an element carried, hiding makes the clip invisible and restoring shows it again, still
    // carried.
    cursor->hideConnected();
    EXPECT_FALSE(cup->get_visible());
    cursor->restoreConnected();
    EXPECT_TRUE(cup->get_visible());
    EXPECT_EQ(cursor->connectedElement(), &element);
    EXPECT_EQ(cursor->clipMode(), MouseCursor::kModeCarried);
}

TEST_F(Cursor, AnElementThatGoesWhileCarriedIsGivenBackFirst) {
    flash::character* cup = levelClip("cup_1");
    flash::character* parent = cup->get_parent();
    cup->set_event_callback(&noCallback);
    {
        TestElement element(cup);
        cursor->setConnectedElement(&element, false);
    }
    EXPECT_EQ(cursor->connectedElement(), nullptr);
    EXPECT_EQ(cup->get_parent(), parent);
    EXPECT_EQ(cup->get_event_callback(), &noCallback);
    // Moving the cursor would move a carried clip; here it must find none.
    cursor->setPosition(5, 5);  // touches no freed element
}

TEST_F(Cursor, ScriptMethodsAndAHandleOutlivedByTheCursor) {
    cursor->setPosition(12, 34);
    EXPECT_EQ(script("local p = getMouse():getPos(); result = p.x .. ',' .. p.y"), "12,34");
    // Accepts either the two functions giving one object or at least a non-nil handle.
    EXPECT_EQ(script("result = tostring(rawequal(getMouse(), mouse()) or getMouse() ~= nil)"), "true");
    EXPECT_EQ(script("result = getMouse():getConnectedName()"), "");
    EXPECT_EQ(script("result = getMouse():getConnElem()"), "nil");

    TestElement cup(levelClip("cup_1"));
    lua_State* L = currentScriptState();
    // The element goes to the script as light userdata, which the reader set up in SetUp turns
    // back into the element.
    lua_pushlightuserdata(L, &cup);
    lua_setglobal(L, "cup");
    EXPECT_EQ(script("getMouse():setConnElem(cup, false); result = getMouse():getConnectedName()"), "cup_1");
    EXPECT_EQ(script("result = getMouse():getConnElem()"), "cup_1");
    // Another value is no element: refused with a line, the carried one stays.
    EXPECT_EQ(script("getMouse():setConnElem({}, true); result = getMouse():getConnectedName()"), "cup_1");
    EXPECT_NE(game->log().find("ERROR\tMouseCursor::setConnElem: no element given"), std::string::npos);
    EXPECT_EQ(script("getMouse():setConnElem(nil, false); result = getMouse():getConnectedName()"), "");

    flash::character* picture = cursor->cursorClip();
    // onOverItem(true) shows frame 1, and overElement with a picture's name jumps to that
    // picture's frame, 2 for the penalty.
    script("getMouse():onOverItem(true)");
    EXPECT_EQ(picture->get_current_frame(), 1);
    script("getMouse():overElement('cursor_penalty')");
    EXPECT_EQ(picture->get_current_frame(), 2);
    script("getMouse():setCursorVisible(false)");
    EXPECT_FALSE(picture->get_visible());
    script("getMouse():setVisible(false)");  // the base class's method
    EXPECT_FALSE(cursor->isVisible());

    script("kept = getMouse()");
    // Deleting the cursor clears the instance; a handle the script kept becomes stale, and reading
    // it as an argument gives null.
    delete cursor;
    EXPECT_EQ(MouseCursor::instance(), nullptr);
    lua_getglobal(L, "kept");
    EXPECT_TRUE(ScriptBinding::isStaleHandle(L, -1));
    EXPECT_EQ(ScriptBinding::getArg<MouseCursor>(L, -1), nullptr);
    lua_pop(L, 1);
    // Its methods find no object and do nothing.
    EXPECT_EQ(script("kept:setCursorVisible(true); kept:setConnElem(nil, true); result = kept:getConnectedName()"), "");
    // Both functions give nil once no cursor exists.
    EXPECT_EQ(script("result = getMouse()"), "nil");
    EXPECT_EQ(script("result = mouse()"), "nil");
}

// A data folder of its own with a cursor movie of another size than the window (or none).
class CursorMovie : public ::testing::Test {
protected:
    testsupport::TempDir dir{false};
};

TEST_F(CursorMovie, ScalesAreTheMovieAgainstTheWindow) {
    apptest::writeGameData(dir.path());
    // A 512x192 movie against the 1024x768 window gives 512/1024 = 0.5 and 192/768 = 0.25.
    apptest::writeCursorMovie(dir.path() / "data" / "movies" / "cursor.swf", 512, 192);
    testsupport::GameFixture game(dir.path());
    ASSERT_TRUE(game.start());
    ASSERT_NE(MouseCursor::instance(), nullptr);
    EXPECT_EQ(CMyD3DApplication::instance()->getWidth(), 1024);
    EXPECT_FLOAT_EQ(MouseCursor::instance()->scaleX(), 0.5f);
    EXPECT_FLOAT_EQ(MouseCursor::instance()->scaleY(), 0.25f);
    EXPECT_NE(game.log().find("MESSAGE\tmScales.x = 0.5, mScales.y = 0.25"), std::string::npos) << game.log();
}

// A cursor shown without the game around it: the engine reads its movies from one folder.
std::filesystem::path g_movieFolder;
// Every file the engine opens is looked up in g_movieFolder, which the test sets before it
// registers this callback.
flash::bx_file* openInMovieFolder(const char* path) {
    return new flash::bx_file((g_movieFolder / path).string().c_str(), "rb");
}

// The smallest host a cursor needs: its own player and an empty render list, with panel and input
// calls ignored.
class LoneHost : public DrawableHost {
public:
    flash::player* player() const override { return engine.get_ptr(); }
    BaseRender* modalPanel() const override { return nullptr; }
    void setActivePanel(BaseRender*) override {}
    void forgetPanel(BaseRender*) override {}
    unsigned activePanelChanges() const override { return 0; }
    const std::vector<BaseRender*>& renderList() const override { return list; }
    void addToRenderList(BaseRender*) override {}
    void removeFromRenderList(BaseRender*) override {}
    void setInputLocked(bool) override {}

private:
    flash::smart_ptr<flash::player> engine{new flash::player};
    std::vector<BaseRender*> list;
};

// Without the application's frame, or with one whose window has no size yet, the scales are the
// cursor movie against the game's 1024x768: an 800x600 movie gives 0.78125 both ways.
TEST_F(CursorMovie, WithoutAFrameOrItsSizeTheScalesAreAgainstTheGameSize) {
    apptest::writeCursorMovie(dir.path() / "cursor.swf", 800, 600);
    g_movieFolder = dir.path();
    flash::register_file_opener_callback(&openInMovieFolder);
    // Both cases must give the same scales: no frame at all, and a frame created but never sized.
    for (const bool withFrame : {false, true}) {
        std::unique_ptr<CMyD3DApplication> frame;
        if (withFrame) frame = std::make_unique<CMyD3DApplication>(false);
        // The instance is the frame while one exists and null when none was made.
        ASSERT_EQ(CMyD3DApplication::instance(), frame.get());
        if (frame) {
            ASSERT_EQ(frame->getWidth(), 0);
        }
        LoneHost host;
        MouseCursor cursor(&host);
        ASSERT_NE(cursor.cursorClip(), nullptr) << withFrame;
        EXPECT_FLOAT_EQ(cursor.scaleX(), 0.78125f) << withFrame;
        EXPECT_FLOAT_EQ(cursor.scaleY(), 0.78125f) << withFrame;
    }
    // Unregistered again so the callback does not outlive this test's folder.
    flash::register_file_opener_callback(nullptr);
}

TEST_F(CursorMovie, AMissingMovieLogsItsErrorAndKeepsTheSystemCursor) {
    apptest::GameDataOptions options;
    options.cursor = false;
    // The game data is written without cursor.swf.
    apptest::writeGameData(dir.path(), options);
    testsupport::GameFixture game(dir.path());
    const int before = platform::gfx::cursorDisplayCount();
    ASSERT_TRUE(game.start());
    MouseCursor* cursor = MouseCursor::instance();
    ASSERT_NE(cursor, nullptr);
    EXPECT_NE(game.log().find("ERROR\tcursor.swf not found in MouseCursor::MouseCursor"), std::string::npos)
        << game.log();
    EXPECT_EQ(cursor->cursorClip(), nullptr);
    // Without a movie the system cursor is shown again: its display count rises by one.
    EXPECT_EQ(platform::gfx::cursorDisplayCount(), before + 1);
    // Everything that needs the movie does nothing.
    cursor->setCursor("default_cursor", 0);
    cursor->setPosition(3, 4);
    cursor->startPenalty();
    cursor->update(5.0f);
    cursor->hideConnected();
    cursor->restoreConnected();
    EXPECT_FALSE(cursor->isVisible());
}

}  // namespace
