// The level hand-over's costs on the demo chapter: start-up to the main menu (the start-up
// pictures' fixed 15 s of game time left out; goal under 1 s), a level start from startLevel to
// its first frame with and without its movie preloaded, and the longest main-thread frame of a
// hand-over through the loading screen (goal under 50 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "app/application.h"
#include "app/game_layers.h"
#include "core/cvar_catalogue.h"
#include "levels/services/level_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/game_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct DemoCopy {
    testsupport::TempDir dir{false};
    DemoCopy() { fs::copy(testsupport::demoFolder(), dir.path(), fs::copy_options::recursive); }
};

void BM_StartToMainMenu(benchmark::State& state) {
    DemoCopy demo;
    for (auto _ : state) {
        testsupport::GameFixture game(demo.dir.path(), 100);
        const Clock::time_point start = Clock::now();
        if (!game.start()) state.SkipWithError("start-up failed");
        double seconds = secondsSince(start);
        game.skipLogos();
        const Clock::time_point frame = Clock::now();
        game.runFrames(1);
        seconds += secondsSince(frame);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Arguments: the level (0 intro, 1 outro), whether its movie is read ahead by a preload.
void BM_LevelStart(benchmark::State& state) {
    static const char* const kLevels[] = {"intro", "outro"};
    static const char* const kMovies[] = {"intro.swf", "outro.swf"};
    const auto which = static_cast<size_t>(state.range(0));
    const bool preloaded = state.range(1) != 0;
    DemoCopy demo;
    testsupport::GameFixture game(demo.dir.path(), 100);
    if (!game.start()) state.SkipWithError("start-up failed");
    game.skipLogos();
    LevelManager* manager = LevelManager::instance();
    for (auto _ : state) {
        state.PauseTiming();
        manager->clear();
        // The level's movie leaves the library with its level; a preload reads it back first.
        if (preloaded) {
            manager->loadSWF(kMovies[which]);
            manager->joinWorkers();
        }
        state.ResumeTiming();
        if (!manager->startLevel(kLevels[which])) state.SkipWithError("the level did not start");
        game.runFrames(1);
    }
    state.SetLabel(std::string(kLevels[which]) + (preloaded ? " preloaded" : " read at its start"));
}
BENCHMARK(BM_LevelStart)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoadingScreenHandOverLongestFrame(benchmark::State& state) {
    DemoCopy demo;
    testsupport::GameFixture game(demo.dir.path(), 100);
    if (!game.start()) state.SkipWithError("start-up failed");
    game.skipLogos();
    LevelManager* manager = LevelManager::instance();
    double longest = 0.0, longestCpu = 0.0;
    int frames = 0;
    for (auto _ : state) {
        manager->clear();
        game.app().startLoading("intro");
        double iterationLongest = 0.0;
        for (int i = 0; i < 200 && manager->getCurrentLevelName() != "intro"; ++i) {
            const Clock::time_point start = Clock::now();
            // The process's processor time: the loader thread's share counts too.
            const std::clock_t cpuStart = std::clock();
            game.runFrames(1);
            iterationLongest = std::max(iterationLongest, secondsSince(start));
            longestCpu = std::max(longestCpu, static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
            ++frames;
        }
        longest = std::max(longest, iterationLongest);
        state.SetIterationTime(iterationLongest);
    }
    state.counters["longest_ms"] = longest * 1000.0;
    state.counters["longest_cpu_ms"] = longestCpu * 1000.0;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_LoadingScreenHandOverLongestFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
