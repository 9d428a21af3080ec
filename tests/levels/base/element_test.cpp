// Elements on the demo room's clips: the animation queue through the four script functions, the
// end-of-animation callback, the event scripts and the update function, effects and copies.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/mouse_cursor.h"
#include "input/input_event.h"
#include "particles/effect_mgr.h"
#include "particles/particle_effect.h"
#include "tests/levels/level_fixture.h"

namespace leveltest {
namespace {


// The room with its clips "cup_1" (at 250, 200 pixels) and "cup_2" (at 600, 250) as elements
// "cup" and "target", the room the current level.
class Elements : public CupTest {
protected:
    // The target element wraps clip cup_2 and is added to the room, so scripts can find it by name
    // and use it as the goal of set_anim and set_anim_ex.
    void SetUp() override {
        CupTest::SetUp();
        target = new BaseElement(0, "target", "");
        target->setCharacter(clip(room, "cup_2"));
        room->addElement(target);
        ASSERT_NE(target->getCharacter(), nullptr);
        // anim_end is the Lua counter that every end script below increases, and ends() reads it
        // back.
        runLua("anim_end = 0");
    }
    // The translation is read in twips, the same unit as kCupX and kCupY.
    float x() const { return cup->getCharacter()->get_matrix().m_[0][2]; }
    float y() const { return cup->getCharacter()->get_matrix().m_[1][2]; }
    float scale() const { return cup->getCharacter()->get_matrix().get_x_scale(); }
    float rotation() const { return cup->getCharacter()->get_matrix().get_rotation(); }
    int ends() const { return std::stoi(luaString("anim_end")); }

    BaseElement* target = nullptr;
};

// Clip positions in pixels times twenty, matching the twips the matrix holds.
constexpr float kCupX = 250 * 20, kCupY = 200 * 20;
constexpr float kTargetX = 600 * 20, kTargetY = 250 * 20;

struct AnimationCase {
    const char* what;
    std::string call;
    // (time after the start, x, y, scale, rotation, alpha multiplier)
    std::vector<std::array<float, 6>> expect;
};

TEST_F(Elements, QueuedAnimationsPlayByTheirRecords) {
    const float kQuarter = 0.7853982f;  // 45 degrees
    // The rotation case asks for 90 degrees and a scale delta of 1 over 2 s. At 1 s that gives 45
    // degrees and scale 1.5, and at 2 s it gives 90 degrees and scale 2. A set_anim_new move of 10
    // is 200 twips, so after a quarter of 1 s it has moved 50.
    const AnimationCase cases[] = {
        {"duration 0 jumps to the end", "set_anim_new('cup', 10, 0, 0, 0, 0, 'anim_end = anim_end + 1')",
         {{0.1f, kCupX + 200, kCupY, 1, 0, 1}}},
        {"dx 10 over 1 s, linearly", "set_anim_new('cup', 10, 0, 0, 0, 1, 'anim_end = anim_end + 1')",
         {{0.25f, kCupX + 50, kCupY, 1, 0, 1}, {0.5f, kCupX + 100, kCupY, 1, 0, 1}, {1.0f, kCupX + 200, kCupY, 1, 0, 1}}},
        {"rotation and scale", "set_anim_new('cup', 0, 0, 90, 1, 2, 'anim_end = anim_end + 1')",
         {{1.0f, kCupX, kCupY, 1.5f, kQuarter, 1}, {2.0f, kCupX, kCupY, 2.0f, 2 * kQuarter, 1}}},
        {"toward the target clip", "set_anim('cup', 'target', 1, 'anim_end = anim_end + 1')",
         {{0.5f, (kCupX + kTargetX) / 2, (kCupY + kTargetY) / 2, 1, 0, 1}, {1.0f, kTargetX, kTargetY, 1, 0, 1}}},
        {"ex 1: x only", "set_anim_ex('cup', 'target', 1, 1, 'anim_end = anim_end + 1')",
         {{1.0f, kTargetX, kCupY, 1, 0, 1}}},
        {"ex 2: y only", "set_anim_ex('cup', 'target', 2, 1, 'anim_end = anim_end + 1')",
         {{1.0f, kCupX, kTargetY, 1, 0, 1}}},
        {"ex 3: both", "set_anim_ex('cup', 'target', 3, 1, 'anim_end = anim_end + 1')",
         {{0.5f, (kCupX + kTargetX) / 2, (kCupY + kTargetY) / 2, 1, 0, 1}, {1.0f, kTargetX, kTargetY, 1, 0, 1}}},
        {"alpha to 0", "set_color_anim('cup', 1, 1, 1, 0, 1, 'anim_end = anim_end + 1')",
         {{0.5f, kCupX, kCupY, 1, 0, 0.5f}, {1.0f, kCupX, kCupY, 1, 0, 0}}},
    };
    for (const AnimationCase& c : cases) {
        const flash::matrix startMatrix = cup->getCharacter()->get_matrix();
        const flash::cxform startColour = cup->getCharacter()->get_cxform();
        runLua("anim_end = 0");
        ASSERT_EQ(runLua(c.call), 0) << c.what;
        ASSERT_EQ(cup->animationCount(), 1u) << c.what;
        float time = 0;
        for (const auto& row : c.expect) {
            // Steps of at most 0.125 s add up exactly, so time lands on each row's time. The 1e-6
            // margin only protects the loop test.
            while (time < row[0] - 1e-6f) {
                const float step = std::min(0.125f, row[0] - time);  // exact in binary
                // updateAnimation returns true on every step that still has an animation,
                // including the step that finishes it. The zero-duration case jumps to the end on
                // its first step.
                EXPECT_TRUE(cup->updateAnimation(step)) << c.what;
                time += step;
            }
            EXPECT_NEAR(x(), row[1], 0.05f) << c.what << " at " << row[0];
            EXPECT_NEAR(y(), row[2], 0.05f) << c.what << " at " << row[0];
            EXPECT_NEAR(scale(), row[3], 1e-4f) << c.what << " at " << row[0];
            EXPECT_NEAR(rotation(), row[4], 1e-4f) << c.what << " at " << row[0];
            EXPECT_NEAR(cup->getCharacter()->get_cxform().m_[3][0], row[5], 1e-4f) << c.what << " at " << row[0];
        }
        EXPECT_EQ(cup->animationCount(), 0u) << c.what;
        EXPECT_EQ(ends(), 1) << c.what;
        // With the queue empty, a further step reports that nothing ran.
        EXPECT_FALSE(cup->updateAnimation(0.1f)) << c.what;
        // The clip is put back to its start matrix and colour after each case, so the next case
        // starts from kCupX and kCupY again.
        cup->getCharacter()->set_matrix(startMatrix);
        cup->getCharacter()->set_cxform(startColour);
    }
}

// The record each function queues, before any step: the moves toward a target are the target's
// translation minus the start's, the pixel moves are in twips, and only set_anim takes its deltas
// anew from the target when it starts.
TEST_F(Elements, EachFunctionQueuesItsDisplacementFromTheStart) {
    const struct {
        const char* call;
        float dx, dy;
        bool deltasFromTarget;
    } cases[] = {
        {"set_anim('cup', 'target', 1, '')", kTargetX - kCupX, kTargetY - kCupY, true},
        {"set_anim_ex('cup', 'target', 3, 1, '')", kTargetX - kCupX, kTargetY - kCupY, false},
        {"set_anim_ex('cup', 'target', 1, 1, '')", kTargetX - kCupX, 0, false},
        {"set_anim_ex('cup', 'target', 2, 1, '')", 0, kTargetY - kCupY, false},
        {"set_anim_new('cup', 10, -5, 0, 0, 1, '')", 200, -100, false},
        {"set_color_anim('cup', 1, 1, 1, 0, 1, '')", 0, 0, false},
    };
    for (const auto& c : cases) {
        // Clearing first leaves the call under test as the only queued record.
        cup->clearAnimations();
        ASSERT_EQ(runLua(c.call), 0) << c.call;
        const ElementAnimation* queued = cup->currentAnimation();
        ASSERT_NE(queued, nullptr) << c.call;
        // Every record stores the clip's matrix as it was at queue time: set_anim_new 10 and -5
        // become 200 and -100 twips.
        EXPECT_FLOAT_EQ(queued->startMatrix.m_[0][2], kCupX) << c.call;
        EXPECT_FLOAT_EQ(queued->dx, c.dx) << c.call;
        EXPECT_FLOAT_EQ(queued->dy, c.dy) << c.call;
        EXPECT_EQ(queued->deltasFromTarget, c.deltasFromTarget) << c.call;
    }
    cup->clearAnimations();
}

// A time that is not a finite number is 0: the animation ends on the next step and its end script
// runs, so nothing queued behind it and no win waits for ever.
TEST_F(Elements, ANonFiniteTimeEndsTheAnimationAtOnce) {
    const char* const calls[] = {
        "set_anim('cup', 'target', %s, 'anim_end = anim_end + 1')",
        "set_anim_ex('cup', 'target', 3, %s, 'anim_end = anim_end + 1')",
        "set_anim_new('cup', 10, 0, 0, 0, %s, 'anim_end = anim_end + 1')",
        "set_color_anim('cup', 1, 1, 1, 0, %s, 'anim_end = anim_end + 1')",
    };
    for (const char* call : calls) {
        // 0/0 is NaN and the two huge values are infinite. 1e300 is finite in Lua but does not fit
        // in a float, so all four end up in the same non-finite case.
        for (const char* time : {"0/0", "math.huge", "-math.huge", "1e300"}) {
            char text[160];
            // Each call has one %s, and the text buffer is large enough for the longest call.
            std::snprintf(text, sizeof text, call, time);
            runLua("anim_end = 0");
            ASSERT_EQ(runLua(text), 0) << text;
            ASSERT_EQ(cup->animationCount(), 1u) << text;
            room->update(0.1f);
            EXPECT_EQ(cup->animationCount(), 0u) << text;
            EXPECT_EQ(ends(), 1) << text;
            // The animating flag is checked after a second update, once the queue emptied on the
            // first.
            room->update(0.1f);
            EXPECT_FALSE(room->anyFlag(BaseLevel::kFlagAnimating)) << text;
            EXPECT_TRUE(std::isfinite(x()) && std::isfinite(y())) << text;
        }
    }
}

TEST_F(Elements, ExTakesTheTargetsRotationAndScaleByItsFlags) {
    flash::matrix turned = target->getCharacter()->get_matrix();
    // The target is set to scale 2 and rotation 0.5 rad, so flags 4 and 8 have something to copy.
    turned.set_scale_rotation(2.0f, 2.0f, 0.5f);
    target->getCharacter()->set_matrix(turned);
    runLua("set_anim_ex('cup', 'target', 4, 1, '')");
    // Steps until the queue is empty. Flag 4 copies only the rotation, so scale and x stay where
    // they were.
    while (cup->updateAnimation(0.25f)) {
    }
    EXPECT_NEAR(rotation(), 0.5f, 1e-4f);
    EXPECT_NEAR(scale(), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(x(), kCupX);
    runLua("set_anim_ex('cup', 'target', 8, 1, '')");
    while (cup->updateAnimation(0.25f)) {
    }
    // The scale delta is the target's scale: 1 + 2.
    EXPECT_NEAR(scale(), 3.0f, 1e-4f);
}

TEST_F(Elements, TwoQueuedAnimationsRunOneAfterTheOtherFromWhereTheFirstEnded) {
    runLua("set_anim_new('cup', 10, 0, 0, 0, 1, 'anim_end = anim_end + 1')");
    runLua("set_anim_new('cup', 0, 5, 0, 0, 1, 'anim_end = anim_end + 10')");
    // The second record only starts once the first has ended, and it starts from where the first
    // left the clip.
    ASSERT_EQ(cup->animationCount(), 2u);
    // Four quarter steps finish the first move: 10 px, which is 200 twips. The level still counts
    // as animating because the second record is waiting.
    for (int i = 0; i < 4; ++i) room->update(0.25f);
    EXPECT_FLOAT_EQ(x(), kCupX + 200);
    EXPECT_FLOAT_EQ(y(), kCupY);
    EXPECT_EQ(ends(), 1);
    EXPECT_TRUE(room->anyFlag(BaseLevel::kFlagAnimating));
    room->update(0.5f);
    EXPECT_FLOAT_EQ(x(), kCupX + 200);
    EXPECT_FLOAT_EQ(y(), kCupY + 50);
    room->update(0.5f);
    EXPECT_FLOAT_EQ(y(), kCupY + 100);
    // Both end scripts ran exactly once: 1 plus 10.
    EXPECT_EQ(ends(), 11);
    room->update(0.5f);
    EXPECT_FALSE(room->anyFlag(BaseLevel::kFlagAnimating));
}

TEST_F(Elements, AnimationsOfMissingElementsLevelsOrClipsDoNothing) {
    runLua("set_anim_new('nobody', 10, 0, 0, 0, 1, '')");
    runLua("set_anim('cup', 'nobody', 1, '')");
    runLua("set_anim_ex('cup', 'nobody', 3, 1, '')");
    // curtain is an element with no clip, so nothing is queued for it.
    runLua("set_anim_new('curtain', 10, 0, 0, 0, 1, '')");  // no clip
    EXPECT_EQ(cup->animationCount(), 0u);
    EXPECT_EQ(room->getElementByName("curtain")->animationCount(), 0u);
    // With no current level, the functions cannot look up an element, so nothing is queued.
    current.level = nullptr;
    runLua("set_anim_new('cup', 10, 0, 0, 0, 1, '')");
    EXPECT_EQ(cup->animationCount(), 0u);
    // A colour beyond the float range becomes 0.
    current.level = room;
    // With duration 0, a single step applies the colour right away.
    runLua("set_color_anim('cup', 1e300, 1, 1, 1, 0, '')");
    cup->updateAnimation(0.1f);
    EXPECT_EQ(cup->getCharacter()->get_cxform().m_[0][0], 0.0f);
}

TEST_F(Elements, TheEndOfAClipsAnimationRunsItsElementsScriptFour) {
    // Setting the script for slot eiPlayingEnd also installs endAnimCallback as the clip's stop
    // callback.
    ASSERT_TRUE(cup->setScriptCallback(eiPlayingEnd, "anim_end = anim_end + 1"));
    EXPECT_EQ(cup->getCharacter()->get_stop_callback(), &BaseElement::endAnimCallback);
    cup->getCharacter()->get_stop_callback()(cup->getCharacter());
    EXPECT_EQ(ends(), 1);
    // A clip owned by no element, or by a level, only logs.
    flash::character* candle = clip(room, "candle");
    // A clip with no element owner, and a button owned by the close-up level, do not run the
    // script. Each one logs exactly one warning naming the clip.
    BaseElement::endAnimCallback(candle);
    BaseLevel* closeup = room->getMinilevel(0);
    BaseElement::endAnimCallback(closeup->getZoomOutButton());
    EXPECT_EQ(ends(), 1);
    const std::string log = logSince();
    EXPECT_EQ(count(log, "\tWARNING\tin endAnimCallback not found element: candle\n"), 1u) << log;
    EXPECT_EQ(count(log, "\tWARNING\tin endAnimCallback not found element: ZoomOutBtn\n"), 1u) << log;
}

TEST_F(Elements, ScriptsAreStoredBelowSixAndTheUpdateFunctionRunsEveryFrame) {
    // Only slots 0 to 5 are stored. Anything outside that range is rejected and reads back as
    // empty.
    EXPECT_FALSE(cup->setScriptCallback(6, "x = 1"));
    EXPECT_FALSE(cup->setScriptCallback(-1, "x = 1"));
    EXPECT_EQ(cup->getScript(6), "");
    EXPECT_TRUE(cup->setScriptCallback(eiLeftClick, "clicked = true"));
    EXPECT_TRUE(cup->runScript(eiLeftClick));
    EXPECT_EQ(luaString("clicked"), "true");
    // on_tick records how many times it ran, the element's name and the step it was given.
    runLua("ticks = 0 function on_tick(e, dt) ticks = ticks + 1 tick_name = e:getName() tick_dt = dt end");
    room->update(0.25f);
    EXPECT_EQ(luaString("ticks"), "0");
    // For eiUpdate, the script is the name of a global function. Every room update calls it with
    // the element and the step, and it is not called before the slot is set.
    ASSERT_TRUE(cup->setScriptCallback(eiUpdate, "on_tick"));
    room->update(0.25f);
    room->update(0.5f);
    EXPECT_EQ(luaString("ticks"), "2");
    EXPECT_EQ(luaString("tick_name"), "cup");
    // tick_dt holds the last step, 0.5.
    EXPECT_EQ(luaString("tick_dt"), "0.5");
}

TEST_F(Elements, AnEffectFollowsItsClipAndAFinishedOneIsDetached) {
    cup->setEffect("test");
    particle::fxParticleEffect2D* effect = cup->getEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->name(), "test");
    // The effect is placed in pixels at the clip's position.
    EXPECT_FLOAT_EQ(effect->position().x, 250.0f);
    runLua("set_anim_new('cup', 10, 20, 0, 0, 0, '')");
    // The zero-duration move of 10 and 20 px is applied in this update, and the effect follows the
    // clip to 260 and 220.
    room->update(0.1f);
    EXPECT_FLOAT_EQ(cup->getEffect()->position().x, 260.0f);
    EXPECT_FLOAT_EQ(cup->getEffect()->position().y, 220.0f);
    cup->setEffect("");
    EXPECT_EQ(cup->getEffect(), nullptr);
    // An effect the manager stops lets go of the element.
    cup->setEffect("test");
    ASSERT_NE(cup->getEffect(), nullptr);
    // Stopping the effect makes the element drop its pointer, so getEffect returns null straight
    // away.
    cup->getEffect()->stop();
    EXPECT_EQ(cup->getEffect(), nullptr);
    // No clip, no effect.
    BaseElement bare(0, "bare", "");
    bare.setEffect("test");
    EXPECT_EQ(bare.getEffect(), nullptr);
}

TEST_F(Elements, ACopyHasEveryFieldButTheEffectAndAnOwnedClipLeavesWithItsElement) {
    cup->setScriptCallback(eiRollOver, "over = 1");
    cup->setExtra("extra");
    cup->addTransform(ElementTransform());
    runLua("set_anim_new('cup', 10, 0, 0, 0, 1, '')");
    cup->setEffect("test");
    BaseElement copy(*cup);
    EXPECT_EQ(copy.getName(), "cup");
    EXPECT_EQ(copy.getScript(eiRollOver), "over = 1");
    EXPECT_EQ(copy.getExtra(), "extra");
    EXPECT_EQ(copy.getTransforms().size(), 1u);
    EXPECT_EQ(copy.animationCount(), 1u);
    // A copy shares the original's clip, script, extra, transforms and queued animation, but it
    // starts with no effect, and the original keeps its own.
    EXPECT_EQ(copy.getCharacter(), cup->getCharacter());
    EXPECT_EQ(copy.getLevel(), room);
    EXPECT_EQ(copy.getEffect(), nullptr);
    EXPECT_NE(cup->getEffect(), nullptr);

    flash::character* candle = clip(room, "candle");
    flash::character* parent = candle->get_parent();
    ASSERT_NE(parent, nullptr);
    auto* owner = new BaseElement(2, "candle", "");
    owner->setCharacter(candle);
    // Because the element owns the clip, deleting the element removes the clip from the room.
    owner->setOwnsCharacter(true);
    delete owner;
    EXPECT_EQ(room->findCharacter("candle", false), nullptr);
}

}  // namespace
}  // namespace leveltest

namespace leveltest {
namespace {

class Carried : public CupTest {
protected:
    void SetUp() override {
        CupTest::SetUp();
        cursor = MouseCursor::instance();
        ASSERT_NE(cursor, nullptr);
        // Button 1 is the right button, and the left-press case copies this event with button 0.
        right.type = MOUSE_PRESSED;
        right.button = 1;
    }
    MouseCursor* cursor = nullptr;
    MouseEvent right;
};

TEST_F(Carried, ARightPressRunsTheCarriedElementsScriptOrGivesItBack) {
    cursor->setConnectedElement(cup, true);
    ASSERT_EQ(cursor->connectedElement(), cup);
    cup->setScriptCallback(eiRightClick, "right_clicks = (right_clicks or 0) + 1");
    MouseEvent left = right;
    left.button = 0;
    // The left press is not handled.
    EXPECT_FALSE(room->onInputEvent(&left));
    EXPECT_TRUE(room->onInputEvent(&right));
    // Once, though the room's close-up gets the press first.
    EXPECT_EQ(luaString("right_clicks"), "1");
    EXPECT_EQ(cursor->connectedElement(), cup);
    cup->setScriptCallback(eiRightClick, "");
    // With the script empty, the right press gives the element back. The cursor lets go of it, and
    // the clip is parented to the room's root movie again.
    EXPECT_TRUE(room->onInputEvent(&right));
    EXPECT_EQ(cursor->connectedElement(), nullptr);
    EXPECT_EQ(cup->getCharacter()->get_parent(), room->getRoot()->get_root_movie());
}

TEST_F(Carried, ALevelThatGoesTakesItsCarriedElementBackFromTheCursor) {
    cursor->setConnectedElement(cup, true);
    ASSERT_EQ(cursor->connectedElement(), cup);
    // Releasing the level disconnects the element it owns from the cursor.
    release(room);
    EXPECT_EQ(cursor->connectedElement(), nullptr);
}

TEST_F(Carried, TheCursorFadesTheElementAndReadsItFromScripts) {
    // fadeCarried(false) queues one fade to alpha 0 that is done within 0.3 s, and
    // fadeCarried(true) fades back to 1.
    cup->fadeCarried(false);
    ASSERT_EQ(cup->animationCount(), 1u);
    for (int i = 0; i < 3; ++i) cup->updateAnimation(0.1f);
    EXPECT_NEAR(cup->getCharacter()->get_cxform().m_[3][0], 0.0f, 1e-5f);
    cup->fadeCarried(true);
    for (int i = 0; i < 3; ++i) cup->updateAnimation(0.1f);
    EXPECT_NEAR(cup->getCharacter()->get_cxform().m_[3][0], 1.0f, 1e-5f);
    EXPECT_EQ(cup->carriedName(), "cup");
    EXPECT_EQ(cup->carriedClip(), cup->getCharacter());
    app::CarriedElementReader reader = app::carriedElementReader();
    ASSERT_NE(reader, nullptr);
    lua_State* L = currentScriptState();
    cup->pushScriptObject(L);
    // The reader takes the Lua value at the index given. For the element's own script object it
    // returns the element, and for any other userdata, such as a Vec2, it returns null.
    EXPECT_EQ(reader(L, -1), static_cast<app::CarriedElement*>(cup));
    // Each push is popped again so the Lua stack stays balanced.
    lua_pop(L, 1);
    runLua("v = Vec2(1, 2)");
    lua_getglobal(L, "v");
    EXPECT_EQ(reader(L, -1), nullptr);
    lua_pop(L, 1);
}

}  // namespace
}  // namespace leveltest
