#pragma once
// The keyboard and the mouse, read once per frame through DirectInput 8 and turned into key and
// mouse events for the application's two listeners. Keeps the key states, the mouse position
// clamped to the window mapping, the button timing for double clicks and drags, and the
// characters of the keys under the current keyboard layout. Main thread only.
//
// A poll takes each key and each mouse button through at most one change: the records of a
// second change (a key pressed and released again, a click's release, movement after a press)
// stay buffered for the next poll. However slow the frames, the game then sees every press and
// release, in order and where the pointer was, and a press always lasts at least one frame.
//
// A key's release and click carry the modifiers held when it went down as well as those held
// now: a shortcut counts as it was pressed. A press and release of Alt+Enter inside one frame
// (Alt down, Enter down, Alt up, Enter up) lets Alt go a poll before Enter's release comes out,
// and Enter's click is still Alt+Enter.
#include <cstdint>
#include <functional>
#include <map>

#include "core/math_utils.h"
#include "core/singleton.h"
#include "input/input_event.h"
#include "platform/input/dinput.h"

class CDirectInput8 : public Tov::Singleton<CDirectInput8> {
public:
    using KeyListener = std::function<void(KeyEvent*)>;
    using MouseListener = std::function<void(MouseEvent*)>;

    // Room for the presses and releases of a burst of typing (each key's release waits for the
    // poll after its press).
    static constexpr DWORD kKeyboardBufferSize = 256;
    static constexpr DWORD kMouseBufferSize = 64;
    static constexpr int kMouseReadCount = 50;
    static constexpr int kButtonCount = 8;
    // The buttons whose records become events: left, right, middle.
    static constexpr int kEventButtonCount = 3;

    // Builds the layout map for the current keyboard language.
    CDirectInput8();
    ~CDirectInput8() override;

    // Each returns 0, or the DirectInput code of the first step that failed.
    HRESULT createInterface(HINSTANCE instance);
    HRESULT createKeyboard(HWND window, KeyListener listener);
    HRESULT createMouse(HWND window, uint16_t doubleClickTime, MouseListener listener);

    void acquire();
    void unacquire();
    // Unacquires and releases both devices and the interface.
    void release();

    // Polls the keyboard, then the mouse, and sends their events.
    void update();

    bool isKeyDown(int scanCode) const;
    bool isAnyKeyDown() const;
    // Shift, control and alt bits from the key states.
    int getModifiers() const;

    void setWindowMapping(const Vector3& minimum, const Vector3& maximum);
    void setMousePosition(const Vector3& position, bool clamp);
    const Vector3& getMousePosition() const { return m_mouse.position; }
    void getClampRect(Vector3& minimum, Vector3& maximum) const;
    void setMouseSettings(const Vector3& position, const Vector3& minimum, const Vector3& maximum, float sensitivity);
    void setInvertMouse(bool invert) { m_mouse.invert = invert; }

    // Rebuilds the layout map (on an input-language change of the window).
    void buildKeyboardLayout();

private:
    struct Keyboard {
        IDirectInputDevice8* device = nullptr;
        bool created = false;
        bool acquired = false;
        uint8_t state[256] = {};  // 0 up, 1 down
        uint32_t stamp[256] = {};  // milliseconds of the key's last event
        uint8_t pressModifiers[256] = {};  // the modifier bits held when the key went down
        std::map<uint8_t, uint8_t> remap;
        KeyListener listener;
        // Records read from the device; the first `kept` wait from an earlier poll.
        DIDEVICEOBJECTDATA records[kKeyboardBufferSize] = {};
        DWORD kept = 0;
    };
    struct Mouse {
        IDirectInputDevice8* device = nullptr;
        bool created = false;
        bool acquired = false;
        bool invert = false;
        bool clickPending = false;
        uint32_t lastPress = 0;  // record time of the last accepted press
        MouseListener listener;
        // Records read from the device; the first `kept` wait from an earlier poll.
        DIDEVICEOBJECTDATA records[kMouseReadCount] = {};
        DWORD kept = 0;
        uint16_t doubleClickTime = 100;
        float sensitivity = 1.0f;
        bool held[kButtonCount] = {};
        uint32_t pressTime[kButtonCount] = {};  // 0 while up
        Vector3 clampMin{0, 0, 0};
        Vector3 clampMax{1024, 768, 0};
        Vector3 position;
        Vector3 movement;
        Vector3 applied;  // the part of `movement` already added to the position
        bool wheel = false;  // a wheel record came in this poll
    };

    void pollKeyboard();
    void pollMouse();
    // Applies the mouse records read so far, in order, up to the first one that belongs to the
    // next poll; returns how many were applied. `stop` is set when such a record was met.
    DWORD applyMouseRecords(int modifiers, uint32_t now, bool changed[kEventButtonCount], bool& stop);
    // Moves the position by the movement summed since the last call (already inverted when
    // asked), then clamps it.
    void applyMovement();
    // Sends the press or release of a button record.
    void sendButton(const DIDEVICEOBJECTDATA& record, int button, int modifiers, uint32_t now);
    // Sends a key event with the modifiers held now and `heldModifiers` besides.
    void sendKey(int type, int scanCode, uint32_t now, int heldModifiers = 0);
    // Returns the listener's handled flag.
    bool sendMouse(int type, int button, int clickCount, int modifiers);
    void clampPosition();
    // Drops the first `count` records of a read buffer that holds `kept`, keeping the rest.
    static void dropRecords(DIDEVICEOBJECTDATA* records, DWORD& kept, DWORD count);

    IDirectInput8* m_interface = nullptr;
    Keyboard m_keyboard;
    Mouse m_mouse;
};
