// The game's script functions as a level script calls them on the demo room: play_sound of a
// loaded sound (goal under 5 us a call, its console line included) and the volume pair.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/application.h"
#include "app/game_layers.h"
#include "app/profiles.h"
#include "levels/base/base_level.h"
#include "levels/services/level_manager.h"
#include "script/script_core.h"
#include "tests/support/game_fixture.h"
#include "tests/support/game_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each script runs the body this many times, so the per-call time is the run time divided by this
// count.
constexpr int kCallsPerRun = 100000;

class BenchRoom : public BaseLevel {
public:
    explicit BenchRoom(BaseLevel* parent) : BaseLevel(parent) {}
};

// The game on a copy of the demo with the room as the current level.
struct RoomGame {
    // The copy of the demo lands in this folder, so runs never change the demo itself.
    testsupport::TempDir dir{false};
    std::unique_ptr<testsupport::GameFixture> game;
    bool ready = false;
    RoomGame() {
        fs::copy(testsupport::demoFolder(), dir.path(), fs::copy_options::recursive);
        game = std::make_unique<testsupport::GameFixture>(dir.path(), 50);
        // If the game does not start, ready stays false and each benchmark skips with an error
        // instead of timing a game that is not running.
        if (!game->start()) return;
        // A profile is created only when none is named yet.
        if (Profiles* profiles = Profiles::instance(); profiles && profiles->name.empty()) profiles->createProfile("Bench");
        game->skipLogos();
        if (BaseRender* entry = app::screen(app::Screen::EnterName)) entry->hide();
        game->app().setActivePanel(nullptr);
        // Levels made under "hidden" are built as a bare BenchRoom, so the room brings no level
        // code of its own.
        levels::setLevelMaker("hidden", [](BaseLevel* parent) -> BaseLevel* { return new BenchRoom(parent); });
        ready = LevelManager::instance()->startLevel("room");
        // Waits for the level workers to finish, so background loading is not timed along with the
        // script calls.
        LevelManager::instance()->joinWorkers();
    }
};

// The game is set up once per benchmark, outside the timed loop, and only runScriptBuffer is
// timed.
void runScriptLoop(benchmark::State& state, const std::string& body) {
    RoomGame room;
    if (!room.ready) {
        state.SkipWithError("the room did not start");
        return;
    }
    // For the first benchmark this gives "for i = 1, 100000 do play_sound('room_bell') end".
    const std::string script = "for i = 1, " + std::to_string(kCallsPerRun) + " do " + body + " end";
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (runScriptBuffer(script.c_str(), 0, "bench") != 0) state.SkipWithError("script failed");
        // Reports the time of one call. For example, a run of 0.3 s gives 0.3 / 100000 = 3 us,
        // within the 5 us goal.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count() / kCallsPerRun);
    }
}

void BM_PlaySound(benchmark::State& state) { runScriptLoop(state, "play_sound('room_bell')"); }
// Manual time records the per-call figure from SetIterationTime; each benchmark makes three runs
// of 100000 calls.
BENCHMARK(BM_PlaySound)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

void BM_SetAndGetVolume(benchmark::State& state) { runScriptLoop(state, "set_volume(false, get_volume(false))"); }
BENCHMARK(BM_SetAndGetVolume)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

}  // namespace
