/*
 * Runs an input script against the live game. Construction points the script's "@NAME" lookup at
 * the drawables and makes the runner the log's observer, so lines logged from any thread are
 * queued under a lock. Each step feeds the queued lines to the script, advances it and applies the
 * actions it returns: pointer moves go through DirectInput's mouse position, buttons and keys are
 * injected as device records, picture requests wait for afterFrame to read the back buffer, and a
 * quit closes the window. Once loading, parsing or a step fails, step returns false at once.
 */
#include "app/input_script_runner.h"

#include <cstdlib>

#include "app/drawable_host.h"
#include "app/game_layers.h"
#include "app/input_router.h"
#include "core/log_stream.h"
#include "flash/api/clips.h"
#include "input/named_target.h"
#include "graphics/d3d_application.h"
#include "platform/graphics/window.h"
#include "input/direct_input.h"
#include "platform/graphics/gfx_control.h"
#include "platform/graphics/message_pump.h"
#include "platform/input/dinput.h"

namespace {

// The data of an injected record: the high bit set for a press, 0 for a release.
constexpr DWORD kPressed = 0x80;

// Set by each constructor and cleared by each destructor, so lines go to the runner made last.
InputScriptRunner* g_observing = nullptr;

// "@NAME": the visible screens in render-list order, then the current level (its innermost open
// minilevel).
std::optional<inputscript::Target> findInGame(const DrawableHost& drawables, const std::string& name) {
    // Only a present, visible drawable with a root is searched; a match in an earlier screen wins
    // over later screens and over the level.
    auto search = [&](BaseRender* drawable) -> std::optional<inputscript::Target> {
        if (!drawable || !drawable->isVisible() || !drawable->getRoot()) return std::nullopt;
        return inputscript::findNamedTarget(drawable->getRoot()->get_root_movie(), name);
    };
    for (BaseRender* screen : drawables.renderList())
        if (auto found = search(screen)) return found;
    return search(app::currentLevel(true));
}

}  // namespace

InputScriptRunner::InputScriptRunner(const DrawableHost& drawables) {
    // The lambda holds a reference to the host, so the host must outlive the runner.
    m_script.setResolver([&drawables](const std::string& name) { return findInGame(drawables, name); });
    g_observing = this;
    // The log takes a plain function, which reaches the runner through g_observing.
    Tov::LogStream::setObserver(&InputScriptRunner::observeLine);
}

InputScriptRunner::~InputScriptRunner() {
    Tov::LogStream::setObserver(nullptr);
    g_observing = nullptr;
}

void InputScriptRunner::observeLine(const std::string& line) {
    InputScriptRunner* runner = g_observing;
    if (!runner) return;
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::lock_guard<std::mutex> lock(runner->m_linesLock);
    runner->m_lines.push_back(std::move(text));
}

std::unique_ptr<InputScriptRunner> InputScriptRunner::fromEnvironment(const DrawableHost& drawables) {
    const char* path = std::getenv(kVariable);
    // An unset or empty variable means there is no scripted run.
    if (!path || !*path) return nullptr;
    auto runner = std::make_unique<InputScriptRunner>(drawables);
    std::string error;
    if (!runner->m_script.load(path, &error)) {
        Tov::LogLine("ERROR") << kVariable << ": " << error;
        // The runner is still returned so that failed() reports the bad file.
        runner->m_failed = true;
    }
    return runner;
}

std::unique_ptr<InputScriptRunner> InputScriptRunner::fromText(const DrawableHost& drawables, const std::string& text,
                                                               const std::string& sourceName) {
    auto runner = std::make_unique<InputScriptRunner>(drawables);
    std::string error;
    if (!runner->m_script.parse(text, sourceName, &error)) {
        Tov::LogLine("ERROR") << kVariable << ": " << error;
        runner->m_failed = true;
    }
    return runner;
}

bool InputScriptRunner::step() {
    if (m_failed) return false;
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_linesLock);
        // Swapping takes the queued lines and leaves the queue empty, so a logging thread waits
        // only for the swap and not for the script.
        lines.swap(m_lines);
    }
    // Lines are fed before the script steps, so a wait on a line can end in the same turn it was
    // logged.
    for (const std::string& line : lines) m_script.onLogLine(line);
    std::vector<inputscript::Action> actions;
    if (!m_script.step(actions)) {
        Tov::LogLine("ERROR") << kVariable << ": " << m_script.error();
        m_failed = true;
        return false;
    }
    for (const inputscript::Action& action : actions) apply(action);
    return true;
}

void InputScriptRunner::apply(const inputscript::Action& action) {
    using inputscript::ActionKind;
    CDirectInput8* input = CDirectInput8::instance();
    // Game pixels are the back buffer's, shown scaled in a letterboxed full screen; DirectInput's
    // mouse counts from the desktop's corner.
    const Vector3 origin = InputRouter::getClientOrigin();
    int x = action.x, y = action.y;
    if (CMyD3DApplication* frame = CMyD3DApplication::instance())
        platform::gfx::mapBackBufferToWindow(frame->getWindow(), x, y);
    const Vector3 at(origin.x + static_cast<float>(x), origin.y + static_cast<float>(y), 0.0f);
    switch (action.kind) {
        case ActionKind::Move:
            if (input) input->setMousePosition(at, true);
            break;
        case ActionKind::Press:
        case ActionKind::Release:
            // The pointer moves before the button record, so the click lands where the script
            // says.
            if (input) input->setMousePosition(at, true);
            platform::injectInputRecord(platform::InputDeviceKind::Mouse,
                                        DIMOFS_BUTTON0 + static_cast<DWORD>(action.button),
                                        action.kind == ActionKind::Press ? kPressed : 0);
            break;
        case ActionKind::KeyDown:
        case ActionKind::KeyUp:
            platform::injectInputRecord(platform::InputDeviceKind::Keyboard, static_cast<DWORD>(action.scancode),
                                        action.kind == ActionKind::KeyDown ? kPressed : 0);
            break;
        // The picture waits until the frame is drawn; afterFrame takes it.
        case ActionKind::Shot: m_shots.push_back(action.file); break;
        case ActionKind::Quit:
            if (CMyD3DApplication* frame = CMyD3DApplication::instance())
                PostMessageA(frame->getWindow(), WM_CLOSE, 0, 0);
            else
                PostQuitMessage(0);
            break;
    }
}

void InputScriptRunner::afterFrame() {
    if (m_shots.empty()) return;
    CMyD3DApplication* frame = CMyD3DApplication::instance();
    IDirect3DDevice9* device = frame ? frame->getDevice() : nullptr;
    for (const std::string& file : m_shots) {
        platform::gfx::Image image;
        IDirect3DSurface9* surface = nullptr;
        bool saved = false;
        // Every picture of one turn reads the same back buffer, and the surface is released after
        // reading.
        if (device && SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface))) {
            saved = platform::gfx::readRenderTarget(device, surface, image) && platform::gfx::savePng(file, image, false);
            surface->Release();
        }
        if (!saved) Tov::LogLine("ERROR") << kVariable << ": cannot take the picture " << file;
    }
    // The list is cleared even when a picture failed, so that picture is not tried again.
    m_shots.clear();
}
