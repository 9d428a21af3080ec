// The clip's timeline as an event log: frame stepping, loops and delays, play ranges, wraps,
// gotos forward and back, labels and play names to the sound callback, the stop callback, init
// actions and clip actions.
#include <gtest/gtest.h>

#include "flash/movie/sprite_instance.h"
#include "flash/runtime/as_function.h"
#include "tests/flash/movie/sprite_fixture.h"
#include "tools/swfwriter/movie_writer.h"

using flash::character;
using flash::sprite_instance;
using spritetest::assembler;
using spritetest::playing_movie;
using spritetest::trace;

namespace {

// Frames tracing "f1" .. "fN", the last one first labelled when a label is given per frame.
spritetest::bytes traced_frames(int count, const std::vector<std::string>& labels = {}) {
    swf::MovieWriter m(8);
    for (int f = 0; f < count; ++f) {
        // Labels past the end of the list, or empty ones, leave a frame unlabelled; a label is
        // written before that frame's trace, so traced_frames(4, {"", "", "", "end"}) labels only
        // the fourth frame, index 3.
        if (f < static_cast<int>(labels.size()) && !labels[f].empty()) m.frame_label(labels[f]);
        // Trace names count from one, so frame index 0 traces "f1".
        spritetest::traced_frame(m, "f" + std::to_string(f + 1));
    }
    return spritetest::finish(m);
}

TEST(SpriteTimelineTest, TopLevelClipShowsFrameZeroBeforeItsFirstAdvance) {
    swf::MovieWriter m(8);
    const uint16_t shape = spritetest::square(m, 0, 0, 10);
    m.place_object2(swf::PlaceObject::place(1, shape));
    spritetest::traced_frame(m, "f1");
    spritetest::traced_frame(m, "f2");
    playing_movie p(spritetest::finish(m));
    ASSERT_TRUE(p.top);
    // The first frame's display list is already placed when the movie is built, before any
    // advance.
    EXPECT_EQ(p.top->get_id_at_depth(1), shape);
    flash::as_value version;
    ASSERT_TRUE(p.top->get_member("$version", &version));
    EXPECT_STREQ(version.to_string(), "WIN Sep 25 2009 15:14:56");
    EXPECT_EQ(p.events.take(), "");  // frame 0's actions wait for the first advance
    p.advance();
    EXPECT_EQ(p.events.take(), "trace f1");
    // The first advance runs frame 0's actions without moving the playhead; only the second
    // advance steps to frame 1.
    EXPECT_EQ(p.top->get_current_frame(), 0);
    p.advance();
    EXPECT_EQ(p.events.take(), "trace f2");
    EXPECT_EQ(p.top->get_id_at_depth(1), shape);
}

TEST(SpriteTimelineTest, LoopsPlayRangesAndTheStopCallback) {
    struct row {
        const char* what;
        int loop_count;
        float loop_delay;
        int end_frame;
        int advances;
        const char* log;
        int final_frame;
        int final_state;
    };
    // Each advance lasts one second. "stop top" is the stop callback with the clip's name, and
    // "sound idle" is the play name given when a loop starts again. With loop count 0, three
    // advances trace f1 to f3, the fourth reaches the end and stops on frame 2, and the fifth adds
    // nothing.
    const row rows[] = {
        {"endless by default", -1, 0.0f, -1, 5,
         "trace f1, trace f2, trace f3, sound idle, stop top, trace f1, trace f2", 1, character::PLAY},
        {"loop count 2, no delay", 2, 0.0f, -1, 8,
         "trace f1, trace f2, trace f3, sound idle, stop top, trace f1, trace f2, trace f3, stop top", 2,
         character::STOP},
        {"loop count 0 plays once", 0, 0.0f, -1, 5, "trace f1, trace f2, trace f3, stop top", 2, character::STOP},
        {"end frame 1", 0, 0.0f, 1, 4, "trace f1, trace f2, stop top", 1, character::STOP},
        {"end frame 1, looping", 2, 0.0f, 1, 5,
         "trace f1, trace f2, sound idle, stop top, trace f1, trace f2, stop top", 1, character::STOP},
        // Each advance is one second: the wait ends on the third one after the end.
        {"delay 3 seconds", -1, 3.0f, -1, 7,
         "trace f1, trace f2, trace f3, stop top, sound idle, trace f1, trace f2", 1, character::PLAY},
    };
    for (const row& r : rows) {
        // A fresh movie for each row, so no loop count or play range carries over from the row
        // before.
        playing_movie p(traced_frames(3));
        ASSERT_TRUE(p.top) << r.what;
        p.top->set_name("top");
        p.top->set_play_name("idle");
        p.top->set_stop_callback(spritetest::journal::on_stop);
        // A loop count of -1 loops without end, 0 plays once and 2 plays twice, as the rows show.
        p.top->set_loop(r.loop_count, false, r.loop_delay);
        // An end frame of -1 plays to the last frame; 1 ends the range on frame index 1.
        p.top->setFramesForPlay(0, r.end_frame);
        // With one second per advance, the delay row's three seconds is a count of advances.
        p.advance(r.advances, 1.0f);
        EXPECT_EQ(p.events.take(), r.log) << r.what;
        EXPECT_EQ(p.top->get_current_frame(), r.final_frame) << r.what;
        EXPECT_EQ(p.top->get_play_state(), r.final_state) << r.what;
    }
}

TEST(SpriteTimelineTest, LabelsAndPlayNamesGoToTheSoundCallback) {
    // A clip of three traced frames, two of them labelled, in a movie of one frame.
    swf::MovieWriter m(8);
    swf::SpriteWriter s = m.sprite();
    // A null entry leaves the clip's first frame unlabelled.
    const char* labels[] = {nullptr, "walk", "run"};
    for (int f = 0; f < 3; ++f) {
        if (labels[f]) s.frame_label(labels[f]);
        spritetest::traced_frame(s, "f" + std::to_string(f + 1));
    }
    s.end();
    m.place_object2(spritetest::named(1, m.define_sprite(s), "clip"));
    m.show_frame();
    playing_movie p(spritetest::finish(m));
    ASSERT_TRUE(p.top);
    auto* clip = flash::cast_to<flash::sprite_instance>(p.find("clip"));
    ASSERT_NE(clip, nullptr);
    clip->set_play_name("anim");
    p.advance(3);
    // A labelled frame's label reaches the sound callback before that frame's actions run.
    EXPECT_EQ(p.events.take(), "trace f1, sound walk, trace f2, sound run, trace f3");
    clip->set_play_state(character::STOP);
    clip->set_play_state(character::PLAY);  // play name, then the current frame's label
    EXPECT_EQ(p.events.take(), "sound anim, sound run");
    clip->set_play_state(character::PLAY);  // already playing: nothing
    EXPECT_EQ(p.events.take(), "");
    // A goto to a labelled frame of the clip reports that label at once, without an advance.
    clip->goto_frame(1);
    EXPECT_EQ(p.events.take(), "sound walk");
}

TEST(SpriteTimelineTest, AWholeMoviesLabelsDoNotReachTheSoundCallback) {
    // The movie's definition names no frame by number; its labels are found by name only.
    playing_movie p(traced_frames(3, {"", "walk", "run"}));
    ASSERT_TRUE(p.top);
    p.advance(3);
    EXPECT_EQ(p.events.take(), "trace f1, trace f2, trace f3");
    // The goto by label text finds index 1 but reports nothing to the sound callback.
    p.top->goto_frame(flash::bx_string("walk"));
    EXPECT_EQ(p.top->get_current_frame(), 1);
    EXPECT_EQ(p.events.take(), "");
    flash::bx_string label;
    // getFrameLabel finds no label by number in a whole movie's definition.
    EXPECT_FALSE(p.top->getFrameLabel(1, &label));
}

TEST(SpriteTimelineTest, GotosStopOutsideTheRangeAndTakeTextAndLabels) {
    playing_movie p(traced_frames(4, {"", "", "", "end"}));
    ASSERT_TRUE(p.top);
    p.top->set_name("top");
    p.top->set_stop_callback(spritetest::journal::on_stop);
    p.advance();
    // Empties the log so that every row starts after frame 0 has run.
    p.events.take();
    struct row {
        const char* what;
        int frame;  // -1: by text
        const char* text;
        int expected_frame;
        int expected_state;
        const char* log;  // after the goto and one advance
    };
    const int stop = character::STOP;
    // The clip plays before each goto, so a goto that moves also tells the stop callback.
    const row rows[] = {
        {"forward", 2, nullptr, 2, stop, "stop top, trace f3"},
        {"beyond the last frame", 9, nullptr, 0, stop, ""},
        {"negative", -5, nullptr, 0, stop, ""},
        {"the current frame", 0, nullptr, 0, stop, ""},
        {"text 3 is index 2", -1, "3", 2, stop, "stop top, trace f3"},
        // A whole movie gives the sound callback no label.
        {"a label", -1, "end", 3, stop, "stop top, trace f4"},
        {"unknown label: no goto, no stop", -1, "nowhere", 0, character::PLAY, "trace f2"},
    };
    for (const row& r : rows) {
        // Each row first returns to frame 0, runs the deferred actions while stopped, plays again
        // and empties the log, so the row's goto starts from a playing clip on frame 0.
        p.top->goto_frame(0);
        p.advance();  // stopped: runs what the goto deferred, stays on frame 0
        p.top->set_play_state(character::PLAY);
        p.events.take();
        ASSERT_EQ(p.top->get_current_frame(), 0) << r.what;
        // Text is taken as a frame number counted from one, or else as a label; an unknown label
        // leaves the clip where it is and still playing.
        if (r.text) p.top->goto_frame(flash::bx_string(r.text));
        else p.top->goto_frame(r.frame);
        // A goto out of range, or to the current frame, stops the clip without moving it and
        // without calling the stop callback.
        EXPECT_EQ(p.top->get_current_frame(), r.expected_frame) << r.what;
        EXPECT_EQ(p.top->get_play_state(), r.expected_state) << r.what;
        p.advance();
        EXPECT_EQ(p.events.take(), r.log) << r.what;
    }
    // getLabeledFrame gives the frame index of a label, or -1 when no frame has that label.
    EXPECT_EQ(p.top->getLabeledFrame("end"), 3);
    EXPECT_EQ(p.top->getLabeledFrame("none"), -1);
}

TEST(SpriteTimelineTest, AOneFrameClipRunsItsFrameOnceAndAgainOnAGoto) {
    playing_movie p(traced_frames(1));
    ASSERT_TRUE(p.top);
    p.advance(3);
    EXPECT_EQ(p.events.take(), "trace f1");
    EXPECT_EQ(p.top->get_current_frame(), 0);
    // A goto to the current frame defers its actions again, so the next advance runs them once
    // more.
    p.top->goto_frame(0);
    p.advance();
    EXPECT_EQ(p.events.take(), "trace f1");
}

TEST(SpriteTimelineTest, AWrapKeepsTheChildrenFrameZeroPlaces) {
    swf::MovieWriter m(8);
    const uint16_t a = spritetest::square(m, 0, 0, 10);
    const uint16_t b = spritetest::square(m, 20, 0, 10);
    swf::PlaceObject place_a = spritetest::named(1, a, "a");
    m.place_object2(place_a);
    m.show_frame();
    swf::PlaceObject place_b = spritetest::named(2, b, "b");
    m.place_object2(place_b);
    m.show_frame();
    playing_movie p(spritetest::finish(m));
    ASSERT_TRUE(p.top);
    character* first_a = p.find("a");
    ASSERT_NE(first_a, nullptr);
    // Two advances run frame 0 and then frame 1, which places b.
    p.advance(2);
    EXPECT_NE(p.find("b"), nullptr);
    p.advance();  // wraps to frame 0
    EXPECT_EQ(p.top->get_current_frame(), 0);
    EXPECT_EQ(p.find("a"), first_a);  // the same instance, not a new one
    EXPECT_EQ(p.find("b"), nullptr);
    // Only a is left: the wrap drops what frame 1 placed.
    EXPECT_EQ(p.top->get_display_list()->size(), 1);
}

TEST(SpriteTimelineTest, ABackwardGotoUndoesRemovesAndReplacesAndDefersActions) {
    swf::MovieWriter m(8);
    const uint16_t a = spritetest::square(m, 0, 0, 10);
    const uint16_t b = spritetest::square(m, 20, 0, 10);
    const uint16_t c = spritetest::square(m, 40, 0, 10);
    // Frame 0 places a at depth 1 and b at depth 2; frame 1 removes depth 1, replaces depth 2 with
    // c and places a at depth 3; frame 2 only traces.
    m.place_object2(swf::PlaceObject::place(1, a));
    m.place_object2(swf::PlaceObject::place(2, b));
    spritetest::traced_frame(m, "f1");
    m.remove_object2(1);
    m.place_object2(swf::PlaceObject::replace(2, c));
    m.place_object2(swf::PlaceObject::place(3, a));
    spritetest::traced_frame(m, "f2");
    spritetest::traced_frame(m, "f3");
    playing_movie p(spritetest::finish(m));
    ASSERT_TRUE(p.top);
    p.advance(3);
    EXPECT_EQ(p.events.take(), "trace f1, trace f2, trace f3");
    // -1 marks a depth with no object.
    EXPECT_EQ(p.top->get_id_at_depth(1), -1);
    EXPECT_EQ(p.top->get_id_at_depth(2), c);
    EXPECT_EQ(p.top->get_id_at_depth(3), a);

    p.top->goto_frame(0);
    EXPECT_EQ(p.top->get_id_at_depth(1), a);  // the remove undone
    EXPECT_EQ(p.top->get_id_at_depth(2), b);  // the replace undone
    EXPECT_EQ(p.top->get_id_at_depth(3), -1);  // the later place undone
    EXPECT_EQ(p.events.take(), "");  // frame 0's actions wait for the next advance
    p.advance();
    EXPECT_EQ(p.events.take(), "trace f1");
    EXPECT_EQ(p.top->get_current_frame(), 0);

    p.top->goto_frame(2);  // forward: frame 1's state without its actions
    EXPECT_EQ(p.top->get_id_at_depth(1), -1);
    EXPECT_EQ(p.top->get_id_at_depth(2), c);
    p.advance();
    EXPECT_EQ(p.events.take(), "trace f3");

    // Back to frame 1, which places nothing at depths 1 and 2 itself: only the undo of frame 2
    // and of the frames before restores them.
    p.top->goto_frame(1);
    // Depths 1 to 3 again hold frame 1's state, rebuilt by undoing frame 2 and the frames before
    // it.
    EXPECT_EQ(p.top->get_id_at_depth(1), -1);
    EXPECT_EQ(p.top->get_id_at_depth(2), c);
    EXPECT_EQ(p.top->get_id_at_depth(3), a);
    // The undo finds every object it restores, so the engine logs no error about a missing object.
    EXPECT_FALSE(testsupport::engine_log::has_error("can't find previous"));
}

TEST(SpriteTimelineTest, GoingBackOverAFrameThatRemovedRestoresTheObject) {
    swf::MovieWriter m(8);
    const uint16_t a = spritetest::square(m, 0, 0, 10);
    const uint16_t b = spritetest::square(m, 20, 0, 10);
    m.place_object(swf::PlaceObject1{a, 1, {}, {}});  // tag 4: removed by id
    m.place_object2(swf::PlaceObject::place(2, b));
    m.show_frame();
    m.show_frame();
    // The first removal gives both the id and the depth of the object.
    m.remove_object(a, 1);
    m.remove_object2(2);
    m.show_frame();
    playing_movie p(spritetest::finish(m));
    ASSERT_TRUE(p.top);
    p.advance(3);
    EXPECT_EQ(p.top->get_id_at_depth(1), -1);
    EXPECT_EQ(p.top->get_id_at_depth(2), -1);
    // Going back over frame 2 restores the objects of both place tags.
    p.top->goto_frame(1);
    EXPECT_EQ(p.top->get_id_at_depth(1), a);
    EXPECT_EQ(p.top->get_id_at_depth(2), b);
    EXPECT_FALSE(testsupport::engine_log::has_error("can't find previous"));
}

TEST(SpriteTimelineTest, InitActionsRunBeforeTheFramesActionsOnce) {
    swf::MovieWriter m(8);
    const uint16_t sprite = spritetest::empty_sprite(m);
    m.do_action(trace("f1"));
    // An init action for the sprite, attached to frame 0 beside that frame's own action.
    m.do_init_action(sprite, trace("init"));
    m.show_frame();
    spritetest::traced_frame(m, "f2");
    playing_movie p(spritetest::finish(m));
    ASSERT_TRUE(p.top);
    p.advance(3);
    // The third advance wraps to frame 0 and traces f1 again, but the init action does not run a
    // second time.
    EXPECT_EQ(p.events.take(), "trace init, trace f1, trace f2, trace f1");
}

TEST(SpriteTimelineTest, ClipActionsLoadEnterFrameAndUnload) {
    swf::MovieWriter m(8);
    const uint16_t sprite = spritetest::empty_sprite(m);
    swf::PlaceObject place = spritetest::named(1, sprite, "clip");
    place.clip_actions = swf::clip_actions({swf::clip_action(swf::event_load, trace("load")),
                                           swf::clip_action(swf::event_enter_frame, trace("enter")),
                                           swf::clip_action(swf::event_unload, trace("unload")),
                                           swf::clip_action(swf::event_construct, trace("construct"))});
    m.place_object2(place);
    spritetest::traced_frame(m, "f1");
    spritetest::traced_frame(m, "f2");
    m.remove_object2(1);
    spritetest::traced_frame(m, "f3");
    playing_movie p(spritetest::finish(m));
    ASSERT_TRUE(p.top);
    // The construct action runs while the movie is built, before any advance.
    EXPECT_EQ(p.events.take(), "trace construct");
    // A loop count of 0 plays the movie once, so it stops on the last frame instead of wrapping.
    p.top->set_loop(0, false, 0.0f);
    p.advance();
    // The load action follows the frame's actions on the first advance; enter frame starts only on
    // the next one.
    EXPECT_EQ(p.events.take(), "trace f1, trace load");
    p.advance();
    EXPECT_EQ(p.events.take(), "trace f2, trace enter");
    p.advance();
    // The removal in frame 2 comes before that frame's trace, so unload is logged first.
    EXPECT_EQ(p.events.take(), "trace unload, trace f3");
}

TEST(SpriteTimelineTest, CallFrameRunsAFramesActionsWithoutMoving) {
    playing_movie p(traced_frames(3, {"", "two"}));
    ASSERT_TRUE(p.top);
    p.advance();
    p.events.take();
    // A number is a frame counted from one (3.0 runs f3), text is a label ("two") or a frame
    // number ("1"), and the playhead does not move.
    p.top->call_frame_actions(flash::as_value(3.0));
    p.top->call_frame_actions(flash::as_value("two"));
    p.top->call_frame_actions(flash::as_value("1"));
    EXPECT_EQ(p.events.take(), "trace f3, trace f2, trace f1");
    EXPECT_EQ(p.top->get_current_frame(), 0);
    // Frame 4 lies past the three frames, so the call runs nothing and logs an error.
    p.top->call_frame_actions(flash::as_value(4.0));
    EXPECT_TRUE(testsupport::engine_log::has_error("call_frame('4') -- unknown frame"));
}

void journal_script(const flash::fn_call& fn) {
    // Uses "?" when the call's this object is no character; the result "done" lets a caller check
    // the return value.
    character* ch = flash::as_character(fn.this_object);
    spritetest::journal::add(std::string("script ") + (ch ? ch->get_name().c_str() : "?"));
    fn.result->set_string("done");
}

TEST(SpriteTimelineTest, FrameScriptsRunAfterTheFramesActions) {
    playing_movie p(traced_frames(3));
    ASSERT_TRUE(p.top);
    p.top->set_name("top");
    flash::player* owner = p.fixture.owner.get_ptr();
    EXPECT_TRUE(p.top->set_frame_script(1, new flash::as_c_function(owner, journal_script)));
    EXPECT_TRUE(p.top->set_frame_script(0, new flash::as_c_function(owner, journal_script)));
    flash::smart_ptr<flash::as_object> unused(new flash::as_c_function(owner, journal_script));
    // Frames 3 and -1 lie outside the three frames 0 to 2, so set_frame_script returns false; the
    // test holds this script in a smart pointer of its own.
    EXPECT_FALSE(p.top->set_frame_script(3, unused.get_ptr()));
    EXPECT_FALSE(p.top->set_frame_script(-1, unused.get_ptr()));
    p.advance(4);  // frame 0's script is pending at once: the clip is on frame 0
    // The frame scripts of frames 0 and 1 run after those frames' traces, frame 2 has none, and
    // the fourth advance wraps to frame 0 and runs its script again.
    EXPECT_EQ(p.events.take(),
              "trace f1, script top, trace f2, script top, trace f3, trace f1, script top");

    // The same kind of native function, stored as a member, runs through call_method with the clip
    // as its this object and returns its result.
    p.top->set_member("greet", flash::as_value(new flash::as_c_function(owner, journal_script)));
    EXPECT_EQ(p.top->call_method("greet"), "done");
    EXPECT_EQ(p.events.take(), "script top");
}

}  // namespace
