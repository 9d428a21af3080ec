#include "app/input_router.h"

#include "app/drawable_host.h"
#include "app/game_layers.h"
#include "app/game_services.h"
#include "app/mouse_cursor.h"
#include "app/replay_recorder.h"
#include "app/screenshots.h"
#include "audio/media_center.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "flash/api/clips.h"
#include "graphics/d3d_application.h"
#include "input/direct_input.h"
#include "particles/effect_mgr.h"
#include "platform/graphics/message_pump.h"
#include "platform/graphics/window.h"
#include "platform/input/dinput.h"
#include "platform/input/scan_codes.h"
#include "script/script_core.h"

namespace {

// Scan codes of the keys the application handles itself.
constexpr int kKeyEnter = 28;
constexpr int kKeyD = 32;
constexpr int kKeyGrave = 41;
constexpr int kKeyW = 17;
constexpr int kKeyR = 19;
constexpr int kKeyP = 25;
constexpr int kKeyF = 33;
constexpr int kKeyM = 50;
constexpr int kKeyH = 35;
constexpr int kKeyPrintScreen = 183;

constexpr int kAllModifiers = MODIFIER_SHIFT | MODIFIER_CONTROL | MODIFIER_ALT;
constexpr int kControlShift = MODIFIER_SHIFT | MODIFIER_CONTROL;

constexpr DWORD kFillWireframe = 2;
constexpr DWORD kFillSolid = 3;

// The F key's cycle of update speeds, by its counter 0, 1, 2.
constexpr float kUpdateSpeeds[] = {1.0f, 10.0f, 0.1f};
constexpr int kUpdateSpeedCount = 3;

// Ctrl+Shift+P starts these at the screen's centre.
constexpr const char* kTestEffects[] = {"test", "firework"};
constexpr float kScreenCentreX = 512.0f, kScreenCentreY = 384.0f;

// Escape opens the pause menu only while none of these shows.
constexpr app::Screen kScreensOverPlay[] = {app::Screen::DialogPanel, app::Screen::MsgBox, app::Screen::MainMenu,
                                            app::Screen::GameMenu};

bool screenOverPlayVisible() {
    for (app::Screen role : kScreensOverPlay)
        if (BaseRender* drawable = app::screen(role); drawable && drawable->isVisible()) return true;
    return false;
}

// The router the clips' native callback forwards to.
InputRouter* g_clipEventRouter = nullptr;

bool has(int modifiers, int wanted) { return (modifiers & wanted) == wanted; }

void toggle(CVar* var) { var->setEnabled(!var->value.b); }

}  // namespace

InputRouter::InputRouter(DrawableHost& drawables, app::GameServices& game, Screenshots& screenshots)
    : m_drawables(drawables), m_game(game), m_screenshots(screenshots) {
    g_clipEventRouter = this;
}

InputRouter::~InputRouter() {
    if (g_clipEventRouter == this) g_clipEventRouter = nullptr;
}

void InputRouter::updateWindowMapping(bool centreMouse) {
    CMyD3DApplication* frame = CMyD3DApplication::instance();
    if (frame && frame->getWindow()) {
        RECT rect{};
        GetWindowRect(frame->getWindow(), &rect);
        m_windowLeft = rect.left;
        m_windowTop = rect.top;
        m_windowRight = rect.right;
        m_windowBottom = rect.bottom;
        m_nonClientHeight = m_windowBottom - m_windowTop - static_cast<int>(frame->backBufferDesc().Height);
    }
    if (CDirectInput8* input = CDirectInput8::instance()) {
        RECT desktop{};
        GetWindowRect(GetDesktopWindow(), &desktop);
        input->setWindowMapping(Vector3(0, 0, 0), Vector3(static_cast<float>(desktop.right - desktop.left),
                                                          static_cast<float>(desktop.bottom - desktop.top), 0));
        if (centreMouse)
            input->setMousePosition(Vector3(static_cast<float>(m_windowRight - m_windowLeft) * 0.5f,
                                            static_cast<float>(m_windowBottom - m_windowTop) * 0.5f, 0),
                                    true);
    }
    m_mouseButtons = 0;
}

Vector3 InputRouter::getClientOrigin() {
    CMyD3DApplication* frame = CMyD3DApplication::instance();
    if (!frame || !frame->isWindowed() || !frame->getWindow()) return Vector3(0, 0, 0);
    RECT rect{};
    GetWindowRect(frame->getWindow(), &rect);
    // The window has no chrome of its own: its client area starts at its corner.
    return Vector3(static_cast<float>(rect.left), static_cast<float>(rect.top), 0);
}

void InputRouter::onMouseEvent(MouseEvent* event) {
    if (!event) {
        Tov::LogLine("ERROR") << "Application::onMouseEvent" << ": no event";
        return;
    }
    const bool unseenPress = fromButtonPressedWhileHeld(*event);
    if (event->type == MOUSE_RELEASED) m_inputLocked = false;
    if (unseenPress) {
        // The press reached nothing, so neither do its drags and its release: the buttons stay as
        // the screens and the level last saw them, and only the pointer moves.
        routeMouse(nullptr);
        return;
    }
    if (event->type == MOUSE_PRESSED) {
        m_mouseButtons += event->button + 1;
    } else if (event->type == MOUSE_RELEASED) {
        m_mouseButtons -= event->button + 1;
        if (m_mouseButtons < 0) m_mouseButtons = 0;
    }
    routeMouse(event);
}

bool InputRouter::fromButtonPressedWhileHeld(const MouseEvent& event) {
    if (event.button < 0 || event.button >= kTrackedButtons) return false;
    const unsigned bit = 1u << event.button;
    if (event.type == MOUSE_PRESSED) {
        // A press after the hold is a new one, even when the release of the last went missing.
        if (m_inputHeld)
            m_buttonsPressedWhileHeld |= bit;
        else
            m_buttonsPressedWhileHeld &= ~bit;
        return m_inputHeld;
    }
    if (!(m_buttonsPressedWhileHeld & bit)) return false;
    if (event.type == MOUSE_RELEASED) m_buttonsPressedWhileHeld &= ~bit;
    return true;
}

void InputRouter::routeMouse(MouseEvent* event) {
    CDirectInput8* input = CDirectInput8::instance();
    CMyD3DApplication* frame = CMyD3DApplication::instance();
    MouseCursor* cursor = MouseCursor::instance();
    const Vector3 mouse = input ? input->getMousePosition() : Vector3(0, 0, 0);
    platform::setCursorPos(static_cast<int>(mouse.x), static_cast<int>(mouse.y));

    int x, y;
    if (frame && !frame->isWindowed()) {
        x = static_cast<int>(mouse.x);
        y = static_cast<int>(mouse.y);
        // A desktop that has no 1024x768 mode shows the picture letterboxed.
        platform::gfx::mapWindowToBackBuffer(frame->getWindow(), x, y);
    } else {
        const float scaleX = cursor ? cursor->scaleX() : 1.0f;
        const float scaleY = cursor ? cursor->scaleY() : 1.0f;
        x = static_cast<int>((mouse.x - static_cast<float>(m_windowLeft)) * scaleX);
        y = static_cast<int>((mouse.y - static_cast<float>(m_nonClientHeight) - static_cast<float>(m_windowTop)) * scaleY);
    }

    // While the input is held the pointer only follows the mouse.
    if (!m_inputHeld) deliverMouse(event, x, y);
    ReplayRecorder* recorder = ReplayRecorder::instance();
    if (cursor && !(recorder && recorder->isPlaying())) cursor->setPosition(x, y);
}

void InputRouter::deliverMouse(MouseEvent* event, int& x, int& y) {
    ReplayRecorder* recorder = ReplayRecorder::instance();
    if (recorder && recorder->isRecording() && event && event->type == MOUSE_PRESSED)
        recorder->record(static_cast<float>(x), static_cast<float>(y));
    if (recorder && recorder->isPlaying()) {
        BaseRender* console = app::screen(app::Screen::Console);
        if (!(console && console->isVisible()) && recorder->delayPassed()) {
            ReplayEvent replayed;
            recorder->next(replayed, -1);
            m_replayX = static_cast<int>(replayed.x);
            m_replayY = static_cast<int>(replayed.y);
            // A replayed release is a release: like a real one it frees the input a screen's
            // press locked, or no later replayed click would reach anything.
            if (replayed.buttons == 0) m_inputLocked = false;
            m_mouseButtons = replayed.buttons;
        }
        // Between its entries the replay keeps the pointer where its last entry put it: a real
        // mouse event later in the same frame must not move a replayed press off its button.
        if (m_replayX >= 0) {
            x = m_replayX;
            y = m_replayY;
        }
    } else {
        m_replayX = m_replayY = -1;
    }

    MouseCursor* cursor = MouseCursor::instance();
    if (!(cursor && cursor->isBlocked())) {
        if (BaseRender* modal = m_drawables.modalPanel()) {
            modal->onMouse(x, y, m_mouseButtons);
        } else {
            // A handler may change the list: it is read afresh at every step.
            const std::vector<BaseRender*>& renderList = m_drawables.renderList();
            for (size_t i = 0; i < renderList.size() && !m_inputLocked; ++i)
                if (BaseRender* item = renderList[i]) item->onMouse(x, y, m_mouseButtons);
            app::GameLevel* level = app::currentLevel();
            if (level && !m_inputLocked) {
                level->onMouse(x, y, m_mouseButtons);
                if (event) level->onInputEvent(event);
            }
        }
    }
}

void InputRouter::onSwfEvent(flash::character* ch, int eventCode) {
    if (m_inputLocked) return;
    app::GameLevel* level = app::currentLevel();
    if (level && level->isMovieReady()) level->onEvent(ch, eventCode);
}

void InputRouter::swfEventCallback(flash::character* ch, int eventCode) {
    if (g_clipEventRouter) g_clipEventRouter->onSwfEvent(ch, eventCode);
}

void InputRouter::onKeyEvent(KeyEvent* event) {
    if (!event) {
        Tov::LogLine("ERROR") << "Application::onKeyEvent" << ": no event";
        return;
    }
    const KeyRoute route = keyRoute(*event);
    if (route == KeyRoute::Nowhere) return;
    if (route == KeyRoute::WindowKeysOnly) {
        // Neither the screens, the level, nor the keys that open a screen or act on the level.
        if (event->type == KEY_CLICKED) onWindowKey(*event);
        return;
    }
    if (BaseRender* modal = m_drawables.modalPanel()) {
        // The console takes only whole key clicks; any other modal panel every key event.
        const bool console = modal == app::screen(app::Screen::Console);
        if ((!console || event->type == KEY_CLICKED) && modal->onInput(event)) return;
    }
    if (app::GameLevel* level = app::currentLevel(); level && level->onKey(event)) return;
    if (event->type == KEY_CLICKED && !onWindowKey(*event)) {
        if (event->scanCode == platform::DIK_ESCAPE) {
            if (!screenOverPlayVisible())
                if (app::PauseMenu* menu = app::pauseMenu()) menu->show(false);
        } else if (event->scanCode == kKeyD && has(event->modifiers, kAllModifiers) && d_DebugModeEnabled->value.b) {
            toggle(d_DebugMode);
        } else if (event->scanCode == kKeyGrave && d_DebugModeEnabled->value.b) {
            // The console refuses the key itself, so the same key that opened it closes it here.
            if (BaseRender* console = app::screen(app::Screen::Console)) console->setVisible(!console->isVisible());
        }
    }
    onDebugKey(event);
}

bool InputRouter::onWindowKey(const KeyEvent& event) {
    if (event.scanCode == kKeyPrintScreen) {
        m_screenshots.request();
        return true;
    }
    if (event.scanCode == kKeyEnter && has(event.modifiers, MODIFIER_ALT)) {
        m_game.switchWindowMode();
        return true;
    }
    return false;
}

InputRouter::KeyRoute InputRouter::keyRoute(const KeyEvent& event) {
    const KeyRoute free = m_inputHeld ? KeyRoute::WindowKeysOnly : KeyRoute::Everywhere;
    if (event.scanCode < 0 || event.scanCode >= kKeyCount) return free;
    KeyPress& press = m_keyPresses[event.scanCode];
    if (!press.down) {
        // A release whose press the routing never saw goes where input goes now.
        if (event.type == KEY_PRESSED) press = KeyPress{true, m_drawables.modalPanel(), m_panelChanges, m_inputHeld};
        return free;
    }
    KeyRoute route = KeyRoute::Nowhere;
    if (m_inputHeld || press.whileHeld)
        route = KeyRoute::WindowKeysOnly;
    else if (press.panel == m_drawables.modalPanel() && press.panelChanges == m_panelChanges)
        route = KeyRoute::Everywhere;
    if (event.type == KEY_CLICKED) press = KeyPress{};
    return route;
}

void InputRouter::onDebugKey(KeyEvent* event) {
    if (!event || !d_DebugMode->value.b) return;
    const int mods = event->modifiers;
    if (event->type == KEY_PRESSED) {
        if (event->scanCode == kKeyH)
            if (app::GameLevel* level = app::currentLevel()) level->hint();
        return;
    }
    if (event->type != KEY_CLICKED) return;
    switch (event->scanCode) {
        case kKeyW:
            if (has(mods, kAllModifiers))
                toggle(d_NoLimitFPS);
            else if (!m_drawables.modalPanel())
                if (app::LevelControl* levels = app::levelControl()) levels->debugCompleteLevel();
            break;
        case kKeyR:
            if (has(mods, MODIFIER_CONTROL)) {
                m_wireframe = !m_wireframe;
                CMyD3DApplication* frame = CMyD3DApplication::instance();
                if (IDirect3DDevice9* device = frame ? frame->getDevice() : nullptr)
                    device->SetRenderState(D3DRS_FILLMODE, m_wireframe ? kFillWireframe : kFillSolid);
            }
            break;
        case kKeyP:
            if (has(mods, kAllModifiers)) {
                m_hideScene = !m_hideScene;
            } else if (has(mods, kControlShift)) {
                if (particle::fxParticleEffectMgr* effects = particle::fxParticleEffectMgr::instance())
                    for (const char* name : kTestEffects)
                        effects->startEffect(kScreenCentreX, kScreenCentreY, name, true, true);
            }
            break;
        case kKeyF:
            m_updateSpeedStep = (m_updateSpeedStep + 1) % kUpdateSpeedCount;
            d_UpdateSpeed->setFromString(std::to_string(kUpdateSpeeds[m_updateSpeedStep]).c_str());
            break;
        case kKeyM:
            if (BaseRender* panel = app::screen(app::Screen::MainPanel)) panel->setVisible(!panel->isVisible());
            break;
        default: break;
    }
}
