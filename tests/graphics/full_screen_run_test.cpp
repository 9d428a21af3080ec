// The game switched to full screen on an X server whose screen (1280x1024) has no 1024x768 mode:
// the desktop's own mode with the picture scaled to 1280x960, between black bands of 32 rows, as
// the X server's screen file shows; and real pointer clicks there (xdotool) land on the buttons
// under them: the music's plus, then the full-screen switch, which brings the window back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/image/image.h"
#include "tests/support/game_run.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_screen.h"

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
constexpr int kGameWidth = 1024, kGameHeight = 768;
// The picture scaled by 1.25 to 1280x960, centred: 32 rows above and below.
constexpr int kBand = 32;
constexpr int kScaleNum = 5, kScaleDen = 4;
// Per channel: the screen is the picture scaled with filtering, its edges blended.
constexpr int kTolerance = 24;
constexpr double kPictureShare = 0.9;

// A game pixel's place on the screen: the first screen pixel that shows it.
int onScreen(int game, int offset) { return offset + (game * kScaleNum + kScaleDen - 1) / kScaleDen; }

// Under xvfb-run: starts the game; once it pictured its full screen, copies the X server's screen,
// clicks with the real pointer on the music's plus (screen place $4 $5), waits for "config.sta"
// to change, clicks the full-screen switch ($6 $7), and waits for the game's end. Its waits are
// a script's hang guard, counted in 0.1 s sleeps ($3).
constexpr const char* kFullScreenRun =
    "#!/bin/sh\n"
    "\"$1\" &\n"
    "game=$!\n"
    "settings=\"$XDG_DATA_HOME/orlimand/profiles/config.sta\"\n"
    "waitfor() { n=0; while ! eval \"$1\" && kill -0 $game 2>/dev/null && [ $n -lt $limit ]; do sleep 0.1; "
    "n=$((n+1)); done; eval \"$1\"; }\n"
    // The game puts the pointer where its own mouse is after each move it reads: the move is made
    // again until the pointer stays where it was sent.
    "press() { t=0; while [ $t -lt 20 ]; do xdotool mousemove \"$1\" \"$2\"; sleep 0.5; "
    "[ \"$(xdotool getmouselocation | cut -d' ' -f1,2)\" = \"x:$1 y:$2\" ] && break; t=$((t+1)); done; "
    "xdotool mousedown 1; sleep 0.3; xdotool mouseup 1; }\n"
    "limit=$3\n"
    "if waitfor '[ -s full.png ]'; then\n"
    "  sleep 1\n"
    "  cp \"$2/Xvfb_screen0\" full.xwd\n"
    "  cp \"$settings\" before.sta 2>/dev/null\n"
    "  press \"$4\" \"$5\"\n"
    "  waitfor '! cmp -s before.sta \"$settings\"'\n"
    "  press \"$6\" \"$7\"\n"
    "fi\n"
    "wait $game\n";

const std::string kInput =
    "wait \"LevelManager::init\" max 400\n"
    "+170 type \"Ann\"\n+2 key Enter\n"
    "+20 click @mm_options_btn\n"
    "+10 click @FullScreen\n"
    "wait \"CD3DApplication::changeResolution 1024 768\" max 100\n"
    "+10 shot full.png\n"
    // The real pointer's clicks: the switch back to the window ends the wait.
    "wait \"CD3DApplication::changeResolution 1024 768\" max 60000\n"
    "+10 shot window.png\n+2 quit\n";

bool decodePng(const std::string& bytes, platform::image::Image& out) {
    return platform::image::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out) ==
               platform::image::Result::Ok &&
           !out.surfaces.empty();
}

bool dark(const uint8_t* pixel) { return pixel[0] < 8 && pixel[1] < 8 && pixel[2] < 8; }

// The share of the screen's picture area that shows the game's picture, each screen pixel against
// the game pixel it is scaled from.
double pictureShare(const testsupport::XScreen& screen, const platform::image::Image& picture) {
    const std::vector<uint8_t>& game = picture.surfaces[0].bytes;
    size_t shared = 0, count = 0;
    for (int y = kBand; y < kScreenHeight - kBand; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const int gx = x * kScaleDen / kScaleNum, gy = (y - kBand) * kScaleDen / kScaleNum;
            const uint8_t* want = &game[(size_t(gy) * kGameWidth + gx) * 4];
            const uint8_t* got = screen.at(x, y);
            bool same = true;
            for (int c = 0; c < 3; ++c) same = same && std::abs(int(got[c]) - int(want[c])) <= kTolerance;
            shared += same;
            ++count;
        }
    return double(shared) / double(count);
}

// The manifest's centre of a named clip of the pause menu, in game pixels.
bool centreOf(const std::string& name, int& x, int& y) {
    const std::string manifest = testsupport::readFile(testsupport::demoFolder() / "manifest.txt");
    const std::string key = "movies/pausemenu.swf " + name + " ";
    const size_t at = manifest.find(key);
    if (at == std::string::npos) return false;
    const size_t centre = manifest.find(" centre ", at);
    return centre != std::string::npos && std::sscanf(manifest.c_str() + centre, " centre %d %d", &x, &y) == 2;
}

double musicVolume(const std::string& settings) {
    const size_t at = settings.find("s_musicVol\t");
    return at == std::string::npos ? -1 : std::atof(settings.c_str() + at + 11);
}

TEST(FullScreenRun, OnAScreenWithoutTheGamesModeThePictureFillsItScaledAndClicksLandOnTheButtons) {
    const std::string runner = testsupport::installedProgram("xvfb-run");
    ASSERT_FALSE(runner.empty()) << "no X server can be started: xvfb-run is missing (./setup.sh installs xvfb)";
    ASSERT_FALSE(testsupport::installedProgram("xdotool").empty()) << "xdotool is missing (./setup.sh installs it)";
    int plusX = 0, plusY = 0, switchX = 0, switchY = 0;
    ASSERT_TRUE(centreOf("music_plus_btn", plusX, plusY));
    ASSERT_TRUE(centreOf("FullScreen", switchX, switchY));

    testsupport::TempDir screenDir(false);
    testsupport::TempDir home(false);
    // A window at the start, as saved.
    testsupport::writeFile(home.path() / "orlimand" / "profiles" / "config.sta", "s_fullScreenMode\tfalse\t\t// \n");
    testsupport::writeFile(screenDir.path() / "full_screen_run.sh", kFullScreenRun);
    testsupport::GameRunOptions options;
    options.program = runner;
    options.input = kInput;
    options.dataHome = home.path();
    options.args = {"-a", "-s",
                    "-screen 0 " + std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) +
                        "x24 -nolisten tcp -fbdir " + screenDir.path().string(),
                    "/bin/sh", (screenDir.path() / "full_screen_run.sh").string(), TOV_GAME_PROGRAM,
                    screenDir.path().string(), std::to_string(testsupport::kScriptWaitGuard.count() / 100),
                    std::to_string(onScreen(plusX, 0)), std::to_string(onScreen(plusY, kBand)),
                    std::to_string(onScreen(switchX, 0)), std::to_string(onScreen(switchY, kBand))};
    options.environment = {"ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0", "SDL_VIDEODRIVER=x11"};
    const testsupport::GameRunResult run = testsupport::runGame(options);
    ASSERT_TRUE(run.finished) << run.err;
    ASSERT_FALSE(run.log.empty()) << "no X server could be started, or the game did not start in it:\n"
                                  << run.err << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.err;

    // Both switches: the script's click in the window, the pointer's in full screen.
    EXPECT_EQ(run.logLines("CD3DApplication::changeResolution 1024 768 -1 true").size(), 2u);
    EXPECT_TRUE(run.written.count("run/window.png")) << "the switch back did not come";
    const auto settings = run.written.find("data/orlimand/profiles/config.sta");
    ASSERT_NE(settings, run.written.end());
    EXPECT_GT(musicVolume(settings->second), 50.0) << settings->second;

    const auto shot = run.written.find("run/full.png");
    ASSERT_NE(shot, run.written.end()) << "the full screen was not pictured";
    platform::image::Image picture;
    ASSERT_TRUE(decodePng(shot->second, picture));
    ASSERT_EQ(picture.info.width, unsigned(kGameWidth));
    ASSERT_EQ(picture.info.height, unsigned(kGameHeight));
    const auto screenFile = run.written.find("run/full.xwd");
    ASSERT_NE(screenFile, run.written.end()) << "the X server's screen was not read";
    testsupport::XScreen screen;
    ASSERT_TRUE(testsupport::readXScreen(screenFile->second, screen));
    ASSERT_EQ(screen.width, unsigned(kScreenWidth));
    ASSERT_EQ(screen.height, unsigned(kScreenHeight));
    size_t lit = 0;
    for (int y : {0, kBand - 1, kScreenHeight - kBand, kScreenHeight - 1})
        for (int x = 0; x < kScreenWidth; ++x) lit += !dark(screen.at(x, y));
    EXPECT_EQ(lit, 0u) << "the bands above and below the picture are not black";
    EXPECT_GE(pictureShare(screen, picture), kPictureShare) << "the screen does not show the picture scaled to fill it";
}

}  // namespace
