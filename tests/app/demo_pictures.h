#pragma once
// The demo chapter's screens as the game draws them, taken through the game's own screenshot path
// ("shot" lines of an input script) in runs of the game program on the demo: the runs, the
// pictures each takes and where their golden copies live.
#include <string>
#include <vector>

#include "platform/graphics/gfx_control.h"
#include "tests/support/game_run.h"
#include "tests/support/temp_dir.h"

namespace demopictures {

struct PictureRun {
    const char* name;
    const char* startLevel;  // d_StartLevel; empty: the first start, through the main menu
    std::string input;       // takes one "shot NAME.png" per picture
    std::vector<const char*> pictures;
    std::string settings = {};  // further lines of "config.cfg"
};

// From the first start: the name entry, the main menu and its credits, the intro with its dialog,
// the loading screen, a dialog bubble and the moment between two bubbles, the room at its start,
// a message box and the pause menu; the options at the volumes 0 and 100 and at 50; then each
// minigame from its own start.
inline std::vector<PictureRun> pictureRuns() {
    const std::string firstStart =
        "wait \"LevelManager::init\" max 400\n"
        "+170 move 300 700\n+1 shot entername.png\n"
        "+1 type \"Ann\"\n+2 key Enter\n"
        "+20 move 300 700\n+1 shot mainmenu.png\n"
        "+1 click @mm_credits_btn\n+3 move 300 700\n+1 shot credits.png\n"
        "+1 click @credits_back_btn\n"
        "+3 click @mm_play_btn\n"
        "wait \"LevelManager::startLevel intro\" max 300\n"
        "+6 move 300 300\n+1 shot intro.png\n"
        "+1 key Escape\n"
        "wait \"Starting dialog: intro_finish\" max 100\n"
        "+15 click @WorkArea\n"
        "wait \"Loading::run loading room.swf\" max 100\n"
        "+2 move 300 700\n+1 shot loading.png\n"
        "wait \"Starting dialog: room_start\" max 300\n"
        "+30 move 300 300\n+1 shot dialog.png\n"
        "+1 click @WorkArea\n+1 shot dialog_between.png\n+19 click @WorkArea\n+20 click @WorkArea\n"
        "+40 move 480 350\n+1 shot room.png\n"
        "+1 click 480 350\n+2 click 480 350\n+2 click 480 350\n"
        "+10 shot msgbox.png\n"
        "+1 click @msg_button_ok\n"
        "+20 key Escape\n+10 move 300 700\n+1 shot pausemenu.png\n"
        "+1 quit\n";
    const auto minigame = [](const char* level) {
        return "wait \"LevelManager::startLevel " + std::string(level) + "\" max 400\n" +
               "+170 type \"Ann\"\n+2 key Enter\n+30 move 0 0\n+1 shot " + level + ".png\n+1 quit\n";
    };
    const auto options = [](const std::string& picture) {
        return "wait \"LevelManager::init\" max 400\n+170 type \"Ann\"\n+2 key Enter\n+20 click "
               "@mm_options_btn\n"
               "+5 move 300 700\n+1 shot " +
               picture + ".png\n+1 quit\n";
    };
    return {{"chapter",
             "",
             firstStart,
             {"entername", "mainmenu", "credits", "intro", "loading", "dialog", "dialog_between", "room",
              "msgbox", "pausemenu"}},
            {"options at 0 and 100",
             "",
             options("options_0_100"),
             {"options_0_100"},
             "s_musicVol\t0\ns_soundVol\t100\n"},
            {"options at 50", "", options("options_50"), {"options_50"}, "s_musicVol\t50\ns_soundVol\t50\n"},
            {"letters", "letters", minigame("letters"), {"letters"}},
            {"puzzle", "puzzle", minigame("puzzle"), {"puzzle"}},
            {"rotator", "rotator", minigame("rotator"), {"rotator"}}};
}

inline testsupport::GameRunOptions runOptions(const PictureRun& run) {
    testsupport::GameRunOptions options;
    options.program = TOV_GAME_PROGRAM;
    options.input = run.input;
    options.environment.emplace_back("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0");
    std::string config = testsupport::readFile(testsupport::demoFolder() / "data" / "config.cfg");
    if (*run.startLevel) config += std::string("d_StartLevel\t\"") + run.startLevel + "\"\nd_DisableDialogs\ttrue\n";
    config += run.settings;
    options.overlays["data/config.cfg"] = config;
    return options;
}

inline std::string goldenPath(const std::string& picture) {
    return std::string(TOV_TEST_SOURCE_DIR "/tests/app/golden/demo_") + picture + ".png";
}

}  // namespace demopictures
