/*
 * Checks the texture container against a real Direct3D 9 device. Image files are built in memory
 * by the image writers and registered with addFile, then loaded through textures->getTexture or
 * createTexture. Each test inspects the Texture's recorded size, format, levels, pool and kind,
 * and for most image kinds draws it and samples the rendered image. Tests read the log through
 * newLines(), treated as the lines logged since its previous call, so an empty result means the
 * steps in between logged nothing. Most failed loads are expected to return a null pointer, log a
 * D3DX error and a "Cannot load texture" line, and leave a failed entry under the name.
 */
#include "graphics/texture_container.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/graphics/d3dx9_texture_loading.h"
#include "tests/graphics/texture_fixture.h"
#include "tests/support/image_writer.h"

using namespace imagetest;
using texturetest::near;

namespace {

// Named fixture so every test here shares TextureTest's device, container and file helpers.
class Textures : public texturetest::TextureTest {};

// Builds one 4x4 DXT colour block with both endpoint colours set to the same 16-bit 5:6:5 value
// and all indices left at zero, so the block decodes to that one colour. For DXT5 an 8-byte alpha
// block goes in front, giving 16 bytes instead of 8.
std::string block(uint16_t colour, bool dxt5) {
    std::string alpha = dxt5 ? std::string("\xFF\xFF\0\0\0\0\0\0", 8) : std::string();
    std::string c(8, '\0');
    // Endpoints are stored low byte first: 0xF800 becomes bytes 0x00, 0xF8, at both c[0..1] and
    // c[2..3].
    c[0] = c[2] = static_cast<char>(colour & 0xFF);
    c[1] = c[3] = static_cast<char>(colour >> 8);
    return alpha + c;
}

// 8x8 DXT: four 4x4 blocks, red, green, blue, white, like `quadrants`.
std::string dxtQuadrants(bool dxt5) {
    // Blocks follow row by row, so the second block is the top-right quadrant and the third the
    // bottom-left.
    return block(0xF800, dxt5) + block(0x07E0, dxt5) + block(0x001F, dxt5) + block(0xFFFF, dxt5);
}

// A DDS level of 8x8 in quadrants for a 32-bit, 16-bit or 8-bit format.
std::string plainQuadrants(int bpp, uint32_t red, uint32_t green, uint32_t blue, uint32_t white) {
    // Each pixel's value is written low byte first, bpp bytes of it. With bpp 2, 0xF800 adds 0x00
    // then 0xF8, and an 8x8 level comes to 64 * bpp bytes.
    std::string out;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Split at x = 4 and y = 4: top-left red, top-right green, bottom-left blue,
            // bottom-right white.
            uint32_t v = y < 4 ? (x < 4 ? red : green) : (x < 4 ? blue : white);
            for (int b = 0; b < bpp; ++b) out.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
        }
    return out;
}

// One row of the table: the file name and bytes registered with addFile, and what the loaded
// Texture must report.
struct Kind {
    const char* name;
    std::string bytes;
    // levels is checked both against Texture::mipLevels and against the D3D texture's own
    // GetLevelCount.
    UINT width, height, levels;
    D3DFORMAT format;
    Texture::Kind kind;
    uint32_t expected[4];  // drawn colours of the four quadrants; 0 skips the drawing check
    // Per-channel slack passed to near() when comparing sampled pixels, needed for the lossy JPEG
    // and the block-compressed DXT rows.
    int tolerance;
};

TEST_F(Textures, EveryImageKindLoadsWithItsSizeFormatLevelsAndPixels) {
    // The mip file carries the 8x8 quadrant level followed by uniform grey levels of 4x4, 2x2 and
    // 1x1 (16 + 4 + 1 pixels), so only level 0 shows the quadrants the drawing checks.
    std::string mips = plainQuadrants(4, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF) +
                       pixels32(std::vector<uint32_t>(16 + 4 + 1, 0xFF808080));
    std::string cube;
    // Six 4x4 faces one after another, each its own colour with the face index in the low byte.
    for (int f = 0; f < 6; ++f) cube += pixels32(std::vector<uint32_t>(16, 0xFF000000u | f));
    const Kind kinds[] = {
        {"argb.dds", dds(8, 8, 1, ddsArgb(), plainQuadrants(4, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF)), 8, 8,
         1, D3DFMT_A8R8G8B8, Texture::KIND_2D, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 0},
        {"xrgb.dds", dds(8, 8, 1, ddsXrgb(), plainQuadrants(4, 0xFF0000, 0xFF00, 0xFF, 0xFFFFFF)), 8, 8, 1,
         D3DFMT_X8R8G8B8, Texture::KIND_2D, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 0},
        {"rgb565.dds", dds(8, 8, 1, ddsRgb565(), plainQuadrants(2, 0xF800, 0x07E0, 0x001F, 0xFFFF)), 8, 8, 1,
         D3DFMT_R5G6B5, Texture::KIND_2D, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 0},
        {"l8.dds", dds(8, 8, 1, ddsL8(), plainQuadrants(1, 0x00, 0x40, 0x80, 0xFF)), 8, 8, 1, D3DFMT_L8,
         Texture::KIND_2D, {0x010101, 0x404040, 0x808080, 0xFFFFFF}, 1},
        {"a8l8.dds", dds(8, 8, 1, ddsA8L8(), plainQuadrants(2, 0xFF10, 0xFF40, 0xFF80, 0xFFFF)), 8, 8, 1, D3DFMT_A8L8,
         Texture::KIND_2D, {0x101010, 0x404040, 0x808080, 0xFFFFFF}, 0},
        {"a8.dds", dds(8, 8, 1, ddsA8(), plainQuadrants(1, 0x10, 0x40, 0x80, 0xFF)), 8, 8, 1, D3DFMT_A8,
         Texture::KIND_2D, {0, 0, 0, 0}, 0},
        {"dxt1.dds", dds(8, 8, 1, ddsFourCC("DXT1"), dxtQuadrants(false)), 8, 8, 1, D3DFMT_DXT1, Texture::KIND_2D,
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 2},
        {"dxt3.dds", dds(8, 8, 1, ddsFourCC("DXT3"),
                         std::string(8, '\xFF') + block(0xF800, false) + std::string(8, '\xFF') + block(0x07E0, false) +
                             std::string(8, '\xFF') + block(0x001F, false) + std::string(8, '\xFF') +
                             block(0xFFFF, false)),
         8, 8, 1, D3DFMT_DXT3, Texture::KIND_2D, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 2},
        {"dxt5.dds", dds(8, 8, 1, ddsFourCC("DXT5"), dxtQuadrants(true)), 8, 8, 1, D3DFMT_DXT5, Texture::KIND_2D,
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 2},
        {"mips.dds", dds(8, 8, 4, ddsArgb(), mips), 8, 8, 4, D3DFMT_A8R8G8B8, Texture::KIND_2D,
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 0},
        {"cube.dds", dds(4, 4, 1, ddsArgb(), cube, CAPS2_CUBE_ALL), 4, 4, 1, D3DFMT_A8R8G8B8, Texture::KIND_CUBE,
         {0, 0, 0, 0}, 0},
        {"rgba.png", png(8, 8, 4, quadrants(8, 8, 4)), 8, 8, 1, D3DFMT_A8R8G8B8, Texture::KIND_2D,
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 0},
        {"rgb.png", png(8, 8, 3, quadrants(8, 8, 3)), 8, 8, 1, D3DFMT_R8G8B8, Texture::KIND_2D,
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 0},
        {"picture.bmp", bmp(8, 8, 3, quadrants(8, 8, 3)), 8, 8, 1, D3DFMT_R8G8B8, Texture::KIND_2D,
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 0},
        {"picture.tga", tga(8, 8, 4, quadrants(8, 8, 4)), 8, 8, 1, D3DFMT_A8R8G8B8, Texture::KIND_2D,
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 0},
        {"photo.jpg", jpg(16, 16, 3, quadrants(16, 16, 3)), 16, 16, 1, D3DFMT_X8R8G8B8, Texture::KIND_2D,
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 12},
    };
    for (const Kind& k : kinds) addFile(k.name, k.bytes);
    for (const Kind& k : kinds) {
        // Tags every failure below with the file name, since one test covers every kind.
        SCOPED_TRACE(k.name);
        // D3DFMT_UNKNOWN requests no format, so each row's expected format is the file's own.
        TexturePtr t = textures->getTexture(k.name, D3DFMT_UNKNOWN);
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->loaded);
        EXPECT_EQ(t->width, k.width);
        EXPECT_EQ(t->height, k.height);
        EXPECT_EQ(t->mipLevels, k.levels);
        EXPECT_EQ(t->format, k.format);
        EXPECT_EQ(t->pool, D3DPOOL_MANAGED);
        EXPECT_EQ(t->getKind(), k.kind);
        // The expected size is width * height * 4 for every row, 8x8 giving 256 even for the
        // 16-bit, 8-bit and DXT files, so the test expects Texture::size to count four bytes a
        // pixel rather than the file's bytes.
        EXPECT_EQ(t->size, static_cast<int>(k.width * k.height * 4));
        EXPECT_EQ(t->getTexture()->GetLevelCount(), k.levels);
        // Only the fourth expected colour is tested, so a row whose last entry is 0 skips the
        // drawing, as the a8 and cube rows do.
        if (k.expected[3] == 0) continue;
        begin();
        drawTexture(t->getTexture(), 10, 10, k.width, k.height);
        platform::gfx::Image image = end();
        // q is a quarter of the width, so the four samples are the quadrant centres: for an 8x8
        // texture drawn at (10, 10), q = 2 and the samples fall at 12 and 16 on each axis, inside
        // the quadrants 10..13 and 14..17.
        UINT q = k.width / 4;
        EXPECT_TRUE(near(image.argb(10 + q, 10 + q), k.expected[0], k.tolerance));
        EXPECT_TRUE(near(image.argb(10 + 3 * q, 10 + q), k.expected[1], k.tolerance));
        EXPECT_TRUE(near(image.argb(10 + q, 10 + 3 * q), k.expected[2], k.tolerance));
        EXPECT_TRUE(near(image.argb(10 + 3 * q, 10 + 3 * q), k.expected[3], k.tolerance));
    }
    // No row of the whole table may have logged anything.
    EXPECT_TRUE(newLines().empty());
}

TEST_F(Textures, AGivenFormatReplacesTheFilesAndLevelsGrowFromTheFile) {
    addFile("red.png", png(8, 8, 3, quadrants(8, 8, 3)));
    // The requested A8R8G8B8 decides the created surface's format; the two checks below tell it
    // apart from the format the Texture records.
    TexturePtr t = textures->getTexture("red.png", D3DFMT_A8R8G8B8);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->format, D3DFMT_R8G8B8);  // the source's, as D3DX reports it
    D3DSURFACE_DESC desc;
    // Level 0's surface shows the format actually created, the one that was asked for.
    static_cast<IDirect3DTexture9*>(t->getTexture())->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);

    // A chain asked for beyond the file's one level is box-filtered down to 1x1.
    std::string file = png(8, 8, 3, quadrants(8, 8, 3));
    IDirect3DTexture9* chain = nullptr;
    D3DXIMAGE_INFO info{};
    // Width, height and levels of 0 ask D3DX for the file's size and a full mip chain, with the
    // default filters doing the downsampling.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 0, 0, 0, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                                  nullptr, &chain),
              D3D_OK);
    // An 8x8 image gives levels of 8, 4, 2 and 1 pixels, four in all, while info still reports the
    // single level stored in the PNG.
    EXPECT_EQ(chain->GetLevelCount(), 4u);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(chain->LockRect(3, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Level 3 is the 1x1 level. Each channel of red, green, blue and white averages to (255 + 0 +
    // 0 + 255) / 4 = 127.5, so the first three bytes sit within 1 of 128 whatever their channel
    // order.
    const uint8_t* p = static_cast<const uint8_t*>(locked.pBits);  // the average of the four quadrants
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_NEAR(p[2], 128, 1);
    chain->UnlockRect(3);
    // chain came from D3DX directly rather than through the container, so the test releases it
    // itself.
    chain->Release();
}

TEST_F(Textures, BadInputGivesTheEmptyPointerAndTheLogLines) {
    std::string good = dds(8, 8, 1, ddsArgb(), pixels32(std::vector<uint32_t>(64, 0xFFFFFFFF)));
    std::string picture = png(16, 16, 4, quadrants(16, 16, 4));
    // The volume file carries 32 pixels, twice a 4x4 level, yet it is expected to fail with only
    // the "Cannot load" line and no D3DX error line.
    addFile("volume.dds", dds(4, 4, 1, ddsArgb(), pixels32(std::vector<uint32_t>(32, 0)), CAPS2_VOLUME, 2));
    addFile("cut.dds", good.substr(0, good.size() - 10));
    // 60 bytes is less than a DDS file's 4-byte magic plus 124-byte header, so no pixel data is
    // reached at all.
    addFile("header.dds", good.substr(0, 60));
    addFile("cut.png", picture.substr(0, picture.size() / 2));
    addFile("junk.png", "not a picture at all");
    // A 2048x2048 32-bit header promises 2048 * 2048 * 4 = 16777216 bytes of pixels.
    addFile("header.tga", tgaHeader(2, 2048, 2048, 32));  // no pixels at all
    const std::string targa = tga(16, 16, 4, quadrants(16, 16, 4)), bitmap = bmp(16, 16, 3, quadrants(16, 16, 3));
    addFile("cut.tga", targa.substr(0, targa.size() - 64));
    addFile("cut.bmp", bitmap.substr(0, bitmap.size() - 48));
    // An empty file is expected to give D3DERR_INVALIDCALL instead of D3DXERR_INVALIDDATA.
    addFile("empty.png", "");
    // noext holds a valid DDS, yet is expected to fail silently because of its name alone.
    addFile("noext", good);
    const std::string invalid = "Load texture error = D3DXERR_INVALIDDATA";
    const std::string cannot = "Cannot load texture (not automatic settings) ";
    // Each case lists the exact log lines its lookup must add, in order; an empty list means the
    // lookup logs nothing.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"volume.dds", {cannot + "volume.dds"}},
        {"cut.dds", {invalid, cannot + "cut.dds"}},
        {"header.dds", {invalid, cannot + "header.dds"}},
        {"cut.png", {invalid, cannot + "cut.png"}},
        {"junk.png", {invalid, cannot + "junk.png"}},
        {"header.tga", {invalid, cannot + "header.tga"}},
        {"cut.tga", {invalid, cannot + "cut.tga"}},
        {"cut.bmp", {invalid, cannot + "cut.bmp"}},
        {"empty.png", {"Load texture error = D3DERR_INVALIDCALL", cannot + "empty.png"}},
        {"missing.dds", {}},
        {"noext", {}},
        {"", {}},
    };
    // Discards whatever the file setup logged, so each case compares only its own lines.
    newLines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(textures->getTexture(c.name, D3DFMT_UNKNOWN).isNull());
        EXPECT_EQ(newLines(), c.lines);
    }
    // Names without an extension are not even registered; the others stay, failed.
    EXPECT_TRUE(textures->find("noext").isNull());
    // A failed load stays in the container with loaded false, which is what keeps the name from
    // being tried again in the next test.
    EXPECT_FALSE(textures->find("cut.dds")->loaded);
}

TEST_F(Textures, ANameThatFailedIsNotTriedAgainUntilReleased) {
    addFile("later.dds", "broken");
    // Lookups ignore case: "Later.DDS", "later.dds" and "LATER.dds" all reach one entry.
    EXPECT_TRUE(textures->getTexture("Later.DDS", D3DFMT_UNKNOWN).isNull());
    // The failure logs its two lines, the D3DX error and the "Cannot load" line.
    EXPECT_EQ(newLines().size(), 2u);
    // Replacing the file does not help while the failed entry is still registered.
    addFile("later.dds", dds(1, 1, 1, ddsArgb(), pixels32({0xFF00FF00})));
    EXPECT_TRUE(textures->getTexture("later.dds", D3DFMT_UNKNOWN).isNull());
    EXPECT_TRUE(newLines().empty());  // no second attempt, nothing logged
    // Releasing drops the failed entry, so the next lookup loads the now valid file afresh.
    textures->releaseTexture("LATER.dds");
    TexturePtr t = textures->getTexture("later.dds", D3DFMT_UNKNOWN);
    ASSERT_TRUE(t);
    // The reload is a new registration, the second id handed out in this test, not the failed
    // entry revived.
    EXPECT_EQ(t->id, 2u);
}

TEST_F(Textures, TheRenderTargetSurvivesUnloadResetReload) {
    // A default-pool render target, which a device reset cannot survive while it exists.
    TexturePtr target = textures->createTexture("render_target", 1024, 768, 1, 1, D3DFMT_A8B8G8R8,
                                                D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    ASSERT_TRUE(target);
    // check runs both before the reset and after the reload, so the same object must keep
    // identical parameters and still be found by name in another case.
    auto check = [&] {
        EXPECT_TRUE(target->loaded);
        ASSERT_NE(target->getTexture(), nullptr);
        EXPECT_EQ(target->width, 1024u);
        EXPECT_EQ(target->height, 768u);
        EXPECT_EQ(target->format, D3DFMT_A8B8G8R8);
        EXPECT_EQ(target->usage, D3DUSAGE_RENDERTARGET);
        EXPECT_EQ(target->pool, D3DPOOL_DEFAULT);
        EXPECT_EQ(target->getKind(), Texture::KIND_2D);
        EXPECT_EQ(textures->getTexture("RENDER_TARGET", D3DFMT_UNKNOWN).get(), target.get());
    };
    check();
    // A reset with the default-pool texture alive fails; unloaded first, it succeeds.
    EXPECT_NE(app->Reset3DEnvironment(), D3D_OK);
    newLines();  // the frame's own report of the failed reset
    // unloadDefaultPool frees the D3D texture but keeps the Texture object, which then reports no
    // texture and is not returned by name lookups.
    textures->unloadDefaultPool();
    EXPECT_EQ(target->getTexture(), nullptr);
    EXPECT_TRUE(textures->getTexture("render_target", D3DFMT_UNKNOWN).isNull());
    EXPECT_EQ(app->Reset3DEnvironment(), D3D_OK);
    // reloadDefaultPool recreates the texture from the parameters kept in the object, once the
    // device has been reset.
    textures->reloadDefaultPool();
    check();
    // The application asks for it again after the reset: the same texture, untouched.
    EXPECT_EQ(textures->createTexture("render_target", 1024, 768, 1, 1, D3DFMT_A8B8G8R8, D3DUSAGE_RENDERTARGET,
                                      D3DPOOL_DEFAULT)
                  .get(),
              target.get());
    // Still the first id: the second createTexture returned the existing entry instead of
    // registering a new one.
    EXPECT_EQ(target->id, 1u);

    // It can be drawn into and copied from.
    TexturePtr copy = textures->createTexture("copy", 1024, 768, 1, 1, D3DFMT_A8B8G8R8, D3DUSAGE_RENDERTARGET,
                                              D3DPOOL_DEFAULT);
    ASSERT_TRUE(copy);
    // Copies between two render targets of equal size and format.
    EXPECT_EQ(target->copyTo(*copy), D3D_OK);
    EXPECT_TRUE(newLines().empty());
}

TEST_F(Textures, AParameterTextureThatFailedIsNotLoadedAndIsTriedAgain) {
    // Both the cache device and the wrapper are cleared so createTexture has no device to create
    // the texture on.
    CD3DDevice::setCacheDevice(nullptr);
    wrapper.reset();  // no device published to the texture code
    EXPECT_TRUE(textures->createTexture("rt", 64, 64, 1, 1, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT)
                    .isNull());
    // The failure logs the D3D error and the line from Texture::CreateFromTexture.
    EXPECT_EQ(newLines(), (std::vector<std::string>{"Load texture error = D3DERR_INVALIDCALL",
                                                     "Wrong Texture in Texture::CreateFromTexture"}));
    // Despite the null return the entry exists, not loaded, so reloadDefaultPool can try it again.
    TexturePtr failed = textures->find("rt");
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->loaded);
    wrapper = std::make_unique<CD3DDevice>();
    ASSERT_EQ(wrapper->setDevice(device), D3D_OK);
    // With a device published again, the reload creates the entry that failed and marks it loaded.
    textures->reloadDefaultPool();
    EXPECT_TRUE(failed->loaded);
    EXPECT_NE(failed->getTexture(), nullptr);
    // A format the device cannot render to fails the same way and stays registered.
    EXPECT_TRUE(textures->createTexture("bad", 64, 64, 1, 1, D3DFMT_L8, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT)
                    .isNull());
    EXPECT_EQ(newLines().size(), 2u);
    EXPECT_TRUE(textures->find("bad"));
}

// The colours are checked at tolerance 0 because the sources are uncompressed 32-bit DDS files.
TEST_F(Textures, FiftyTexturesMadeOnALoaderThreadWhileTheMainThreadDraws) {
    constexpr int kCount = 50;
    for (int i = 0; i < kCount; ++i) {
        // Texture i is red i * 5 and blue 255 - i * 5 at full alpha: texture 0 is pure blue,
        // texture 49 red 245 and blue 10, so no two textures match.
        uint32_t colour = 0xFF000000u | static_cast<uint32_t>(i * 5) << 16 | static_cast<uint32_t>(255 - i * 5);
        addFile("t" + std::to_string(i) + ".dds", dds(4, 4, 1, ddsArgb(), pixels32(std::vector<uint32_t>(16, colour))));
    }
    addFile("busy.png", png(4, 4, 3, quadrants(4, 4, 3)));
    // busy is loaded on the main thread before the loader starts, so the draw loop has a texture
    // from its first frame.
    TexturePtr busy = textures->getTexture("busy.png", D3DFMT_UNKNOWN);
    ASSERT_TRUE(busy);
    platform::gfx::resetStats(device);

    // The loader owns the container while it runs; the main thread only draws.
    std::vector<TexturePtr> made(kCount);
    // Atomic because the loader writes it while the main thread reads it in the loop condition.
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < kCount; ++i) made[i] = textures->getTexture("t" + std::to_string(i) + ".dds", D3DFMT_UNKNOWN);
        done = true;
    });
    int frames = 0;
    // The main thread draws until the loader is done and at least three frames have been
    // presented, so loads and frames overlap.
    while (!done || frames < 3) {
        begin();
        drawTexture(busy->getTexture(), 0, 0, 4, 4);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        ++frames;
    }
    // made is read only after the join, which makes the loader's writes to it visible here.
    loader.join();

    begin();
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(made[i]) << i;
        // Ten textures a row in 8-pixel cells, five rows: texture 23 is drawn at (24, 16) as a 4x4
        // quad.
        drawTexture(made[i]->getTexture(), static_cast<float>((i % 10) * 8), static_cast<float>((i / 10) * 8), 4, 4);
    }
    platform::gfx::Image image = end();
    for (int i = 0; i < kCount; ++i) {
        uint32_t colour = static_cast<uint32_t>(i * 5) << 16 | static_cast<uint32_t>(255 - i * 5);
        // The pixel one in from each cell's corner lies inside its 4x4 quad.
        EXPECT_TRUE(near(image.argb((i % 10) * 8 + 1, (i / 10) * 8 + 1), colour, 0)) << i;
    }
    // 50 loaded textures plus busy make 51 entries, so no name was registered twice.
    EXPECT_EQ(textures->count(), static_cast<size_t>(kCount + 1));
    // The layer reports any GL work attempted off the drawing thread as an ERROR.
    EXPECT_TRUE(newLines().empty());
}

}  // namespace
