// The game in a real X11 window on a virtual X server (Xvfb, started by xvfb-run): the first
// minutes of the demo chapter played by an input script (the name entry, the main menu's Play, the
// intro skipped, the room's dialog, one object found, the pause menu opened with Escape and
// closed), the room taken through the game's screenshot path and compared with the picture a
// headless run of the same script takes; and the X server's own screen, read from the file Xvfb
// keeps it in once the picture is taken, shows that frame: what the window presented, not only
// what the game drew. The window run ends by SIGTERM once the screen is read, the headless one by
// the script's quit. Without an X server the test says so and fails: it never passes without
// having run the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/image/image.h"
#include "tests/support/game_run.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_screen.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTolerance = 2;  // per channel, as the golden pictures
constexpr const char* kShot = "room.png";

const std::string kFirstMinutes =
    "wait \"LevelManager::init\" max 400\n"
    "+170 type \"Ann\"\n+2 key Enter\n"
    "+20 click @mm_play_btn\n"
    "wait \"LevelManager::startLevel intro\" max 300\n"
    "+8 key Escape\n"
    "wait \"Starting dialog: intro_finish\" max 100\n"
    "+15 click @WorkArea\n"
    "wait \"Starting dialog: room_start\" max 300\n"
    "+20 click @WorkArea\n+20 click @WorkArea\n+20 click @WorkArea\n"
    "+30 click @book\n"
    "+20 key Escape\n+10 click @continue_btn\n"
    "+40 move 300 300\n+1 shot room.png\n";

// Run under xvfb-run: starts the game, waits for its picture (the frame is presented before the
// picture is taken), copies the X server's screen, then ends the game as a close signal would.
// Its wait for the picture is a script's hang guard, counted in its 0.1 s sleeps.
constexpr long kPictureWaitTurns = testsupport::kScriptWaitGuard.count() / 100;
constexpr const char* kWindowedRun =
    "#!/bin/sh\n"
    "\"$1\" &\n"
    "game=$!\n"
    "turns=0\n"
    "while [ ! -s room.png ] && kill -0 $game 2>/dev/null && [ $turns -lt $3 ]; do sleep 0.1; turns=$((turns+1)); done\n"
    "[ -s room.png ] && cp \"$2/Xvfb_screen0\" screen.xwd\n"
    "kill -TERM $game 2>/dev/null\n"
    "wait $game\n";

// The share of pixels, in a 1024 by 768 screen of the X server, within the tolerance of the
// picture's; -1 when the file is not such a screen.
double sharedWithScreen(const std::string& xwd, const platform::image::Image& picture) {
    testsupport::XScreen screen;
    if (!testsupport::readXScreen(xwd, screen) || screen.width != 1024 || screen.height != 768) return -1;
    const std::vector<uint8_t>& want = picture.surfaces[0].bytes;
    size_t shared = 0;
    for (uint32_t y = 0; y < screen.height; ++y)
        for (uint32_t x = 0; x < screen.width; ++x) {
            const uint8_t* got = screen.at(x, y);
            const uint8_t* w = &want[(size_t(y) * screen.width + x) * 4];
            bool same = true;
            for (int c = 0; c < 3; ++c) same = same && std::abs(int(got[c]) - int(w[c])) <= kTolerance;
            shared += same;
        }
    return double(shared) / (double(screen.width) * screen.height);
}

// The screen shows the frame but for what moved since (the fire's sparks).
constexpr double kScreenShare = 0.95;

testsupport::GameRunOptions firstMinutes() {
    testsupport::GameRunOptions options;
    options.program = TOV_GAME_PROGRAM;
    options.input = kFirstMinutes + "+2 quit\n";
    options.environment.push_back("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0");
    // The window as the game makes it by default, on a screen of the game's own size.
    return options;
}

bool decodePng(const std::string& bytes, platform::image::Image& out) {
    return platform::image::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out) ==
               platform::image::Result::Ok &&
           !out.surfaces.empty();
}

TEST(WindowRun, TheFirstMinutesInAnX11WindowLookAsTheHeadlessRun) {
    const std::string runner = testsupport::installedProgram("xvfb-run");
    ASSERT_FALSE(runner.empty()) << "no X server can be started: xvfb-run is missing (./setup.sh installs xvfb)";

    testsupport::TempDir screenDir(false);
    testsupport::writeFile(screenDir.path() / "windowed_run.sh", kWindowedRun);
    testsupport::GameRunOptions windowed = firstMinutes();
    windowed.input = kFirstMinutes;
    windowed.program = runner;
    windowed.args = {"-a", "-s", "-screen 0 1024x768x24 -nolisten tcp -fbdir " + screenDir.path().string(), "/bin/sh",
                     (screenDir.path() / "windowed_run.sh").string(), TOV_GAME_PROGRAM, screenDir.path().string(),
                     std::to_string(kPictureWaitTurns)};
    windowed.environment.push_back("SDL_VIDEODRIVER=x11");
    const testsupport::GameRunResult window = testsupport::runGame(windowed);
    ASSERT_TRUE(window.finished) << window.err;
    ASSERT_FALSE(window.log.empty()) << "no X server could be started, or the game did not start in it:\n"
                                     << window.err << window.out;
    EXPECT_EQ(window.exitCode, 0) << window.err;
    const auto windowShot = window.written.find(std::string("run/") + kShot);
    ASSERT_NE(windowShot, window.written.end()) << "the windowed run took no picture";

    const testsupport::GameRunResult headless = testsupport::runGame(firstMinutes());
    ASSERT_TRUE(headless.finished) << headless.err;
    EXPECT_EQ(headless.exitCode, 0) << headless.err;
    const auto headlessShot = headless.written.find(std::string("run/") + kShot);
    ASSERT_NE(headlessShot, headless.written.end());

    // Both runs played the same turns.
    EXPECT_EQ(window.logLines("Starting dialog: room_start").size(), 1u);
    EXPECT_EQ(headless.logLines("Starting dialog: room_start").size(), 1u);

    platform::image::Image a, b;
    ASSERT_TRUE(decodePng(windowShot->second, a));
    ASSERT_TRUE(decodePng(headlessShot->second, b));
    ASSERT_EQ(a.info.width, 1024u);
    ASSERT_EQ(a.info.height, 768u);
    ASSERT_EQ(a.info.width, b.info.width);
    ASSERT_EQ(a.info.height, b.info.height);
    const std::vector<uint8_t>& pa = a.surfaces[0].bytes;
    const std::vector<uint8_t>& pb = b.surfaces[0].bytes;
    ASSERT_EQ(pa.size(), pb.size());
    size_t differing = 0, first = pa.size();
    for (size_t i = 0; i + 3 < pa.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(pa[i + c]) - int(pb[i + c])) > kTolerance) {
                if (differing++ == 0) first = i / 4;
                break;
            }
    EXPECT_EQ(differing, 0u) << "pixels differ between the window's and the headless picture, the first at ("
                             << first % 1024 << "," << first / 1024 << ")";

    // What the window presented.
    const auto screen = window.written.find("run/screen.xwd");
    ASSERT_NE(screen, window.written.end()) << "the X server's screen was not read";
    EXPECT_GE(sharedWithScreen(screen->second, a), kScreenShare) << "the window does not show the frame";
}

}  // namespace
