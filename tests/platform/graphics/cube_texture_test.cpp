// Cube textures loaded from cube DDS files become GL cube maps, face by face and level by level,
// through the drawing thread's upload list, and stand across a device reset.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/d3dx9_texture_loading.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/image_writer.h"

namespace {

constexpr UINT kEdge = 4, kLevels = 2, kFaces = 6;

// Every texel of the file differs from every other: its face, level and place are in its colour.
uint32_t texel(UINT face, UINT level, UINT index) { return 0xFF000000u | (face + 1) << 20 | (level + 1) << 12 | index; }

std::string cubeFile() {
    std::vector<uint32_t> payload;
    for (UINT face = 0; face < kFaces; ++face)
        for (UINT level = 0; level < kLevels; ++level) {
            UINT side = kEdge >> level;
            for (UINT i = 0; i < side * side; ++i) payload.push_back(texel(face, level, i));
        }
    return imagetest::dds(kEdge, kEdge, kLevels, imagetest::ddsArgb(), imagetest::pixels32(payload),
                          imagetest::CAPS2_CUBE_ALL);
}

class CubeTextures : public gfxtest::GlDevice {
protected:
    void SetUp() override { open(16, 16); }

    IDirect3DCubeTexture9* load(D3DPOOL pool) {
        IDirect3DCubeTexture9* cube = nullptr;
        EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 0,
                                                          D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, pool, D3DX_DEFAULT,
                                                          D3DX_DEFAULT, 0, nullptr, nullptr, &cube),
                  D3D_OK);
        return cube;
    }
    // Runs the device's queued GL work, as any drawing-thread call does.
    void drawingThreadTurn() { ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK); }

    // Every face and level as GL holds it, against the file's texels.
    void expectEveryFaceInGl(IDirect3DCubeTexture9* cube) {
        for (UINT face = 0; face < kFaces; ++face)
            for (UINT level = 0; level < kLevels; ++level) {
                SCOPED_TRACE("face " + std::to_string(face) + " level " + std::to_string(level));
                platform::gfx::Image image;
                ASSERT_TRUE(platform::gfx::readCubeTexture(device, cube, face, level, image));
                UINT side = kEdge >> level;
                ASSERT_EQ(image.width, static_cast<int>(side));
                ASSERT_EQ(image.height, static_cast<int>(side));
                for (UINT i = 0; i < side * side; ++i)
                    ASSERT_EQ(image.argb(static_cast<int>(i % side), static_cast<int>(i / side)), texel(face, level, i))
                        << "texel " << i;
            }
    }

    std::string file = cubeFile();
};

TEST_F(CubeTextures, EveryFaceAndLevelReachesTheGlCubeMapThroughTheUploadQueue) {
    IDirect3DCubeTexture9* cube = nullptr;
    // Made on a loader thread, as the game's textures are: no GL happens there.
    std::thread([&] { cube = load(D3DPOOL_MANAGED); }).join();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(cube->GetLevelCount(), kLevels);
    platform::gfx::resetStats(device);
    platform::gfx::Image image;
    // Queued, not made on the spot: the GL object comes with the drawing thread's next turn.
    EXPECT_FALSE(platform::gfx::readCubeTexture(device, cube, 0, 0, image));
    drawingThreadTurn();
    EXPECT_EQ(platform::gfx::deviceStats(device).textureUploads, 1u);  // all faces in one upload
    expectEveryFaceInGl(cube);
    EXPECT_FALSE(platform::gfx::readCubeTexture(device, cube, kFaces, 0, image));
    EXPECT_FALSE(platform::gfx::readCubeTexture(device, cube, 0, kLevels, image));

    // The CPU copy stays lockable, and what an unlock publishes reaches GL.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 1, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, static_cast<int>(2 * 4));
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[3], texel(D3DCUBEMAP_FACE_NEGATIVE_Y, 1, 3));
    EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    static_cast<uint32_t*>(locked.pBits)[3] = 0xFF123456u;
    ASSERT_EQ(cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 1), D3D_OK);
    EXPECT_EQ(cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 1), D3DERR_INVALIDCALL);
    drawingThreadTurn();
    ASSERT_TRUE(platform::gfx::readCubeTexture(device, cube, D3DCUBEMAP_FACE_NEGATIVE_Y, 1, image));
    EXPECT_EQ(image.argb(1, 1), 0xFF123456u);
    EXPECT_EQ(image.argb(0, 1), texel(D3DCUBEMAP_FACE_NEGATIVE_Y, 1, 2));
    EXPECT_EQ(cube->Release(), 0u);
    EXPECT_FALSE(logHas("ERROR"));
}

TEST_F(CubeTextures, ADefaultPoolCubeHoldsTheResetBackAndIsMadeAgainAfterIt) {
    IDirect3DCubeTexture9* managed = load(D3DPOOL_MANAGED);
    IDirect3DCubeTexture9* perDevice = load(D3DPOOL_DEFAULT);
    ASSERT_NE(managed, nullptr);
    ASSERT_NE(perDevice, nullptr);
    drawingThreadTurn();
    expectEveryFaceInGl(perDevice);

    platform::gfx::setDeviceLost(device, true);
    D3DPRESENT_PARAMETERS pp = params;
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_TRUE(logHas("IDirect3DDevice9::Reset: a default-pool resource is still alive: cube texture 4 format 21"));
    EXPECT_EQ(perDevice->Release(), 0u);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);

    // The managed cube map stood through the reset; the default-pool one is made again.
    expectEveryFaceInGl(managed);
    perDevice = load(D3DPOOL_DEFAULT);
    ASSERT_NE(perDevice, nullptr);
    drawingThreadTurn();
    expectEveryFaceInGl(perDevice);
    EXPECT_EQ(perDevice->Release(), 0u);
    EXPECT_EQ(managed->Release(), 0u);
}

TEST_F(CubeTextures, CubesTheLayerCannotHoldAreRefused) {
    IDirect3DCubeTexture9* cube = nullptr;
    auto make = [&](UINT edge, DWORD usage) {
        return D3DXCreateCubeTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), edge,
                                                       D3DX_FROM_FILE, usage, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT,
                                                       D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &cube);
    };
    EXPECT_EQ(make(8193, 0), D3DERR_INVALIDCALL);  // beyond the largest texture side
    EXPECT_EQ(make(0, D3DUSAGE_RENDERTARGET), D3DERR_INVALIDCALL);
    EXPECT_EQ(cube, nullptr);
    D3DPRESENT_PARAMETERS pp = params;
    EXPECT_EQ(device->Reset(&pp), D3D_OK);  // nothing was left behind
}

}  // namespace
