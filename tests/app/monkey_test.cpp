// The game program under a few thousand turns of random input from a fixed seed: clicks, right
// clicks and drags anywhere (the quit buttons left out, so the run lasts), keys, Alt+Enter and
// lines typed into the console. The run must end by itself on the script's Escape and quit with
// status 0, with no sanitizer report and no crash file.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "tests/support/game_run.h"
#include "tests/support/temp_dir.h"

namespace {

// The same script on every run: the generator's raw output is used, never a distribution
// whose results differ between standard libraries.
constexpr uint32_t kSeed = 58;
constexpr int kTurns = 2000;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The demo's two quit buttons (the main menu's and the pause menu's), in game pixels.
struct Box {
    int left, top, right, bottom;
};
constexpr std::array<Box, 2> kQuitButtons = {{{412, 510, 612, 560}, {412, 330, 612, 370}}};

constexpr std::array<const char*, 24> kKeys = {"Escape", "Enter", "Space", "Tab", "Backspace", "Up", "Down", "Left",
                                               "Right", "Home", "End", "PageUp", "PageDown", "Delete", "Digit1",
                                               "Digit5", "A", "E", "H", "Q", "S", "W", "Z", "Minus"};
constexpr const char* kTypable = "abcdefghijklmnopqrstuvwxyz0123456789 ().,=_";

class Monkey {
public:
    explicit Monkey(uint32_t seed) : m_random(seed) {}

    std::string script() {
        // A first start: the name entry, then the main menu's play.
        std::string out = "wait \"LevelManager::init\" max 400\n+170 type \"Ann\"\n+2 key Enter\n"
                          "+20 click @mm_play_btn\n";
        for (int turns = 0; turns < kTurns;) turns += entry(out);
        // At the end the game still answers: Escape, then the window's close.
        return out + "+10 key Escape\n+10 key Escape\n+10 quit\n";
    }

private:
    int below(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }

    std::string point() {
        for (;;) {
            const int x = below(kWidth), y = below(kHeight);
            bool onQuit = false;
            for (const Box& box : kQuitButtons)
                onQuit = onQuit || (x >= box.left && x < box.right && y >= box.top && y < box.bottom);
            if (!onQuit) return std::to_string(x) + " " + std::to_string(y);
        }
    }

    // Appends one entry; the turns it takes.
    int entry(std::string& out) {
        const int delay = 1 + below(3);
        const std::string step = "+" + std::to_string(delay) + " ";
        const int kind = below(100);
        if (kind < 40) {
            out += step + "click " + point() + "\n";
        } else if (kind < 50) {
            out += step + "click " + point() + " right\n";
        } else if (kind < 60) {
            out += step + "press " + point() + "\n+1 move " + point() + "\n+1 move " + point() + "\n+1 release " +
                   point() + "\n";
            return delay + 3;
        } else if (kind < 80) {
            out += step + "key " + kKeys[static_cast<size_t>(below(static_cast<int>(kKeys.size())))] + "\n";
        } else if (kind < 85) {
            out += step + "key Alt down\n+1 key Enter\n+1 key Alt up\n";
            return delay + 2;
        } else if (kind < 90) {
            std::string line;
            for (int i = below(12); i > 0; --i) line += kTypable[below(static_cast<int>(std::string(kTypable).size()))];
            out += step + "key Grave\n+1 type \"" + line + "\"\n+1 key Enter\n+1 key Grave\n";
            return delay + 3;
        } else {
            out += step + "move " + point() + "\n";
        }
        return delay;
    }

    std::mt19937 m_random;
};

bool hasText(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(Monkey, AFewThousandTurnsOfRandomInputEndInAnOrdinaryQuit) {
    testsupport::GameRunOptions options;
    options.program = TOV_GAME_PROGRAM;
    options.input = Monkey(kSeed).script();
    // The run opens a GL context: the driver's own allocations would show as leaks.
    options.environment.emplace_back("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0");
    options.overlays["data/config.cfg"] =
        testsupport::readFile(testsupport::demoFolder() / "data" / "config.cfg") + "d_DebugModeEnabled\ttrue\n";
    // A hang guard of processor time: the run uses about 280 s of it under the sanitizers, however
    // loaded the machine (its wall time was four minutes at load 65, past seven with three
    // sanitizer suites beside it); only a game that stopped answering comes near this.
    options.processorLimit = 3 * testsupport::kProcessorGuard;
    const testsupport::GameRunResult run = testsupport::runGame(options);
    std::string lastLines;
    for (size_t i = run.log.size() > 5 ? run.log.size() - 5 : 0; i < run.log.size(); ++i)
        lastLines += run.log[i].text + "\n";
    ASSERT_TRUE(run.finished) << "the game did not end within the hang guard; its last log lines:\n"
                              << lastLines << run.err.substr(0, 4000);
    EXPECT_EQ(run.termSignal, 0);
    EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 4000);
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_FALSE(hasText(run.err, report)) << run.err.substr(0, 4000);
    for (const auto& [path, content] : run.written) {
        EXPECT_FALSE(hasText(path, "rash")) << path;
    }
    // The script ran to its end: its last line is the quit, not a failure.
    EXPECT_TRUE(run.logLines("TOV_TEST_INPUT: ").empty());
}

}  // namespace
