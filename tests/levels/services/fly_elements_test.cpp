// The fly elements on clips of a movie made here: a turn flight's fade, swell and turn by the
// step, its end hiding the clip and its owner's; a clip paused at "start_hide" and resumed; the
// busy rule; contour flights home under plain, scaled and turned parents; anim flights that stop
// or loop; the frame advancing them and a level start clearing them.
#include <cmath>
#include <string>
#include <vector>

#include "app/mouse_cursor.h"
#include "flash/movie/sprite_instance.h"
#include "levels/services/fly_elements.h"
#include "levels/services/level_manager.h"
#include "tests/levels/level_fixture.h"
#include "tools/swfwriter/movie_writer.h"
#include "tools/swfwriter/shape.h"
#include "vfs/vfs_manager.h"

namespace leveltest {
namespace {

// Twips per pixel. Positions in the movie are written in twips, and the tests read world matrices
// in twips.
constexpr int kTwips = 20;
constexpr float kTolerance = 1e-3f;
// Used only for the 45-degree parent, kPi / 4.
constexpr float kPi = 3.14159265f;

// The square is placed at depth 1, then one frame is written for each of `frames`. The pause label
// goes on frame index labelAt (−1 means none), and when stopAtEnd is set, the stop action goes on
// the last frame. Both are written before that frame's show_frame.
uint16_t clipSprite(swf::MovieWriter& movie, uint16_t shape, int frames, int labelAt, bool stopAtEnd) {
    swf::SpriteWriter s = movie.sprite();
    s.place_object2(swf::PlaceObject::place(1, shape));
    for (int i = 0; i < frames; ++i) {
        if (i == labelAt) s.frame_label(levels::TurnFlyElement::kPauseLabel);
        if (stopAtEnd && i == frames - 1) s.do_action({0x07, 0x00});  // stop, end
        s.show_frame();
    }
    return movie.define_sprite(s);
}

// Places the clip at a pixel position and converts it to twips: x 100 becomes 2000.
void place(swf::MovieWriter& movie, uint16_t depth, uint16_t id, const char* name, int x, int y) {
    swf::PlaceObject p = swf::PlaceObject::place(depth, id);
    p.name = name;
    p.matrix = swf::Matrix::translation(x * kTwips, y * kTwips);
    movie.place_object2(p);
}

// "plain" (1 frame), "owned" (1 frame), "hider" (5 frames, "start_hide" on frame 2), "short"
// (2 frames, the label on frame 1), "looper" (3 frames, no stop), "stopper" (3 frames, stops on
// its last) and "holder" (at 200, 150) holding "piece" (2 frames, at 50, 40 in it).
std::string flyMovie() {
    swf::MovieWriter movie(8);
    // The stage is 1024 × 768 pixels, written in twips.
    movie.frame_rect({0, 1024 * kTwips, 0, 768 * kTwips});
    movie.frame_rate(30);
    // One 20 × 20 pixel red square is shared by every clip.
    const uint16_t square = movie.define_shape(swf::filled_rect(0, 0, 20 * kTwips, 20 * kTwips, {255, 0, 0, 255}));
    const uint16_t one = clipSprite(movie, square, 1, -1, false);
    const uint16_t hider = clipSprite(movie, square, 5, 2, false);
    const uint16_t two = clipSprite(movie, square, 2, 1, false);
    const uint16_t looper = clipSprite(movie, square, 3, -1, false);
    const uint16_t stopper = clipSprite(movie, square, 3, -1, true);
    const uint16_t piece = clipSprite(movie, square, 2, -1, true);
    // holder sits at (200, 150) and holds piece at (50, 40). Under an unscaled, unturned holder,
    // piece's world origin is (250, 190) pixels.
    swf::SpriteWriter holder = movie.sprite();
    swf::PlaceObject p = swf::PlaceObject::place(1, piece);
    p.name = "piece";
    p.matrix = swf::Matrix::translation(50 * kTwips, 40 * kTwips);
    holder.place_object2(p);
    holder.show_frame();
    const uint16_t holderId = movie.define_sprite(holder);
    // Each clip has its own depth, from 1 to 7.
    place(movie, 1, one, "plain", 100, 100);
    place(movie, 2, one, "owned", 120, 100);
    place(movie, 3, hider, "hider", 300, 100);
    place(movie, 4, two, "short", 340, 100);
    place(movie, 5, looper, "looper", 400, 100);
    place(movie, 6, stopper, "stopper", 440, 100);
    place(movie, 7, holderId, "holder", 200, 150);
    movie.show_frame();
    movie.end();
    const swf::Bytes bytes = movie.finish_fws();
    return std::string(bytes.begin(), bytes.end());
}

class Flights : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // The movie is written into the level folder of the game that LevelGame runs.
        testsupport::writeFile(LevelGame::instance()->folder() / "data" / "levels" / "flytest.swf", flyMovie());
        // The game listed its folders at start-up.
        ASSERT_TRUE(VFS::VFSManager::instance()->rescan("data\\levels"));
        // The top level's description points FileName at the movie just written, so clip() finds
        // the clips by the names given in flyMovie.
        level = topLevel("flytest", description("flytest", stringKey("FileName", "flytest.swf")));
        current.level = level;
        manager = FlyElementsManager::instance();
        ASSERT_NE(manager, nullptr);
        // Flights left over from an earlier test are cleared before each test starts.
        manager->clear();
    }
    void TearDown() override {
        // Flights are cleared before the level goes, so no flight is still holding that level's
        // clips.
        if (manager) manager->clear();
        LevelTest::TearDown();
    }
    flash::sprite_instance* sprite(const std::string& name) {
        return flash::cast_to<flash::sprite_instance>(clip(level, name));
    }
    // Moves a clip on by one frame, as the level's movie does.
    static void step(flash::sprite_instance* s, int frames = 1) {
        for (int i = 0; i < frames; ++i) s->advance(0.0f);
    }
    // This is the alpha factor of the colour transform: 1 is opaque. Turn flights lower it and
    // ending a flight puts it back to 1.
    static float alphaOf(const flash::character* c) { return c->get_cxform().m_[3][0]; }

    TestLevel* level = nullptr;
    FlyElementsManager* manager = nullptr;
};

TEST_F(Flights, TheManagerIsCreatedAtStartUpAndAdvancedByTheFrame) {
    // The frame advances the same manager that app::flyElements() returns.
    EXPECT_EQ(app::flyElements(), manager);
    flash::character* plain = clip(level, "plain");
    ASSERT_TRUE(manager->addTurnFly(plain, true, false));
    LevelGame::instance()->game().skipLogos();
    // The first step runs at t = 0 (alpha 1), the second fades.
    LevelGame::instance()->game().runFrames(2);
    EXPECT_LT(alphaOf(plain), 1.0f) << "the frame advanced the flight";
    manager->clear();
    // Clearing ends the flight and puts the alpha back to 1.
    EXPECT_FLOAT_EQ(alphaOf(plain), 1.0f);
}

TEST_F(Flights, ATurnFlightFadesAndSwellsOverOneSecondAndTurnsOnlyWithRotate) {
    constexpr float kStep = 0.25f;
    // After update k (t was 0.25 * (k - 1) before it): alpha 1 - t, scale 1 + |sin t|.
    const float alphas[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    const float scales[] = {1.0f, 1.247404f, 1.479426f, 1.681639f, 1.841471f};
    for (bool rotate : {true, false}) {
        SCOPED_TRACE(rotate ? "rotate" : "no rotate");
        flash::character* plain = clip(level, "plain");
        flash::character* owned = clip(level, "owned");
        plain->set_visible(true);
        owned->set_visible(true);
        // The owner lives only inside this loop pass. setOwnerOf links plain to it so that the end
        // of the flight hides owned too. The link is removed at the end of the pass, before the
        // owner goes out of scope.
        BaseElement owner(app::kElementHidden, "owner", "");
        owner.setCharacter(owned);
        levels::ClipOwner::setOwnerOf(plain, &owner);
        const flash::matrix saved = plain->get_matrix();
        ASSERT_TRUE(manager->addTurnFly(plain, rotate, false));
        // A one-frame clip has no pause to wait at, so its flight does not block.
        EXPECT_FALSE(manager->isBusy());
        for (int k = 0; k < 5; ++k) {
            manager->update(kStep);
            ASSERT_EQ(manager->count(), 1u) << "update " << k + 1 << ": the step at t = 1.0 still runs";
            const flash::matrix m = plain->get_matrix();
            EXPECT_NEAR(alphaOf(plain), alphas[k], kTolerance) << k;
            EXPECT_NEAR(m.get_x_scale(), scales[k], kTolerance) << k;
            EXPECT_NEAR(m.get_y_scale(), scales[k], kTolerance) << k;
            EXPECT_NEAR(m.get_rotation(), rotate ? kStep * static_cast<float>(k + 1) : 0.0f, kTolerance) << k;
            EXPECT_FLOAT_EQ(m.m_[0][2], saved.m_[0][2]) << "it stays where it is";
            EXPECT_TRUE(plain->get_visible());
        }
        // The sixth update takes t past one second. The flight ends and is removed in that same
        // update.
        manager->update(kStep);
        EXPECT_EQ(manager->count(), 0u) << "past one second it is done and deleted at once";
        EXPECT_FALSE(plain->get_visible());
        EXPECT_FALSE(owned->get_visible()) << "the owning element's clip is hidden too";
        // The end puts the alpha and the matrix back but leaves the clip hidden.
        EXPECT_FLOAT_EQ(alphaOf(plain), 1.0f);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(plain->get_matrix().m_[r][c], saved.m_[r][c]);
        levels::ClipOwner::setOwnerOf(plain, nullptr);
    }
}

TEST_F(Flights, AClipWithStartHidePausesThereBlockingAndAPressPlaysItToItsEnd) {
    flash::sprite_instance* hider = sprite("hider");
    ASSERT_NE(hider, nullptr);
    // The label is on frame index 2, counting from 0.
    ASSERT_EQ(hider->getLabeledFrame("start_hide"), 2);
    // One step moves the clip to frame 1, and adding the flight sends it back to frame 0.
    step(hider);
    ASSERT_TRUE(manager->addTurnFly(hider, true, false));
    EXPECT_EQ(hider->get_current_frame(), 0);
    EXPECT_TRUE(manager->isBusy());
    // A press before it reaches the label changes nothing: the clip still plays.
    manager->continueBlocking();
    struct Frame {
        int frame;
        int playState;
    };
    // After each step and update the clip is at frame 1 (playing), then frame 2 (playing, the
    // label reached), then held stopped at frame 2.
    const Frame toLabel[] = {{1, flash::character::PLAY}, {2, flash::character::PLAY}, {2, flash::character::STOP},
                             {2, flash::character::STOP}, {2, flash::character::STOP}};
    for (const Frame& f : toLabel) {
        step(hider);
        manager->update(0.1f);
        EXPECT_EQ(hider->get_current_frame(), f.frame);
        EXPECT_EQ(hider->get_play_state(), f.playState) << "it waits at the label, not starting over";
        EXPECT_TRUE(manager->isBusy());
        EXPECT_EQ(manager->count(), 1u);
    }
    const flash::matrix m = hider->get_matrix();
    EXPECT_NEAR(m.get_rotation(), 0.0f, kTolerance) << "an animated clip does not turn";
    EXPECT_NEAR(alphaOf(hider), 1.0f, kTolerance) << "nor fade";
    // After the pause, a press plays the clip on: frames 3 and 4, where it stays, because 4 is the
    // last of its five frames.
    manager->continueBlocking();
    const int toEnd[] = {3, 4, 4};
    for (size_t i = 0; i < 3; ++i) {
        step(hider);
        EXPECT_EQ(hider->get_current_frame(), toEnd[i]) << "it ends on its last frame";
    }
    EXPECT_TRUE(manager->isBusy()) << "until the manager's next update";
    manager->update(0.1f);
    EXPECT_EQ(manager->count(), 0u);
    EXPECT_FALSE(manager->isBusy());
    EXPECT_FALSE(hider->get_visible());
}

// `force` lets an add through while the manager is busy, and busy reflects only the most recently
// added flight.
TEST_F(Flights, OnlyTheLastFlightDecidesBusyAndBlockingRefusesAddsWithoutForce) {
    flash::character* hider = clip(level, "hider");
    flash::character* plain = clip(level, "plain");
    flash::character* piece = clip(level, "piece");
    flash::character* looper = clip(level, "looper");
    struct Add {
        const char* what;
        int kind;  // 0 turn, 1 contour, 2 anim
        flash::character* clip;
        bool force;
        size_t countAfter;
        bool busyAfter;
    };
    // The blocking hider makes the manager busy, and the three adds without force are refused. A
    // forced plain turn is added and clears busy, so the next contour goes in without force. A
    // forced hider makes it busy again, a forced anim clears it, and a null clip is refused even
    // when forced.
    const Add adds[] = {
        {"a blocking turn", 0, hider, false, 1, true},
        {"a turn, no force", 0, plain, false, 1, true},
        {"a contour, no force", 1, piece, false, 1, true},
        {"an anim, no force", 2, looper, false, 1, true},
        {"a forced turn (not blocking)", 0, plain, true, 2, false},
        {"a contour after it", 1, piece, false, 3, false},
        {"a forced blocking turn again", 0, hider, true, 4, true},
        {"a forced anim", 2, looper, true, 5, false},
        {"no clip", 2, nullptr, true, 5, false},
    };
    for (const Add& a : adds) {
        SCOPED_TRACE(a.what);
        if (a.kind == 0) manager->addTurnFly(a.clip, true, a.force);
        if (a.kind == 1) manager->addContourFly(a.clip, false, a.force);
        if (a.kind == 2) manager->addAnimFly(a.clip, a.force);
        EXPECT_EQ(manager->count(), a.countAfter);
        EXPECT_EQ(manager->isBusy(), a.busyAfter);
    }
    // A flight of a clip with only 2 frames does not pause, label or not.
    manager->clear();
    // "short" has its label on frame 1 of 2, and the flight still does not block.
    EXPECT_TRUE(manager->addTurnFly(clip(level, "short"), true, false));
    EXPECT_FALSE(manager->isBusy());
}

TEST_F(Flights, AContourFlightLandsHomeUnderPlainScaledAndTurnedParents) {
    MouseCursor* cursor = MouseCursor::instance();
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(cursor->cursorClip(), nullptr);
    struct Case {
        const char* what;
        float scale;
        float angle;
        // −1 puts the cursor 3 and 4 pixels off home, which is 5 pixels along the diagonal.
        int cursorX, cursorY;  // pixels; -1: 3 and 4 pixels off home
        // The most updates the case may take. Cases with drift must take exactly this many.
        int mostUpdates;
        // The parent moves after each update by this share of the piece's own step, backwards.
        float drift = 0.0f;
    };
    const Case cases[] = {
        {"plain parent", 1.0f, 0.0f, 400, 300, 25},
        {"parent scaled by 2", 2.0f, 0.0f, 400, 300, 25},
        {"parent scaled by 0.5", 0.5f, 0.0f, 400, 300, 25},
        {"parent turned by 45 degrees", 1.0f, kPi / 4.0f, 400, 300, 25},
        {"start within 5 pixels", 1.0f, 0.0f, -1, -1, 1},
        // Moving away faster than the piece flies, home never comes closer: it ends at once.
        {"parent moving away fast", 1.0f, 0.0f, 400, 300, 2, 2.0f},
        // Moving away at half its speed, it would need 50 steps: the cap ends it at 25.
        {"parent moving away slowly", 1.0f, 0.0f, 400, 300, 25, 0.5f},
    };
    flash::character* holder = clip(level, "holder");
    flash::sprite_instance* piece = sprite("piece");
    ASSERT_NE(piece, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        flash::matrix parent = holder->get_matrix();
        // Only the scale and rotation change, and the holder's translation is kept.
        parent.set_scale_rotation(c.scale, c.scale, c.angle);
        holder->set_matrix(parent);
        // The piece starts hidden on frame 0. A landed flight leaves it shown on frame 1.
        piece->goto_frame(0);
        piece->set_visible(false);
        const flash::matrix start = piece->get_matrix();
        // home is the piece's world position before the flight, which is where it must land.
        const flash::matrix home = piece->get_world_matrix();
        if (c.cursorX < 0)
            cursor->setPosition(static_cast<int>(home.m_[0][2] / kTwips) + 3, static_cast<int>(home.m_[1][2] / kTwips) + 4);
        else
            cursor->setPosition(c.cursorX, c.cursorY);
        // The step is a fixed share of the starting gap. With kStepShare at 1/25, an undisturbed
        // flight takes 25 updates.
        const float stepX = (home.m_[0][2] - cursor->cursorClip()->get_world_matrix().m_[0][2]) *
                            levels::ContourFlyElement::kStepShare;
        ASSERT_TRUE(manager->addContourFly(piece, false, false));
        EXPECT_TRUE(piece->get_visible()) << "shown at the cursor";
        EXPECT_FALSE(manager->isBusy());
        // The check that the piece starts at the pointer is made only under a plain parent.
        if (c.scale == 1.0f && c.angle == 0.0f) {
            const flash::matrix pointer = cursor->cursorClip()->get_world_matrix();
            EXPECT_NEAR(piece->get_world_matrix().m_[0][2], pointer.m_[0][2], kTolerance);
            EXPECT_NEAR(piece->get_world_matrix().m_[1][2], pointer.m_[1][2], kTolerance);
        }
        int updates = 0;
        // The cap of 100 only guards the loop. Every case must end well before it.
        while (manager->count() > 0 && updates < 100) {
            manager->update(1.0f / 30.0f);
            ++updates;
            flash::matrix moved = holder->get_matrix();
            // The holder moves back by drift × stepX each update, away from the flying piece.
            moved.m_[0][2] -= c.drift * stepX;
            holder->set_matrix(moved);
        }
        EXPECT_EQ(manager->count(), 0u) << "it never flies for ever";
        EXPECT_LE(updates, c.mostUpdates);
        if (c.drift > 0.0f) {
            EXPECT_EQ(updates, c.mostUpdates);
        }
        if (c.scale == 1.0f && c.angle == 0.0f && c.cursorX > 0 && c.drift == 0.0f) {
            EXPECT_EQ(updates, 25) << "1/25 of the way a frame";
        }
        // After landing, the local matrix is back to the start, the piece is visible, and it is on
        // frame 1.
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 3; ++col) EXPECT_FLOAT_EQ(piece->get_matrix().m_[r][col], start.m_[r][col]);
        EXPECT_TRUE(piece->get_visible());
        EXPECT_EQ(piece->get_current_frame(), 1);
        // The holder is reset to the identity matrix, so the cases after the first start with the
        // holder at the origin.
        holder->set_matrix(flash::matrix());
    }
}

TEST_F(Flights, AContourStepIsAShareOfTheWayWhateverTheStepAndRotateTurnsIt) {
    MouseCursor::instance()->setPosition(400, 300);
    flash::character* piece = clip(level, "piece");
    const flash::matrix home = piece->get_world_matrix();
    const flash::matrix pointer = MouseCursor::instance()->cursorClip()->get_world_matrix();
    // The second argument (rotate) is true, so the piece turns as it flies.
    ASSERT_TRUE(manager->addContourFly(piece, true, false));
    const float x0 = piece->get_world_matrix().m_[0][2];
    for (float dt : {0.0f, 0.5f}) {
        const float before = piece->get_world_matrix().m_[0][2];
        const float rotation = piece->get_matrix().get_rotation();
        manager->update(dt);
        // The x step is 0.04 of the starting gap for both dt values, so dt does not scale it. For
        // example, a gap of −3000 twips moves −120 twips per update.
        EXPECT_NEAR(piece->get_world_matrix().m_[0][2] - before, (home.m_[0][2] - pointer.m_[0][2]) * 0.04f, 0.01f);
        // The turn is 3 radians per second times dt: 0 for dt 0 and 1.5 for dt 0.5.
        EXPECT_NEAR(piece->get_matrix().get_rotation() - rotation, 3.0f * dt, kTolerance);
    }
    EXPECT_NE(piece->get_world_matrix().m_[0][2], x0);
}

TEST_F(Flights, AnAnimFlightEndsWhenItsClipStopsOrWrapsWithOneWarning) {
    struct Case {
        const char* clip;
        int warnings;
    };
    // stopper halts on its last frame and ends without a warning. looper wraps to frame 0 and logs
    // one warning that names it.
    for (const Case& c : {Case{"stopper", 0}, Case{"looper", 1}}) {
        SCOPED_TRACE(c.clip);
        flash::sprite_instance* s = sprite(c.clip);
        ASSERT_NE(s, nullptr);
        s->goto_frame(0);
        // The clip is stopped first, to show that addAnimFly itself sets it playing.
        s->set_play_state(flash::character::STOP, true);
        // The log length is noted so that only the warnings from this flight are counted.
        const size_t mark = LevelGame::instance()->game().log().size();
        ASSERT_TRUE(manager->addAnimFly(s, false));
        EXPECT_EQ(s->get_play_state(), flash::character::PLAY) << "the flight plays the clip";
        int updates = 0;
        while (manager->count() > 0 && updates < 20) {
            step(s);
            manager->update(0.1f);
            ++updates;
        }
        EXPECT_EQ(manager->count(), 0u);
        EXPECT_LE(updates, 4);
        const std::string log = LevelGame::instance()->game().log().substr(mark);
        EXPECT_EQ(count(log, "WARNING"), static_cast<size_t>(c.warnings)) << log;
        if (c.warnings) {
            EXPECT_NE(log.find("looper"), std::string::npos) << log;
        }
    }
}

TEST_F(Flights, DeletingFlightsEarlyRestoresTheirClips) {
    flash::character* plain = clip(level, "plain");
    flash::character* piece = clip(level, "piece");
    const flash::matrix plainMatrix = plain->get_matrix();
    const flash::matrix pieceMatrix = piece->get_matrix();
    // The cursor is placed far from the piece's home, so three updates surely move it.
    MouseCursor::instance()->setPosition(700, 500);
    ASSERT_TRUE(manager->addTurnFly(plain, true, false));
    ASSERT_TRUE(manager->addContourFly(piece, false, false));
    for (int i = 0; i < 3; ++i) manager->update(0.25f);
    ASSERT_NE(plain->get_matrix().m_[0][0], plainMatrix.m_[0][0]);
    ASSERT_NE(piece->get_matrix().m_[0][2], pieceMatrix.m_[0][2]);
    manager->clear();
    EXPECT_EQ(manager->count(), 0u);
    EXPECT_FLOAT_EQ(plain->get_matrix().m_[0][0], plainMatrix.m_[0][0]);
    EXPECT_FLOAT_EQ(alphaOf(plain), 1.0f);
    EXPECT_FLOAT_EQ(piece->get_matrix().m_[0][2], pieceMatrix.m_[0][2]);
    EXPECT_FLOAT_EQ(piece->get_matrix().m_[1][2], pieceMatrix.m_[1][2]);
}

TEST_F(Flights, ALevelStartClearsTheFlights) {
    ASSERT_TRUE(manager->addTurnFly(clip(level, "plain"), true, false));
    LevelManager* levels = LevelManager::instance();
    ASSERT_NE(levels, nullptr);
    // The room's own kind may not be built: the test kind stands in.
    const levels::LevelMaker earlier =
        levels::setLevelMaker("hidden", [](BaseLevel* parent) -> BaseLevel* { return new TestLevel(parent); });
    // Starting a level clears every flight, including the one added above.
    EXPECT_TRUE(levels->startLevel("room")) << logSince();
    EXPECT_EQ(manager->count(), 0u);
    // Clears the room, restores the earlier maker, and points the app's level control back at the
    // fixture's `current` for LevelTest's teardown.
    levels->clear();
    levels::setLevelMaker("hidden", earlier);
    app::setLevelControl(&current);
}

}  // namespace
}  // namespace leveltest
