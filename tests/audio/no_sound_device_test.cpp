// The game program on a machine whose sound output cannot open: SDL's disk driver writing into a
// folder that does not exist starts but never opens, as a machine without a sound card or server.
// A first start, the options and a thousand turns in the main menu go on silently with one ERROR
// per failing part, not one per frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_run.h"

namespace {

TEST(NoSoundDevice, AThousandTurnsLogTheFailureOnceAndPlayOn) {
    testsupport::GameRunOptions options;
    options.program = TOV_GAME_PROGRAM;
    options.environment = {"ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0", "SDL_AUDIODRIVER=disk",
                           "SDL_DISKAUDIOFILE=/nonexistent-folder-of-no-sound/out.raw"};
    options.input =
        "wait \"LevelManager::init\" max 400\n"
        "+170 type \"Ann\"\n+2 key Enter\n"
        "+20 click @mm_options_btn\n+10 click @music_plus_btn\n+10 click @snd_plus_btn\n+10 click @mainmenu_btn\n"
        "+1000 quit\n";
    const testsupport::GameRunResult run = testsupport::runGame(options);
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.logLines("audiere::AdrOpenDevice: cannot open the output").size(), 1u);
    EXPECT_EQ(run.logLines("Can't open BGMDevice!").size(), 1u);
    EXPECT_LE(run.logLines("can't open mDevice!").size(), 1u);
    const std::vector<std::string> errors = run.errors();
    EXPECT_LE(errors.size(), 3u);
    for (const std::string& error : errors)
        EXPECT_TRUE(error.find("AdrOpenDevice") != std::string::npos || error.find("Device!") != std::string::npos)
            << error;
}

// Through SDL's ALSA driver, with a default output on a sound card that is not there (as on a
// machine without one): the sound library's own complaints stay off the player's terminal, at the
// start and at every retry, and the log tells the failure once.
TEST(NoSoundDevice, TheSoundLibrarysComplaintsStayOffTheTerminal) {
    testsupport::GameRunOptions options;
    options.program = TOV_GAME_PROGRAM;
    options.overlays = {{"asound.conf", "pcm.!default { type hw card NoSuchCard }\nctl.!default { type hw card NoSuchCard }\n"}};
    options.environment = {"ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0", "SDL_AUDIODRIVER=alsa",
                           "ALSA_CONFIG_PATH=asound.conf"};
    // 300 turns of 100 ms: the output is tried again every 5 s of the clock, several times.
    options.input = "wait \"LevelManager::init\" max 400\n+170 type \"Ann\"\n+2 key Enter\n+300 quit\n";
    const testsupport::GameRunResult run = testsupport::runGame(options);
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;
    EXPECT_EQ(run.logLines("audiere::AdrOpenDevice: cannot open the output").size(), 1u);
}

}  // namespace
