/*
 * Turns SDL events, close signals and the program's own posts into a Win32-shaped message queue
 * for the game's thread. Every reader first calls gatherEvents, which turns pending SDL events and
 * a pending close request into MSG records at the back of one deque. PeekMessageA then scans that
 * deque in order under g_queueLock, and GetMessageA repeats PeekMessageA with short waits.
 * DispatchMessageA hands a message to its window's procedure. Windows are found from SDL window
 * ids through the data that window creation attaches to each SDL window.
 */
#include "platform/graphics/message_pump.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/clock.h"
#include "platform/graphics/internal/window_impl.h"
#include "platform/process.h"

namespace {

// Guards g_queue; every read or change of the queue in this file takes it first.
std::mutex g_queueLock;
// Messages oldest first: post appends at the back and PeekMessageA scans from the front, so
// matching messages leave in the order they were posted.
std::deque<MSG> g_queue;
// How long one wait for an event lasts before the close flag is looked at again.
constexpr int kWaitSliceMs = 50;

// Stamps the message with the monotonic clock truncated to a DWORD; pt stays zero because no
// pointer position is recorded.
MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(platform::monotonicMs());
    return msg;
}

void post(const MSG& msg) {
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.push_back(msg);
}

// Returns null for an id SDL no longer knows or for a window without attached data; events for
// such windows are skipped.
HWND windowOf(Uint32 windowId) {
    SDL_Window* sdl = SDL_GetWindowFromID(windowId);
    return sdl ? static_cast<HWND>(SDL_GetWindowData(sdl, platform::detail::kWindowDataKey)) : nullptr;
}

// Moves what SDL and the close signals have into the queue.
void gatherEvents() {
    // The close request is looked at before SDL's events, so its WM_CLOSE is queued ahead of that
    // batch; with no window open it becomes WM_QUIT instead.
    if (platform::takeCloseRequest()) {
        HWND first = platform::detail::firstWindow();
        if (first)
            post(makeMessage(first, WM_CLOSE, 0, 0));
        else
            post(makeMessage(nullptr, WM_QUIT, 0, 0));
    }
    // Without SDL's event subsystem only close requests can produce messages.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event event;
    // Drains every pending SDL event on each call, not just one.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            post(makeMessage(nullptr, WM_QUIT, 0, 0));
        } else if (event.type == SDL_WINDOWEVENT) {
            HWND window = windowOf(event.window.windowID);
            if (!window) continue;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: post(makeMessage(window, WM_CLOSE, 0, 0)); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: post(makeMessage(window, WM_ACTIVATE, WA_ACTIVE, 0)); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: post(makeMessage(window, WM_ACTIVATE, WA_INACTIVE, 0)); break;
                // SDL tells when the pointer comes in: that is the first move over the window.
                case SDL_WINDOWEVENT_ENTER: post(makeMessage(window, WM_MOUSEMOVE, 0, 0)); break;
                case SDL_WINDOWEVENT_LEAVE:
                    // Win32 sends one leave per request.
                    if (window->trackLeave) {
                        // Cleared before posting, so a later leave is dropped until
                        // TrackMouseEvent asks again.
                        window->trackLeave = false;
                        post(makeMessage(window, WM_MOUSELEAVE, 0, 0));
                    }
                    break;
                // A move and a size change both end as WM_EXITSIZEMOVE; there is no separate
                // per-step message.
                case SDL_WINDOWEVENT_MOVED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: post(makeMessage(window, WM_EXITSIZEMOVE, 0, 0)); break;
                default: break;
            }
        } else if (event.type == SDL_KEYMAPCHANGED) {
            // A keymap change goes to the oldest open window and is dropped when none is open.
            if (HWND first = platform::detail::firstWindow()) post(makeMessage(first, WM_INPUTLANGCHANGE, 0, 0));
        }
    }
}

// With filterMin WM_MOUSEMOVE and filterMax WM_MOUSELEAVE, messages 0x0200 to 0x02A3 pass, which
// includes WM_EXITSIZEMOVE at 0x0232.
bool matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    // WM_QUIT belongs to the thread, not to a window.
    if (window && msg.hwnd != window && msg.message != WM_QUIT) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

}  // namespace

// gatherEvents runs before the lock is taken because it calls post, which takes the same
// non-recursive mutex. With a null msg a match is still reported and, with PM_REMOVE, removed.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    gatherEvents();
    std::lock_guard<std::mutex> lock(g_queueLock);
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (!matches(*it, window, filterMin, filterMax)) continue;
        if (msg) *msg = *it;
        // Erasing invalidates the iterator, which is fine only because the function returns right
        // after.
        if (removeMessage & PM_REMOVE) g_queue.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    MSG taken{};
    // Each wait lasts at most kWaitSliceMs because a close request does not wake SDL's wait.
    // Passing nullptr leaves the event in SDL's queue for the next PeekMessageA to poll.
    while (!PeekMessageA(&taken, window, filterMin, filterMax, PM_REMOVE)) {
        if (SDL_WasInit(SDL_INIT_EVENTS))
            SDL_WaitEventTimeout(nullptr, kWaitSliceMs);
        else
            platform::sleepMs(kWaitSliceMs);
    }
    if (msg) *msg = taken;
    // msg is filled even for WM_QUIT; only the return value marks it.
    return taken.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

// Returns 0 without calling anything for the desktop or a window without a procedure.
LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd || msg->hwnd->desktop || !msg->hwnd->proc) return 0;
    return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Any window, including null, is accepted; the result is always TRUE.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    post(makeMessage(window, message, wParam, lParam));
    return TRUE;
}

// The exit code travels in wParam.
void PostQuitMessage(int exitCode) { post(makeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0)); }

// A 0 here is what settleMonitorPower reads as the procedure not swallowing the request.
LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

namespace platform::gfx {

bool headlessVideo() {
    // Uses the running driver once video is up; before that it uses the environment variable that
    // would choose it.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    if (!driver) return false;
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

bool pushWindowEvent(HWND window, WindowEvent kind) {
    // A keymap change is not tied to a window, so it is pushed even for a null window.
    if (kind == WindowEvent::KeymapChanged) {
        SDL_Event event{};
        event.type = SDL_KEYMAPCHANGED;
        return SDL_PushEvent(&event) == 1;
    }
    if (!window || !window->sdl) return false;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(window->sdl);
    switch (kind) {
        case WindowEvent::FocusGained: event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
        case WindowEvent::FocusLost: event.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
        case WindowEvent::Enter: event.window.event = SDL_WINDOWEVENT_ENTER; break;
        case WindowEvent::Leave: event.window.event = SDL_WINDOWEVENT_LEAVE; break;
        case WindowEvent::Moved: event.window.event = SDL_WINDOWEVENT_MOVED; break;
        case WindowEvent::Close: event.window.event = SDL_WINDOWEVENT_CLOSE; break;
        case WindowEvent::KeymapChanged: break;
    }
    // A pushed event turns into a message only when the next PeekMessageA gathers it.
    return SDL_PushEvent(&event) == 1;
}

// Empties only this queue; events still waiting in SDL's queue are kept.
void clearMessageQueue() {
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.clear();
}

void settleMonitorPower(HWND window) {
    if (!window || window->desktop || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    // Sent by the system, as Win32 does: not recorded among the program's own messages.
    const bool swallowed =
        window->proc && window->proc(window, WM_SYSCOMMAND, SC_MONITORPOWER, kMonitorOff) != 0;
    // Disabling SDL's screen saver is what keeps the display awake; displayKeptAwake reads that
    // setting back.
    if (swallowed)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

bool displayKeptAwake() { return SDL_WasInit(SDL_INIT_VIDEO) && !SDL_IsScreenSaverEnabled(); }

}  // namespace platform::gfx
