// swfrun --shot at whole pixels, as the game shows a frame: a filled box whose corner lies on a
// pixel corner covers exactly its own pixels, a one-pixel line along the border between two pixel
// rows is drawn in the upper row and only over its own length, and a bitmap fill at one texel per
// pixel puts texel (i, j) on pixel (i, j) of the box it fills.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "swfrun_support.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/golden_picture.h"
#include "tests/support/temp_dir.h"
#include "tools/swfwriter/bitmaps.h"
#include "tools/swfwriter/movie_writer.h"

namespace {

using swfruntest::run;
using swfruntest::write_file;

constexpr int kTwips = 20;
constexpr int kWidth = 40, kHeight = 30;
constexpr uint32_t kBackground = 0x000000;

// A box placed at a whole-pixel position: the pixels it must cover, last ones included.
struct Box {
    int x, y, width, height;
    uint32_t colour;
};

// Boxes at the stage's corner and inside it; none touches another.
constexpr Box kBoxes[] = {
    {0, 0, 10, 8, 0xDC1E1E},
    {20, 3, 6, 5, 0x28C850},
    {1, 12, 1, 1, 0xF0F0F0},  // a single pixel
};

// The pixels of a line drawn from (x, y + 1) to (x + length, y + 1): row y, columns x .. x + length - 1.
constexpr Box kLine = {2, 19, 28, 1, 0x3C78FF};

// The bitmap: a checkerboard of yellow and dark blue texels, filled at one texel per pixel.
constexpr int kTexels = 4;
constexpr int kBitmapX = 30, kBitmapY = 10;
constexpr uint32_t kTexelEven = 0xFFFF00, kTexelOdd = 0x000080;

swf::Rgba rgba(uint32_t c) { return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255}; }

swf::Bytes pixel_movie() {
    swf::MovieWriter m(8);
    m.frame_rect({0, kWidth * kTwips, 0, kHeight * kTwips});
    m.set_background_color(rgba(kBackground));
    uint16_t depth = 1;
    auto place = [&](uint16_t id, int x, int y) {
        swf::PlaceObject p = swf::PlaceObject::place(depth++, id);
        p.matrix = swf::Matrix::translation(x * kTwips, y * kTwips);
        m.place_object2(p);
    };
    for (const Box& b : kBoxes) {
        swf::Shape s;
        s.fills = {swf::FillStyle::solid(rgba(b.colour))};
        s.path.fill1(1).rect(0, 0, b.width * kTwips, b.height * kTwips);
        place(m.define_shape(s), b.x, b.y);
    }
    swf::Shape line;
    line.lines = {swf::LineStyle::solid(kTwips, rgba(kLine.colour))};
    line.path.line(1).move_to(0, 0).line_to(kLine.width * kTwips, 0);
    place(m.define_shape(line), kLine.x, kLine.y + 1);

    swf::Image checker = swf::Image::filled(kTexels, kTexels, rgba(kTexelEven));
    for (int j = 0; j < kTexels; ++j)
        for (int i = 0; i < kTexels; ++i)
            if ((i + j) % 2) checker.at(i, j) = rgba(kTexelOdd);
    const uint16_t bitmap = m.define_bits_lossless2(checker);
    swf::Shape tiles;
    tiles.fills = {swf::FillStyle::bitmap(bitmap, swf::Matrix::scaling(kTwips, kTwips), swf::fill_clipped_bitmap)};
    tiles.path.fill1(1).rect(0, 0, kTexels * kTwips, kTexels * kTwips);
    place(m.define_shape(tiles), kBitmapX, kBitmapY);
    m.show_frame();
    m.end();
    return m.finish_fws();
}

bool inside(const Box& b, int x, int y) { return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height; }

// What each pixel of the stage must show.
uint32_t expected_pixel(int x, int y) {
    for (const Box& b : kBoxes)
        if (inside(b, x, y)) return b.colour;
    if (inside(kLine, x, y)) return kLine.colour;
    const Box bitmap{kBitmapX, kBitmapY, kTexels, kTexels, 0};
    if (inside(bitmap, x, y)) return ((x - kBitmapX) + (y - kBitmapY)) % 2 ? kTexelOdd : kTexelEven;
    return kBackground;
}

TEST(SwfrunPixels, BoxesALineAndABitmapCoverExactlyTheirOwnPixels) {
    testsupport::TempDir dir;
    write_file("pixels.swf", pixel_movie());
    const swfruntest::run_result r = run("pixels.swf --shot pixels.png");
    ASSERT_EQ(r.status, 0) << r.err;
    platform::gfx::Image shot;
    ASSERT_TRUE(gfxtest::readPng("pixels.png", shot));
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t got = shot.argb(x, y) & 0xFFFFFF;
            if (!gfxtest::near(got, expected_pixel(x, y), 2) && wrong++ < 8)
                ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << std::hex << got << ", want "
                              << expected_pixel(x, y);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(gfxtest::matchesGolden(shot, std::string(TOV_TEST_SOURCE_DIR) + "/tests/tools/swfrun/golden/pixels.png"));
}

}  // namespace
