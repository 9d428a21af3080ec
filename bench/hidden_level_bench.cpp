// The hidden-object scene against its goals, on the demo chapter run in-process: a whole game
// frame of the demo room (the heads-up panel with its five rows, the cursor carrying the key, the
// inventory's refresh) under 2 ms of CPU, drawn through the counting handler so the figure is the
// engine's and the game's own time (mean over 1,000 frames, the 99th percentile as a counter);
// the same frame of a room grown to 200 objects by the demo tools here, at bench time; the same
// demo room frame drawn by the offscreen GL driver (llvmpipe) beside them; and a served press,
// from the level's event to the start of its flight, under 0.2 ms. The frames report the engine's
// script heap, its live roots and its garbage passes a frame as counters. The heap allocations of
// a warm demo room frame through the counting handler, the program's own apart from the
// libraries' and the level scripts' (goal 0 of the program's own).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/mouse_cursor.h"
#include "bench/counting_render_handler.h"
#include "core/cvar_catalogue.h"
#include "flash/movie/movie_root.h"
#include "flash/movie/player.h"
#include "flash/movie/sprite_instance.h"
#include "flash/render/render_handler.h"
#include "levels/kinds/hidden_level.h"
#include "levels/services/level_manager.h"
#include "platform/clock.h"
#include "script/script_limits.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/demo/demo_layout.h"
#include "tools/demo/movie_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 1000;
constexpr int kGrownObjects = 200;

void writeFile(const fs::path& path, const std::string& bytes) {
    FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The demo room with 200 more objects, each a two-frame clip of the demo's object kind, made with
// the demo's own layout and movie builder.
void writeGrownRoom(const fs::path& data) {
    const demo::Movie* room = demo::findMovie("room.swf");
    if (!room) std::abort();
    demo::Movie grown = *room;
    grown.file = "room200.swf";
    std::string hidden;
    for (int i = 0; i < kGrownObjects; ++i) {
        demo::Clip c;
        c.name = "obj_" + std::to_string(i);
        c.x = 20 + (i % 20) * 48;
        c.y = 20 + (i / 20) * 56;
        c.w = 30, c.h = 30;
        c.color = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFF);
        c.frames = 2;
        c.stopAtEnd = true;
        grown.clips.push_back(c);
        hidden += "<string name=\"" + c.name + "\" value=\"\" />\n";
    }
    const swf::Bytes bytes = demo::buildMovie(grown);
    writeFile(data / "levels" / "room200.swf", std::string(bytes.begin(), bytes.end()));
    writeFile(data / "levels" / "room200.xml",
              "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<root>\n<object name=\"room200\">\n"
              "<string name=\"Type\" value=\"hidden\" />\n<string name=\"FileName\" value=\"room200.swf\" />\n"
              "<object name=\"hidden\">\n" + hidden + "</object>\n<object name=\"invent_on_cursor\">\n"
              "<string name=\"key\" value=\"\" />\n</object>\n</object>\n</root>\n");
    writeFile(data / "levels" / "room200.lua",
              "function room200_init() end\nfunction room200_update() return 0 end\n");
}

struct BenchGame {
    testsupport::TempDir dir{false};
    std::unique_ptr<testsupport::GameFixture> game;
    BenchGame() {
        fs::copy(fs::path(TOV_TEST_SOURCE_DIR) / "demo", dir.path(), fs::copy_options::recursive);
        writeGrownRoom(dir.path() / "data");
        game = std::make_unique<testsupport::GameFixture>(dir.path(), 17);
        if (!game->startWithProfile()) std::abort();
        game->skipLogos();
    }
};

BenchGame& benchGame() {
    static BenchGame game;
    return game;
}

// The level started as the level manager starts it, its fade-in over, the cursor carrying its key.
HiddenLevel* startScene(const char* name) {
    BenchGame& bench = benchGame();
    LevelManager* manager = LevelManager::instance();
    manager->setFlag(LevelManager::kSkipStartDialog, true);
    if (!manager->startLevel(name)) std::abort();
    auto* level = dynamic_cast<HiddenLevel*>(manager->currentLevel());
    if (!level) std::abort();
    level->setFlag(BaseLevel::kFlagNoScriptWin, true);
    bench.game->app().setActivePanel(nullptr);
    bench.game->runFrames(60);
    if (BaseElement* key = level->getElementByName("key"))
        if (MouseCursor* cursor = MouseCursor::instance()) cursor->setConnectedElement(key, true);
    bench.game->runFrames(10);
    return level;
}

// Whole game frames; the 99th percentile of the frames' processor time on this thread (the
// driver's own threads left out) and of their wall time, as counters.
void runFrames(benchmark::State& state, const char* scene, bool counting) {
    BenchGame& bench = benchGame();
    startScene(scene);
    benchsupport::counting_render_handler handler;
    flash::render_handler* saved = flash::get_render_handler();
    if (counting) flash::set_render_handler(&handler);
    std::vector<double> frames, walls;
    frames.reserve(kFrames);
    walls.reserve(kFrames);
    flash::player* owner = bench.game->app().player();
    const int passesBefore = owner->get_garbage_pass_count();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = platform::threadCpuSeconds();
        bench.game->runFrames(1);
        frames.push_back(1000.0 * (platform::threadCpuSeconds() - cpu));
        walls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (counting) flash::set_render_handler(saved);
    std::sort(frames.begin(), frames.end());
    std::sort(walls.begin(), walls.end());
    if (!frames.empty()) {
        const size_t p99 = std::min(frames.size() - 1, frames.size() * 99 / 100);
        state.counters["cpu_p99_ms"] = frames[p99];
        state.counters["wall_p99_ms"] = walls[p99];
    }
    state.counters["passes/frame"] = static_cast<double>(owner->get_garbage_pass_count() - passesBefore) /
                                     static_cast<double>(std::max<size_t>(frames.size(), 1));
    state.counters["heap"] = owner->get_heap_size();
    state.counters["roots"] = owner->get_live_root_count();
    state.counters["vertices/frame"] =
        static_cast<double>(handler.vertices) / static_cast<double>(std::max<size_t>(frames.size(), 1));
}

void BM_DemoRoomFrame(benchmark::State& state) { runFrames(state, "room", true); }
BENCHMARK(BM_DemoRoomFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_Room200Frame(benchmark::State& state) { runFrames(state, "room200", true); }
BENCHMARK(BM_Room200Frame)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_DemoRoomFrameLlvmpipe(benchmark::State& state) { runFrames(state, "room", false); }
BENCHMARK(BM_DemoRoomFrameLlvmpipe)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// Allocations per warm frame: counted over N frames and over 2N, the difference over N, so that
// what the first frames of a window make once falls out.
constexpr int kCountedFrames = 200;

// The level's Lua scripts allocate through the state's allocator, in this program: their requests
// are counted apart from the program's own.
struct FrameAllocations {
    testsupport::allocation_count counted;
    uint64_t scripts = 0;
};

FrameAllocations countFrames(int frames) {
    FrameAllocations result;
    const uint64_t scriptsBefore = script::scriptHeapRequests();
    testsupport::start_counting_allocations();
    benchGame().game->runFrames(frames);
    result.counted = testsupport::stop_counting_allocations();
    result.scripts = script::scriptHeapRequests() - scriptsBefore;
    result.counted.own -= std::min<unsigned long long>(result.counted.own, result.scripts);
    return result;
}

void BM_DemoRoomAllocations(benchmark::State& state) {
    if (!testsupport::allocations_available()) {
        state.SkipWithError("the heap is the sanitizer's");
        return;
    }
    startScene("room");
    benchsupport::counting_render_handler handler;
    flash::render_handler* saved = flash::get_render_handler();
    flash::set_render_handler(&handler);
    double own = 0, libraries = 0, scripts = 0;
    std::string top;
    for (auto _ : state) {
        const FrameAllocations once = countFrames(kCountedFrames);
        const FrameAllocations twice = countFrames(2 * kCountedFrames);
        auto perFrame = [](uint64_t inN, uint64_t in2N) {
            return (static_cast<double>(in2N) - static_cast<double>(inN)) / kCountedFrames;
        };
        own = perFrame(once.counted.own, twice.counted.own);
        libraries = perFrame(once.counted.libraries, twice.counted.libraries);
        scripts = perFrame(once.scripts, twice.scripts);
        const auto& byLibrary = twice.counted.by_library;
        for (size_t i = 0; i < byLibrary.size() && i < 4; ++i)
            top += byLibrary[i].first + " " + std::to_string(byLibrary[i].second) + "; ";
    }
    flash::set_render_handler(saved);
    state.counters["own_allocs/frame"] = own;
    state.counters["script_requests/frame"] = scripts;
    state.counters["library_allocs/frame"] = libraries;
    state.SetLabel("libraries over " + std::to_string(2 * kCountedFrames) + " frames: " + top);
}
BENCHMARK(BM_DemoRoomAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

// A served press on each of the 200 objects in turn: the event, the found frame, the script's
// flight to the panel row (its clip moved into the panel, its animation queued).
void BM_ServedPress(benchmark::State& state) {
    HiddenLevel* level = startScene("room200");
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->setConnectedElement(nullptr, true);
    std::vector<flash::character*> clips;
    for (int i = 0; i < kGrownObjects; ++i)
        clips.push_back(level->findCharacter("obj_" + std::to_string(i), true));
    // Most of the 200 rows lie below the panel's visible list: debug mode takes them all.
    d_DebugMode->value.b = true;
    size_t next = 0;
    int served = 0;
    for (auto _ : state) {
        flash::character* clip = clips[next++ % clips.size()];
        if (level->handleEvent(clip, 1)) ++served;
    }
    d_DebugMode->value.b = false;
    state.counters["served"] = served;
}
BENCHMARK(BM_ServedPress)->Iterations(kGrownObjects)->Unit(benchmark::kMicrosecond);

}  // namespace
