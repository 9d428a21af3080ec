// The fly elements on the demo room's clips: one manager update with 50 running flights, turn
// flights held at their first step (a zero step never ends them) and a mix of turn, contour and
// anim flights kept at 50 by adding a new one for each that ends.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/mouse_cursor.h"
#include "core/attr_xml.h"
#include "levels/base/base_level.h"
#include "levels/services/fly_elements.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Both benchmarks hold exactly this many flights; the turn-only benchmark aborts afterwards if the
// manager's count has moved off it.
constexpr int kFlights = 50;
// Game time passed to each update of the mixed benchmark, so its contour and anim flights advance
// and can end.
constexpr float kStep = 1.0f / 60.0f;
// Clip names looked up in the room's movie; kClipCount must stay equal to this array's length,
// because clip() indexes it modulo kClipCount.
const char* const kClips[] = {"cup_1", "cup_2", "book", "candle", "clock", "bird", "key", "vase_1", "lock", "drawer"};
constexpr int kClipCount = 10;

class BenchLevel : public BaseLevel {
public:
    using BaseLevel::BaseLevel;
};

// Copies the demo folder into a temporary directory, starts the game there and builds the room
// level from a one-object inline description; any failed step aborts the whole run.
struct BenchGame {
    testsupport::TempDir dir{false};
    std::unique_ptr<testsupport::GameFixture> game;
    std::unique_ptr<BenchLevel> room;
    BenchGame() {
        std::filesystem::copy(std::filesystem::path(TOV_BENCH_SOURCE_DIR) / "demo", dir.path(),
                              std::filesystem::copy_options::recursive);
        game = std::make_unique<testsupport::GameFixture>(dir.path(), 17);
        if (!game->start() || !FlyElementsManager::instance()) std::abort();
        room = std::make_unique<BenchLevel>(nullptr);
        const std::string text = "<root><object name=\"room\"><string name=\"FileName\" value=\"room.swf\" /></object></root>";
        if (!room->initElements(Attr::parseDocument(text.c_str()))) std::abort();
        if (MouseCursor* cursor = MouseCursor::instance()) cursor->setPosition(500, 400);
    }
    // Wraps the index, so flight 37 gets kClips[7], "vase_1", and several flights share each clip.
    flash::character* clip(int i) { return room->findCharacter(kClips[i % kClipCount], true); }
};

BenchGame& benchGame() {
    // Built on first use and then shared by both benchmarks, so the game starts only once.
    static BenchGame game;
    return game;
}

void BM_FiftyTurnFlights(benchmark::State& state) {
    BenchGame& game = benchGame();
    FlyElementsManager* flights = FlyElementsManager::instance();
    // The manager is a singleton shared across benchmarks; clearing first and last keeps one
    // benchmark's flights out of the other.
    flights->clear();
    for (int i = 0; i < kFlights; ++i) flights->addTurnFly(game.clip(i), true, true);
    for (auto _ : state) flights->update(0.0f);
    if (flights->count() != kFlights) std::abort();
    flights->clear();
}
BENCHMARK(BM_FiftyTurnFlights)->Unit(benchmark::kMicrosecond);

void BM_FiftyMixedFlights(benchmark::State& state) {
    BenchGame& game = benchGame();
    FlyElementsManager* flights = FlyElementsManager::instance();
    flights->clear();
    int next = 0;
    // Refills to kFlights in a rotating pattern: next % 5 of 0 or 1 adds a turn flight, 2 or 3 a
    // contour flight and 4 an anim flight. Since next is never reset, refills continue the pattern
    // where the last one stopped.
    auto topUp = [&] {
        while (flights->count() < kFlights) {
            flash::character* clip = game.clip(next);
            switch (next++ % 5) {
                case 0: case 1: flights->addTurnFly(clip, true, true); break;
                case 2: case 3: flights->addContourFly(clip, false, true); break;
                default: flights->addAnimFly(clip, true); break;
            }
        }
    };
    topUp();
    for (auto _ : state) {
        flights->update(kStep);
        // The refill runs inside the timed loop, so replacing ended flights is part of the
        // measured cost.
        topUp();
    }
    flights->clear();
}
BENCHMARK(BM_FiftyMixedFlights)->Unit(benchmark::kMicrosecond);

}  // namespace
