// The window procedure: activation, closing, the system cursor over the window and the messages
// that change the window's place, which the input routing maps the mouse by.
#include "app/application.h"
#include "audio/media_center.h"
#include "core/cvar_catalogue.h"
#include "graphics/d3d_application.h"
#include "input/direct_input.h"
#include "platform/graphics/message_pump.h"
#include "platform/graphics/window.h"
#include "script/script_core.h"

namespace {

constexpr LONG kMinimumWindowSize = 100;
// The system's own bits of a system command.
constexpr WPARAM kSystemCommandMask = 0xFFF0;

void trackMouseLeave(HWND window) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
}

}  // namespace

void Application::showSystemCursor(bool show) {
    // Each call moves the count one step towards the wanted side, so this ends.
    int count = platform::gfx::cursorDisplayCount();
    while (show ? count < 0 : count >= 0) count = ShowCursor(show ? TRUE : FALSE);
}

LRESULT Application::wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CMyD3DApplication* frame = CMyD3DApplication::instance();
    switch (message) {
        case WM_ACTIVATE: {
            const bool active = LOWORD(wParam) != WA_INACTIVE;
            if (frame) frame->setActive(active);
            if (!m_onActivateScript.empty()) runScriptBuffer(m_onActivateScript.c_str(), 0, "on_activate");
            if (active) {
                trackMouseLeave(window);
                m_frameTimer.restart();
                m_input.updateWindowMapping(false);
            } else if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance()) {
                media->update(0.0f, false);
            }
            break;
        }
        case WM_CLOSE:
        case WM_COMMAND:
            if (HMENU menu = GetMenu(window)) {
                SetMenu(window, nullptr);
                (void)menu;  // menus are records of the window, nothing to free
            }
            PostQuitMessage(0);
            return 0;
        case WM_SETCURSOR:
            if (frame && frame->isActive() && !frame->isWindowed()) {
                SetCursor(nullptr);
                if (frame->showsCursorWhenFullscreen())
                    if (IDirect3DDevice9* device = frame->getDevice()) device->ShowCursor(TRUE);
            }
            return 1;
        case WM_GETMINMAXINFO:
            if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
                info->ptMinTrackSize.x = kMinimumWindowSize;
                info->ptMinTrackSize.y = kMinimumWindowSize;
            }
            break;
        case WM_INPUTLANGCHANGE:
            if (CDirectInput8* input = CDirectInput8::instance()) input->buildKeyboardLayout();
            break;
        case WM_MOUSEMOVE:
            if (!anyFlag(kMouseInside)) {
                setFlag(kMouseInside, true);
                trackMouseLeave(window);
                showSystemCursor(false);
            }
            break;
        case WM_SYSCOMMAND: {
            // In full screen the window is not maximised, sized or moved, and the display stays on.
            const WPARAM command = wParam & kSystemCommandMask;
            if (frame && !frame->isWindowed() &&
                (command == SC_MAXIMIZE || command == SC_SIZE || command == SC_MOVE || command == SC_MONITORPOWER))
                return 1;
            break;
        }
        case WM_EXITSIZEMOVE: m_input.updateWindowMapping(false); break;
        case WM_MOUSELEAVE:
            showSystemCursor(true);
            setFlag(kMouseInside, false);
            break;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT applicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Application* app = Application::instance();
    return app ? app->wndProc(window, message, wParam, lParam) : 0;
}

void Application::switchWindowMode() {
    // The request follows whether the window now differs from the setting, so a second switch
    // before the next draw cancels the first.
    s_fullScreenMode->setEnabled(!s_fullScreenMode->value.b);
    CMyD3DApplication* frame = CMyD3DApplication::instance();
    const bool windowFull = frame && !frame->isWindowed();
    m_resetRequested = windowFull != s_fullScreenMode->value.b;
}
