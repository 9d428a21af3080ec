// The demo chapter's screens as a newcomer sees them, each compared with its golden picture: the
// name entry, the main menu, the loading screen, a dialog bubble, the room at its start, a message
// box, the pause menu and each minigame, taken through the game's own screenshot path in headless
// runs of the game program. A label that goes (its text emptied, its font lost) changes the
// picture, and the test names the pixels that differ.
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

}  // namespace
