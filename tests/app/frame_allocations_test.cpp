// A warm frame of the demo room makes no heap allocation in the program's own code: the engine's
// advance and display, the text fields the game draws, the sounds the room's clips replay. Drawn
// through a handler that only counts vertices, so the GL driver's own allocations stay out, and
// counted over N and over 2N frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/application.h"
#include "audio/media_center.h"
#include "bench/counting_render_handler.h"
#include "flash/render/render_handler.h"
#include "levels/kinds/hidden_level.h"
#include "levels/services/level_manager.h"
#include "script/script_limits.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWarmFrames = 300;
constexpr int kCountedFrames = 60;

TEST(FrameAllocations, AWarmDemoRoomFrameAllocatesNothingInTheProgramsOwnCode) {
    if (!testsupport::allocations_available()) GTEST_SKIP() << "the heap belongs to the sanitizer";
    testsupport::TempDir dir{false};
    fs::copy(fs::path(TOV_TEST_SOURCE_DIR) / "demo", dir.path(), fs::copy_options::recursive);
    testsupport::GameFixture game(dir.path(), 17);
    ASSERT_TRUE(game.startWithProfile());
    game.skipLogos();
    LevelManager* manager = LevelManager::instance();
    manager->setFlag(LevelManager::kSkipStartDialog, true);
    ASSERT_TRUE(manager->startLevel("room"));
    auto* level = dynamic_cast<HiddenLevel*>(manager->currentLevel());
    ASSERT_NE(level, nullptr);
    level->setFlag(BaseLevel::kFlagNoScriptWin, true);
    game.app().setActivePanel(nullptr);
    // The music's next track opens when the last one ends on the sound device's own clock, which
    // no frame count pins: no music here.
    if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance()) media->stopMusic();

    benchsupport::counting_render_handler handler;
    flash::render_handler* saved = flash::get_render_handler();
    flash::set_render_handler(&handler);
    game.runFrames(kWarmFrames);
    // The level's own Lua scripts allocate through the state's allocator, which lives in this
    // program: those requests are the scripts' doing and are taken apart from the engine's.
    uint64_t scriptRequests = 0;
    auto count = [&](int frames) {
        const uint64_t scriptBefore = script::scriptHeapRequests();
        testsupport::start_counting_allocations();
        game.runFrames(frames);
        testsupport::allocation_count counted = testsupport::stop_counting_allocations();
        const uint64_t scripts = script::scriptHeapRequests() - scriptBefore;
        scriptRequests += scripts;
        counted.own -= std::min<unsigned long long>(counted.own, scripts);
        return counted;
    };
    const testsupport::allocation_count once = count(kCountedFrames);
    const testsupport::allocation_count twice = count(2 * kCountedFrames);
    std::printf("the scripts' own heap requests over %d frames: %llu\n", 3 * kCountedFrames,
                static_cast<unsigned long long>(scriptRequests));
    flash::set_render_handler(saved);
    EXPECT_GT(handler.vertices, 0);  // the room was drawn
    // Per warm frame, (2N window - N window) / N, is the figure the benchmark reports; both windows
    // are held at zero here, which also catches a cost that comes back every few frames.
    EXPECT_EQ(once.own, 0u) << "the program's own allocations over " << kCountedFrames << " warm frames";
    EXPECT_EQ(twice.own, 0u) << "the program's own allocations over " << 2 * kCountedFrames << " warm frames";
}

}  // namespace
