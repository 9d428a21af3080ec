// The clip as a container: nesting limits, bounds, the topmost mouse entity, members and events,
// duplicate and remove through the interpreter's actions, and colour transforms.
#include <gtest/gtest.h>

#include <cmath>

#include "flash/movie/generic_character.h"
#include "flash/runtime/event_id.h"
#include "flash/movie/sprite_definition.h"
#include "flash/movie/sprite_instance.h"
#include "tests/flash/movie/sprite_fixture.h"
#include "tools/swfwriter/movie_writer.h"

using flash::as_value;
using flash::character;
using flash::sprite_instance;
using spritetest::assembler;
using spritetest::playing_movie;
using spritetest::trace;

namespace {

// Coordinates here are in twips, 20 to a pixel, so pixel counts below are multiplied by this to
// build matrices and check bounds.
constexpr int twips = 20;

// Counts the sprites under (and including) ch.
int count_clips(character* ch) {
    // The character itself counts as one, and so does any character whose get_display_list is
    // null, so shapes add one each just as sprites do.
    int count = 1;
    if (flash::display_list* list = ch->get_display_list()) {
        for (int i = 0; i < list->size(); ++i) count += count_clips(list->get_character(i));
    }
    return count;
}

// Returns the number of levels on the deepest chain from ch down. A character with no display
// list, or an empty one, is depth 1, so a top placing one sprite that places nothing gives 1 + 1 =
// 2.
int nesting_depth(character* ch) {
    int deepest = 0;
    if (flash::display_list* list = ch->get_display_list()) {
        for (int i = 0; i < list->size(); ++i) {
            const int below = nesting_depth(list->get_character(i));
            if (below > deepest) deepest = below;
        }
    }
    return 1 + deepest;
}

// Sprites that place one another: sprite i places `placements` copies of sprite i + 1, the last
// one (in a ring) the first again; the movie places the first.
spritetest::bytes sprite_chain(int sprites, int placements, bool ring) {
    swf::MovieWriter m(8);
    // Read before any sprite is defined, so first + i is the id given explicitly to sprite i in
    // define_sprite below.
    const uint16_t first = static_cast<uint16_t>(m.next_id());
    // Ids are handed out in order, so the sprites' ids are first .. first + sprites - 1.
    for (int i = 0; i < sprites; ++i) {
        swf::SpriteWriter s = m.sprite();
        if (ring || i + 1 < sprites) {
            // The modulo closes the ring: with 3 sprites, 0 places 1, 1 places 2 and 2 places 0
            // again. Without a ring the last sprite places nothing.
            const uint16_t next = static_cast<uint16_t>(first + (i + 1) % sprites);
            // Each copy takes its own depth k + 1, so the copies stand side by side instead of
            // replacing one another.
            for (int k = 0; k < placements; ++k) s.place_object2(swf::PlaceObject::place(static_cast<uint16_t>(k + 1), next));
        }
        s.show_frame();
        m.define_sprite(s, static_cast<uint16_t>(first + i));
    }
    // The movie itself places only the first sprite, at depth 1.
    m.place_object2(swf::PlaceObject::place(1, first));
    m.show_frame();
    return spritetest::finish(m);
}

TEST(SpriteDisplayTest, SpritesThatPlaceThemselvesStopWithAnError) {
    struct row {
        const char* what;
        int sprites;
        int placements;
    };
    const row rows[] = {
        {"a sprite placing itself", 1, 1},
        {"a sprite placing itself twice", 1, 2},
        {"two sprites placing each other", 2, 1},
        {"three sprites, twice each", 3, 2},
    };
    for (const row& r : rows) {
        // Every row uses a ring, so without the engine's stop the placements would recurse without
        // end.
        playing_movie p(sprite_chain(r.sprites, r.placements, true));
        ASSERT_TRUE(p.top) << r.what;
        EXPECT_TRUE(testsupport::engine_log::has_error("nesting stopped")) << r.what;
        // Each definition appears once on any chain: top, then the ring's sprites.
        EXPECT_EQ(nesting_depth(p.top.get_ptr()), 1 + r.sprites) << r.what;
        p.advance(3);
        // Playing three more frames must not let the stopped nesting grow past 1 + 3 * 2 * 2 * 2 =
        // 25 clips.
        EXPECT_LE(count_clips(p.top.get_ptr()), 1 + 3 * 2 * 2 * 2) << r.what;
    }
}

TEST(SpriteDisplayTest, DistinctSpritesNestOnlyToTheLimit) {
    // The chain has no ring but is 10 sprites longer than the limit. The depth counts the top clip
    // too, so the cut happens with the top included in the limit.
    playing_movie p(sprite_chain(flash::max_sprite_nesting + 10, 1, false));
    ASSERT_TRUE(p.top);
    EXPECT_EQ(nesting_depth(p.top.get_ptr()), flash::max_sprite_nesting);
    // The logged text states the limit as 64, so this check also ties the message to that figure.
    EXPECT_TRUE(testsupport::engine_log::has_error("nested more than 64 deep"));
}

TEST(SpriteDisplayTest, BoundsOfEmptyAndFilledClips) {
    playing_movie p([] {
        swf::MovieWriter m(8);
        const uint16_t empty_id = spritetest::empty_sprite(m);
        swf::SpriteWriter filled = m.sprite();
        // Each square is 10 pixels at the sprite's origin. The second is moved 30 pixels right and
        // 5 down, so together they span 0..40 by 0..15 pixels.
        filled.place_object2(swf::PlaceObject::place(1, spritetest::square(m, 0, 0, 10)));
        swf::PlaceObject second = swf::PlaceObject::place(2, spritetest::square(m, 0, 0, 10));
        second.matrix = swf::Matrix::translation(30 * twips, 5 * twips);
        filled.place_object2(second);
        filled.show_frame();
        const uint16_t filled_id = m.define_sprite(filled);
        swf::PlaceObject e = spritetest::named(1, empty_id, "empty");
        e.matrix = swf::Matrix::translation(7 * twips, 9 * twips);
        m.place_object2(e);
        swf::PlaceObject f = spritetest::named(2, filled_id, "filled");
        f.matrix = swf::Matrix::translation(100 * twips, 0);
        m.place_object2(f);
        m.show_frame();
        return spritetest::finish(m);
    }());
    ASSERT_TRUE(p.top);
    flash::rect r;
    // Starting from NaN makes any field that get_bound leaves unset fail the equality checks,
    // since NaN equals nothing.
    r.m_x_min = r.m_x_max = r.m_y_min = r.m_y_max = NAN;
    p.find("empty")->get_bound(&r);
    // A clip with nothing in it has a bound that collapses to its translation point, (7, 9)
    // pixels, and so its width is 0.
    EXPECT_EQ(r.m_x_min, 7 * twips);
    EXPECT_EQ(r.m_x_max, 7 * twips);
    EXPECT_EQ(r.m_y_min, 9 * twips);
    EXPECT_EQ(r.m_y_max, 9 * twips);
    EXPECT_EQ(p.find("empty")->get_width(), 0.0f);
    p.find("filled")->get_bound(&r);
    // The filled clip is moved 100 pixels right, so its squares' 0..40 by 0..15 pixels become
    // 100..140 in x and 0..15 in y.
    EXPECT_EQ(r.m_x_min, 100 * twips);
    EXPECT_EQ(r.m_x_max, 140 * twips);
    EXPECT_EQ(r.m_y_min, 0);
    EXPECT_EQ(r.m_y_max, 15 * twips);
}

// Sprites made in code over empty definitions, to arrange the mouse cases freely.
struct clip_tree {
    spritetest::journal events;
    movietest::movie_fixture fixture;
    // One empty definition is shared by every clip made through clip().
    flash::smart_ptr<flash::movie_definition_sub> empty{flash::create_empty_sprite_definition()};

    sprite_instance* clip(character* parent, const char* name, int depth) {
        sprite_instance* ch = new sprite_instance(fixture.owner.get_ptr(), empty.get_ptr(), nullptr, parent, -1);
        ch->set_name(name);
        // cast_to gives null for a null parent, so a top clip is only created and placed nowhere;
        // other clips join the parent's list at depth with an identity colour transform and
        // matrix.
        if (auto* p = flash::cast_to<sprite_instance>(parent)) {
            p->get_display_list()->add_display_object(ch, depth, true, flash::cxform(), flash::matrix(), 0.0f, 0);
        }
        return ch;
    }
    // A 10 x 10 pixel square at (x, y) pixels of the parent.
    character* square(sprite_instance* parent, int depth, int x, int y) {
        flash::smart_ptr<flash::character_def> def(new square_def);
        character* ch = def->create_character_instance(fixture.owner.get_ptr(), parent, 1);
        flash::matrix m;
        // The matrix's third column is the translation, set in twips from the pixel position.
        m.m_[0][2] = static_cast<float>(x * twips);
        m.m_[1][2] = static_cast<float>(y * twips);
        parent->get_display_list()->add_display_object(ch, depth, true, flash::cxform(), m, 0.0f, 0);
        return ch;
    }
    struct square_def : flash::character_def {
        flash::rect get_bound() const override {
            flash::rect r;
            r.m_x_max = r.m_y_max = 10 * twips;
            return r;
        }
        // The hit test is in local twips and includes the edges, so (0, 0) and (200, 200) both
        // hit.
        bool point_test_local(float x, float y) const override {
            return x >= 0 && y >= 0 && x <= 10 * twips && y <= 10 * twips;
        }
    };
};

TEST(SpriteDisplayTest, TopmostEntityAnswersTheTopmostHitWhenNoChildTakesEvents) {
    clip_tree t;
    flash::smart_ptr<sprite_instance> top(t.clip(nullptr, "", 0));
    sprite_instance* area = t.clip(top.get_ptr(), "clickarea", 1);
    area->set_named_clips(true);
    sprite_instance* inner = t.clip(area, "", 1);  // unnamed: takes no events
    character* hit_shape = t.square(inner, 2, 0, 0);
    t.square(inner, 1, 50, 50);  // queried last and missed
    EXPECT_FALSE(inner->can_handle_mouse_event());
    EXPECT_EQ(inner->get_topmost_mouse_entity(5 * twips, 5 * twips), hit_shape);
    // Seen from top, the hit on inner's shape resolves to area, the clip with named clips set,
    // because inner cannot take events. The point (30, 30) pixels misses both squares, which cover
    // 0..10 and 50..60 pixels.
    EXPECT_EQ(top->get_topmost_mouse_entity(5 * twips, 5 * twips), area);
    EXPECT_EQ(top->get_topmost_mouse_entity(30 * twips, 30 * twips), nullptr);

    // A lower child that takes events wins over a decoration above it.
    sprite_instance* button = t.clip(top.get_ptr(), "button", 0);
    button->set_event_callback(spritetest::journal::on_event);
    t.square(button, 1, 100, 0);
    t.square(top.get_ptr(), 5, 100, 0);  // an overlapping shape above
    // The button sits at depth 0, under the square at depth 5 on top, yet it is answered because
    // it takes events.
    EXPECT_EQ(top->get_topmost_mouse_entity(105 * twips, 5 * twips), button);

    // Invisible clips and disabled ones.
    button->set_visible(false);
    // Only inequality is checked: with the button hidden, the overlapping square or nothing may be
    // answered.
    EXPECT_NE(top->get_topmost_mouse_entity(105 * twips, 5 * twips), button);
    button->set_visible(true);
    button->set_member("enabled", as_value(false));
    EXPECT_FALSE(button->can_handle_mouse_event());
    top->set_member("enabled", as_value(false));
    // area never had enabled set itself; it loses events only through top.
    EXPECT_FALSE(area->can_handle_mouse_event());  // a disabled parent disables its children
}

TEST(SpriteDisplayTest, MouseEventsReachTheHostAndTheHandlersWithTheirSounds) {
    clip_tree t;
    flash::smart_ptr<sprite_instance> top(t.clip(nullptr, "", 0));
    sprite_instance* b = t.clip(top.get_ptr(), "b", 1);
    b->set_event_callback(spritetest::journal::on_event);
    b->set_slot_sound(flash::SOUND_PRESS, "click");
    b->set_slot_effect(flash::SOUND_PRESS, "sparks");
    b->set_slot_sound(flash::SOUND_ROLL_OVER, "hover");
    // Clears anything logged while the tree was being built, so each row sees only its own event.
    t.events.take();
    struct row {
        int id;
        const char* log;
    };
    const row rows[] = {
        {flash::event_id::PRESS, "sound click, fx sparks, event 1 b"},
        {flash::event_id::ROLL_OVER, "sound hover, fx , event 4 b"},
        {flash::event_id::ROLL_OUT, "fx , event 5 b"},
        {flash::event_id::RELEASE, "fx "},
        {flash::event_id::STILL_PRESSED, "event 8 b"},
        {flash::event_id::ENTER_FRAME, ""},
    };
    // The rows show which events play a sound, name an effect and reach the callback. RELEASE only
    // names an empty effect, and ENTER_FRAME produces nothing.
    for (const row& r : rows) {
        b->on_event(flash::event_id(static_cast<uint8_t>(r.id)));
        EXPECT_EQ(t.events.take(), r.log) << r.id;
    }
}

TEST(SpriteDisplayTest, MembersOfTheClip) {
    playing_movie p([] {
        swf::MovieWriter m(8);
        swf::SpriteWriter s = m.sprite();
        s.show_frame();
        s.show_frame();
        const uint16_t id = m.define_sprite(s);
        swf::PlaceObject c = spritetest::named(1, id, "child");
        m.place_object2(c);
        m.show_frame();
        m.show_frame();
        m.show_frame();
        return spritetest::finish(m);
    }());
    ASSERT_TRUE(p.top);
    auto member = [&](const char* name) {
        as_value v;
        // A missing member reads as "(none)", so a failed lookup shows up as a readable mismatch
        // rather than an empty string.
        return p.top->get_member(name, &v) ? std::string(v.to_string()) : std::string("(none)");
    };
    EXPECT_EQ(member("_currentframe"), "1");
    EXPECT_EQ(member("_totalframes"), "3");
    EXPECT_EQ(member("_framesloaded"), "3");
    EXPECT_EQ(member("enabled"), "true");
    as_value child;
    ASSERT_TRUE(p.top->get_member("child", &child));
    EXPECT_EQ(child.to_object(), p.find("child"));
    EXPECT_EQ(member("Child"), member("child"));  // member names ignore case
    p.advance();
    p.advance();
    EXPECT_EQ(member("_currentframe"), "2");
    EXPECT_STREQ(p.top->type_of(), "movieclip");

    flash::as_environment env(p.fixture.owner.get_ptr());
    // enumerate pushes the member names onto the environment's stack, and the loop pops every one
    // while looking for "child".
    p.top->enumerate(&env);
    bool listed = false;
    while (env.get_stack_size() > 0) {
        if (env.pop().to_bx_string() == "child") listed = true;
    }
    EXPECT_TRUE(listed);
}

TEST(SpriteDisplayTest, ColourTransformsClampAndNaNBecomesZero) {
    clip_tree t;
    flash::smart_ptr<sprite_instance> top(t.clip(nullptr, "", 0));
    sprite_instance* c = t.clip(top.get_ptr(), "c", 1);
    // A NaN _alpha is stored as a zero alpha multiplier rather than as NaN.
    c->set_member("_alpha", as_value(NAN));
    EXPECT_EQ(c->get_cxform().m_[3][0], 0.0f);
    c->set_member("_alpha", as_value(250.0));
    // An _alpha of 250 applied to an alpha of 200 goes past 255 and is clamped to 255.
    const flash::rgba out = c->get_world_cxform().transform(flash::rgba(10, 20, 30, 200));
    EXPECT_EQ(out.m_a, 255);
    flash::cxform wild;
    wild.m_[0][0] = NAN;
    wild.m_[0][1] = NAN;
    wild.m_[1][1] = 1e30f;
    // Both red entries are NaN and a green entry is 1e30, so red comes out 0 and green clamps at
    // 255.
    c->set_cxform(wild);
    const flash::rgba out2 = c->get_world_cxform().transform(flash::rgba(10, 20, 30, 200));
    EXPECT_EQ(out2.m_r, 0);    // NaN becomes 0
    EXPECT_EQ(out2.m_g, 255);  // out of range clamps
}

TEST(SpriteDisplayTest, HostControlsReachTheChildSprites) {
    clip_tree t;
    flash::smart_ptr<sprite_instance> top(t.clip(nullptr, "", 0));
    sprite_instance* child = t.clip(top.get_ptr(), "child", 1);
    sprite_instance* grandchild = t.clip(child, "grandchild", 1);
    t.square(child, 2, 0, 0);  // not a sprite: skipped
    // This delay of 4 does not survive: set_loop on top gives every child sprite its own delay
    // below.
    child->set_loop_delay(4.0f);
    top->set_loop(3, true, 2.0f);
    EXPECT_EQ(top->get_loop_count(), 3);
    EXPECT_EQ(top->get_loop_delay(), 2.0f);
    EXPECT_EQ(grandchild->get_loop_count(), 3);
    // Children are given the delay -1, stored as it is: they loop without waiting.
    EXPECT_EQ(child->get_loop_delay(), -1.0f);
    EXPECT_EQ(grandchild->get_loop_delay(), -1.0f);
    // The play range set on top reaches the grandchild through the child.
    top->setFramesForPlay(2, 5);
    EXPECT_EQ(grandchild->get_start_frame(), 2);
    EXPECT_EQ(grandchild->get_end_frame(), 5);
    // With true the stop state spreads to the children; with false below, only top changes and the
    // child keeps STOP.
    top->set_play_state(character::STOP, true);
    EXPECT_EQ(grandchild->get_play_state(), character::STOP);
    top->set_play_state(character::PLAY, false);
    EXPECT_EQ(top->get_play_state(), character::PLAY);
    EXPECT_EQ(child->get_play_state(), character::STOP);

    // With true the search goes down through the children, and it matches names in exact case,
    // unlike get_member.
    EXPECT_EQ(top->get_character_by_name("grandchild", true), grandchild);
    EXPECT_EQ(top->get_character_by_name("GrandChild", true), nullptr);  // exact case
    flash::array<character*> all;
    top->get_character_by_name("", true, &all);
    EXPECT_EQ(all.size(), 3);

    const as_value five(5.0);
    // The dotted path is walked clip by clip, child and then grandchild, before v is set.
    top->set_variable("child.grandchild.v", &five);
    EXPECT_EQ(grandchild->get_variable("v").to_number(), 5.0);
    EXPECT_EQ(top->get_variable("child.grandchild.v").to_number(), 5.0);
    // A null path or a null value logs an error instead of setting anything.
    top->set_variable(nullptr, &five);
    EXPECT_TRUE(testsupport::engine_log::has_error("NULL path_to_var passed to set_variable()"));
    top->set_variable("v", nullptr);
    EXPECT_TRUE(testsupport::engine_log::has_error("NULL passed to set_variable('v', NULL)"));

    EXPECT_FALSE(child->wants_key_events());
    // Assigning any value to onKeyDown, here the top clip itself, is enough for wants_key_events
    // to turn true.
    child->set_member("onKeyDown", as_value(top.get_ptr()));
    EXPECT_TRUE(child->wants_key_events());
}

TEST(SpriteDisplayTest, TheTopLevelClipCannotBeCloned) {
    clip_tree t;
    flash::smart_ptr<sprite_instance> top(t.clip(nullptr, "", 0));
    // A clip without a parent cannot be cloned: the call returns null and logs an error.
    EXPECT_EQ(top->clone_display_object("copy", 3), nullptr);
    EXPECT_TRUE(testsupport::engine_log::has_error("can't clone _root"));
    // A child clones into its parent, over the same definition, with its transform.
    sprite_instance* child = t.clip(top.get_ptr(), "child", 1);
    flash::matrix m;
    // A translation of 40 twips, which the copy is expected to keep.
    m.m_[0][2] = 40;
    child->set_matrix(m);
    character* copy = child->clone_display_object("copy", 7);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(top->get_character_by_name("copy"), copy);
    EXPECT_EQ(copy->get_depth(), 7);
    EXPECT_EQ(copy->get_matrix().m_[0][2], 40);
    EXPECT_EQ(flash::cast_to<sprite_instance>(copy)->get_definition(), t.empty.get_ptr());
}

}  // namespace
