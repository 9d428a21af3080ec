// Screenshots of the composed frame in the running game on the demo chapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/game_layers.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/swfwriter/movie_writer.h"

namespace {

namespace fs = std::filesystem;

// Bitmap keeps a whole BMP file's bytes with a few header fields; valid() needs at least 54 bytes
// (the file and info headers) and the "BM" signature before any field is read.
struct Bitmap {
    int width = 0, height = 0, bitsPerPixel = 0;
    std::string bytes;
    uint32_t dataOffset = 0;
    bool valid() const { return bytes.size() >= 54 && bytes[0] == 'B' && bytes[1] == 'M'; }
    // Reads four bytes at at as a little-endian value; the top byte is widened to uint32_t before
    // its shift of 24. The caller must keep at + 3 inside bytes.
    uint32_t u32(size_t at) const {
        return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
               static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
    }
    // 0xRRGGBB of a pixel counted from the top-left.
    uint32_t pixel(int x, int y) const {
        // Each row is padded to a multiple of four bytes: a width of 1023 gives 3069 bytes,
        // rounded up to 3072.
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
        // A positive height stores rows bottom-up, so y 0 is the last row; a negative height
        // stores them top-down, so y is used as it is.
        const size_t row = height > 0 ? static_cast<size_t>(height - 1 - y) : static_cast<size_t>(y);
        // Only 24-bit pixels are read here, three bytes each.
        const size_t at = dataOffset + row * stride + static_cast<size_t>(x) * 3;
        // An offset past the file's end gives 0xFFFFFFFF instead of reading out of range.
        if (at + 3 > bytes.size()) return 0xFFFFFFFFu;
        // Pixels are stored blue, green, red, so the byte at at + 2 becomes the top byte of
        // 0xRRGGBB.
        return static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint8_t>(bytes[at + 1]) << 8 |
               static_cast<uint8_t>(bytes[at]);
    }
};

// An invalid file comes back with its fields left at zero, so valid() must be checked before
// pixel() is used.
Bitmap readBitmap(const fs::path& path) {
    Bitmap bmp;
    bmp.bytes = testsupport::readFile(path);
    if (!bmp.valid()) return bmp;
    bmp.dataOffset = bmp.u32(10);
    bmp.width = static_cast<int32_t>(bmp.u32(18));
    // Cast to int32_t so that a negative, top-down height keeps its sign.
    bmp.height = static_cast<int32_t>(bmp.u32(22));
    bmp.bitsPerPixel = static_cast<uint8_t>(bmp.bytes[28]) | static_cast<uint8_t>(bmp.bytes[29]) << 8;
    return bmp;
}

// Compares only the three colour bytes and allows each to differ by up to 3, so a little rounding
// in the frame still matches.
bool near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > 3) return false;
    }
    return true;
}

class ScreenshotsGame : public ::testing::Test {
protected:
    testsupport::TempDir dir{false};
    // Each test gets its own copy of the demo chapter, so a test may overwrite files in it.
    void SetUp() override { fs::copy(fs::path(TOV_TEST_SOURCE_DIR) / "demo", dir.path(), fs::copy_options::recursive); }
};

TEST_F(ScreenshotsGame, TwoScreenshotsInOneMillisecondAreTwoBitmapsOfTheComposedFrame) {
    testsupport::GameFixture game(dir.path(), 100);
    ASSERT_TRUE(game.start());
    game.skipLogos();
    // The loading screen's movie covers the stage with its background box.
    BaseRender* loading = app::screen(app::Screen::Loading);
    ASSERT_NE(loading, nullptr);
    loading->setVisible(true);
    game.runFrames(2);
    // Both requests come within one frame, so their names carry the same ticks.
    game.app().saveScreenshot();
    game.app().saveScreenshot();
    game.runFrames(1);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path() / "screenshots")) names.push_back(entry.path().filename());
    // Sorting puts "screenshot_N.bmp" before "screenshot_N0.bmp", because '.' sorts before '0'.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    // screenshot_<ticks>.bmp, then the same ticks with the suffix 0.
    const std::string base = names[0].substr(0, names[0].size() - 4);
    EXPECT_EQ(base.rfind("screenshot_", 0), 0u) << names[0];
    EXPECT_EQ(names[1], base + "0.bmp");
    for (const std::string& name : names) {
        const Bitmap bmp = readBitmap(dir.path() / "screenshots" / name);
        ASSERT_TRUE(bmp.valid()) << name;
        EXPECT_EQ(bmp.bitsPerPixel, 24) << name;
        EXPECT_EQ(bmp.width, Application::kGameWidth) << name;
        // Either row order is accepted, so only the height's size is compared.
        EXPECT_EQ(std::abs(bmp.height), Application::kGameHeight) << name;
        // Away from the spinner in its middle.
        EXPECT_TRUE(near(bmp.pixel(100, 100), 0x101020u)) << name << " " << std::hex << bmp.pixel(100, 100);
    }
    EXPECT_EQ(game.log().find("\tERROR\t"), std::string::npos) << game.log();
}

constexpr uint32_t kBoxColour = 0xE0E0E0, kStageColour = 0x101020;
constexpr int kBoxLeft = 480, kBoxTop = 330, kBoxSide = 64;

// A loading screen of the test's own: one kBoxSide square at (kBoxLeft, kBoxTop) on a plain stage,
// so the picture does not follow the demo's art.
void writeBoxMovie(const fs::path& file) {
    // Movie coordinates are in twips, 20 to a pixel, so the box's left edge of 480 pixels is 9600
    // twips.
    constexpr int kTwips = 20;
    const auto rgba = [](uint32_t c) { return swf::Rgba{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255}; };
    swf::MovieWriter m(8);
    m.frame_rect({0, Application::kGameWidth * kTwips, 0, Application::kGameHeight * kTwips});
    m.set_background_color(rgba(kStageColour));
    // Screens draw no stage colour of their own: the stage is a shape too.
    swf::Shape stage;
    stage.fills = {swf::FillStyle::solid(rgba(kStageColour))};
    stage.path.fill1(1).rect(0, 0, Application::kGameWidth * kTwips, Application::kGameHeight * kTwips);
    m.place_object2(swf::PlaceObject::place(1, m.define_shape(stage)));
    swf::Shape box;
    box.fills = {swf::FillStyle::solid(rgba(kBoxColour))};
    box.path.fill1(1).rect(0, 0, kBoxSide * kTwips, kBoxSide * kTwips);
    // The box is placed after the full-stage shape, so it covers the stage where the two overlap.
    swf::PlaceObject place = swf::PlaceObject::place(2, m.define_shape(box));
    place.matrix = swf::Matrix::translation(kBoxLeft * kTwips, kBoxTop * kTwips);
    m.place_object2(place);
    m.show_frame();
    m.end();
    const swf::Bytes bytes = m.finish_fws();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A box placed at whole pixels in a screen's movie covers exactly its own pixels in the game's
// screenshot, the pixels around it the stage.
TEST_F(ScreenshotsGame, AScreenshotShowsABoxOnExactlyItsOwnPixels) {
    // The demo's loading movie is replaced before the game starts, so the loading screen shows
    // only this box.
    writeBoxMovie(dir.path() / "data" / "movies" / "loading.swf");
    testsupport::GameFixture game(dir.path(), 100);
    ASSERT_TRUE(game.start());
    game.skipLogos();
    BaseRender* loading = app::screen(app::Screen::Loading);
    ASSERT_NE(loading, nullptr);
    loading->setVisible(true);
    game.runFrames(2);
    game.app().saveScreenshot();
    game.runFrames(1);
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(dir.path() / "screenshots")) shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    const Bitmap bmp = readBitmap(shots[0]);
    ASSERT_TRUE(bmp.valid());
    constexpr uint32_t kSpinner = kBoxColour, kBackground = kStageColour;
    // The last pixels inside the box: 480 + 64 - 1 = 543 and 330 + 64 - 1 = 393.
    constexpr int kLeft = kBoxLeft, kTop = kBoxTop, kRight = kBoxLeft + kBoxSide - 1, kBottom = kBoxTop + kBoxSide - 1;
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    // The four inside corners must be the box, and each of the six pixels just past an edge must
    // be the stage. Together they show the box neither spreads out nor shrinks by a pixel.
    const Probe probes[] = {
        {kLeft, kTop, kSpinner},           {kRight, kTop, kSpinner},          {kLeft, kBottom, kSpinner},
        {kRight, kBottom, kSpinner},       {kLeft - 1, kTop, kBackground},    {kLeft, kTop - 1, kBackground},
        {kRight + 1, kBottom, kBackground}, {kRight, kBottom + 1, kBackground}, {kLeft - 1, kTop - 1, kBackground},
        {kRight + 1, kBottom + 1, kBackground},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(bmp.pixel(p.x, p.y), p.colour))
            << "(" << p.x << "," << p.y << ") is " << std::hex << bmp.pixel(p.x, p.y) << ", want " << p.colour;
}

}  // namespace
