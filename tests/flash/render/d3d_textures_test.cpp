// The Direct3D handler's textures: sizes and their log lines, ids reused lowest first, bitmaps
// whose slot was cleared or reused drawing nothing, textures made on a loader thread while the
// drawing thread draws, a handler without a device, and a lost device released and reset.
#include <atomic>
#include <thread>

#include "d3d_handler_fixture.h"
#include "flash/base/smart_ptr.h"
#include "platform/image/image.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

using d3dtest::D3dHandler;
using d3dtest::scoped_setting;
using flash::rgba;
using flash::smart_ptr;
using gfxtest::near;
using testsupport::engine_log;

// Builds a w by h_ rgb image with every pixel set to colour, makes a bitmap of it tagged with
// owner, and wraps the result in a smart_ptr; the image itself is freed when make returns.
smart_ptr<flash::bitmap_info> make(flash::render_handler& h, int w, int h_, uint32_t colour, const char* owner) {
    std::unique_ptr<flash::image::rgb> img = d3dtest::make_rgb(w, h_, [colour](int, int) { return colour; });
    return smart_ptr<flash::bitmap_info>(h.create_bitmap_info_rgb(img.get(), owner));
}

// Answers -2 for a bitmap that is not a bitmap_info_d3d, so a failed cast never reads as a real id
// or as the -1 that get_texture rejects.
int id_of(const smart_ptr<flash::bitmap_info>& bi) {
    auto* d3d = dynamic_cast<flash::bitmap_info_d3d*>(bi.get_ptr());
    return d3d ? d3d->texture_id() : -2;
}

// Describes mip level 0 of the texture at id; with no texture there the description stays
// zero-filled, so Width and Height read 0.
D3DSURFACE_DESC level_of(flash::render_handler& h, int id) {
    D3DSURFACE_DESC desc{};
    if (IDirect3DTexture9* t = h.get_texture(id)) t->GetLevelDesc(0, &desc);
    return desc;
}

// Each side rounds up to the next power of two, 100 to 128 and 60 to 64, while the bitmap keeps
// reporting its own 100x60; ids past the last one and negative ids both give no texture.
TEST_F(D3dHandler, FirstTextureOf100x60Is128x64WithId0AndItsLogLine) {
    smart_ptr<flash::bitmap_info> bi = make(*handler, 100, 60, 0x123456, "first.swf");
    EXPECT_EQ(id_of(bi), 0);
    EXPECT_EQ(bi->get_width(), 100);
    EXPECT_EQ(bi->get_height(), 60);
    EXPECT_EQ(engine_log::messages(), "create texture without alpha: 100x60 => 128x64, id = 0\n");
    const D3DSURFACE_DESC desc = level_of(*handler, 0);
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(desc.Height, 64u);
    EXPECT_EQ(handler->get_texture_count(), 1);
    EXPECT_EQ(handler->get_texture(1), nullptr);
    EXPECT_EQ(handler->get_texture(-1), nullptr);

    // The next id is 1, and 3x5 rounds up to 4x8.
    std::unique_ptr<flash::image::rgba> img(flash::image::create_rgba(3, 5));
    smart_ptr<flash::bitmap_info> alpha(handler->create_bitmap_info_rgba(img.get(), "first.swf"));
    EXPECT_TRUE(engine_log::has_message("create texture with alpha: 3x5 => 4x8, id = 1\n"));
    // A 2x2 alpha map takes id 2 and becomes a one-channel A8 texture.
    const uint8_t map[4] = {0, 1, 2, 3};
    smart_ptr<flash::bitmap_info> a8(handler->create_bitmap_info_alpha(2, 2, map, "first.swf"));
    EXPECT_EQ(id_of(a8), 2);
    EXPECT_EQ(level_of(*handler, 2).Format, D3DFMT_A8);
    EXPECT_EQ(handler->create_bitmap_info_empty("first.swf"), nullptr);
}

// rule is the text given to d_TextureMaxSize; width is the texture width expected for a 100-pixel
// side and side256 the height expected for a 256-pixel side.
struct rule_case {
    const char* rule;
    UINT width;  // of a 100-pixel side
    UINT side256;
    D3DFORMAT format;
};

TEST_F(D3dHandler, PowerRuleZeroHalvesNegativeKeepsAnd256AlwaysStays) {
    // With a last field of 1 the 100 side rounds up to 128, with 0 it rounds down to 64, and with
    // -1 it stays 100; 256 is already a power of two, so it stays 256 under every rule.
    const rule_case cases[] = {{"0 0 1", 128, 256, D3DFMT_A8R8G8B8},
                               {"0 0 0", 64, 256, D3DFMT_A8R8G8B8},
                               {"0 0 -1", 100, 256, D3DFMT_A8R8G8B8}};
    for (const rule_case& c : cases) {
        SCOPED_TRACE(c.rule);
        scoped_setting rule(d_TextureMaxSize, c.rule);
        smart_ptr<flash::bitmap_info> a = make(*handler, 100, 256, 0, "rules.swf");
        const D3DSURFACE_DESC desc = level_of(*handler, id_of(a));
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.side256);
        EXPECT_EQ(desc.Format, c.format);
        // Frees this case's texture before the next rule applies.
        handler->clear_textures("rules.swf");
    }
}

TEST_F(D3dHandler, FittingKeepsTheMaximumAndTheAspect) {
    // With "64 64 1" and resizing on, 300x100 becomes 64x16, as the log line checks; with resizing
    // off, the same 300 side simply rounds up to 512, past the 64 maximum.
    scoped_setting max(d_TextureMaxSize, "64 64 1");
    handler->set_resize_textures(true);
    smart_ptr<flash::bitmap_info> bi = make(*handler, 300, 100, 0, "fit.swf");
    EXPECT_TRUE(engine_log::has_message("create texture without alpha: 300x100 => 64x16, id = 0\n"))
        << engine_log::messages();
    handler->set_resize_textures(false);
    smart_ptr<flash::bitmap_info> plain = make(*handler, 300, 100, 0, "fit.swf");
    EXPECT_EQ(level_of(*handler, id_of(plain)).Width, 512u);
}

TEST_F(D3dHandler, ClearingFreesTheOwnersIdsLowestFirstAndStaleBitmapsDrawNothing) {
    smart_ptr<flash::bitmap_info> a = make(*handler, 4, 4, 0xFF0000, "a.swf");
    smart_ptr<flash::bitmap_info> b = make(*handler, 4, 4, 0x00FF00, "b.swf");
    smart_ptr<flash::bitmap_info> c = make(*handler, 4, 4, 0x0000FF, "a.swf");
    EXPECT_EQ(id_of(a), 0);
    EXPECT_EQ(id_of(b), 1);
    EXPECT_EQ(id_of(c), 2);

    // Three creation lines are already logged, yet messages() must read empty just after, so a new
    // engine_log starts the count here.
    engine_log log_after;
    // An owner with no textures logs nothing, not even the separator lines.
    handler->clear_textures("nobody.swf");
    EXPECT_EQ(engine_log::messages(), "");
    handler->clear_textures("a.swf");
    EXPECT_EQ(engine_log::messages(),
              "-------------------------------------------------------------------\n"
              "clear textures for swf: a.swf\n"
              "destroy texture: id = 0\n"
              "destroy texture: id = 2\n"
              "-------------------------------------------------------------------\n");
    EXPECT_EQ(handler->get_texture(0), nullptr);
    EXPECT_NE(handler->get_texture(1), nullptr);
    // The count stays 3: freed ids leave empty slots behind instead of shrinking the table.
    EXPECT_EQ(handler->get_texture_count(), 3);

    // The lowest freed id goes to the next texture; the old bitmap of that id must not show it.
    smart_ptr<flash::bitmap_info> d = make(*handler, 4, 4, 0xFFFFFF, "d.swf");
    EXPECT_EQ(id_of(d), 0);
    // Id 0 now belongs to d, so a, which still holds id 0, must leave its cell black, d shows
    // white at x 24, and b, untouched, stays green at x 40.
    begin(rgba(0, 0, 0, 255));
    bitmap_rect(0, 0, 16, 16, a.get_ptr(), 0);
    bitmap_rect(16, 0, 32, 16, d.get_ptr(), 0);
    bitmap_rect(32, 0, 48, 16, b.get_ptr(), 0);
    const platform::gfx::Image img = end();
    EXPECT_TRUE(near(img.argb(8, 8), 0x000000));
    EXPECT_TRUE(near(img.argb(24, 8), 0xFFFFFF));
    EXPECT_TRUE(near(img.argb(40, 8), 0x00FF00));
}

TEST_F(D3dHandler, LogLinesCanBeSilenced) {
    // The setting silences the per-texture lines only; the header of the clear is still written.
    scoped_setting quiet(d_NoLogTextures, "true");
    smart_ptr<flash::bitmap_info> a = make(*handler, 4, 4, 0, "q.swf");
    handler->clear_textures("q.swf");
    EXPECT_EQ(engine_log::messages().find("create texture"), std::string::npos);
    EXPECT_EQ(engine_log::messages().find("destroy texture"), std::string::npos);
    EXPECT_TRUE(engine_log::has_message("clear textures for swf: q.swf\n"));
}

TEST_F(D3dHandler, TexturesAreSavedWhenAsked) {
    // The process id in the folder name keeps concurrent runs apart. An rgb texture is saved as
    // image_noa_<id>.dds and an rgba one as image_a_<id>.dds, while under the "0 0 -1" rule the
    // rgb texture with id 2 is saved as a .bmp.
    const std::string folder = ::testing::TempDir() + "tex_dump_" + std::to_string(testsupport::processId()) + "/";
    std::filesystem::create_directories(folder);
    scoped_setting save(d_NeedSaveTextures, "true");
    scoped_setting path(d_pathSaveTextures, folder.c_str());
    smart_ptr<flash::bitmap_info> a = make(*handler, 4, 4, 0, "s.swf");
    std::unique_ptr<flash::image::rgba> img(flash::image::create_rgba(2, 2));
    smart_ptr<flash::bitmap_info> b(handler->create_bitmap_info_rgba(img.get(), "s.swf"));
    {
        // The inner scope ends this rule before the files are checked.
        scoped_setting plain(d_TextureMaxSize, "0 0 -1");
        smart_ptr<flash::bitmap_info> c = make(*handler, 4, 4, 0, "s.swf");
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "image_noa_0.dds"));
    EXPECT_TRUE(std::filesystem::exists(folder + "image_a_1.dds"));
    EXPECT_TRUE(std::filesystem::exists(folder + "image_noa_2.bmp"));
    std::filesystem::remove_all(folder);
}

TEST_F(D3dHandler, SavedTexturesReadBackAsTheirPictures) {
    const std::string folder = ::testing::TempDir() + "tex_read_" + std::to_string(testsupport::processId()) + "/";
    std::filesystem::create_directories(folder);
    scoped_setting save(d_NeedSaveTextures, "true");
    scoped_setting path(d_pathSaveTextures, folder.c_str());
    smart_ptr<flash::bitmap_info> opaque = make(*handler, 4, 4, 0x123456, "r.swf");
    std::unique_ptr<flash::image::rgba> img(flash::image::create_rgba(2, 2));
    // Each rgba pixel holds the bytes 40 80 C0 7F in order, which must read back as ARGB
    // 0x7F4080C0.
    for (int i = 0; i < 4; ++i) {
        uint8_t* p = img->m_data + i * 4;
        p[0] = 0x40, p[1] = 0x80, p[2] = 0xC0, p[3] = 0x7F;
    }
    smart_ptr<flash::bitmap_info> alpha(handler->create_bitmap_info_rgba(img.get(), "r.swf"));
    struct Case {
        const char* file;
        uint32_t argb;  // the top-left pixel
    };
    for (const Case& c : {Case{"image_noa_0.dds", 0xFF123456u}, Case{"image_a_1.dds", 0x7F4080C0u}}) {
        std::ifstream in(folder + c.file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        platform::image::Image picture;
        ASSERT_EQ(platform::image::decode(bytes.data(), bytes.size(), picture), platform::image::Result::Ok) << c.file;
        ASSERT_FALSE(picture.surfaces.empty());
        std::vector<uint8_t> argb(4);
        ASSERT_TRUE(platform::image::toArgb(picture.pixelFormat, picture.surfaces[0].bytes.data(), 1, argb.data()));
        // toArgb fills argb as blue, green, red, alpha, so argb[3] goes to the top byte; for the
        // rgba file argb[3] is 7F and argb[0] is C0.
        const uint32_t pixel = uint32_t(argb[3]) << 24 | uint32_t(argb[2]) << 16 | uint32_t(argb[1]) << 8 | argb[0];
        EXPECT_EQ(pixel, c.argb) << c.file << std::hex << " " << pixel;
    }
    std::filesystem::remove_all(folder);
}

// Loader threads make and clear textures while the drawing thread draws with the ones already
// made; every texture shows once made. The pictures are big enough that the loader is still
// working while frames are drawn.
TEST_F(D3dHandler, TexturesMadeOnALoaderThreadWhileDrawingShowAfterUpload) {
    // 48 textures of 96x96 are drawn into 8-pixel cells, 8 to a row, so they cover 6 rows.
    constexpr int kMade = 48;
    constexpr int kSide = 96;
    constexpr int kCell = 8;
    constexpr int kColumns = 8;
    std::vector<smart_ptr<flash::bitmap_info>> made(kMade);
    std::atomic<int> ready{0};
    // Each round makes a red texture for scrap.swf and a green one to keep, then clears scrap.swf,
    // so freed ids are reused while frames are drawn. made[i] is stored before ready is raised, so
    // with the sequentially consistent atomic the drawing thread only reads filled entries.
    std::thread loader([&] {
        for (int i = 0; i < kMade; ++i) {
            smart_ptr<flash::bitmap_info> scrap = make(*handler, kSide, kSide, 0xFF0000, "scrap.swf");
            made[i] = make(*handler, kSide, kSide, 0x00FF00, "loaded.swf");
            ready.store(i + 1);
            handler->clear_textures("scrap.swf");
        }
    });
    // Cell i sits at column i % 8 and row i / 8: i = 13 gives x 40, y 8. The last argument is
    // 8/96, the cell over the picture's side.
    auto draw_made = [&](int n) {
        begin(rgba(0, 0, 0, 255));
        for (int i = 0; i < n; ++i) {
            const float x = float(i % kColumns * kCell), y = float(i / kColumns * kCell);
            bitmap_rect(x, y, x + kCell, y + kCell, made[i].get_ptr(), 0, float(kCell) / kSide);
        }
    };
    int frames = 0;
    // Drawing goes on until all 48 exist, and for at least three frames even if the loader
    // finishes first.
    while (ready.load() < kMade || frames < 3) {
        draw_made(ready.load());
        handler->end_display();
        ++frames;
    }
    // The join makes every entry ready before the last frame draws all 48.
    loader.join();
    draw_made(kMade);
    const platform::gfx::Image img = end();
    // Samples each cell's centre: i = 13 gives (44, 12).
    for (int i = 0; i < kMade; ++i)
        EXPECT_TRUE(near(img.argb(i % kColumns * kCell + kCell / 2, i / kColumns * kCell + kCell / 2), 0x00FF00)) << i;
}

TEST_F(D3dHandler, LostDeviceIsReleasedResetAndDrawsAgainWithItsTextures) {
    smart_ptr<flash::bitmap_info> bi = make(*handler, 4, 4, 0x00FF00, "lost.swf");
    // With the device marked lost, end_display is what sets the handler's lost flag.
    platform::gfx::setDeviceLost(device, true);
    begin(rgba(0, 0, 0, 255));
    handler->end_display();
    ASSERT_TRUE(handler->is_device_lost());

    flash::release_render_handler_d3d(handler.get());
    // The draw count taken after the release must not change while the handler draws, masks and
    // ends a frame.
    const uint64_t draws = platform::gfx::deviceStats(device).drawCalls;
    // Between the release and the reset nothing reaches the device.
    begin(rgba(255, 0, 0, 255));
    fill_rect(0, 0, 10, 10, rgba(255, 0, 0, 255));
    bitmap_rect(0, 0, 10, 10, bi.get_ptr(), 0);
    handler->begin_submit_mask();
    handler->end_submit_mask();
    handler->disable_mask();
    handler->end_display();
    EXPECT_EQ(platform::gfx::deviceStats(device).drawCalls, draws);

    // The device is reset with the fixture's params, then the handler, and its lost flag is
    // cleared; the texture made before the loss must draw green again.
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    flash::reset_render_handler_d3d(device, handler.get());
    handler->set_device_lost(false);
    EXPECT_FALSE(handler->is_device_lost());
    begin(rgba(0, 0, 0, 255));
    bitmap_rect(0, 0, 16, 16, bi.get_ptr(), 0);
    const platform::gfx::Image img = end();
    EXPECT_TRUE(near(img.argb(8, 8), 0x00FF00));
}

TEST(D3dHandlerWithoutDevice, EveryCallDoesNothingAndBitmapsDrawNothing) {
    engine_log log;
    // Without a device a handler is still made; each call below runs and draws nothing.
    flash::render_handler* h = flash::create_render_handler_d3d(nullptr);
    ASSERT_NE(h, nullptr);
    std::unique_ptr<flash::image::rgb> img = d3dtest::checker(2);
    smart_ptr<flash::bitmap_info> bi(h->create_bitmap_info_rgb(img.get(), "none.swf"));
    // The bitmap exists and reports the checker's 4-pixel width, but it has no texture, and the
    // failure is logged as an error.
    ASSERT_NE(bi.get_ptr(), nullptr);
    EXPECT_EQ(bi->get_width(), 4);
    EXPECT_EQ(h->get_texture(0), nullptr);
    EXPECT_TRUE(engine_log::has_error("error: can't create texture bitmap_info_d3d::bitmap_info_d3d 4x4\n"));
    h->begin_display(rgba(1, 2, 3, 128), 0, 0, 10, 10, 0, 200, 0, 200);
    h->fill_style_bitmap(0, bi.get_ptr(), flash::matrix(), 0);
    const int32_t coords[8] = {0, 0, 100, 0, 0, 100, 100, 100};
    h->draw_mesh_strip(coords, 4);
    h->draw_triangle_list(coords, 3);
    h->draw_line_strip(coords, 4);
    h->draw_bitmap(flash::matrix(), bi.get_ptr(), flash::rect(), flash::rect(), rgba());
    h->begin_submit_mask();
    h->end_submit_mask();
    h->disable_mask();
    h->end_display();
    h->clear_textures("none.swf");
    // Release runs before delete, in the same order as for a handler with a device.
    flash::release_render_handler_d3d(h);
    delete h;
}

}  // namespace
