// One frame of a game screen: eight roots advanced and displayed together, showing 100 clickable
// clips of five detailed shapes each (500 shapes in all), with 10,000 script objects hanging off
// the clips, the mouse sweeping over the first root and every root stepping a frame (so a
// garbage pass marks the whole heap when due; argument 1 forces one every frame). Drawing goes
// to a render handler that only counts its calls: the figure is the engine's CPU time. Goal:
// under 2 ms a frame for all roots. Beside it, the frames of a movie that holds all the script
// objects its account allows, with the garbage pass as the player runs it and after every frame
// step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "action_assembler.h"
#include "bench/counting_render_handler.h"
#include "flash/base/bx_file.h"
#include "flash/base/log.h"
#include "flash/movie/display_list.h"
#include "flash/movie/movie_def_impl.h"
#include "flash/movie/movie_library.h"
#include "flash/movie/movie_root.h"
#include "flash/movie/player.h"
#include "flash/render/bitmap_info.h"
#include "flash/runtime/as_object.h"
#include "tools/swfwriter/movie_writer.h"
#include "tools/swfwriter/shape.h"

namespace {

constexpr int root_count = 8;
constexpr int clip_count = 100;
constexpr int shapes_per_clip = 5;
constexpr int heap_object_count = 10000;
constexpr double frame_rate = 30.0;
constexpr int clip_spacing = 60 * 20;  // twips
constexpr int clips_per_row = 10;

using counting_handler = benchsupport::counting_render_handler;

// A shape of a few circles and a many-sided outline, filled and outlined.
swf::Shape detailed_shape(int variant) {
    swf::Shape s;
    s.fills.push_back(swf::FillStyle::solid({static_cast<uint8_t>(40 * variant), 120, 200, 255}));
    swf::LineStyle outline_style;
    outline_style.width = 20;
    outline_style.color = {0, 0, 0, 255};
    s.lines.push_back(outline_style);
    s.path.fill0(1).line(1);
    s.path.circle(400, 400, 300 + 20 * variant);
    s.path.circle(400, 400, 150);
    std::vector<swf::Point> outline;
    constexpr int sides = 24;
    for (int i = 0; i < sides; ++i) {
        const int radius = i % 2 ? 380 : 520;
        const double angle = 2 * 3.14159265358979 * i / sides;
        outline.push_back({400 + static_cast<int32_t>(radius * std::cos(angle)),
                           400 + static_cast<int32_t>(radius * std::sin(angle))});
    }
    s.path.polygon(outline);
    return s;
}

// A movie of `clips` clips, each a sprite of the five shapes, named "clip0", "clip1", ...
swf::Bytes scene_movie(int clips) {
    swf::MovieWriter m(8);
    m.frame_rect({0, 1024 * 20, 0, 768 * 20});
    m.frame_rate(frame_rate);
    std::vector<uint16_t> shapes;
    for (int i = 0; i < shapes_per_clip; ++i) shapes.push_back(m.define_shape(detailed_shape(i)));
    swf::SpriteWriter clip = m.sprite();
    for (int i = 0; i < shapes_per_clip; ++i) {
        swf::PlaceObject p = swf::PlaceObject::place(static_cast<uint16_t>(i + 1), shapes[i]);
        p.matrix = swf::Matrix::translation(i * 40, i * 30);
        clip.place_object2(p);
    }
    clip.show_frame();
    clip.end();
    const uint16_t clip_id = m.define_sprite(clip);
    for (int i = 0; i < clips; ++i) {
        swf::PlaceObject p = swf::PlaceObject::place(static_cast<uint16_t>(i + 1), clip_id);
        p.matrix = swf::Matrix::translation((i % clips_per_row) * clip_spacing, (i / clips_per_row) * clip_spacing);
        p.name = "clip" + std::to_string(i);
        m.place_object2(p);
    }
    m.show_frame();
    m.end();
    return m.finish_fws();
}

std::map<std::string, swf::Bytes>& served() {
    static std::map<std::string, swf::Bytes> files;
    return files;
}

flash::bx_file* open_served(const char* path) {
    auto it = served().find(path);
    if (it == served().end()) return nullptr;
    flash::bx_file* file = new flash::bx_file(flash::memory_buffer);
    file->write_bytes(it->second.data(), static_cast<int>(it->second.size()));
    file->set_position(0);
    file->set_name(path);
    return file;
}

void quiet_log(bool, const char*) {}
void on_click(flash::character*, int) {}

void BM_EightRootsAdvanceAndDisplay(benchmark::State& state) {
    flash::register_log_callback(quiet_log);
    flash::register_file_opener_callback(open_served);
    counting_handler handler;
    flash::set_render_handler(&handler);
    {
        flash::smart_ptr<flash::player> owner(new flash::player);
        std::vector<flash::smart_ptr<flash::root>> roots;
        int clips_left = clip_count;
        for (int r = 0; r < root_count; ++r) {
            const int clips = clips_left / (root_count - r);
            clips_left -= clips;
            const std::string path = "scene" + std::to_string(clips) + ".swf";
            if (!served().count(path)) served()[path] = scene_movie(clips);
            flash::smart_ptr<flash::root> root = owner->load_file(path.c_str());
            if (!root) {
                state.SkipWithError("the scene movie did not load");
                return;
            }
            root->advance(0.0f);  // frame 0 placed every clip
            flash::character* movie = root->get_root_movie();
            for (int c = 0; c < clips; ++c) {
                flash::character* clip = movie->get_display_list()->get_character_by_name(
                    ("clip" + std::to_string(c)).c_str(), false);
                if (!clip) {
                    state.SkipWithError("a clip is missing");
                    return;
                }
                clip->set_event_callback(on_click);
                // Script objects that the clip holds and that point back at it.
                for (int o = 0; o < heap_object_count / clip_count; ++o) {
                    flash::as_object* obj = new flash::as_object(owner.get_ptr());
                    owner->mark_alive(obj);
                    obj->set_member("owner", flash::as_value(clip));
                    obj->set_member("n", flash::as_value(o));
                    clip->set_member(("o" + std::to_string(o)).c_str(), flash::as_value(obj));
                }
            }
            roots.push_back(root);
        }
        int frame = 0;
        const float dt = static_cast<float>(1.0 / frame_rate);
        for (auto _ : state) {
            // The mouse sweeps the first root's clips, pressing every other row.
            const int x = (frame * 7) % 640;
            const int y = (frame * 3) % 600;
            roots[0]->notify_mouse_state(x, y, (frame / 20) % 2);
            for (flash::smart_ptr<flash::root>& root : roots) {
                root->advance(dt);
                root->begin_display();
                root->display();
                root->end_display();
            }
            // With the argument set, every frame also runs a full garbage pass: the worst frame.
            if (state.range(0)) owner->clear_garbage();
            ++frame;
        }
        state.counters["heap"] = owner->get_heap_size();
        state.counters["vertices/frame"] =
            benchmark::Counter(static_cast<double>(handler.vertices) / static_cast<double>(frame));
        roots.clear();
    }
    flash::set_render_handler(nullptr);
}
BENCHMARK(BM_EightRootsAdvanceAndDisplay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A hostile movie whose first frame holds as many script objects as its account lets it
// (a[i] = new Object() until the account refuses, with one ERROR), then stops; beside it the
// game's other roots, over a movie without scripts. Each iteration is one frame of all the roots,
// each advancing one frame step, the drawing left out: what the frame steps and their garbage
// passes cost with the largest heap one movie can hold. Arguments: the roots in all, and 1 to
// run a garbage pass after every root's frame step (what a pass at the end of every frame step
// would cost) besides the player's own.
swf::Bytes hoarding_movie() {
    using namespace testasm;
    assembler fill;
    fill.push({str("a"), i32(0), str("Array")}).op(NEW_OBJECT).op(SET_VARIABLE).set_var("i", i32(0));
    const int top = fill.new_label();
    fill.label(top)
        .push({str("a")}).op(GET_VARIABLE).push({str("i")}).op(GET_VARIABLE)
        .push({i32(0), str("Object")}).op(NEW_OBJECT).op(SET_MEMBER)
        .push({str("i"), str("i")}).op(GET_VARIABLE).op(INCREMENT).op(SET_VARIABLE)
        .jump(top);
    swf::MovieWriter m(8);
    m.frame_rect({0, 1024 * 20, 0, 768 * 20});
    m.frame_rate(frame_rate);
    m.do_action(fill.end().take());
    m.show_frame();
    m.do_action(assembler().op(STOP).end().take());
    m.show_frame();
    m.end();
    return m.finish_fws();
}

swf::Bytes quiet_movie() {
    swf::MovieWriter m(8);
    m.frame_rect({0, 1024 * 20, 0, 768 * 20});
    m.frame_rate(frame_rate);
    m.show_frame();
    m.end();
    return m.finish_fws();
}

// One frame of all the roots (out of line, so that callgrind can count frames alone with
// --toggle-collect=*hoarding_frame*).
[[gnu::noinline]] void hoarding_frame(flash::player* owner, std::vector<flash::smart_ptr<flash::root>>& roots,
                                      bool pass_every_step) {
    const float dt = static_cast<float>(1.0 / frame_rate);
    for (flash::smart_ptr<flash::root>& root : roots) {
        root->advance(dt);
        if (pass_every_step) owner->clear_garbage();
    }
}

void BM_HoardingMovieFrame(benchmark::State& state) {
    const int roots_in_all = static_cast<int>(state.range(0));
    const bool pass_every_step = state.range(1) != 0;
    flash::register_log_callback(quiet_log);
    flash::register_file_opener_callback(open_served);
    served()["hoarding.swf"] = hoarding_movie();
    served()["quiet.swf"] = quiet_movie();
    {
        flash::smart_ptr<flash::player> owner(new flash::player);
        std::vector<flash::smart_ptr<flash::root>> roots;
        for (int r = 0; r < roots_in_all; ++r) {
            flash::smart_ptr<flash::root> root = owner->load_file(r == 0 ? "hoarding.swf" : "quiet.swf");
            if (!root) {
                state.SkipWithError("a movie did not load");
                return;
            }
            roots.push_back(root);
        }
        // The first frames make the hoard, and a pass keeps it.
        constexpr int warm_frames = 60;
        for (int warm = 0; warm < warm_frames; ++warm) hoarding_frame(owner.get_ptr(), roots, false);
        const int passes_before = owner->get_garbage_pass_count();
        for (auto _ : state) hoarding_frame(owner.get_ptr(), roots, pass_every_step);
        state.counters["heap"] = owner->get_heap_size();
        state.counters["passes/frame"] = static_cast<double>(owner->get_garbage_pass_count() - passes_before) /
                                         static_cast<double>(state.iterations());
        roots.clear();
    }
}
BENCHMARK(BM_HoardingMovieFrame)
    ->Args({1, 0})->Args({1, 1})->Args({12, 0})->Args({12, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
