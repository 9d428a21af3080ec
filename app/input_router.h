#pragma once
// The routing of mouse and keys: DirectInput's mouse mapped to the game area, every mouse update
// through the replay recorder to the modal panel, or to the render list and then the current
// level, and the cursor moved; keys through the modal panel, the level, the application's own keys
// and the debug keys; the movies' clip events to the current level.
#include "core/math_utils.h"

namespace flash {
class character;
}

class BaseRender;
class DrawableHost;
class Screenshots;
struct KeyEvent;
struct MouseEvent;

namespace app {
class GameServices;
}

class InputRouter {
public:
    // Reads the drawables' render list and modal panel, asks the game for the window-mode switch
    // and the screenshots for a picture. The clips' native callback reaches the router made last.
    InputRouter(DrawableHost& drawables, app::GameServices& game, Screenshots& screenshots);
    ~InputRouter();
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // The window rectangle, and the DirectInput mouse bounded to the desktop (centred in the
    // window on request).
    void updateWindowMapping(bool centreMouse);
    // The client area's top-left corner on the desktop in a window; (0, 0, 0) in full screen.
    static Vector3 getClientOrigin();
    // The DirectInput listeners.
    void onMouseEvent(MouseEvent* event);
    // A key press belongs to where it began: the modal panel that held the input when the key went
    // down, or the game when none did. Its events (held presses, release, click) are routed while
    // that holds without a break, and dropped once another panel has taken or given back the
    // input. One press then acts once: an Escape whose press ended a dialog neither opens the
    // pause menu nor skips a movie level or the next dialog on its release. A press that began
    // while the input was held reaches only the window's keys (Alt+Enter, Print screen).
    void onKeyEvent(KeyEvent* event);
    // Every change of the modal panel (the application tells it).
    void onActivePanelChanged() { ++m_panelChanges; }
    // How many times the modal panel has changed: a screen that keeps state across key events
    // can tell that another panel held the input meanwhile.
    unsigned activePanelChanges() const { return m_panelChanges; }
    // One mouse update (null: none, as playback and device restores send): recorded or replayed,
    // then to the modal panel or the render list and the level, and the cursor moves.
    void routeMouse(MouseEvent* event);
    // The debug keys (only in debug mode).
    void onDebugKey(KeyEvent* event);
    // A clip event of the current level's movie, forwarded unless input is locked.
    void onSwfEvent(flash::character* ch, int eventCode);
    // The native event callback levels store in their clips: forwards to onSwfEvent.
    static void swfEventCallback(flash::character* ch, int eventCode);

    // While the input is held (the start-up pictures show) the devices' events only move the
    // pointer and reach the window's keys, Alt+Enter and Print screen: no key, click or wheel
    // reaches a screen, the level or the replay recorder, nor do the keys that open a screen or
    // act on the level (Escape, the console's key, the debug keys). The screens behind the
    // pictures (the name entry of a first start, the main menu) are already made and would
    // otherwise act on what the player did before seeing them. A key or button pressed while held
    // stays so until it is let go, also after the hold has ended: its held presses, drags and
    // release reach no more than that.
    void setInputHeld(bool held) { m_inputHeld = held; }
    // A handler that used a click stops it from reaching anything after it; every release clears it.
    void setInputLocked(bool on) { m_inputLocked = on; }
    bool inputLocked() const { return m_inputLocked; }
    int mouseButtons() const { return m_mouseButtons; }
    // A level start forgets the buttons held before it.
    void clearMouseButtons() { m_mouseButtons = 0; }
    // Debug switches of the keys: the fill mode, and the scene left out of the frame.
    bool wireframe() const { return m_wireframe; }
    bool hideScene() const { return m_hideScene; }

private:
    // Where a key's press began: the modal panel then (none: the game) and the count of panel
    // changes then.
    struct KeyPress {
        bool down = false;
        BaseRender* panel = nullptr;
        unsigned panelChanges = 0;
        bool whileHeld = false;  // went down while the input was held
    };
    static constexpr int kKeyCount = 256;
    // The buttons whose presses are told apart while the input is held (left, right, middle).
    static constexpr int kTrackedButtons = 3;
    // Where a key's event goes: everywhere while its press belongs where input goes now (a
    // press's first event starts it), to the window's keys alone while the input is held or the
    // press began then, nowhere once another panel took or gave back the input; its click ends
    // the press.
    enum class KeyRoute { Everywhere, WindowKeysOnly, Nowhere };
    KeyRoute keyRoute(const KeyEvent& event);
    // The window's keys: Print screen (a screenshot) and Alt+Enter (the window mode switches).
    // True when the event was one of them.
    bool onWindowKey(const KeyEvent& event);
    // Whether a mouse event belongs to a button pressed while the input was held (its release
    // forgets the press).
    bool fromButtonPressedWhileHeld(const MouseEvent& event);
    // The buttons' presses and the replay, then the modal panel or the render list and the level.
    void deliverMouse(MouseEvent* event, int& x, int& y);

    DrawableHost& m_drawables;
    app::GameServices& m_game;
    Screenshots& m_screenshots;
    KeyPress m_keyPresses[kKeyCount];
    unsigned m_panelChanges = 0;
    int m_nonClientHeight = 0;
    int m_windowLeft = 0, m_windowTop = 0, m_windowRight = 0, m_windowBottom = 0;
    int m_mouseButtons = 0;
    // Where the replay's last entry put the pointer (-1: no entry taken yet).
    int m_replayX = -1, m_replayY = -1;
    bool m_wireframe = false;
    bool m_inputLocked = false;
    bool m_hideScene = false;
    bool m_inputHeld = false;
    // The event buttons (bit per button) pressed while the input was held and not yet let go.
    unsigned m_buttonsPressedWhileHeld = 0;
    int m_updateSpeedStep = 0;  // the F key's place in its cycle of update speeds
};
