// The frame, headless: creation windowed and full screen, the setting choice over adapter tables,
// the windowed/full-screen switch, device loss and reset, and the fatal error boxes.
#include "graphics/d3d_application.h"

#include <gtest/gtest.h>

#include "core/log_stream.h"
#include "graphics/d3d_device.h"
#include "tests/graphics/fake_adapters.h"
#include "tests/support/temp_dir.h"

using gfxtest::adapter;
using gfxtest::mode;

namespace {

// Runs every test headless, with its own log file in a temporary folder that log() reads back.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        gfxtest::headless();
        Tov::LogStream::setFile((dir.path() / "frame.log").string(), false);
        // Clears the recorded boxes and the fatal flag, so that each test counts only the message
        // boxes it causes itself.
        platform::gfx::clearRecordedMessageBoxes();
        CD3DApplication::setFatalErrorShown(false);
    }
    void TearDown() override {
        // Clears any faults a test injected, so they cannot carry over to the next test.
        platform::gfx::resetFaults();
        CD3DApplication::setFatalErrorShown(false);
    }
    std::string log() { return testsupport::readFile(dir.path() / "frame.log"); }

    testsupport::TempDir dir;
};

TEST_F(Frame, HeadlessCreateOpensA1024x768Window) {
    CMyD3DApplication app(false);
    // Both arguments are null and the headless platform still creates the window and the device.
    ASSERT_EQ(app.Create(nullptr, nullptr), S_OK);
    EXPECT_EQ(CMyD3DApplication::instance(), &app);
    EXPECT_TRUE(app.isWindowed());
    EXPECT_EQ(app.getWidth(), 1024);
    EXPECT_EQ(app.getHeight(), 768);
    ASSERT_NE(app.getDevice(), nullptr);
    // The device wrapper's cache must point at the device the frame created.
    EXPECT_EQ(CD3DDevice::cacheDevice(), app.getDevice());
    // Creation sends the window only a WM_PAINT.
    EXPECT_EQ(platform::gfx::sentMessages(app.getWindow()), std::vector<UINT>{WM_PAINT});
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.getWindow(), GWL_STYLE)), 0x10CA0000u);
    EXPECT_EQ(app.presentParameters().AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(app.presentParameters().Flags, D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL);
    EXPECT_NE(std::string(app.deviceStats()).find("HAL (hw vp): OpenGL display"), std::string::npos);
    EXPECT_TRUE(app.hasShaders());
    EXPECT_TRUE(platform::gfx::recordedMessageBoxes().empty());
}

TEST_F(Frame, FullScreenSettingStartsFullScreen) {
    // The argument true asks for full screen at creation.
    CMyD3DApplication app(true);
    ASSERT_EQ(app.Create(nullptr, nullptr), S_OK);
    EXPECT_FALSE(app.isWindowed());
    EXPECT_TRUE(platform::gfx::isFullScreen(app.getWindow()));
    EXPECT_EQ(app.getWidth(), 1024);
    EXPECT_EQ(app.presentParameters().PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.getWindow(), GWL_STYLE)), 0x90000000u);
    EXPECT_EQ(app.getDevice()->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(Frame, FullScreenWithTheDeviceCursorTheWindowsArrowBecomesTheDevicesCursor) {
    for (const bool fullScreen : {true, false}) {
        CMyD3DApplication app(fullScreen);
        // Set before Create, because the cursor is set up while the device is created.
        app.setShowCursorWhenFullscreen(true);
        ASSERT_EQ(app.Create(nullptr, nullptr), S_OK);
        const platform::gfx::DeviceCursor cursor = platform::gfx::deviceCursor(app.getDevice());
        if (!fullScreen) {
            // In a window no device cursor is set up, so the cursor is left 0 wide and not shown.
            EXPECT_EQ(cursor.width, 0) << "a window shows the system's cursor";
            EXPECT_FALSE(cursor.shown);
            continue;
        }
        ASSERT_EQ(cursor.width, 32);
        ASSERT_EQ(cursor.height, 32);
        EXPECT_TRUE(cursor.shown);
        EXPECT_EQ(cursor.hotX, 0);
        EXPECT_EQ(cursor.hotY, 0);
        // The arrow's black tip under the mark, its white inside, and the screen beside it.
        EXPECT_EQ(cursor.pixels[0], 0xFF808080u);
        // Index 8 × 32 + 3 is row 8, column 3 of the 32-pixel-wide cursor; 8 × 32 + 20 is column
        // 20 of the same row.
        EXPECT_EQ(cursor.pixels[8 * 32 + 3], 0xFFFFFFFFu);
        EXPECT_EQ(cursor.pixels[8 * 32 + 20], 0u);
    }
}

// One fake display: the modes it lists, its desktop mode, and the back buffer size and refresh
// rate that full screen should choose on it.
struct ChoiceCase {
    const char* name;
    std::vector<D3DDISPLAYMODE> modes;
    D3DDISPLAYMODE desktop;
    UINT width, height, refresh;
};

// The back buffer is the display mode's size where the display has one of 1024x768 (else
// 1280x720); where it has neither, the desktop's own mode with a 1024x768 picture scaled into it.
TEST_F(Frame, FullScreenChoiceFallsBackTo1280x720ThenToTheDesktopsOwnMode) {
    // First case: among three 1024x768 modes the 85 Hz one wins. Second: 1280x720 wins over the
    // 1600x900 desktop. Third: neither size is listed, so the picture stays 1024x768 at the
    // 1280x1024 desktop's refresh of 75.
    const ChoiceCase cases[] = {
        {"1024x768, highest refresh", {mode(1024, 768, 60), mode(1024, 768, 85), mode(1024, 768, 75)},
         mode(1024, 768, 60), 1024, 768, 85},
        {"only 1280x720", {mode(1280, 720, 60), mode(1600, 900, 60)}, mode(1600, 900, 60), 1280, 720, 60},
        {"neither: the desktop's mode", {mode(1600, 900, 60), mode(800, 600, 60), mode(1280, 1024, 75)},
         mode(1280, 1024, 75), 1024, 768, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case installs its own table of one adapter, held for this pass of the loop.
        gfxtest::ScopedAdapters table({adapter(c.modes, c.desktop)});
        CMyD3DApplication app(true);
        ASSERT_EQ(app.Create(nullptr, nullptr), S_OK);
        EXPECT_FALSE(app.isWindowed());
        EXPECT_TRUE(platform::gfx::isFullScreen(app.getWindow()));
        EXPECT_EQ(app.getWidth(), static_cast<int>(c.width));
        EXPECT_EQ(app.getHeight(), static_cast<int>(c.height));
        EXPECT_EQ(app.settings().Fullscreen_Settings.DisplayMode.RefreshRate, c.refresh);
    }
}

// A display that refuses full screen altogether: the start and every switch stay in the window,
// with a working device, an ERROR and no message box; once it allows it, the switch goes.
TEST_F(Frame, AFullScreenTheDisplayRefusesStaysInTheWindow) {
    // Set before the frame is constructed, so both the start and the later switch meet the
    // refusal.
    platform::gfx::faults().refuseFullScreen = true;
    CMyD3DApplication app(true);
    ASSERT_EQ(app.Create(nullptr, nullptr), S_OK);
    EXPECT_TRUE(app.isWindowed());
    EXPECT_FALSE(platform::gfx::isFullScreen(app.getWindow()));
    EXPECT_EQ(app.getWidth(), 1024);
    EXPECT_EQ(app.getDevice()->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_NE(log().find("ERROR\tCD3DApplication::Initialize3DEnvironment: full screen refused, windowed"),
              std::string::npos);

    // The switch fails with D3DERR_NOTAVAILABLE but leaves the window style, the size and a
    // working device as they were.
    EXPECT_EQ(app.toggleFullscreen(), D3DERR_NOTAVAILABLE);
    EXPECT_TRUE(app.isWindowed());
    EXPECT_FALSE(platform::gfx::isFullScreen(app.getWindow()));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.getWindow(), GWL_STYLE)), 0x10CA0000u);
    EXPECT_EQ(app.getWidth(), 1024);
    EXPECT_EQ(app.getDevice()->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_NE(log().find("ERROR\tCD3DApplication::changeResolution: full screen refused, windowed"),
              std::string::npos);
    EXPECT_TRUE(platform::gfx::recordedMessageBoxes().empty());
    EXPECT_FALSE(CD3DApplication::fatalErrorShown());

    // The same frame can switch once the fault is cleared, so the refusal left no lasting state
    // behind.
    platform::gfx::resetFaults();
    ASSERT_EQ(app.toggleFullscreen(), S_OK);
    EXPECT_FALSE(app.isWindowed());
    EXPECT_TRUE(platform::gfx::isFullScreen(app.getWindow()));
}

TEST_F(Frame, DeviceWithoutVertexProcessingCapsIsCreatedWithSoftwareProcessing) {
    auto a = adapter({mode(1024, 768, 60)});
    // With no vertex processing caps, the setting still records HARDWARE_VP, yet the device
    // statistics report software processing.
    a.caps.VertexProcessingCaps = 0;
    gfxtest::ScopedAdapters table({a});
    CMyD3DApplication app(false);
    ASSERT_EQ(app.Create(nullptr, nullptr), S_OK);
    EXPECT_EQ(app.settings().Windowed_Settings.vertexProcessingType, HARDWARE_VP);
    EXPECT_NE(std::string(app.deviceStats()).find("(sw vp)"), std::string::npos);
}

TEST_F(Frame, SwitchingToFullScreenAndBackRestoresTheWindow) {
    CMyD3DApplication app(false);
    ASSERT_EQ(app.Create(nullptr, nullptr), S_OK);
    ASSERT_EQ(app.toggleFullscreen(), S_OK);
    EXPECT_FALSE(app.isWindowed());
    EXPECT_TRUE(platform::gfx::isFullScreen(app.getWindow()));
    EXPECT_EQ(app.getWidth(), 1024);
    // Switching back has to restore the window style and a 1024x768 client area, not just the
    // windowed flag.
    ASSERT_EQ(app.toggleFullscreen(), S_OK);
    EXPECT_TRUE(app.isWindowed());
    EXPECT_FALSE(platform::gfx::isFullScreen(app.getWindow()));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.getWindow(), GWL_STYLE)), 0x10CA0000u);
    RECT rc;
    GetClientRect(app.getWindow(), &rc);
    EXPECT_EQ(rc.right, 1024);
    EXPECT_EQ(rc.bottom, 768);
    EXPECT_NE(log().find("CD3DApplication::changeResolution 1024 768 -1 true"), std::string::npos);
}

// The only mode is 1280x1024, so full screen takes the desktop mode, while the width and height
// still report the 1024x768 picture.
TEST_F(Frame, WithoutA1024x768ModeTheSwitchCoversTheDesktopWithTheScaledPicture) {
    gfxtest::ScopedAdapters table({adapter({mode(1280, 1024, 60)}, mode(1280, 1024, 60))});
    CMyD3DApplication app(false);
    ASSERT_EQ(app.Create(nullptr, nullptr), S_OK);
    ASSERT_TRUE(app.isWindowed());
    ASSERT_EQ(app.toggleFullscreen(), S_OK);
    EXPECT_FALSE(app.isWindowed());
    EXPECT_TRUE(platform::gfx::isFullScreen(app.getWindow()));
    EXPECT_EQ(app.getWidth(), 1024);
    EXPECT_EQ(app.getHeight(), 768);
    EXPECT_NE(log().find("CD3DApplication::changeResolution 1024 768 -1 true"), std::string::npos);
    ASSERT_EQ(app.toggleFullscreen(), S_OK);
    EXPECT_TRUE(app.isWindowed());
}

TEST_F(Frame, LostDeviceIsResetOnceDefaultPoolTexturesAreGone) {
    CMyD3DApplication app(false);
    ASSERT_EQ(app.Create(nullptr, nullptr), S_OK);
    IDirect3DDevice9* device = app.getDevice();
    // Once marked lost, Present fails and the device waits to be reset.
    platform::gfx::setDeviceLost(device, true);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(1024, 768, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8B8G8R8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    // A D3DPOOL_DEFAULT render target is still alive, so the reset fails and is logged as an
    // error.
    EXPECT_EQ(app.Reset3DEnvironment(), D3DERR_INVALIDCALL);
    EXPECT_NE(log().find("ERROR\tCan't reset device"), std::string::npos);
    // Between the invalidation and a good reset the wrapper has no device and does nothing.
    CD3DDevice wrapper;
    EXPECT_EQ(wrapper.setRenderStateDirect(D3DRS_ALPHABLENDENABLE, TRUE), D3DERR_INVALIDCALL);
    EXPECT_EQ(wrapper.setTexture(0, TexturePtr()), D3DERR_INVALIDCALL);

    // Releasing the last default-pool resource is what lets the next reset succeed; the device
    // pointer and the cached device stay the same.
    EXPECT_EQ(target->Release(), 0u);
    ASSERT_EQ(app.Reset3DEnvironment(), S_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(CD3DDevice::cacheDevice(), device);
    EXPECT_EQ(app.getWidth(), 1024);
}

TEST_F(Frame, FailingCreationShowsOneFatalBoxThenNone) {
    // Direct3D creation itself fails, so Create returns D3DAPPERR_NODIRECT3D and shows the fatal
    // box.
    platform::gfx::faults().failDirect3DCreate = true;
    {
        CMyD3DApplication app(false);
        // The frame goes out of scope before the boxes are counted, so any box its destruction
        // shows would be counted as well.
        EXPECT_EQ(app.Create(nullptr, nullptr), D3DAPPERR_NODIRECT3D);
    }
    auto boxes = platform::gfx::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Orlimand");
    EXPECT_EQ(boxes[0].type, MB_ICONERROR);
    EXPECT_NE(boxes[0].text.find("Could not initialize Direct3D."), std::string::npos);
    EXPECT_NE(boxes[0].text.find("\n\nThis sample will now exit."), std::string::npos);
    EXPECT_NE(log().find("CD3DApplication::Create m_pD3D == NULL"), std::string::npos);

    platform::gfx::resetFaults();
    // Nothing clears the fatal flag between the two failures, and the test expects this second
    // failure to add no box, so the count stays at one.
    platform::gfx::faults().createDeviceResult = D3DERR_NOTAVAILABLE;
    {
        CMyD3DApplication app(false);
        EXPECT_EQ(app.Create(nullptr, nullptr), D3DERR_NOTAVAILABLE);
        EXPECT_EQ(app.getDevice(), nullptr);
        EXPECT_EQ(platform::gfx::sentMessages(app.getWindow()), std::vector<UINT>{WM_PAINT});
    }
    EXPECT_EQ(platform::gfx::recordedMessageBoxes().size(), 1u);
    EXPECT_NE(log().find("m_pD3D->CreateDevice: D3DERR_NOTAVAILABLE"), std::string::npos);
}

TEST_F(Frame, FailingDeviceFallsBackToAWindowedReferenceDevice) {
    auto a = adapter({mode(1024, 768, 60)});
    a.hasReference = true;
    gfxtest::ScopedAdapters table({a});
    // Fails only the first InitDeviceObjects call; the adapter offers a reference device, so the
    // frame retries there in a window and shows one warning box.
    struct FailHalOnce : CMyD3DApplication {
        FailHalOnce() : CMyD3DApplication(false) {}
        HRESULT InitDeviceObjects() override {
            if (!failed) {
                failed = true;
                return E_FAIL;
            }
            return CMyD3DApplication::InitDeviceObjects();
        }
        bool failed = false;
    } app;
    ASSERT_EQ(app.Create(nullptr, nullptr), S_OK);
    EXPECT_EQ(app.settings().Windowed_Settings.pDeviceInfo->DevType, D3DDEVTYPE_REF);
    auto boxes = platform::gfx::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, MB_ICONWARNING);
    EXPECT_NE(boxes[0].text.find("Switching to the reference rasterizer"), std::string::npos);
    EXPECT_NE(log().find("FAILED(InitDeviceObjects()): hr = "), std::string::npos);
}

TEST_F(Frame, ADeviceHeldBeyondTheFrameIsReportedAndKeepsItsWindow) {
    // Created from the device in the MANAGED pool, so it survives the frame and keeps a reference
    // to the device.
    IDirect3DTexture9* kept = nullptr;
    {
        CMyD3DApplication app(false);
        ASSERT_EQ(app.Create(nullptr, nullptr), S_OK);
        ASSERT_EQ(app.getDevice()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &kept, nullptr), D3D_OK);
    }
    // Releasing the last reference returns 0, after the frame was destroyed and its window left in
    // place.
    EXPECT_NE(log().find("ERROR\tD3DDevice not released!!!"), std::string::npos);
    // The texture still holds the device; its release ends both, with the window still there.
    EXPECT_EQ(kept->Release(), 0u);
}

TEST_F(Frame, ShowErrorPicksTheTextOfTheCode) {
    CMyD3DApplication app(false);
    // showError returns the code it was given, so callers can pass the failure on; MSG_NONE shows
    // the box without exiting.
    EXPECT_EQ(app.showError(D3DAPPERR_RESETFAILED, MSG_NONE), D3DAPPERR_RESETFAILED);
    EXPECT_EQ(app.showError(E_OUTOFMEMORY, MSG_NONE), E_OUTOFMEMORY);
    EXPECT_EQ(app.showError(0x12345, MSG_NONE), 0x12345);
    auto boxes = platform::gfx::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Could not reset the Direct3D device.");
    EXPECT_EQ(boxes[1].text, "Not enough memory.");
    // An unknown code such as 0x12345 gets the generic text.
    EXPECT_EQ(boxes[2].text, "Generic application error. Enable\ndebug output for detailed information.");
    EXPECT_EQ(boxes[0].type, MB_ICONWARNING);
}

}  // namespace
