// Script functions in the script heap: cycles through them (a function that is its own prototype,
// a class whose prototype holds its constructor, a function that its own with block's object
// holds) are freed by the garbage pass once their movie is released, and by the player's end
// while it still plays; a pass keeps reachable cycles, and a deep chain of members is marked and
// freed without recursion. A clip whose timeline targets one of its ancestors (setTarget) is freed
// like the rest, also when the ancestor is removed, and a place-and-remove loop of such clips
// leaves nothing behind; a removed clip that a playing clip targets is kept whole.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "flash/movie/movie_root.h"
#include "flash/movie/player.h"
#include "flash/movie/sprite_instance.h"
#include "flash/runtime/as_array.h"
#include "flash/runtime/as_environment.h"
#include "flash/runtime/as_object.h"
#include "tests/flash/movie/movie_fixture.h"
#include "tests/flash/runtime/action_assembler.h"
#include "tools/swfwriter/movie_writer.h"

namespace {

using namespace testasm;

// A movie of the stage's size, its frames still to be written.
swf::MovieWriter stage_movie() {
    swf::MovieWriter m(8);
    m.frame_rect({0, 550 * 20, 0, 400 * 20});
    return m;
}

// Ends the movie with a frame that runs script and stops.
movietest::bytes stopped_movie(swf::MovieWriter& m, const assembler& script) {
    m.do_action(assembler(script).op(STOP).end().take());
    m.show_frame();
    m.end();
    return m.finish_fws();
}

// Loads the movie under name and plays its first frame; false when it cannot be loaded.
bool play_first_frame(movietest::movie_fixture& f, flash::smart_ptr<flash::root>& r, const char* name,
                      movietest::bytes movie) {
    f.files.add(name, std::move(movie));
    r = f.owner->load_file(name);
    EXPECT_TRUE(r) << name;
    if (!r) return false;
    r->advance(0.0f);
    return true;
}

struct cycle_case {
    const char* name;
    assembler script;
    // The root variable and, when not empty, its member that holds the function of the cycle.
    const char* variable;
    const char* member;
};

std::vector<cycle_case> cycles() {
    std::vector<cycle_case> rows;
    // function F() {}; F.prototype = F;
    rows.push_back({"own prototype",
                    assembler().define_function("F", {}, assembler())
                        .push({str("F")}).op(GET_VARIABLE).push({str("prototype"), str("F")}).op(GET_VARIABLE)
                        .op(SET_MEMBER),
                    "F", ""});
    // C = function () {}; C.prototype.constructor = C;
    rows.push_back({"class prototype holds its constructor",
                    assembler().push({str("C")}).define_function("", {}, assembler()).op(SET_VARIABLE)
                        .push({str("C")}).op(GET_VARIABLE).push({str("prototype")}).op(GET_MEMBER)
                        .push({str("constructor"), str("C")}).op(GET_VARIABLE).op(SET_MEMBER),
                    "C", ""});
    // o = new Object(); with (o) { o.f = function () {}; }
    rows.push_back({"function held by its with block's object",
                    assembler().push({str("o"), i32(0), str("Object")}).op(NEW_OBJECT).op(SET_VARIABLE)
                        .push({str("o")}).op(GET_VARIABLE)
                        .with(assembler().push({str("o")}).op(GET_VARIABLE).push({str("f")})
                                  .define_function("", {}, assembler()).op(SET_MEMBER)),
                    "o", "f"});
    return rows;
}

// Plays the movie's first frame; the function of the cycle, held weakly.
flash::weak_ptr<flash::as_object> play(movietest::movie_fixture& f, flash::smart_ptr<flash::root>& r,
                                       const cycle_case& c) {
    swf::MovieWriter m = stage_movie();
    if (!play_first_frame(f, r, "cycle.swf", stopped_movie(m, c.script))) return {};
    flash::as_value value;
    r->get_root_movie()->get_member(c.variable, &value);
    if (*c.member) value.to_object()->get_member(c.member, &value);
    EXPECT_TRUE(value.to_object() && value.to_object()->is_script_function()) << c.name;
    return value.to_object();
}

TEST(ScriptHeap, CyclesThroughFunctionsAreFreedWhenTheirMovieIsReleased) {
    for (const cycle_case& c : cycles()) {
        movietest::movie_fixture f;
        flash::smart_ptr<flash::root> r;
        flash::weak_ptr<flash::as_object> func = play(f, r, c);
        ASSERT_NE(func.get_ptr(), nullptr) << c.name;
        r = nullptr;
        f.owner->set_as_garbage();
        f.owner->clear_garbage();
        EXPECT_EQ(func.get_ptr(), nullptr) << c.name;
    }
}

TEST(ScriptHeap, CyclesThroughFunctionsAreFreedWhenThePlayerEnds) {
    for (const cycle_case& c : cycles()) {
        flash::weak_ptr<flash::as_object> func;
        {
            movietest::movie_fixture f;
            flash::smart_ptr<flash::root> r;
            func = play(f, r, c);
            ASSERT_NE(func.get_ptr(), nullptr) << c.name;
            // No pass ran: only the heap knows the function.
            r = nullptr;
            f.owner = nullptr;
        }
        EXPECT_EQ(func.get_ptr(), nullptr) << c.name;
    }
}

TEST(ScriptHeap, APassWhileTheMoviePlaysKeepsTheFunctionsAndTheirCycles) {
    for (const cycle_case& c : cycles()) {
        movietest::movie_fixture f;
        flash::smart_ptr<flash::root> r;
        flash::weak_ptr<flash::as_object> func = play(f, r, c);
        f.owner->set_as_garbage();
        f.owner->clear_garbage();
        ASSERT_NE(func.get_ptr(), nullptr) << c.name;
        // The cycle is still whole: the function still reaches what it reached.
        flash::as_object* fn = func.get_ptr();
        flash::as_value prototype;
        EXPECT_TRUE(fn->get_member("prototype", &prototype) && prototype.to_object()) << c.name;
        if (*c.member) {
            EXPECT_NE(fn->get_held(0), nullptr) << c.name;
        }
    }
}

TEST(ScriptHeap, APassFreesUnreachableCyclesAndKeepsReachableOnes) {
    const flash::smart_ptr<flash::player> p(new flash::player);
    flash::weak_ptr<flash::as_object> a_watch, b_watch, kept_watch, kept_child_watch;
    {
        flash::smart_ptr<flash::as_object> a(new flash::as_object(p));
        flash::smart_ptr<flash::as_object> b(new flash::as_object(p));
        a->set_member("other", flash::as_value(b.get_ptr()));
        b->set_member("other", flash::as_value(a.get_ptr()));
        a->set_member("self", flash::as_value(a.get_ptr()));
        p->mark_alive(a);
        p->mark_alive(b);
        a_watch = a.get_ptr();
        b_watch = b.get_ptr();

        flash::smart_ptr<flash::as_object> kept(new flash::as_object(p));
        flash::smart_ptr<flash::as_array> kept_child(new flash::as_array(p));
        kept->set_member("child", flash::as_value(kept_child.get_ptr()));
        kept_child->push(flash::as_value(kept.get_ptr()));  // a reachable cycle
        p->get_global()->set_member("kept", flash::as_value(kept.get_ptr()));
        p->mark_alive(kept);
        p->mark_alive(kept_child);
        kept_watch = kept.get_ptr();
        kept_child_watch = kept_child.get_ptr();
    }
    ASSERT_NE(a_watch.get_ptr(), nullptr);  // the cycle keeps itself alive
    p->set_as_garbage();
    p->clear_garbage();
    EXPECT_EQ(a_watch.get_ptr(), nullptr);
    EXPECT_EQ(b_watch.get_ptr(), nullptr);
    ASSERT_NE(kept_watch.get_ptr(), nullptr);
    ASSERT_NE(kept_child_watch.get_ptr(), nullptr);
    flash::as_value v;
    EXPECT_TRUE(kept_watch->get_member("child", &v));
    EXPECT_EQ(v.to_object(), kept_child_watch.get_ptr());
    EXPECT_TRUE(kept_child_watch->get_member("0", &v));
    EXPECT_EQ(v.to_object(), kept_watch.get_ptr());
    EXPECT_FALSE(p->is_garbage(kept_watch.get_ptr()));
}

TEST(ScriptHeap, DeepMemberChainsAreMarkedAndFreedWithoutRecursion) {
    constexpr int depth = 100000;
    flash::weak_ptr<flash::as_object> tail_watch;
    {
        flash::smart_ptr<flash::player> own(new flash::player);
        {
            flash::smart_ptr<flash::as_object> head(new flash::as_object(own));
            own->get_global()->set_member("head", flash::as_value(head.get_ptr()));
            flash::smart_ptr<flash::as_object> tail = head;
            for (int i = 0; i < depth; ++i) {
                flash::smart_ptr<flash::as_object> next(new flash::as_object(own));
                tail->set_member("n", flash::as_value(next.get_ptr()));
                own->mark_alive(next);
                tail = next;
            }
            tail_watch = tail.get_ptr();
        }
        own->set_as_garbage();
        own->clear_garbage();
        ASSERT_NE(tail_watch.get_ptr(), nullptr);
        EXPECT_FALSE(own->is_garbage(tail_watch.get_ptr()));
    }
    // The player's end releases the whole chain in a loop.
    EXPECT_EQ(tail_watch.get_ptr(), nullptr);
}

}  // namespace

namespace {

// A movie whose timelines hold themselves: the main timeline's script and, when not empty, that
// of a clip placed on it at depth 1 under the name "c".
struct self_holding_case {
    const char* name;
    assembler main_script;
    assembler clip_script;
    // A variable of the holding timeline that holds a timeline.
    const char* holding_variable;
};

assembler this_value() { return assembler().push({str("this")}).op(GET_VARIABLE); }

std::vector<self_holding_case> self_holding_cases() {
    std::vector<self_holding_case> rows;
    // var r = this;
    rows.push_back({"local", assembler().push({str("r")}).raw(this_value().take()).op(DEFINE_LOCAL), {}, "r"});
    // this.r = this;
    rows.push_back({"member", this_value().push({str("r")}).raw(this_value().take()).op(SET_MEMBER), {}, "r"});
    // var q = _root;
    rows.push_back({"_root", assembler().push({str("q"), str("_root")}).op(GET_VARIABLE).op(DEFINE_LOCAL),
                    {}, "q"});
    // var f = function () { return this; }; var self = this;
    rows.push_back({"function closing over this",
                    assembler().push({str("f")}).define_function("", {}, this_value().op(RETURN))
                        .op(DEFINE_LOCAL).push({str("self")}).raw(this_value().take()).op(DEFINE_LOCAL),
                    {}, "self"});
    // In the clip: var r = this; var up = _parent;
    rows.push_back({"nested clip", {},
                    assembler().push({str("r")}).raw(this_value().take()).op(DEFINE_LOCAL)
                        .push({str("up"), str("_parent")}).op(GET_VARIABLE).op(DEFINE_LOCAL),
                    "up"});
    return rows;
}

movietest::bytes self_holding_movie(const self_holding_case& c) {
    swf::MovieWriter m = stage_movie();
    if (c.clip_script.size() > 0) {
        swf::SpriteWriter clip = m.sprite();
        clip.do_action(assembler(c.clip_script).op(STOP).end().take());
        clip.show_frame();
        const uint16_t id = m.define_sprite(clip);
        swf::PlaceObject place = swf::PlaceObject::place(1, id);
        place.name = "c";
        m.place_object2(place);
    }
    return stopped_movie(m, c.main_script);
}

// The main timeline and its clip, held weakly, after the movie's first frame.
struct played_timelines {
    flash::weak_ptr<flash::as_object> main;
    flash::weak_ptr<flash::as_object> clip;
};

played_timelines play_self_holding(movietest::movie_fixture& f, flash::smart_ptr<flash::root>& r,
                                   const self_holding_case& c) {
    if (!play_first_frame(f, r, "self.swf", self_holding_movie(c))) return {};
    played_timelines played;
    played.main = r->get_root_movie();
    flash::as_value clip;
    if (r->get_root_movie()->get_member("c", &clip)) played.clip = clip.to_object();
    return played;
}

TEST(ScriptHeap, TimelinesThatHoldThemselvesAreFreedWhenThePlayerEnds) {
    for (const self_holding_case& c : self_holding_cases()) {
        played_timelines played;
        bool leak_reported = false;
        {
            movietest::movie_fixture f;
            flash::smart_ptr<flash::root> r;
            played = play_self_holding(f, r, c);
            ASSERT_NE(played.main.get_ptr(), nullptr) << c.name;
            r = nullptr;
            f.owner = nullptr;
            leak_reported = f.log.has_message("memory leaks is found out");
        }
        EXPECT_FALSE(leak_reported) << c.name;
        EXPECT_EQ(played.main.get_ptr(), nullptr) << c.name;
        EXPECT_EQ(played.clip.get_ptr(), nullptr) << c.name;
    }
}

TEST(ScriptHeap, TimelinesThatHoldThemselvesAreKeptWhilePlayingAndFreedByAPassOnceReleased) {
    for (const self_holding_case& c : self_holding_cases()) {
        movietest::movie_fixture f;
        flash::smart_ptr<flash::root> r;
        const played_timelines played = play_self_holding(f, r, c);
        ASSERT_NE(played.main.get_ptr(), nullptr) << c.name;
        f.owner->set_as_garbage();
        f.owner->clear_garbage();
        // Still playing: the timeline keeps what holds it.
        flash::as_object* holder = c.clip_script.size() > 0 ? played.clip.get_ptr() : played.main.get_ptr();
        ASSERT_NE(holder, nullptr) << c.name;
        EXPECT_NE(holder->get_environment()->get_variable(c.holding_variable).to_object(), nullptr) << c.name;
        r = nullptr;
        f.owner->set_as_garbage();
        f.owner->clear_garbage();
        EXPECT_EQ(played.main.get_ptr(), nullptr) << c.name;
        EXPECT_EQ(played.clip.get_ptr(), nullptr) << c.name;
    }
}

}  // namespace

namespace {

// A clip whose timeline ends with setTarget naming one of its ancestors keeps that ancestor as
// its target. The movie nests three clips, "a" on the main timeline, "b" in it and "c" in "b";
// c's script ends with setTarget(path).
struct set_target_case {
    const char* name;
    const char* path;
    // Whether "b" is removed from "a" once the first frame ran (c then targets a removed clip).
    bool remove_b;
};

const set_target_case set_target_cases[] = {
    {"parent", "_parent", false},
    {"grandparent", "_parent._parent", false},
    {"_root", "_root", false},
    {"removed ancestor", "_parent", true},
};

// A clip whose only frame places child (when not 0) under the name given, or runs script.
uint16_t nesting_clip(swf::MovieWriter& m, uint16_t child, const char* child_name, const assembler& script) {
    swf::SpriteWriter clip = m.sprite();
    if (child) {
        swf::PlaceObject place = swf::PlaceObject::place(1, child);
        place.name = child_name;
        clip.place_object2(place);
    } else {
        clip.do_action(assembler(script).op(STOP).end().take());
    }
    clip.show_frame();
    return m.define_sprite(clip);
}

movietest::bytes set_target_movie(const char* path) {
    swf::MovieWriter m = stage_movie();
    const uint16_t c = nesting_clip(m, 0, nullptr, assembler().set_target(path));
    const uint16_t b = nesting_clip(m, c, "c", {});
    const uint16_t a = nesting_clip(m, b, "b", {});
    swf::PlaceObject place = swf::PlaceObject::place(1, a);
    place.name = "a";
    m.place_object2(place);
    return stopped_movie(m, {});
}

struct nested_clips {
    flash::weak_ptr<flash::as_object> main, a, b, c;
    bool all_gone() const { return !main.get_ptr() && !a.get_ptr() && !b.get_ptr() && !c.get_ptr(); }
};

flash::as_object* member_clip(flash::as_object* parent, const char* name) {
    flash::as_value value;
    return parent && parent->get_member(name, &value) ? value.to_object() : nullptr;
}

// Plays the movie's first frame (and removes "b" when the case says so); the clips, held weakly.
nested_clips play_set_target(movietest::movie_fixture& f, flash::smart_ptr<flash::root>& r, const set_target_case& c) {
    if (!play_first_frame(f, r, "target.swf", set_target_movie(c.path))) return {};
    nested_clips clips;
    clips.main = r->get_root_movie();
    clips.a = member_clip(clips.main.get_ptr(), "a");
    clips.b = member_clip(clips.a.get_ptr(), "b");
    clips.c = member_clip(clips.b.get_ptr(), "c");
    EXPECT_NE(clips.c.get_ptr(), nullptr) << c.name;
    // c's target is the ancestor its script named.
    flash::as_object* target = clips.c.get_ptr() ? clips.c.get_ptr()->get_environment()->get_target() : nullptr;
    EXPECT_TRUE(target && target != clips.c.get_ptr()) << c.name;
    if (c.remove_b) {
        auto* b = flash::cast_to<flash::sprite_instance>(clips.b.get_ptr());
        if (b) b->call_method_with_args("removeMovieClip", {});
        EXPECT_EQ(member_clip(clips.a.get_ptr(), "b"), nullptr) << c.name;
    }
    return clips;
}

TEST(ScriptHeap, ATimelineTargetingItsAncestorIsFreedWhenThePlayerEnds) {
    for (const set_target_case& c : set_target_cases) {
        nested_clips clips;
        bool leak_reported = false;
        {
            movietest::movie_fixture f;
            flash::smart_ptr<flash::root> r;
            clips = play_set_target(f, r, c);
            r = nullptr;
            f.owner = nullptr;
            leak_reported = f.log.has_message("memory leaks is found out");
        }
        EXPECT_FALSE(leak_reported) << c.name;
        EXPECT_TRUE(clips.all_gone()) << c.name;
    }
}

TEST(ScriptHeap, ATimelineTargetingItsAncestorIsKeptWhilePlayingAndFreedByAPassOnceGone) {
    for (const set_target_case& c : set_target_cases) {
        movietest::movie_fixture f;
        flash::smart_ptr<flash::root> r;
        const nested_clips clips = play_set_target(f, r, c);
        f.owner->set_as_garbage();
        f.owner->clear_garbage();
        if (c.remove_b) {
            // The removed clip and the clip in it that targets it go; what still plays stays.
            EXPECT_EQ(clips.b.get_ptr(), nullptr) << c.name;
            EXPECT_EQ(clips.c.get_ptr(), nullptr) << c.name;
            EXPECT_NE(clips.a.get_ptr(), nullptr) << c.name;
        } else {
            // Still playing: c keeps its target.
            ASSERT_NE(clips.c.get_ptr(), nullptr) << c.name;
            EXPECT_NE(clips.c.get_ptr()->get_environment()->get_target(), clips.c.get_ptr()) << c.name;
        }
        r = nullptr;
        f.owner->set_as_garbage();
        f.owner->clear_garbage();
        EXPECT_TRUE(clips.all_gone()) << c.name;
    }
}

// A clip's target keeps what it targets alive: a removed clip that a playing clip still targets
// is kept whole by a pass (its own cycle, this.self = this, is not cut), and the target stays.
TEST(ScriptHeap, ARemovedClipThatAPlayingClipTargetsIsKeptWhole) {
    swf::MovieWriter m = stage_movie();
    const uint16_t holding_itself =
        nesting_clip(m, 0, nullptr, this_value().push({str("self")}).raw(this_value().take()).op(SET_MEMBER));
    const uint16_t targeting = nesting_clip(m, 0, nullptr, assembler().set_target("_root.x"));
    for (const auto& [id, depth, name] : {std::tuple{holding_itself, 1, "x"}, std::tuple{targeting, 2, "d"}}) {
        swf::PlaceObject place = swf::PlaceObject::place(static_cast<uint16_t>(depth), id);
        place.name = name;
        m.place_object2(place);
    }
    movietest::movie_fixture f;
    flash::smart_ptr<flash::root> r;
    ASSERT_TRUE(play_first_frame(f, r, "kept.swf", stopped_movie(m, {})));
    flash::weak_ptr<flash::as_object> x = member_clip(r->get_root_movie(), "x");
    flash::as_object* d = member_clip(r->get_root_movie(), "d");
    ASSERT_TRUE(x.get_ptr() && d);
    ASSERT_EQ(d->get_environment()->get_target(), x.get_ptr());
    flash::cast_to<flash::sprite_instance>(x.get_ptr())->call_method_with_args("removeMovieClip", {});
    ASSERT_EQ(member_clip(r->get_root_movie(), "x"), nullptr);
    f.owner->set_as_garbage();
    f.owner->clear_garbage();
    ASSERT_NE(x.get_ptr(), nullptr);
    EXPECT_EQ(d->get_environment()->get_target(), x.get_ptr());
    EXPECT_EQ(member_clip(x.get_ptr(), "self"), x.get_ptr());
}

// The main timeline places a clip whose child targets it (setTarget("_parent")) on its first
// frame and removes it on its second, looping: every clip placed is freed again, so what stays
// alive does not grow with the loops.
TEST(ScriptHeap, PlacingAndRemovingAClipTargetedFromWithinLeavesNothingBehind) {
    swf::MovieWriter m = stage_movie();
    const uint16_t child = nesting_clip(m, 0, nullptr, assembler().set_target("_parent"));
    const uint16_t placed = nesting_clip(m, child, "c", {});
    swf::PlaceObject place = swf::PlaceObject::place(1, placed);
    place.name = "p";
    m.place_object2(place);
    m.show_frame();
    m.remove_object2(1);
    m.show_frame();
    m.end();
    movietest::movie_fixture f;
    flash::smart_ptr<flash::root> r;
    ASSERT_TRUE(play_first_frame(f, r, "loop.swf", m.finish_fws()));
    constexpr int kLoops = 300;
    std::vector<flash::weak_ptr<flash::as_object>> placed_clips;
    for (int loop = 0; loop < kLoops; ++loop) {
        flash::as_object* clip = member_clip(r->get_root_movie(), "p");
        ASSERT_NE(clip, nullptr) << "loop " << loop;
        placed_clips.emplace_back(clip);
        placed_clips.emplace_back(member_clip(clip, "c"));
        r->advance(r->get_frame_time());  // removed
        r->advance(r->get_frame_time());  // placed again
    }
    f.owner->set_as_garbage();
    f.owner->clear_garbage();
    int alive = 0;
    for (const auto& clip : placed_clips) alive += clip.get_ptr() != nullptr;
    // The clip placed last and its child.
    EXPECT_LE(alive, 2);
    EXPECT_GT(f.owner->get_garbage_pass_count(), 1);
}

}  // namespace
