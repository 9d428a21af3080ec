/*
 * Emulates the DirectInput 8 keyboard and mouse on top of SDL events. An SDL event watch turns
 * each key, motion, button and wheel event into a record and, under s_lock, adds it to the ring of
 * every acquired device of that kind; GetDeviceData later pops those records on the reading
 * thread. The registry, sequence counter, focus flag and pending warp are shared, global and
 * guarded by s_lock. The calls must come in order: DirectInput8Create starts SDL events and
 * installs the watch, CreateDevice registers a device, and SetDataFormat must succeed before
 * Acquire. Overflow warnings and language changes are raised only after the lock is released.
 */
#include "platform/input/dinput.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/input/input_clock.h"
#include "platform/input/input_ring.h"
#include "platform/input/input_watch.h"
#include "platform/input/scan_codes.h"
#include "platform/log_sink.h"

namespace platform::detail {

// Per-device state shared by the owning IDirectInputDevice8 and the event watch, read and written
// only under s_lock. formatSet gates Acquire, cooperation holds SetCooperativeLevel's flags, and
// overflowLogged limits the full-buffer warning to one until SetProperty rearms it.
struct InputDevice {
    explicit InputDevice(InputDeviceKind k) : kind(k) {}
    InputDeviceKind kind;
    bool formatSet = false;
    DWORD cooperation = 0;
    bool acquired = false;
    bool lost = false;  // taken away while acquired; reported once by GetDeviceData
    bool overflowLogged = false;
    InputRing ring;
};

}  // namespace platform::detail

namespace {

using platform::InputDeviceKind;
using platform::detail::InputDevice;

// The SDL watch may run on whichever thread pushes an event; the devices are read on the main
// thread.
std::mutex s_lock;
// Raw pointers added by CreateDevice and erased by the device's destructor before it deletes them,
// so the watch never walks a freed device.
std::vector<InputDevice*> s_devices;
// Incremented before each use, so the first record gets 1.
DWORD s_sequence = 0;
// Starts true so a foreground device can be acquired before any focus event arrives.
bool s_focused = true;

// A cursor warp waiting for the motion SDL reports for it.
struct PendingWarp {
    bool active = false;
    int x = 0, y = 0;
    uint32_t time = 0;
};
// Set by setCursorPos; cleared by the first matching motion or once kWarpWindowMs has passed.
PendingWarp s_warp;
// How long a warp's own motion may take to come back (X11 reports it asynchronously).
constexpr uint32_t kWarpWindowMs = 250;

const char* kindName(InputDeviceKind kind) { return kind == InputDeviceKind::Keyboard ? "keyboard" : "mouse"; }

// The wheel (Z) merges like X and Y; only button records break a run.
bool isMouseAxis(DWORD offset) { return offset == DIMOFS_X || offset == DIMOFS_Y || offset == DIMOFS_Z; }

// Adds a mouse axis record into the held record of the same axis when no button record came
// after that one: the movement between two button records is one sum per axis, so however fast
// the mouse reports and however slow the frames, motion never fills the buffer and pushes a
// click out, and every button record still stands where it happened in the movement.
bool mergeMouseAxis(platform::InputRing& ring, const DIDEVICEOBJECTDATA& record) {
    // Key and button records return false here, so they always go through push.
    if (!isMouseAxis(record.dwOfs)) return false;
    // Walks from the newest record back and stops at the first button record. For example, with
    // ring [X+3, BUTTON0, Y+2], a new Y+1 makes Y+3, while a new X+5 meets BUTTON0 and is pushed
    // as its own record.
    for (size_t i = ring.size(); i-- > 0;) {
        DIDEVICEOBJECTDATA& held = ring.at(i);
        if (!isMouseAxis(held.dwOfs)) return false;
        if (held.dwOfs != record.dwOfs) continue;
        // Reads both values as signed deltas and sums them in 64 bits, so INT32_MAX plus 1
        // saturates instead of wrapping negative.
        const int64_t sum = int64_t{static_cast<int32_t>(held.dwData)} + static_cast<int32_t>(record.dwData);
        held.dwData = static_cast<DWORD>(static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
        // The held record keeps its own time stamp and sequence; the merged record's are dropped.
        // Merging needs no free slot, so a full ring still absorbs motion.
        return true;
    }
    return false;
}

// Called with s_lock held. Returns how many devices took the record; the texts of overflows to
// log (once per device) are appended to `overflows`.
int deliverLocked(InputDeviceKind kind, const DIDEVICEOBJECTDATA& record, std::vector<std::string>& overflows) {
    int taken = 0;
    for (InputDevice* device : s_devices) {
        if (device->kind != kind || !device->acquired) continue;
        // A merge counts as taken, just like a push.
        if ((kind == InputDeviceKind::Mouse && mergeMouseAxis(device->ring, record)) || device->ring.push(record)) {
            ++taken;
        } else if (device->ring.capacity() > 0 && !device->overflowLogged) {
            device->overflowLogged = true;
            overflows.push_back(std::string("IDirectInputDevice8::GetDeviceData: the ") + kindName(kind) +
                                " buffer of " + std::to_string(device->ring.capacity()) +
                                " records is full; newer input is lost");
        }
    }
    return taken;
}

void logOverflows(const std::vector<std::string>& overflows) {
    for (const std::string& text : overflows) platform::log("WARNING", text);
}

int deliver(InputDeviceKind kind, DWORD offset, DWORD data, DWORD time) {
    std::vector<std::string> overflows;
    int taken;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        taken = deliverLocked(kind, DIDEVICEOBJECTDATA{offset, data, time, ++s_sequence}, overflows);
    }
    // Logged after the guard ends, so platform::log never runs with s_lock held.
    logOverflows(overflows);
    return taken;
}

// With foregroundOnly set, only DISCL_FOREGROUND devices are lost. The ring is emptied and lost
// makes the next GetDeviceData report DIERR_INPUTLOST once.
void loseLocked(InputDeviceKind kind, bool foregroundOnly) {
    for (InputDevice* device : s_devices) {
        if (device->kind != kind || !device->acquired) continue;
        if (foregroundOnly && !(device->cooperation & DISCL_FOREGROUND)) continue;
        device->acquired = false;
        device->lost = true;
        device->ring.clear();
    }
}

void setFocusLocked(bool focused) {
    s_focused = focused;
    // Gaining focus only records it; lost devices stay unacquired until the game calls Acquire
    // again.
    if (focused) return;
    loseLocked(InputDeviceKind::Keyboard, true);
    loseLocked(InputDeviceKind::Mouse, true);
}

// The index is added to DIMOFS_BUTTON0, giving offsets 12 to 16; any other SDL button gives -1 and
// is dropped.
int mouseButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return -1;
    }
}

// True when the motion is the one a cursor warp caused. Called with s_lock held.
bool isWarpMotionLocked(const SDL_MouseMotionEvent& motion, uint32_t now) {
    if (!s_warp.active) return false;
    // The unsigned subtraction stays correct across a wrap of the tick count.
    if (now - s_warp.time > kWarpWindowMs) {
        s_warp.active = false;
        return false;
    }
    // The motion is window-relative; adding the window position gives desktop coordinates like
    // setCursorPos's. For example, a window at (100,50) and a motion at (20,30) give (120,80).
    // Without a window the coordinates are compared as they are.
    int x = motion.x, y = motion.y;
    if (SDL_Window* window = SDL_GetWindowFromID(motion.windowID)) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        x += wx;
        y += wy;
    }
    // A motion elsewhere is delivered normally and the warp stays pending.
    if (x != s_warp.x || y != s_warp.y) return false;
    s_warp.active = false;
    return true;
}

int SDLCALL inputEventWatch(void*, SDL_Event* event) {
    // One time stamp per event, so both axes of a motion carry the same time.
    const uint32_t now = platform::inputTickCount();
    std::vector<std::string> overflows;
    bool languageChanged = false;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        switch (event->type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Held keys are reported once; the game times repeats itself.
                if (event->key.repeat) break;
                const int dik = platform::scanCodeToDik(event->key.keysym.scancode);
                if (dik == 0) break;
                const DWORD data = event->type == SDL_KEYDOWN ? 0x80 : 0;
                deliverLocked(InputDeviceKind::Keyboard, {static_cast<DWORD>(dik), data, now, ++s_sequence},
                              overflows);
                break;
            }
            case SDL_MOUSEMOTION: {
                if (isWarpMotionLocked(event->motion, now)) break;
                const DWORD sequence = ++s_sequence;  // both axes of one motion share it
                // Zero deltas are skipped, but the sequence number has already been used up.
                if (event->motion.xrel != 0)
                    deliverLocked(InputDeviceKind::Mouse,
                                  {DIMOFS_X, static_cast<DWORD>(event->motion.xrel), now, sequence}, overflows);
                if (event->motion.yrel != 0)
                    deliverLocked(InputDeviceKind::Mouse,
                                  {DIMOFS_Y, static_cast<DWORD>(event->motion.yrel), now, sequence}, overflows);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int index = mouseButtonIndex(event->button.button);
                if (index < 0) break;
                const DWORD data = event->type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
                deliverLocked(InputDeviceKind::Mouse,
                              {DIMOFS_BUTTON0 + static_cast<DWORD>(index), data, now, ++s_sequence}, overflows);
                break;
            }
            case SDL_MOUSEWHEEL: {
                // Held in 64 bits so negating it and multiplying by 120 cannot overflow. For
                // example, y=2 with FLIPPED gives -240 on Z.
                int64_t y = event->wheel.y;
                if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
                if (y == 0) break;
                const int32_t z = static_cast<int32_t>(std::clamp<int64_t>(y * 120, INT32_MIN, INT32_MAX));
                deliverLocked(InputDeviceKind::Mouse, {DIMOFS_Z, static_cast<DWORD>(z), now, ++s_sequence},
                              overflows);
                break;
            }
            case SDL_WINDOWEVENT:
                if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    setFocusLocked(true);
                else if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    setFocusLocked(false);
                break;
            case SDL_KEYMAPCHANGED:
                // raiseInputLanguageChange is called only after the lock is released.
                languageChanged = true;
                break;
            default:
                break;
        }
    }
    logOverflows(overflows);
    if (languageChanged) platform::detail::raiseInputLanguageChange();
    return 1;
}

}  // namespace

namespace platform::detail {

void ensureInputEventWatch() {
    // Removing the watch first means repeated calls, one per CreateDevice and DirectInput8Create,
    // leave exactly one watch installed.
    SDL_DelEventWatch(inputEventWatch, nullptr);
    SDL_AddEventWatch(inputEventWatch, nullptr);
}

}  // namespace platform::detail

// --- devices ---

IDirectInputDevice8::~IDirectInputDevice8() {
    std::lock_guard<std::mutex> guard(s_lock);
    // The device is unregistered under the lock before deletion, so a watch on another thread
    // cannot deliver into freed memory.
    s_devices.erase(std::remove(s_devices.begin(), s_devices.end(), m_device), s_devices.end());
    delete m_device;
}

DWORD IDirectInputDevice8::Release() {
    // No reference count: the first Release destroys the device.
    delete this;
    return 0;
}

HRESULT IDirectInputDevice8::SetDataFormat(const DIDATAFORMAT* format) {
    if (!format) return DIERR_INVALIDPARAM;
    const DIDATAFORMAT& expected = m_device->kind == InputDeviceKind::Keyboard ? c_dfDIKeyboard : c_dfDIMouse2;
    std::lock_guard<std::mutex> guard(s_lock);
    // The format must match the device kind, and it cannot change while the device is acquired.
    if (format->kind != expected.kind || m_device->acquired) return DIERR_INVALIDPARAM;
    m_device->formatSet = true;
    return DI_OK;
}

HRESULT IDirectInputDevice8::SetCooperativeLevel(HWND, DWORD flags) {
    const bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
    // Exactly one of foreground and background is required; both or neither is rejected.
    if (foreground == background) return DIERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(s_lock);
    if (m_device->acquired) return DIERR_INVALIDPARAM;
    m_device->cooperation = flags;
    return DI_OK;
}

HRESULT IDirectInputDevice8::SetProperty(DIPROP property, const DIPROPHEADER* header) {
    // Only the buffer size of the whole device is accepted, passed as a complete DIPROPDWORD.
    if (property != DIPROP_BUFFERSIZE || !header || header->dwSize != sizeof(DIPROPDWORD) ||
        header->dwHeaderSize != sizeof(DIPROPHEADER) || header->dwHow != DIPH_DEVICE)
        return DIERR_INVALIDPARAM;
    const DWORD size = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    // Zero is allowed and leaves a ring that drops every record.
    if (size > kMaxInputBufferSize) return DIERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(s_lock);
    // Works even while acquired; held records are dropped and the overflow warning is rearmed.
    m_device->ring.resize(size);
    m_device->overflowLogged = false;
    return DI_OK;
}

HRESULT IDirectInputDevice8::Acquire() {
    std::lock_guard<std::mutex> guard(s_lock);
    if (!m_device->formatSet) return DIERR_INVALIDPARAM;
    // A background device can be acquired without focus.
    if ((m_device->cooperation & DISCL_FOREGROUND) && !s_focused) return DIERR_INPUTLOST;
    // Acquiring an already acquired device is a no-op and keeps its buffered records.
    if (!m_device->acquired) {
        m_device->acquired = true;
        m_device->lost = false;
        m_device->ring.clear();
    }
    return DI_OK;
}

HRESULT IDirectInputDevice8::Unacquire() {
    std::lock_guard<std::mutex> guard(s_lock);
    m_device->acquired = false;
    // Clearing lost drops a pending loss report, so GetDeviceData then answers DIERR_NOTACQUIRED.
    m_device->lost = false;
    m_device->ring.clear();
    return DI_OK;
}

HRESULT IDirectInputDevice8::GetDeviceData(DWORD objectDataSize, DIDEVICEOBJECTDATA* data, DWORD* inOut,
                                           DWORD) {
    if (objectDataSize != sizeof(DIDEVICEOBJECTDATA) || !inOut) return DIERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(s_lock);
    if (!m_device->acquired) {
        *inOut = 0;
        if (m_device->lost) {
            m_device->lost = false;
            return DIERR_INPUTLOST;
        }
        return DIERR_NOTACQUIRED;
    }
    DWORD moved = 0;
    DIDEVICEOBJECTDATA record;
    // With data null, up to *inOut records are discarded and counted. An *inOut of 0 moves
    // nothing.
    while (moved < *inOut && m_device->ring.pop(record)) {
        if (data) data[moved] = record;
        ++moved;
    }
    *inOut = moved;
    return DI_OK;
}

// --- interface ---

HRESULT IDirectInput8::CreateDevice(const GUID& device, IDirectInputDevice8** out, void*) {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    InputDeviceKind kind;
    if (device == GUID_SysKeyboard)
        kind = InputDeviceKind::Keyboard;
    else if (device == GUID_SysMouse)
        kind = InputDeviceKind::Mouse;
    else
        return DIERR_INVALIDPARAM;
    // Owned by the returned device and freed in its destructor.
    auto* state = new InputDevice(kind);
    {
        std::lock_guard<std::mutex> guard(s_lock);
        s_devices.push_back(state);
    }
    platform::detail::ensureInputEventWatch();
    *out = new IDirectInputDevice8(state);
    return DI_OK;
}

DWORD IDirectInput8::Release() {
    delete this;
    // Balances the SDL_InitSubSystem in DirectInput8Create; existing devices stay registered.
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    return 0;
}

HRESULT DirectInput8Create(HINSTANCE, DWORD version, const GUID& interfaceId, void** out, void*) {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version != DIRECTINPUT_VERSION || interfaceId != IID_IDirectInput8A) return DIERR_INVALIDPARAM;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        platform::log("ERROR", std::string("DirectInput8Create: cannot start SDL events: ") + SDL_GetError());
        return DIERR_GENERIC;
    }
    // The watch is in place before any device exists.
    platform::detail::ensureInputEventWatch();
    *out = new IDirectInput8();
    return DI_OK;
}

// --- test and window helpers ---

namespace platform {

int injectInputRecord(InputDeviceKind kind, DWORD offset, DWORD data, DWORD timeStamp) {
    // Skips SDL and the watch but takes its sequence number from the same counter.
    return deliver(kind, offset, data, timeStamp);
}

int injectInputRecord(InputDeviceKind kind, DWORD offset, DWORD data) {
    return deliver(kind, offset, data, inputTickCount());
}

bool pushKeyEvent(int sdlScancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
    // A result of 0, an event filtered out, also counts as success.
    return SDL_PushEvent(&e) >= 0;
}

// Records the watch already delivered stay in the rings.
void flushInputEvents() { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

void loseInputDevices(InputDeviceKind kind) {
    std::lock_guard<std::mutex> guard(s_lock);
    loseLocked(kind, false);
}

void setCursorPos(int x, int y) {
    {
        std::lock_guard<std::mutex> guard(s_lock);
        // The warp is recorded before warping, so a motion reported at once already finds it.
        s_warp = PendingWarp{true, x, y, inputTickCount()};
    }
    // Without SDL video no warp happens, and the pending warp simply expires.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WarpMouseGlobal(x, y);
}

void setInputFocus(bool focused) {
    std::lock_guard<std::mutex> guard(s_lock);
    // Same path as an SDL focus event, losing foreground devices on false.
    setFocusLocked(focused);
}

bool inputHasFocus() {
    std::lock_guard<std::mutex> guard(s_lock);
    return s_focused;
}

}  // namespace platform
