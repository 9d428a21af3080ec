// The demo chapter's screens as a newcomer sees them, each compared with its golden picture: the
// name entry, the main menu and its credits, the intro with its dialog, the loading screen, a
// dialog bubble and the moment between two bubbles, the room at its start, a message box, the
// pause menu, the options at three volumes and each minigame, taken through the game's own
// screenshot path in headless runs of the game program. A label that goes (its text emptied, its font lost)
// changes the picture, and the test names the pixels that differ. The room also shows where its
// hidden lock waits for the key.
#include <gtest/gtest.h>

#include "platform/image/image.h"
#include "tests/app/demo_pictures.h"
#include "tests/support/golden_picture.h"

namespace {

bool decodePng(const std::string& bytes, platform::gfx::Image& out) {
    platform::image::Image decoded;
    if (platform::image::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), decoded) !=
            platform::image::Result::Ok ||
        decoded.surfaces.empty())
        return false;
    out.width = static_cast<int>(decoded.info.width);
    out.height = static_cast<int>(decoded.info.height);
    out.pixels = decoded.surfaces[0].bytes;
    return true;
}

TEST(DemoPictures, EveryScreenAndMinigameLooksAsItsGoldenPicture) {
    for (const demopictures::PictureRun& run : demopictures::pictureRuns()) {
        SCOPED_TRACE(run.name);
        const testsupport::GameRunResult result = testsupport::runGame(demopictures::runOptions(run));
        ASSERT_TRUE(result.finished) << result.err;
        EXPECT_EQ(result.exitCode, 0) << result.err;
        for (const char* picture : run.pictures) {
            SCOPED_TRACE(picture);
            const auto shot = result.written.find(std::string("run/") + picture + ".png");
            ASSERT_NE(shot, result.written.end()) << "no picture taken";
            platform::gfx::Image image;
            ASSERT_TRUE(decodePng(shot->second, image));
            EXPECT_EQ(image.width, 1024);
            EXPECT_EQ(image.height, 768);
            EXPECT_TRUE(gfxtest::matchesGolden(image, demopictures::goldenPath(picture)));
        }
    }
}

const std::string* shotOf(const testsupport::GameRunResult& run, const std::string& picture) {
    const auto shot = run.written.find("run/" + picture + ".png");
    return shot == run.written.end() ? nullptr : &shot->second;
}

// The wrong-click rule as a player meets it in the room, on the game's clock of 100 ms a turn,
// each click held for 200 ms: wrong clicks 1 s and then 2.5 s apart bring the warning; later,
// clicks 3.5 s apart never make a series, and three quick ones bring the cursor's red penalty.
TEST(DemoPictures, WrongClicksAtAPlayersPaceBringTheWarningAndLaterThePenalty) {
    const std::string wall = "300 100";
    const auto click = [&](int after) {
        return "+" + std::to_string(after) + " press " + wall + "\n+2 release " + wall + "\n";
    };
    demopictures::PictureRun run{
        "wrong clicks",
        "room",
        "wait \"LevelManager::startLevel room\" max 400\n+170 type \"Ann\"\n+2 key Enter\n+30 move " + wall +
            "\n" + click(1) + click(8) + click(23) + "+5 shot warned.png\n" +
            "+1 click @msg_button_ok\n+5 move " + wall + "\n" + click(1) + click(33) + click(33) +
            "+5 shot slow.png\n" + click(3) + click(3) + "+3 shot penalty.png\n+1 quit\n",
        {}};
    const testsupport::GameRunResult result = testsupport::runGame(demopictures::runOptions(run));
    ASSERT_TRUE(result.finished) << result.err;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    platform::gfx::Image warned, slow, penalty;
    for (const auto& [name, image] :
         {std::pair{"warned", &warned}, std::pair{"slow", &slow}, std::pair{"penalty", &penalty}}) {
        const std::string* shot = shotOf(result, name);
        ASSERT_NE(shot, nullptr) << name;
        ASSERT_TRUE(decodePng(*shot, *image)) << name;
    }
    // The message box's panel over the room's middle; the wall there otherwise.
    constexpr uint32_t kBoxPanel = 0xFF283850, kWall = 0xFF7A6A90;
    EXPECT_EQ(warned.argb(512, 260), kBoxPanel);
    EXPECT_EQ(slow.argb(512, 260), kWall);
    EXPECT_EQ(penalty.argb(512, 260), kWall);
    // The cursor's arrow under the pointer: white, red while the penalty lasts.
    EXPECT_EQ(slow.argb(303, 108), 0xFFFFFFFFu);
    EXPECT_EQ(penalty.argb(303, 108), 0xFFFF3030u);
}

// The room says where its key goes: the lock, a use-item target, stays hidden until the carried
// key is nearly on it, so the room draws a chest with a keyhole at the lock's place (its manifest
// centre, 780 440), and the newcomer knows where to bring the key.
TEST(DemoPictures, TheRoomDrawsAKeyholeWhereItsHiddenLockWaits) {
    demopictures::PictureRun run{"the lock's place", "room",
                                 "wait \"LevelManager::startLevel room\" max 400\n+170 type \"Ann\"\n+2 key Enter\n"
                                 "+30 move 0 0\n+1 shot lock.png\n+1 quit\n",
                                 {}};
    const testsupport::GameRunResult result = testsupport::runGame(demopictures::runOptions(run));
    ASSERT_TRUE(result.finished) << result.err;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string* shot = shotOf(result, "lock");
    ASSERT_NE(shot, nullptr);
    platform::gfx::Image room;
    ASSERT_TRUE(decodePng(*shot, room));
    // The keyhole at the lock's centre, on a brass plate that the lock's own picture (grey) would
    // cover were it showing, on the chest's wood; the wall and the floor elsewhere.
    constexpr uint32_t kKeyhole = 0xFF201008, kPlate = 0xFFC0A040, kChest = 0xFF6A4020;
    EXPECT_EQ(room.argb(780, 440), kKeyhole);
    EXPECT_EQ(room.argb(770, 438), kPlate);
    EXPECT_EQ(room.argb(740, 455), kChest);
}

}  // namespace

