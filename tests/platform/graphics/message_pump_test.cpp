// The window message queue: posted messages, the quit message, SDL's window events, the close
// signal, dispatch to the window procedure.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/graphics/d3d9.h"
#include "platform/graphics/message_pump.h"
#include "platform/graphics/window.h"
#include "platform/process.h"
#include "tests/support/environment.h"

namespace {

// Messages the window procedure saw, in arrival order. A WM_ACTIVATE also adds a second entry,
// 1000 plus its activation state, so a test can tell focus gained from focus lost.
std::vector<UINT> g_received;

// Answers 0 to every message, so DispatchMessageA returns 0 for anything sent to this window.
LRESULT recordingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    g_received.push_back(message);
    if (message == WM_ACTIVATE) g_received.push_back(static_cast<UINT>(1000 + LOWORD(wParam)));
    return 0;
}

class MessagePump : public ::testing::Test {
protected:
    HWND window = nullptr;
    // Headless drivers come first so a window can be made without a display. Clearing the queue
    // drops anything an earlier test left behind. The drain loop and the clear of g_received then
    // throw away whatever creating the window produced, so each test sees only its own messages.
    void SetUp() override {
        testsupport::useHeadlessDrivers();
        platform::gfx::clearMessageQueue();
        WNDCLASSA wc{0, recordingProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "pump test"};
        // Called in every SetUp with the same class name; its result is not checked, so a repeat
        // registration does not stop the test.
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "pump test", "pump", WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        g_received.clear();
    }
    // The window is null when a test has already destroyed it itself.
    void TearDown() override {
        if (window) DestroyWindow(window);
        platform::gfx::clearMessageQueue();
    }
    // Removes every queued message and returns their kinds in order. It also dispatches each one,
    // so the procedure's side shows up in g_received. A WM_QUIT is taken and returned like any
    // other message.
    std::vector<UINT> drain() {
        std::vector<UINT> taken;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(msg.message);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return taken;
    }
};

// Peeking with PM_NOREMOVE leaves WM_CLOSE at the head. GetMessageA answers false only for
// WM_QUIT, whose wParam carries the exit code 3. After that the queue is empty.
TEST_F(MessagePump, PostedMessagesComeInOrderPeekingLeavesThemAndQuitEndsGetMessage) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    PostQuitMessage(3);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_CLOSE);
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_CLOSE);
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_EQ(g_received, std::vector<UINT>{WM_CLOSE});
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// Focus gained and lost become WM_ACTIVATE with WA_ACTIVE and WA_INACTIVE, close becomes WM_CLOSE
// and moved becomes WM_EXITSIZEMOVE. SDL_QUIT becomes WM_QUIT, which drain returns but the
// procedure never sees.
TEST_F(MessagePump, SdlEventsBecomeWindowMessages) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    // The event names the SDL window behind this HWND, found through nativeWindow.
    event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(platform::gfx::nativeWindow(window)));
    for (Uint8 kind : {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_CLOSE,
                       SDL_WINDOWEVENT_MOVED}) {
        event.window.event = kind;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_EQ(drain(), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATE, WM_CLOSE, WM_EXITSIZEMOVE, WM_QUIT}));
    EXPECT_EQ(g_received, (std::vector<UINT>{WM_ACTIVATE, 1000 + WA_ACTIVE, WM_ACTIVATE, 1000 + WA_INACTIVE, WM_CLOSE,
                                             WM_EXITSIZEMOVE}));
}

// Entering arrives as WM_MOUSEMOVE. Leaving yields WM_MOUSELEAVE only after a TME_LEAVE request,
// and only once: the second Leave adds nothing, and the request is used up afterwards.
TEST_F(MessagePump, ThePointerEntersAsAMoveAndLeavesOncePerTrackingRequest) {
    using platform::gfx::WindowEvent;
    ASSERT_TRUE(platform::gfx::pushWindowEvent(window, WindowEvent::Enter));
    ASSERT_TRUE(platform::gfx::pushWindowEvent(window, WindowEvent::Leave));  // not tracked: nothing
    EXPECT_EQ(drain(), std::vector<UINT>{WM_MOUSEMOVE});
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
    ASSERT_TRUE(TrackMouseEvent(&track));
    EXPECT_TRUE(platform::gfx::leaveTracked(window));
    ASSERT_TRUE(platform::gfx::pushWindowEvent(window, WindowEvent::Leave));
    ASSERT_TRUE(platform::gfx::pushWindowEvent(window, WindowEvent::Leave));
    // A keymap change tied to no window still arrives, as WM_INPUTLANGCHANGE.
    ASSERT_TRUE(platform::gfx::pushWindowEvent(nullptr, WindowEvent::KeymapChanged));
    EXPECT_EQ(drain(), (std::vector<UINT>{WM_MOUSELEAVE, WM_INPUTLANGCHANGE}));
    EXPECT_FALSE(platform::gfx::leaveTracked(window));
}

// The display sleeps as the system likes unless the window procedure swallows the monitor's power
// off, as the game's does in full screen: asked whenever the device shows the window anew.
TEST(MonitorPower, TheDisplayStaysAwakeWhileTheProcedureSwallowsThePowerOff) {
    testsupport::useHeadlessDrivers();
    // Static so the capture-free lambda below can read it; only a lambda without captures converts
    // to a window procedure pointer.
    static bool swallowing = false;
    WNDCLASSA wc{0, [](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                     // The low four bits of a WM_SYSCOMMAND wParam belong to the system, so they
                     // are masked off before comparing with SC_MONITORPOWER.
                     return message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MONITORPOWER && lParam == kMonitorOff &&
                                    swallowing
                                ? 1
                                : DefWindowProcA(nullptr, message, wParam, lParam);
                 },
                 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "power test"};
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "power test", "power", WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.Windowed = TRUE;
    pp.hDeviceWindow = window;
    // Set before CreateDevice, because the device asks the procedure as it shows the window.
    swallowing = true;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &pp, &device), D3D_OK);
    EXPECT_TRUE(platform::gfx::displayKeptAwake());
    swallowing = false;
    // Each Reset shows the window anew, so the procedure is asked again and the answer follows the
    // flag.
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_FALSE(platform::gfx::displayKeptAwake());
    swallowing = true;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_TRUE(platform::gfx::displayKeptAwake());
    device->Release();
    d3d->Release();
    DestroyWindow(window);
}

// The minimum track size the procedure sets in WM_GETMINMAXINFO during creation carries over to
// the SDL window's minimum size.
TEST_F(MessagePump, TheProcedureSetsTheSmallestWindowSizeAtCreation) {
    WNDCLASSA wc{0, [](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
                     if (message == WM_GETMINMAXINFO) {
                         auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                         info->ptMinTrackSize = POINT{100, 100};
                     }
                     return 0;
                 },
                 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "sized test"};
    RegisterClassA(&wc);
    HWND sized = CreateWindowExA(0, "sized test", "sized", 0, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sized, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowMinimumSize(static_cast<SDL_Window*>(platform::gfx::nativeWindow(sized)), &w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
    DestroyWindow(sized);
}

// ShowCursor returns the new count, one step per call, so hiding twice and showing twice lands
// back on the start.
TEST(SystemCursor, TheDisplayCountMovesOneStepACallAndShowsFromZero) {
    const int start = platform::gfx::cursorDisplayCount();
    EXPECT_EQ(ShowCursor(FALSE), start - 1);
    EXPECT_EQ(ShowCursor(FALSE), start - 2);
    EXPECT_EQ(ShowCursor(TRUE), start - 1);
    EXPECT_EQ(ShowCursor(TRUE), start);
    EXPECT_EQ(platform::gfx::cursorDisplayCount(), start);
}

// A close request posts WM_CLOSE to the first window. With no window left, the request turns into
// WM_QUIT.
TEST_F(MessagePump, ACloseSignalClosesTheFirstWindow) {
    platform::raiseCloseRequest();
    EXPECT_EQ(drain(), std::vector<UINT>{WM_CLOSE});
    EXPECT_EQ(g_received, std::vector<UINT>{WM_CLOSE});
    DestroyWindow(window);
    // Nulled so TearDown does not destroy the window a second time.
    window = nullptr;
    platform::raiseCloseRequest();  // no window left: the loop is told to quit
    EXPECT_EQ(drain(), std::vector<UINT>{WM_QUIT});
}

TEST(HeadlessVideo, TheOffscreenAndDummyDriversAreHeadless) {
    testsupport::useHeadlessDrivers();
    EXPECT_TRUE(platform::gfx::headlessVideo());
}

}  // namespace
