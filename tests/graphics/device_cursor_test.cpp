// The device cursor made from a window cursor's pictures, handed to a headless device: the mask
// rule, the mark in the top-left corner, a monochrome cursor's halves, and pictures that do not
// hold together.
#include "graphics/device_cursor.h"

#include <gtest/gtest.h>

#include "platform/graphics/gfx_control.h"
#include "tests/support/gl_fixture.h"

namespace {

// A colour pixel whose alpha byte is zero; the made cursor shows it with alpha 0xFF, as the
// 0xFF112233 cases expect.
constexpr uint32_t kColour = 0x00112233u;
// A mask value that makes a pixel fully transparent (0x00000000) in the made cursor, unless the
// mark is ored over it.
constexpr uint32_t kMasked = 0x00FFFFFFu;

// Each test runs on a 64x64 headless device, with the log captured so that failures can print it.
class DeviceCursor : public ::testing::Test, protected gfxtest::HeadlessDevice {
protected:
    void SetUp() override {
        // The capture is cleared before the sink is set, so logged() shows only this test's lines.
        gfxtest::capturedLog().clear();
        platform::setLogSink(&gfxtest::captureSink);
        // ASSERT_NO_FATAL_FAILURE makes a failure to open the device stop SetUp, so the test body
        // does not run on a missing device.
        ASSERT_NO_FATAL_FAILURE(open(64, 64, false));
    }
    static std::string logged() {
        std::string all;
        for (const std::string& line : gfxtest::capturedLog()) all += line + "\n";
        return all;
    }
    void TearDown() override {
        // Each test expects close() to return 0 after its work.
        EXPECT_EQ(close(), 0u);
        platform::setLogSink(nullptr);
    }
    platform::gfx::DeviceCursor cursor() { return platform::gfx::deviceCursor(device); }
    // Pixels are stored in rows: index y * width + x, with the multiplication done in size_t.
    static uint32_t at(const platform::gfx::DeviceCursor& c, int x, int y) {
        return c.pixels[static_cast<size_t>(y) * c.width + x];
    }
};

TEST_F(DeviceCursor, MaskedPixelsAreClearTheRestTakeTheColourOpaqueAndTheMarkIsOredIn) {
    graphics::CursorPictures pictures;
    pictures.width = 16;
    // The mask is as tall as the colour picture, which makes this a colour cursor.
    pictures.maskHeight = 8;
    pictures.colour.assign(16 * 8, kColour);
    pictures.mask.assign(16 * 8, 0);
    // Pixel (5, 6) lies outside the mark, so it is expected to be fully transparent.
    pictures.mask[6 * 16 + 5] = kMasked;
    // Pixel (0, 1) lies inside the mark, so the mark is ored over the transparent pixel, giving
    // 0xFF808080.
    pictures.mask[1 * 16 + 0] = kMasked;
    pictures.hotX = 3;
    pictures.hotY = 2;
    ASSERT_EQ(graphics::setDeviceCursor(device, pictures), D3D_OK) << logged();
    const platform::gfx::DeviceCursor made = cursor();
    ASSERT_EQ(made.width, 16);
    ASSERT_EQ(made.height, 8);
    EXPECT_EQ(made.hotX, 3);
    EXPECT_EQ(made.hotY, 2);
    struct Case {
        int x, y;
        uint32_t argb;
    };
    // Unmasked pixels get the colour with alpha 0xFF; where the mark is set, 0x808080 is ored in:
    // 0x112233 | 0x808080 = 0x91A2B3.
    const Case cases[] = {
        {13, 0, 0xFF112233u},  // right of the mark
        {0, 0, 0xFF91A2B3u},   // row 0xCCC0, bit 15: the mark over the colour
        {2, 0, 0xFF112233u},   // bit 13 clear
        {8, 1, 0xFF91A2B3u},   // row 0xA2A0, bit 7
        {9, 1, 0xFF112233u},   // bit 6 clear
        {0, 1, 0xFF808080u},   // masked, yet marked
        {11, 4, 0xFF112233u},  // row 0xCCC0, bit 4 clear
        {0, 5, 0xFF112233u},   // below the mark
        {5, 6, 0x00000000u},   // masked
    };
    for (const Case& c : cases) EXPECT_EQ(at(made, c.x, c.y), c.argb) << c.x << "," << c.y;
    // A cursor that has been set stays hidden until ShowCursor(TRUE) is called.
    EXPECT_FALSE(made.shown);
    device->ShowCursor(TRUE);
    EXPECT_TRUE(cursor().shown);
}

// Without colour pixels, the mask is twice the cursor's height: the top half is the mask and the
// bottom half is the colour.
TEST_F(DeviceCursor, AMonochromeCursorsMaskHoldsTheMaskOverTheColour) {
    graphics::CursorPictures pictures;
    pictures.width = 16;
    pictures.maskHeight = 16;
    pictures.mask.assign(16 * 16, 0);
    // Rows 8 to 15, the colour half, are white.
    for (int i = 16 * 8; i < 16 * 16; ++i) pictures.mask[static_cast<size_t>(i)] = 0x00FFFFFFu;  // white
    pictures.mask[3 * 16 + 14] = kMasked;
    // The cursor the device holds afterwards is read back through cursor(), and logged() is
    // appended so that a failure shows what was logged.
    ASSERT_EQ(graphics::setDeviceCursor(device, pictures), D3D_OK) << logged();
    const platform::gfx::DeviceCursor made = cursor();
    // The 16 mask rows are halved into a cursor 8 rows tall.
    ASSERT_EQ(made.height, 8);
    // Row 2 is unmasked in the top half, so it takes the white bottom half's pixel with alpha 0xFF
    // added.
    EXPECT_EQ(at(made, 14, 2), 0xFFFFFFFFu);
    // Row 3, column 14 is masked in the top half, so it stays fully transparent.
    EXPECT_EQ(at(made, 14, 3), 0u);
}

// A valid 4x4 cursor is set first, so each bad case below can be checked to leave the width at 4.
TEST_F(DeviceCursor, PicturesThatDoNotHoldTogetherChangeNothing) {
    graphics::CursorPictures good;
    good.width = good.maskHeight = 4;
    good.colour.assign(16, kColour);
    good.mask.assign(16, 0);
    ASSERT_EQ(graphics::setDeviceCursor(device, good), D3D_OK) << logged();
    struct Case {
        const char* what;
        int width, maskHeight;
        size_t colour, mask;
    };
    // Each case breaks one rule: zero width, a mask or colour one pixel short of 4 x 4 = 16, a
    // monochrome mask of a single row that cannot split into halves, an excessive width, or a
    // negative height.
    const Case cases[] = {
        {"no width", 0, 4, 0, 0},         {"a short mask", 4, 4, 16, 15},    {"a short colour", 4, 4, 15, 16},
        {"one row of monochrome", 4, 1, 0, 4}, {"too wide", 100000, 1, 0, 0}, {"a negative height", 4, -2, 0, 0},
    };
    for (const Case& c : cases) {
        graphics::CursorPictures bad;
        bad.width = c.width;
        bad.maskHeight = c.maskHeight;
        bad.colour.assign(c.colour, kColour);
        bad.mask.assign(c.mask, 0);
        // Every inconsistent picture gives E_FAIL, and the width check shows the earlier cursor is
        // still in place.
        EXPECT_EQ(graphics::setDeviceCursor(device, bad), E_FAIL) << c.what;
        EXPECT_EQ(cursor().width, 4) << c.what;
    }
    // hotX 4 equals the width, one past the last column, which gives D3DERR_INVALIDCALL rather
    // than E_FAIL.
    good.hotX = 4;  // outside the picture
    EXPECT_EQ(graphics::setDeviceCursor(device, good), D3DERR_INVALIDCALL);
}

}  // namespace
