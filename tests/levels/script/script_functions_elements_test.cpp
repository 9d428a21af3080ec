// The element functions of the level scripts on the demo room, and what every element and clip
// function does when its level, clip, element or minilevel is missing.
#include "app/mouse_cursor.h"
#include "flash/runtime/event_id.h"
#include "particles/particle_effect.h"
#include "tests/levels/script_functions_fixture.h"

namespace leveltest {
namespace {

// closeup() scans the minilevel slots in order and returns the first non-null level named exactly
// "closeup", or null if there is none.
class ElementFunctions : public ScriptFunctionTest {
protected:
    BaseLevel* closeup() const {
        for (int slot = 0; slot < BaseLevel::kMaxMinilevels; ++slot)
            if (BaseLevel* level = room->getMinilevel(slot); level && level->getName() == "closeup") return level;
        return nullptr;
    }
};

// Both scripts are stored as the given text. An unknown element name stores nothing anywhere,
// shown here by the book staying empty.
TEST_F(ElementFunctions, CallbacksAreStoredAsTheClickAndRightClickScripts) {
    runLua("set_callback_for_element('cup', 'clicked = 1') set_callback_for_element_r_click('cup', 'right = 1')");
    EXPECT_EQ(cup->getScript(eiLeftClick), "clicked = 1");
    EXPECT_EQ(cup->getScript(eiRightClick), "right = 1");
    runLua("set_callback_for_element('nobody', 'x = 1')");
    EXPECT_EQ(book->getScript(eiLeftClick), "");
}

// The vase is added directly to the close-up. The minilevel name must match exactly:
// 'no_such_minilevel', 'Closeup' and '' all leave its script empty, and only 'closeup' stores it.
TEST_F(ElementFunctions, CallbacksOfAMinilevelGoToEverySlotOfThatName) {
    BaseLevel* minilevel = closeup();
    ASSERT_NE(minilevel, nullptr);
    auto* vase = new BaseElement(BaseElement::kKindHidden, "vase", "");
    minilevel->addElement(vase);
    runLua("set_callback_for_element_ex('vase', 'v = 1', 'no_such_minilevel')");
    EXPECT_EQ(vase->getScript(eiLeftClick), "");
    runLua("set_callback_for_element_ex('vase', 'v = 1', 'Closeup') set_callback_for_element_ex('vase', 'v = 1', '')");
    EXPECT_EQ(vase->getScript(eiLeftClick), "");
    runLua("set_callback_for_element_ex('vase', 'v = 2', 'closeup')");
    EXPECT_EQ(vase->getScript(eiLeftClick), "v = 2");
    // An element of the level itself is not one of the minilevel's.
    runLua("set_callback_for_element_ex('cup', 'c = 1', 'closeup')");
    EXPECT_EQ(cup->getScript(eiLeftClick), "");
}

// Any Lua true value shows the clip, so 1 counts as true. An unknown clip writes one log line
// naming it, and it is the only ERROR.
TEST_F(ElementFunctions, VisibilityIsSetAndAMissingClipLogsOneError) {
    runLua("set_element_visible('cup_1', false)");
    EXPECT_FALSE(cup->getCharacter()->get_visible());
    runLua("set_element_visible('cup_1', 1)");
    EXPECT_TRUE(cup->getCharacter()->get_visible());
    runLua("set_element_visible('nobody', true)");
    EXPECT_EQ(count(logSince(), "set_element_visible nobody not found"), 1u);
    EXPECT_EQ(count(logSince(), "ERROR"), 1u);
}

TEST_F(ElementFunctions, ActivatingGivesTheLevelsCallbackAndARollOverWhenTheMouseIsOver) {
    // The room's click area covers the stage from its origin, where the engine's bounds test
    // and the pointer agree.
    flash::character* ch = clip(room, "clickarea");
    // The fireplace's callback is cleared first so its activation can be seen. The pointer is
    // moved to (440, 160), which is asserted not to be over it.
    flash::character* away = clip(room, "fireplace");
    away->set_event_callback(nullptr);
    room->onMouse(440, 160, 0);
    ASSERT_FALSE(away->is_mouse_over());
    // Activation installs the level's static event callback. Because the pointer is elsewhere, no
    // event is queued; deactivating sets the callback back to null.
    runLua("activate_element('fireplace', true)");
    EXPECT_EQ(away->get_event_callback(), &BaseLevel::levelEventCallback);
    EXPECT_TRUE(room->events.empty());
    runLua("activate_element('fireplace', false)");
    EXPECT_EQ(away->get_event_callback(), nullptr);
    ASSERT_TRUE(ch->is_mouse_over());
    // The click area is under the pointer, so activating it queues exactly one roll-over event for
    // its clip.
    runLua("activate_element('clickarea', true)");
    ASSERT_EQ(room->events.size(), 1u);
    EXPECT_EQ(room->events[0].first, ch);
    EXPECT_EQ(room->events[0].second, flash::HOST_EVENT_ROLL_OVER);
    // An unknown element writes one console line, not a log error.
    runLua("activate_element('nobody', true)");
    EXPECT_EQ(console.lines, std::vector<std::string>{"activate_element: not found nobody"});
}

// The result is true only while both the clip and the root movie are visible. Each hidden one is
// shown again before the next check, and an unknown clip gives false.
TEST_F(ElementFunctions, HintingNeedsTheClipAndItsRootVisible) {
    flash::character* root = flash::as_character(room->getRoot()->get_root_movie());
    EXPECT_EQ(luaString("can_be_hinted('cup_1')"), "true");
    cup->getCharacter()->set_visible(false);
    EXPECT_EQ(luaString("can_be_hinted('cup_1')"), "false");
    cup->getCharacter()->set_visible(true);
    root->set_visible(false);
    EXPECT_EQ(luaString("can_be_hinted('cup_1')"), "false");
    root->set_visible(true);
    EXPECT_EQ(luaString("can_be_hinted('nobody')"), "false");
}

// The new element is appended to the room's list with kind 14, no target and the room as its
// level. The returned Lua object answers getName.
TEST_F(ElementFunctions, ScriptElementsAreMadeInTheLevelOrTheFirstMinilevelOfThatName) {
    ASSERT_EQ(runLua("made = create_script_element('scripted')"), 0);
    BaseElement* made = room->getElements().back();
    EXPECT_EQ(made->getName(), "scripted");
    EXPECT_EQ(made->getKind(), 14);
    EXPECT_EQ(made->getTargetName(), "");
    EXPECT_EQ(made->getLevel(), room);
    EXPECT_EQ(luaString("made:getName()"), "scripted");
    BaseLevel* minilevel = closeup();
    ASSERT_NE(minilevel, nullptr);
    const size_t before = minilevel->getElements().size();
    // The _ex variant appends to the named minilevel instead. An unknown minilevel returns nil and
    // adds nothing, as the unchanged count below shows.
    ASSERT_EQ(runLua("inner = create_script_element_ex('inner', 'closeup')"), 0);
    ASSERT_EQ(minilevel->getElements().size(), before + 1);
    EXPECT_EQ(minilevel->getElements().back()->getName(), "inner");
    EXPECT_EQ(minilevel->getElements().back()->getKind(), 14);
    EXPECT_EQ(luaString("inner:getName()"), "inner");
    EXPECT_EQ(luaString("create_script_element_ex('x', 'nowhere')"), "nil");
    EXPECT_EQ(minilevel->getElements().size(), before + 1);
}

TEST_F(ElementFunctions, AnEmptyNameFindsNoElement) {
    // An element named '' can be made, but neither '' nor nil as a lookup name finds it, so its
    // click script stays empty.
    runLua("create_script_element('') set_callback_for_element('', 'x = 1') set_callback_for_element(nil, 'y = 1')");
    BaseElement* unnamed = room->getElements().back();
    EXPECT_EQ(unnamed->getName(), "");
    EXPECT_EQ(unnamed->getScript(eiLeftClick), "");
}

TEST_F(ElementFunctions, TheElementsEffectStartsAndStops) {
    // A name attaches an effect of that name, and an empty name removes the effect, leaving null.
    runLua("set_element_effect('cup', 'test')");
    ASSERT_NE(cup->getEffect(), nullptr);
    EXPECT_EQ(cup->getEffect()->name(), "test");
    runLua("set_element_effect('cup', '')");
    EXPECT_EQ(cup->getEffect(), nullptr);
}

TEST_F(ElementFunctions, AClipIsPutAtTheCursorAndAMissingOneLogsOneError) {
    MouseCursor* cursor = MouseCursor::instance();
    ASSERT_NE(cursor, nullptr);
    // The cursor's (33, 44) pixels become (660, 880) twips in the clip's translation, while its
    // scale of 3 is kept.
    cursor->setPosition(33, 44);
    flash::character* ch = cup->getCharacter();
    flash::matrix scaled = ch->get_matrix();
    scaled.set_scale_rotation(3.0f, 3.0f, 0.0f);
    ch->set_matrix(scaled);
    runLua("set_element_at_cursor('cup_1')");
    EXPECT_FLOAT_EQ(ch->get_matrix().m_[0][2], 33 * 20.0f);
    EXPECT_FLOAT_EQ(ch->get_matrix().m_[1][2], 44 * 20.0f);
    EXPECT_NEAR(ch->get_matrix().get_x_scale(), 3.0f, 1e-5f);
    // An unknown clip writes one log line naming it, and it is the only ERROR.
    runLua("set_element_at_cursor('nobody')");
    EXPECT_EQ(count(logSince(), "set_element_at_cursor nobody not found"), 1u);
    EXPECT_EQ(count(logSince(), "ERROR"), 1u);
}

// Every value-returning function pushes exactly one value, its default, when its object is
// missing: without a level, and with a level that lacks the clip, element or minilevel.
TEST_F(ElementFunctions, MissingObjectsGiveOneValueTheDefault) {
    struct Case {
        const char* call;
        const char* value;
    };
    // An unknown clip gives 0 from get_labeled_frame but -1 from get_current_frame. No argument,
    // nil and '' are answered like an unknown name.
    const Case missing[] = {
        {"get_current_frame('nobody')", "-1"},        {"get_frame_count('nobody')", "0"},
        {"get_labeled_frame('nobody', 'x')", "0"},    {"get_clip_pos('nobody').x", "0"},
        {"get_clip_pos('nobody').y", "0"},            {"get_clip_size('nobody').x", "0"},
        {"get_clip_size('nobody').y", "0"},           {"get_char_full_name('nobody')", "nil"},
        {"can_be_hinted('nobody')", "false"},         {"is_movie_playing('nobody')", "false"},
        {"create_script_element_ex('x', 'nowhere')", "nil"}, {"get_current_frame()", "-1"},
        {"get_clip_pos(nil).x", "0"}, {"get_char_full_name('')", "nil"}, {"can_be_hinted()", "false"},
    };
    // create_script_element needs a current level; without one it returns nil even when the named
    // minilevel exists.
    const Case noLevel[] = {{"create_script_element('x')", "nil"}, {"create_script_element_ex('x', 'closeup')", "nil"}};
    // Every missing case runs once with the room as current level and once with none.
    for (bool withLevel : {true, false}) {
        current.level = withLevel ? room : nullptr;
        for (const Case& c : missing) {
            std::string call = c.call;
            // For cases ending in ".x" or ".y", the field access is cut off so results() counts
            // what the function itself returns. For example, "get_clip_pos('nobody').x" becomes
            // "get_clip_pos('nobody')", and the count must be exactly 1.
            const size_t field = call.rfind(").");
            const std::string function = field == std::string::npos ? call : call.substr(0, field + 1);
            EXPECT_EQ(results(function).first, 1) << function << (withLevel ? "" : " without a level");
            EXPECT_EQ(luaString(call), c.value) << call << (withLevel ? "" : " without a level");
        }
    }
    for (const Case& c : noLevel) EXPECT_EQ(results(c.call), std::make_pair(1, std::string(c.value))) << c.call;
}

// The functions without a result do nothing and report nothing for missing objects, but for the
// three named reports; without a level those are silent too.
TEST_F(ElementFunctions, MissingObjectsAreSilentButForThreeReports) {
    // Every call names an unknown element, clip or minilevel, or leaves out its arguments. The
    // chunk runs as one, and it must finish without a Lua error.
    const char* const calls =
        "set_callback_for_element('nobody', 's') set_callback_for_element_r_click('nobody', 's') "
        "set_callback_for_element_ex('nobody', 's', 'closeup') set_callback_for_element_ex('cup', 's', 'nowhere') "
        "set_element_effect('nobody', 'test') play_movie_clip('nobody', false) play_movie_clip_ex('nobody', 0, 2) "
        "play_movie_clip_loop('nobody', 0, 2) goto_frame('nobody', 1) "
        "set_clip_pos('nobody', 1, 2) set_clip_pos_y('nobody', 2) set_character_pos('nobody', 'cup_1') "
        "set_character_pos('cup_1', 'nobody') show_text_at('t', 'nobody') set_fx_on_event('fx', 'nobody', 1) "
        "swap_depth('nobody', 'cup') swap_depth('cup', 'nobody') set_highest_depth('nobody') "
        "set_element_alpha('nobody', 0.5) set_element_rgba('nobody', createRGBA()) "
        "get_element_rgba('nobody', createRGBA()) set_callback_for_element() set_element_alpha()";
    // The saved matrix shows later that set_character_pos('cup_1', 'nobody') left the cup where it
    // was.
    const flash::matrix before = cup->getCharacter()->get_matrix();
    for (bool withLevel : {true, false}) {
        current.level = withLevel ? room : nullptr;
        // The log length is marked first so that only this round's output is compared.
        const size_t logMark = logSince().size();
        ASSERT_EQ(runLua(calls), 0);
        EXPECT_TRUE(console.lines.empty());
        EXPECT_EQ(logSince().size(), logMark) << logSince().substr(logMark);
        // These three calls are the reporters: two log errors and one console line from
        // activate_element, and nothing at all without a level.
        runLua("set_element_visible('nobody', true) set_element_at_cursor('nobody') activate_element('nobody', true)");
        const std::string reports = logSince().substr(logMark);
        EXPECT_EQ(count(reports, "ERROR"), withLevel ? 2u : 0u);
        EXPECT_EQ(count(reports, "set_element_visible nobody not found"), withLevel ? 1u : 0u);
        EXPECT_EQ(count(reports, "set_element_at_cursor nobody not found"), withLevel ? 1u : 0u);
        EXPECT_EQ(console.lines.size(), withLevel ? 1u : 0u);
        // The console is cleared so the second round starts with no lines.
        console.lines.clear();
    }
    EXPECT_EQ(cup->getCharacter()->get_matrix().m_[0][2], before.m_[0][2]);
    EXPECT_EQ(cup->getScript(eiLeftClick), "");
}

}  // namespace
}  // namespace leveltest
