// swfrun playing several frames of writer movies: timeline control across frames, clip actions,
// init actions, paths, duplicate and remove, and the standard members of clips read and written
// from ActionScript.
#include <gtest/gtest.h>

#include <string>

#include "tests/flash/runtime/action_assembler.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/swfrun/swfrun_support.h"
#include "tools/swfwriter/movie_writer.h"
#include "tools/swfwriter/shape.h"

namespace {

using testasm::assembler;
using swfruntest::run;
using swfruntest::run_result;
using swfruntest::write_file;

// Twenty twips make a pixel, so a clip translated by 30 * twips reads back an _x of 30.
constexpr int twips = 20;

// Closes the assembler's action list and takes its bytes, in the form do_action, do_init_action
// and clip_action accept.
swf::Bytes code(assembler a) { return a.end().take(); }

// obj.member on the stack: obj is a variable name or path.
assembler& get(assembler& a, const std::string& obj, const std::string& member) {
    // GET_VARIABLE turns the pushed name into the object, then GET_MEMBER replaces the object and
    // member name with the member's value, so exactly one value is left on the stack.
    return a.push_str(obj).op(testasm::GET_VARIABLE).push_str(member).op(testasm::GET_MEMBER);
}
assembler& trace_variable_member(assembler& a, const std::string& obj, const std::string& member) {
    return get(a, obj, member).op(testasm::TRACE);
}
assembler& set_member(assembler& a, const std::string& obj, const std::string& member,
                      testasm::item value) {
    // SET_MEMBER pops value, name and object, so the value is pushed last; nothing is left on the
    // stack afterwards.
    return a.push_str(obj).op(testasm::GET_VARIABLE).push_str(member).push({value}).op(testasm::SET_MEMBER);
}

// Ends the movie and plays it for frames; its standard output.
std::string play(swf::MovieWriter& m, int frames) {
    // end() must come before finish_fws(). A nonzero exit status fails the test, but the output is
    // still returned so the caller's comparison also reports.
    m.end();
    testsupport::TempDir dir;
    write_file("movie.swf", m.finish_fws());
    const run_result r = run("movie.swf --frames " + std::to_string(frames));
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// Frame 2 jumps to the fourth frame (goto_frame is zero-based) and plays, so frame 3's "never" is
// skipped. Frame four's STOP then holds the playhead, so "five" is never traced although eight
// frames are run.
TEST(SwfrunFrames, StopPlayAndGotosAcrossFrames) {
    swf::MovieWriter m(8);
    m.do_action(code(assembler().trace_str("one")));
    m.show_frame();
    // gotoAndPlay(4): the fourth frame's actions run at the start of the next frame.
    m.do_action(code(assembler().trace_str("two").goto_frame(3).op(testasm::PLAY)));
    m.show_frame();
    m.do_action(code(assembler().trace_str("never")));
    m.show_frame();
    m.do_action(code(assembler().trace_str("four").op(testasm::STOP)));
    m.show_frame();
    m.frame_label("five");
    m.do_action(code(assembler().trace_str("five")));
    m.show_frame();
    EXPECT_EQ(play(m, 8), "one\ntwo\nfour\n");

    // Label gotos that stop: by GotoLabel, then by GotoFrame2 with a text. Each target's actions
    // run at the start of the next frame.
    swf::MovieWriter l(8);
    // goto_label stops on "end". That frame pushes "back" and calls GotoFrame2 with 0, which goes
    // to the label and stops. "second" is traced on the next frame, then its own STOP ends the
    // output at three lines.
    l.do_action(code(assembler().trace_str("start").goto_label("end")));
    l.show_frame();
    l.frame_label("back");
    l.do_action(code(assembler().trace_str("second").op(testasm::STOP)));
    l.show_frame();
    l.frame_label("end");
    l.do_action(code(assembler().trace_str("end").push_str("back").goto_frame2(0)));
    l.show_frame();
    EXPECT_EQ(play(l, 6), "start\nend\nsecond\n");
}

// Expected order: the init action, the root's frame 1, the load event, and then the child's own
// frame. That frame traces its name "kid", its parent's target "/" and _root.kid._name, then sets
// _root.x to 5. Frame 2 traces 5 before the enter event, and the removal in frame 3 fires unload
// before "frame 3".
TEST(SwfrunFrames, ClipActionsInitActionsAndPaths) {
    swf::MovieWriter m(8);
    swf::SpriteWriter kid = m.sprite();
    assembler kid_code;
    trace_variable_member(kid_code, "this", "_name");
    trace_variable_member(kid_code, "_parent", "_target");
    kid_code.push_str("_root").op(testasm::GET_VARIABLE).push_str("kid").op(testasm::GET_MEMBER)
        .push_str("_name").op(testasm::GET_MEMBER).op(testasm::TRACE);
    set_member(kid_code, "_root", "x", testasm::i32(5));
    kid_code.op(testasm::STOP);
    kid.do_action(code(kid_code));
    kid.show_frame();
    // define_sprite is called after the child's frame is complete. Its id is both what is placed
    // and what the init action is tied to.
    const uint16_t kid_id = m.define_sprite(kid);
    swf::PlaceObject place = swf::PlaceObject::place(1, kid_id);
    place.name = "kid";
    place.clip_actions = swf::clip_actions({
        swf::clip_action(swf::event_load, code(assembler().trace_str("load"))),
        swf::clip_action(swf::event_enter_frame, code(assembler().trace_str("enter"))),
        swf::clip_action(swf::event_unload, code(assembler().trace_str("unload"))),
    });
    m.place_object2(place);
    m.do_action(code(assembler().trace_str("frame 1")));
    // Written after the frame's do_action, yet "init" is the first line expected, ahead of "frame
    // 1".
    m.do_init_action(kid_id, code(assembler().trace_str("init")));
    m.show_frame();
    m.do_action(code(assembler().trace_var("x")));
    m.show_frame();
    // Removing depth 1 takes "kid" away, so its unload clip action runs before the frame's own
    // actions.
    m.remove_object2(1);
    m.do_action(code(assembler().trace_str("frame 3").op(testasm::STOP)));
    m.show_frame();
    EXPECT_EQ(play(m, 4),
              "init\nframe 1\nload\nkid\n/\nkid\n"  // the child's frame runs after its parent's
              "5\nenter\n"
              "unload\nframe 3\n");
}

// CLONE_SPRITE pops depth 16390, the new name "b" and the source "a". "b" takes a's matrix, so its
// _x is 30 and its _target is "/b". After each REMOVE_SPRITE, typeof of the removed name traces
// "undefined".
TEST(SwfrunFrames, DuplicateAndRemoveMovieClip) {
    swf::MovieWriter m(8);
    swf::SpriteWriter s = m.sprite();
    s.show_frame();
    const uint16_t id = m.define_sprite(s);
    swf::PlaceObject place = swf::PlaceObject::place(1, id);
    place.name = "a";
    place.matrix = swf::Matrix::translation(30 * twips, 0);
    m.place_object2(place);
    assembler a;
    a.push_str("a").push_str("b").push_num(16390).op(testasm::CLONE_SPRITE);
    trace_variable_member(a, "b", "_x");
    trace_variable_member(a, "b", "_target");
    a.push_str("a").op(testasm::REMOVE_SPRITE);
    a.push_str("a").op(testasm::GET_VARIABLE).op(testasm::TYPE_OF).op(testasm::TRACE);
    a.push_str("b").op(testasm::REMOVE_SPRITE);
    a.push_str("b").op(testasm::GET_VARIABLE).op(testasm::TYPE_OF).op(testasm::TRACE);
    a.op(testasm::STOP);
    m.do_action(code(a));
    m.show_frame();
    EXPECT_EQ(play(m, 2), "30\n/b\nundefined\nundefined\n");
}

TEST(SwfrunFrames, StandardMembersReadAndWritten) {
    swf::MovieWriter m(8);
    swf::SpriteWriter box = m.sprite();
    // The box holds a 10 by 10 pixel rectangle, so clip starts with _width 10 and _xscale 100.
    box.place_object2(swf::PlaceObject::place(1, m.define_shape(swf::filled_rect(0, 0, 10 * twips, 10 * twips, {0, 0, 255, 255}))));
    swf::SpriteWriter anon = m.sprite();
    anon.do_action(code(assembler().push_str("this").op(testasm::GET_VARIABLE).push_str("_target")
                            .op(testasm::GET_MEMBER).op(testasm::TRACE).op(testasm::STOP)));
    anon.show_frame();
    box.show_frame();
    const uint16_t box_id = m.define_sprite(box);
    const uint16_t anon_id = m.define_sprite(anon);
    swf::SpriteWriter empty = m.sprite();
    empty.show_frame();
    const uint16_t empty_id = m.define_sprite(empty);
    swf::PlaceObject c = swf::PlaceObject::place(1, box_id);
    c.name = "clip";
    c.matrix = swf::Matrix::translation(100 * twips, 0);
    m.place_object2(c);
    swf::PlaceObject e = swf::PlaceObject::place(2, empty_id);
    e.name = "nothing";
    m.place_object2(e);
    m.place_object2(swf::PlaceObject::place(3, anon_id));  // unnamed

    assembler a;
    trace_variable_member(a, "clip", "_x");
    set_member(a, "clip", "_x", testasm::dbl(12.5));
    trace_variable_member(a, "clip", "_x");
    trace_variable_member(a, "clip", "_width");
    set_member(a, "clip", "_width", testasm::i32(0));  // ignored
    trace_variable_member(a, "clip", "_width");
    set_member(a, "clip", "_width", testasm::i32(-5));  // ignored
    trace_variable_member(a, "clip", "_width");
    set_member(a, "clip", "_width", testasm::i32(20));
    trace_variable_member(a, "clip", "_width");
    // After _width is set to 20 on the 10-pixel box, _xscale reads 200.
    trace_variable_member(a, "clip", "_xscale");
    // _xscale is reset to 100 before the 90 degree rotation, then set to 200. _xscale reads 200
    // and _yscale stays 100, so the scale is kept apart from the rotation.
    set_member(a, "clip", "_xscale", testasm::i32(100));
    set_member(a, "clip", "_rotation", testasm::i32(90));
    set_member(a, "clip", "_xscale", testasm::i32(200));
    trace_variable_member(a, "clip", "_xscale");
    trace_variable_member(a, "clip", "_yscale");
    get(a, "clip", "_rotation").push({testasm::dbl(0.5)}).op(testasm::ADD2).op(testasm::TO_INTEGER).op(testasm::TRACE);
    set_member(a, "clip", "_alpha", testasm::i32(50));
    trace_variable_member(a, "clip", "_alpha");
    set_member(a, "clip", "_visible", testasm::boolean(false));
    trace_variable_member(a, "clip", "_visible");
    // "nothing" holds an empty sprite with no shape, so its _width reads 0, and setting it to 30
    // leaves it at 0.
    trace_variable_member(a, "nothing", "_width");
    set_member(a, "nothing", "_width", testasm::i32(30));  // nothing to stretch
    trace_variable_member(a, "nothing", "_width");
    trace_variable_member(a, "clip", "_target");
    // After the rename, the clip is found under its new name, and _name reads "renamed".
    set_member(a, "clip", "_name", testasm::str("renamed"));
    trace_variable_member(a, "renamed", "_name");
    // This is the root's first frame of two show_frame calls, so 1 and 2 are traced; frame 2 later
    // traces 2.
    a.push_str("_currentframe").op(testasm::GET_VARIABLE).op(testasm::TRACE);
    a.push_str("_totalframes").op(testasm::GET_VARIABLE).op(testasm::TRACE);
    m.do_action(code(a));
    m.show_frame();
    m.do_action(code(assembler().push_str("_currentframe").op(testasm::GET_VARIABLE).op(testasm::TRACE)
                         .op(testasm::STOP)));
    m.show_frame();
    EXPECT_EQ(play(m, 3),
              "100\n12.5\n10\n10\n10\n20\n200\n"
              "200\n100\n90\n"
              "50\nfalse\n0\n0\n/clip\nrenamed\n1\n2\n"
              "/noname\n"  // the unnamed child's own frame
              "2\n");
}

// next_id reserves both ids before either sprite is defined, so each sprite can place itself and
// the other. The run still exits with 0: "inside" is traced once and standard error reports
// "nesting stopped".
TEST(SwfrunFrames, SpritesPlacingThemselvesOrEachOtherStopWithAnError) {
    swf::MovieWriter m(8);
    const uint16_t first = m.next_id();
    const uint16_t second = m.next_id();
    swf::SpriteWriter self = m.sprite();
    self.place_object2(swf::PlaceObject::place(1, first));
    self.place_object2(swf::PlaceObject::place(2, second));
    self.do_action(code(assembler().trace_str("inside")));
    self.show_frame();
    // The sprite is defined under the reserved id, instead of a fresh one from define_sprite.
    m.define_sprite(self, first);
    swf::SpriteWriter other = m.sprite();
    other.place_object2(swf::PlaceObject::place(1, first));
    other.place_object2(swf::PlaceObject::place(2, second));
    other.show_frame();
    m.define_sprite(other, second);
    m.place_object2(swf::PlaceObject::place(1, first));
    m.do_action(code(assembler().trace_str("top")));
    m.show_frame();
    m.end();
    testsupport::TempDir dir;
    write_file("loop.swf", m.finish_fws());
    const run_result r = run("loop.swf --frames 3");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "top\ninside\n");
    EXPECT_NE(r.err.find("nesting stopped"), std::string::npos) << r.err;
}

}  // namespace
