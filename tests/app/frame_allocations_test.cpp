// A warm frame of the demo room makes no heap allocation in the program's own code: the engine's
// advance and display, the text fields the game draws, the sounds the room's clips replay, the
// music playing its track again. Drawn through a handler that only counts vertices, so the GL
// driver's own allocations stay out, and counted over N and over 2N frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/application.h"
#include "audio/media_center.h"
#include "audio/music_channel.h"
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

// Past the bell's first ring (2 s after the room starts, 118 frames of 17 ms).
constexpr int kWarmFrames = 240;
// Longer than one play of the demo's music (2 s, 118 frames): each window holds the end of a play
// and the next one's start. Both windows end before the bell rings again (12 s, frame 706), which
// makes a game timer for its next ring.
constexpr int kCountedFrames = 130;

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
    // The sound is mixed by the game's fixed clock, so the music's plays end at fixed frames.
    MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance();
    ASSERT_NE(media, nullptr);
    const MediaSystem::MusicChannel& music = *media->musicChannel();

    benchsupport::counting_render_handler handler;
    flash::render_handler* saved = flash::get_render_handler();
    flash::set_render_handler(&handler);
    game.runFrames(kWarmFrames);
    // The level's own Lua scripts allocate through the state's allocator, which lives in this
    // program: those requests are the scripts' doing and are taken apart from the engine's.
    uint64_t scriptRequests = 0;
    auto count = [&](int frames) {
        const uint64_t scriptBefore = script::scriptHeapRequests();
        const int playsBefore = music.playCount();
        testsupport::start_counting_allocations();
        game.runFrames(frames);
        testsupport::allocation_count counted = testsupport::stop_counting_allocations();
        EXPECT_GT(music.playCount(), playsBefore) << "the music played its track again";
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
