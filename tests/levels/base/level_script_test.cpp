// The script classes "BaseLevel", "BaseElement" and "ElementTransform" and the element
// constants, called from Lua on the demo room.
#include <cmath>

#include "particles/particle_effect.h"
#include "script/script_binding.h"
#include "tests/levels/level_fixture.h"

namespace leveltest {
namespace {


// Each test starts with the room reachable from Lua as the global "lvl" and its "cup" element as
// the global "cup". The tests drive the bindings through Lua strings and then check the C++
// objects directly.
class ScriptClasses : public CupTest {
protected:
    void SetUp() override {
        CupTest::SetUp();
        lua_State* L = currentScriptState();
        // The room is pushed as a BaseLevel*, so Lua reaches it through the BaseLevel binding
        // whatever the room's own type is.
        ScriptBinding::push(L, static_cast<BaseLevel*>(room));
        lua_setglobal(L, "lvl");
        // Asserting here stops the test when the lookup script fails, so no later luaString call
        // runs against a missing "cup" global.
        ASSERT_EQ(runLua("cup = lvl:getElementByName('cup')"), 0);
    }
    // The matrix is read again on every call, so each check sees the effect of the Lua calls made
    // just before it.
    const flash::matrix& matrix() const { return cup->getCharacter()->get_matrix(); }
};

TEST_F(ScriptClasses, TheConstantsHaveTheirValues) {
    const std::pair<const char*, const char*> constants[] = {
        {"eiLeftClick", "0"}, {"eiRightClick", "1"}, {"eiRollOver", "2"}, {"eiRollOut", "3"},
        {"eiPlayingEnd", "4"}, {"eiUpdate", "5"},   {"fsFadeIn", "0"},   {"fsFadeOut", "1"},
    };
    // Values are compared as the strings luaString returns ("0", not 0), and the constant's name
    // is streamed so a failure says which entry broke.
    for (const auto& [name, value] : constants) EXPECT_EQ(luaString(name), value) << name;
}

TEST_F(ScriptClasses, ElementMethodsReadAndMoveTheClip) {
    EXPECT_EQ(luaString("cup:getName()"), "cup");
    EXPECT_EQ(luaString("cup:getNameChar()"), "cup");
    // rotate takes degrees, so rotate(90) is read back as 1.5707963 radians, which is pi/2.
    runLua("cup:scale(2) cup:rotate(90)");
    EXPECT_NEAR(matrix().get_x_scale(), 2.0f, 1e-5f);
    EXPECT_NEAR(matrix().get_y_scale(), 2.0f, 1e-5f);
    EXPECT_NEAR(matrix().get_rotation(), 1.5707963f, 1e-5f);
    EXPECT_NEAR(std::stof(luaString("cup:getRotate()")), 1.5707963f, 1e-5f);
    EXPECT_NEAR(std::stof(luaString("cup:getScale()")), 2.0f, 1e-5f);
    // After scale(2), scale(0.5) leaves an x scale of 0.5 and not 1, so scale sets the scale
    // rather than multiplying it. It also leaves the earlier 90 degree rotation at 0.
    runLua("cup:scale(0.5)");
    EXPECT_NEAR(matrix().get_rotation(), 0.0f, 1e-6f);
    EXPECT_NEAR(matrix().get_x_scale(), 0.5f, 1e-6f);
    // The matrix holds twentieths of a pixel: 12.5 becomes 250 and 40 becomes 800, and getPos
    // divides back to 12.5 and 40.
    runLua("cup:setPos(Vec2(12.5, 40)) p = cup:getPos()");
    EXPECT_FLOAT_EQ(matrix().m_[0][2], 250.0f);
    EXPECT_FLOAT_EQ(matrix().m_[1][2], 800.0f);
    EXPECT_EQ(luaString("p.x"), "12.5");
    EXPECT_EQ(luaString("p.y"), "40");
    // A number beyond the float range becomes 0.
    runLua("cup:setPos(Vec2(1e300, 3))");
    EXPECT_EQ(matrix().m_[0][2], 0.0f);
    // The in-range y still becomes 3 * 20 = 60, so only the coordinate that overflows is zeroed.
    EXPECT_FLOAT_EQ(matrix().m_[1][2], 60.0f);
    // 5 is eiUpdate, the last id in the constants test, so it is accepted; 6 lies past the last id
    // and is refused with false.
    EXPECT_EQ(luaString("cup:setEventListener(5, 'on_tick')"), "true");
    EXPECT_EQ(luaString("cup:setEventListener(6, 'x')"), "false");
    EXPECT_EQ(cup->getScript(eiUpdate), "on_tick");
    runLua("cup:setEffect('test')");
    ASSERT_NE(cup->getEffect(), nullptr);
    EXPECT_EQ(cup->getEffect()->name(), "test");
    // An empty effect name removes the effect instead of looking one up.
    runLua("cup:setEffect('')");
    EXPECT_EQ(cup->getEffect(), nullptr);
}

TEST_F(ScriptClasses, TransformsAreMadeSetAndKeptByTheirElement) {
    // translate stores the delta in twentieths (1, 2 becomes 20, 40). translateTo sets the target
    // x to 3 * 20 = 60, zeroes the y that overflows the float range, and marks the target as
    // absolute.
    ASSERT_EQ(runLua("t = ElementTransform() t:translate(Vec2(1, 2)) t:translateTo(Vec2(3, 1e300)) "
                     "t.mSpeed = Vec3(1, 2, 3) t.mAcceleration = Vec3(4, 5, 6) cup:addTransform(t) "
                     "cup:addTransform(ElementTransform())"),
              0);
    ASSERT_EQ(cup->getTransforms().size(), 2u);
    // Transforms are kept in the order they were added, so index 0 is t.
    const ElementTransform& t = cup->getTransforms()[0];
    EXPECT_FLOAT_EQ(t.deltaX, 20.0f);
    EXPECT_FLOAT_EQ(t.deltaY, 40.0f);
    EXPECT_FLOAT_EQ(t.targetMatrix.m_[0][2], 60.0f);
    EXPECT_EQ(t.targetMatrix.m_[1][2], 0.0f);
    EXPECT_TRUE(t.anyFlag(ElementTransform::kAbsoluteTarget));
    EXPECT_FLOAT_EQ(t.mSpeed[2], 3.0f);
    EXPECT_FLOAT_EQ(t.mAcceleration[0], 4.0f);
    // The Lua value t can still be read after addTransform has handed it to the element.
    EXPECT_EQ(luaString("t.mSpeed.y"), "2");
    const ElementTransform& fresh = cup->getTransforms()[1];
    // A transform made with no arguments has a duration of 1 and no flags set.
    EXPECT_FLOAT_EQ(fresh.duration, 1.0f);
    EXPECT_EQ(fresh.getFlags(), 0);
    runLua("cup:clearTransforms()");
    EXPECT_TRUE(cup->getTransforms().empty());
}

TEST_F(ScriptClasses, LevelMethodsActOnTheLevel) {
    EXPECT_EQ(luaString("lvl:getName()"), "room");
    EXPECT_EQ(luaString("lvl:getElementByName('nobody')"), "nil");
    EXPECT_EQ(luaString("lvl:getElementByName('door'):getName()"), "door");
    EXPECT_EQ(luaString("lvl:getWinEffect()"), "on_win_effect");
    // Slots 0 and 1 are fsFadeIn and fsFadeOut; slot 2 lies outside them, stores nothing and reads
    // back as "".
    runLua("lvl:setScriptOnFade('a = 1', 0) lvl:setScriptOnFade('b = 1', 1) lvl:setScriptOnFade('c = 1', 2)");
    EXPECT_EQ(room->getFadeScript(fsFadeIn), "a = 1");
    EXPECT_EQ(room->getFadeScript(fsFadeOut), "b = 1");
    EXPECT_EQ(room->getFadeScript(2), "");
    // Passing nil clears the fade-in script.
    runLua("lvl:setScriptOnFade(nil, 0)");
    EXPECT_EQ(room->getFadeScript(fsFadeIn), "");
    runLua("lvl:scale(2, 0, 0)");
    EXPECT_FLOAT_EQ(room->getRoot()->get_root_movie()->get_matrix().get_x_scale(), 2.0f);
    // With the two zero arguments, the root movie's x translation stays 0 while its x scale
    // becomes 2.
    EXPECT_FLOAT_EQ(room->getRoot()->get_root_movie()->get_matrix().m_[0][2], 0.0f);
    runLua("lvl:scaleAtTime(1, 0.5, 0.5, 4)");
    // The last argument of scaleAtTime, 4, is read back as the scale duration.
    EXPECT_FLOAT_EQ(room->getScaleDuration(), 4.0f);
    runLua("lvl:setVisible(false)");
    EXPECT_FALSE(room->isVisible());
    runLua("lvl:setVisible(true)");
}

TEST_F(ScriptClasses, AnEmptyWinEffectMakesTheNextWinLeaveAtOnce) {
    room->startChapter();
    runLua("lvl:setWinEffect('')");
    EXPECT_EQ(luaString("lvl:getWinEffect()"), "");
    // nil is accepted as well and is stored as an empty win effect.
    runLua("lvl:setWinEffect(nil)");
    EXPECT_EQ(room->getWinEffect(), "");
    room->complete = true;
    // With an empty win effect, a single update of the completed room is enough to start the
    // fade-out.
    room->update(0.1f);
    EXPECT_TRUE(room->anyFlag(BaseLevel::kFlagFadingOut));
    // The check also passes when no sound was played at all.
    EXPECT_TRUE(sounds.empty() || sounds.back().name != "mini_game_complete");
}

TEST_F(ScriptClasses, WrongObjectsAndClipLessElementsDoNothing) {
    const flash::matrix before = matrix();
    // The methods are called with "." and a wrong self (a Vec2 or nil). They must raise no Lua
    // error, leave the clip untouched, return 0 for numbers and return nil for names.
    ASSERT_EQ(runLua("v = Vec2(1, 2) cup.setPos(v, Vec2(50, 50)) cup.scale(v, 3) cup.rotate(nil, 30) "
                     "r = cup.getScale(v) lvl.scale(v, 2, 0, 0) n = lvl.getName(v)"),
              0);
    EXPECT_FLOAT_EQ(matrix().m_[0][2], before.m_[0][2]);
    EXPECT_FLOAT_EQ(matrix().get_x_scale(), before.get_x_scale());
    EXPECT_EQ(luaString("r"), "0");
    EXPECT_EQ(luaString("n"), "nil");
    EXPECT_FLOAT_EQ(room->getRoot()->get_root_movie()->get_matrix().get_x_scale(), 1.0f);
    // The curtain has no clip: numbers read 0 and moves change nothing.
    runLua("c = lvl:getElementByName('curtain') c:setPos(Vec2(5, 5)) c:scale(2) c:rotate(10)");
    // The name still reads back because the element keeps it, while every number read from the
    // missing clip is 0.
    EXPECT_EQ(luaString("c:getScale()"), "0");
    EXPECT_EQ(luaString("c:getRotate()"), "0");
    EXPECT_EQ(luaString("c:getPos().x"), "0");
    EXPECT_EQ(luaString("c:getName()"), "curtain");
}

TEST_F(ScriptClasses, AHandleKeptAfterItsLevelIsDeletedReadsNil) {
    runLua("kept = lvl:getElementByName('door') kept_level = lvl");
    EXPECT_EQ(luaString("kept:getName()"), "door");
    // All three pointers to the freed room are cleared, so nothing in the test goes on referring
    // to it.
    release(room);
    room = nullptr;
    current.level = nullptr;
    EXPECT_EQ(luaString("kept:getName()"), "nil");
    EXPECT_EQ(luaString("kept_level:getName()"), "nil");
    // Moving a dead handle neither raises a Lua error nor touches anything.
    EXPECT_EQ(runLua("kept:setPos(Vec2(1, 1)) kept:rotate(5) kept_level:scale(2, 0, 0)"), 0);
}

}  // namespace
}  // namespace leveltest
