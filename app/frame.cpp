// The main loop, the frame with its pacing, time step, start-up pictures and update order, and
// the drawing into the render target that the final quad puts on the back buffer.
#include <cmath>

#include "app/application.h"
#include "app/game_layers.h"
#include "app/game_timers.h"
#include "app/input_script_runner.h"
#include "app/mouse_cursor.h"
#include "app/replay_recorder.h"
#include "audio/media_center.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "flash/api/host.h"
#include "graphics/d3d_application.h"
#include "platform/graphics/window.h"
#include "graphics/d3d_device.h"
#include "graphics/font.h"
#include "graphics/font_manager.h"
#include "graphics/texture_container.h"
#include "input/direct_input.h"
#include "particles/effect_mgr.h"
#include "core/string_utils.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/graphics/message_pump.h"
#include "platform/log_sink.h"
#include "platform/process.h"
#include "script/script_core.h"
#include "script/script_timers.h"

namespace {

constexpr const char* kLogFile = "megalog.log";
// The start-up pictures in the order logoFrame shows them; kLogoCount must match this array's
// length.
constexpr const char* kLogos[] = {"title.dds", "Dravo.dds"};
constexpr int kLogoCount = 2;
// On each picture's own clock, alpha rises until kLogoFadeOutMs and falls after it; at kLogoEndMs
// the next picture begins.
constexpr int kLogoFadeOutMs = 5000;
constexpr int kLogoEndMs = 6000;
// Texture coordinates stop just short of 1. drawQuad also turns a passed 1 into this value.
constexpr float kMaxUv = 0.99999f;
constexpr D3DCOLOR kDebugTextColour = 0xFFFF0000u;
constexpr const char* kDebugFont = "debug_font";
// Opened when the run ends, unless d_noLinkAtExit is set or the video is headless; the local page
// is tried when this one cannot be opened.
constexpr const char* kExitPage = "https://orlimand.invalid/thanks";
constexpr const char* kLocalExitPage = "Data\\xmlfiles\\test.html";
// Where a device restore puts the mouse, from the client area's corner.
constexpr int kRestoredMouseX = 420, kRestoredMouseY = 435;
// Screen-space vertices that are already transformed, with a diffuse colour and one texture
// coordinate pair, in the field order of QuadVertex.
constexpr DWORD kQuadFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct QuadVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
// Seven four-byte fields: x, y, z, rhw, the colour, u and v. DrawPrimitiveUP is given this size as
// its stride.
static_assert(sizeof(QuadVertex) == 28);

// Packs RGBA floats into an ARGB word. Each channel is clamped to [0,1], NaN counts as 0, and the
// result is rounded: 0.5 gives 0.5*255+0.5 = 128.
D3DCOLOR packArgb(const float colour[4]) {
    auto byte = [](float v) {
        if (!(v > 0.0f)) return 0u;
        if (v >= 1.0f) return 255u;
        return static_cast<unsigned>(v * 255.0f + 0.5f);
    };
    return (byte(colour[3]) << 24) | (byte(colour[0]) << 16) | (byte(colour[1]) << 8) | byte(colour[2]);
}

// One WARNING for each run of unusable target rates.
bool g_warnedBadRate = false;

}  // namespace

// The milliseconds one frame must last: a d_FPSCount of 60 gives 16.67. Zero means no pacing,
// either because d_NoLimitFPS is set or because the rate is not finite or not positive. A bad rate
// warns once, and the warning is re-armed when a good rate is read again.
float Application::frameInterval() {
    if (d_NoLimitFPS->value.b) return 0.0f;
    const float fps = d_FPSCount->value.f[0];
    if (!std::isfinite(fps) || fps <= 0.0f) {
        if (!g_warnedBadRate) {
            Tov::LogLine("WARNING") << "Application::frame" << ": d_FPSCount " << fps
                                    << " is no frame rate; frames are not paced";
            g_warnedBadRate = true;
        }
        return 0.0f;
    }
    g_warnedBadRate = false;
    return 1000.0f / fps;
}

// The time step in seconds. Unpaced, it is the real elapsed time times d_UpdateSpeed, so 20 ms at
// speed 1 gives 0.02. Paced, it is the speed over the average rate, so 50 fps gives 0.02 whatever
// this frame took. Before any average exists, it is d_DTMax.
float Application::stepFor(unsigned elapsedMs, int averageFps) {
    const float speed = d_UpdateSpeed->value.f[0];
    const float most = d_DTMax->value.f[0];
    float step;
    if (d_NoLimitFPS->value.b)
        step = speed * static_cast<float>(elapsedMs) * 0.001f;
    else
        step = averageFps > 0 ? speed / static_cast<float>(averageFps) : most;
    // Whatever the rate, the speed or the largest step say, the step stays in [0, d_DTMax].
    if (!(step > 0.0f)) return 0.0f;
    // A zero, negative or NaN step has already returned 0. A step over d_DTMax is cut to it, so
    // 0.05 with a maximum of 0.033 gives 0.033; a d_DTMax that is not positive gives 0.
    if (!(step <= most)) step = most > 0.0f ? most : 0.0f;
    return step;
}

// The mean of the kept per-frame rates, truncated to an int; 0 before the first frame.
int Application::getAverageFps() const {
    if (m_fpsSamples.empty()) return 0;
    double sum = 0;
    for (float sample : m_fpsSamples) sum += sample;
    return static_cast<int>(sum / static_cast<double>(m_fpsSamples.size()));
}

// How long run may sleep before the next frame. With an interval of 16.67 and 10 ms gone, it
// returns ceil(6.67) = 7; it returns 0 when a frame is due or frames are unpaced.
unsigned Application::msUntilNextFrame() {
    const float interval = frameInterval();
    const unsigned dt = m_frameTimer.getElapsedMs();
    if (static_cast<float>(dt) >= interval) return 0;
    return static_cast<unsigned>(std::ceil(interval - static_cast<float>(dt)));
}

int Application::run() {
    Tov::LogStream::setFile(kLogFile, false);
    // The render handler has no frame-start operations: nothing to call here.
    m_frameCount = 0;
    // Scripted input of headless runs; a script that fails ends the run with its own code.
    InputScriptRunner* script = m_inputScript.get();
    int exitCode = 0;
    MSG msg{};
    // This peek without removal creates the thread's message queue. The message is then cleared so
    // that a WM_QUIT seen here does not keep the loop from starting.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    msg.message = 0;
    while (msg.message != WM_QUIT && !m_quit) {
        // Time moves by one step per turn when the fixed clock is on.
        platform::advanceVirtualClock();
        // A failed scripted step ends the loop with kFailedExitCode; the render handler is still
        // detached and the exit page still tried.
        if (script && !script->step()) {
            exitCode = InputScriptRunner::kFailedExitCode;
            break;
        }
        CMyD3DApplication* frameApp = CMyD3DApplication::instance();
        const bool active = frameApp && frameApp->isActive();
        // While active, the queue is polled and a frame is tried whenever it is empty. While
        // inactive, GetMessage blocks until a message arrives and no frames run; its zero return
        // means WM_QUIT, which ends the loop.
        BOOL got = active ? PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) : GetMessageA(&msg, nullptr, 0, 0);
        if (!active && !got) msg.message = WM_QUIT;
        // Every waiting message is dispatched before any frame: a frame is tried only on a turn
        // that found the queue empty.
        if (got) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        if (!active) continue;
        IDirect3DDevice9* device = frameApp->getDevice();
        // A lost device is reset only once the device reports that it can be reset; until then the
        // loop goes on trying frames.
        if (m_renderHandler && m_renderHandler->is_device_lost() && device &&
            device->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) {
            Tov::LogLine("WARNING") << "attempt restore device";
            restoreDevice(true);
            m_renderHandler->set_device_lost(false);
        }
        // frame returns false when the interval has not passed yet; only a frame that ran is
        // followed by the script's afterFrame.
        if (!frame()) {
            // Sleep until the next frame is due instead of spinning.
            if (unsigned wait = msUntilNextFrame()) platform::sleepMs(wait);
        } else if (script) {
            script->afterFrame();
        }
    }
    flash::set_render_handler(nullptr);
    openExitPage();
    return exitCode;
}

void Application::openExitPage() {
    if (d_noLinkAtExit->value.b || platform::gfx::headlessVideo()) return;
    if (platform::openInBrowser(kExitPage)) return;
    const auto local = platform::resolvePath(kLocalExitPage);
    if (local && platform::openInBrowser(*local)) return;
    Tov::LogLine("WARNING") << "Application::run" << ": cannot open the exit page (is xdg-open installed?)";
}

bool Application::frame() {
    // Nothing of a level runs here, so the levels scripts deleted since the last turn can go.
    if (app::LevelControl* control = app::levelControl()) control->releaseDeletedLevels();
    const unsigned dt = m_frameTimer.getElapsedMs();
    // Too early: nothing else of the frame runs, not even input polling, and the timer is not
    // restarted, so elapsed time keeps growing until the interval is reached.
    if (static_cast<float>(dt) < frameInterval()) return false;
    ++m_frameCount;
    // The start-up pictures hold the input: what the devices bring while they show moves the
    // pointer and reaches the window's keys alone (the screens behind them are already made).
    m_input.setInputHeld(m_logoPhase);
    if (CDirectInput8* input = CDirectInput8::instance()) input->update();
    // A replay moves on frames, whatever the mouse sends: the input layer's move of every poll
    // routes it already, and without a mouse device this call does (only when an event is due, so
    // it adds no routing of its own between events).
    if (ReplayRecorder* recorder = ReplayRecorder::instance();
        recorder && recorder->isPlaying() && recorder->delayPassed())
        m_input.routeMouse(nullptr);

    // Each frame adds its instant rate: 20 ms gives 50, and a 0 ms frame counts as 1000. Only the
    // newest kFpsWindow samples are kept.
    m_fpsSamples.push_back(dt == 0 ? 1000.0f : 1000.0f / static_cast<float>(dt));
    if (m_fpsSamples.size() > static_cast<size_t>(kFpsWindow))
        m_fpsSamples.erase(m_fpsSamples.begin(), m_fpsSamples.end() - kFpsWindow);
    // Restarted after the sample is taken, so the next frame's time counts from here and includes
    // this frame's update and drawing.
    m_frameTimer.restart();
    setDebugText(4, "real _t: " + std::to_string(dt));

    const float step = stepFor(dt, getAverageFps());
    m_lastStep = step;

    // During the start-up pictures only logoFrame runs: the cursor, levels, timers, particles and
    // media are not updated, and the scene is not drawn.
    if (m_logoPhase) {
        logoFrame(dt, step);
        return true;
    }

    // The cursor first, then the fly elements.
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->update(step);
    if (app::FlyElements* flights = app::flyElements()) flights->update(step);
    const bool busy = isBusy();
    // While a fade runs and its advance returns true, the game update and drawing are skipped for
    // this frame. The handover is polled only on frames when no fade is running.
    if (fadeFrame(step)) return true;
    updateGame(step, busy);
    draw(step);
    return true;
}

void Application::logoFrame(unsigned dt, float step) {
    // The clock counts real milliseconds, while alpha moves by the step: at a step of 0.02, a
    // fade-in takes 50 frames.
    m_logoClock += static_cast<int>(dt);
    float& alpha = m_logoColour[3];
    if (m_logoClock < kLogoFadeOutMs)
        alpha = std::min(alpha + step, 1.0f);
    else
        alpha = std::max(alpha - step, 0.0f);
    // When a picture's time is up, its alpha is reset and the index moves on. Past the last
    // picture, the start-up phase ends, input is released, and this frame shows nothing.
    if (m_logoClock >= kLogoEndMs) {
        alpha = 0.0f;
        ++m_logoIndex;
        if (m_logoIndex >= kLogoCount) {
            m_logoPhase = false;
            m_input.setInputHeld(false);
            return;
        }
        m_logoClock = 0;
    }
    // Alt+Enter acts while the pictures show: the window does not wait for them to end.
    if (switchRequestedWindowMode()) return;
    showOnScreen(kLogos[m_logoIndex], kGameWidth, kGameHeight, true, kClearColour, m_logoColour);
}

bool Application::switchRequestedWindowMode() {
    CMyD3DApplication* frameApp = CMyD3DApplication::instance();
    // The request is cleared before the restore, so one request switches once. logoFrame and draw
    // both check it before they draw.
    if (!m_resetRequested || !frameApp) return false;
    m_resetRequested = false;
    restoreDevice(false);
    // The mode the window is in, also when the display refused the switch.
    s_fullScreenMode->setEnabled(!frameApp->isWindowed());
    if (app::PauseMenu* menu = app::pauseMenu()) menu->showWindowMode();
    return true;
}

bool Application::fadeFrame(float step) {
    if (m_fades.running()) return m_fades.advance(step);
    m_handover.poll();
    return false;
}

void Application::updateGame(float step, bool busy) {
    // The current level, the heads-up panel and the level manager's check, when not busy and no
    // dialog holds the game.
    const app::DialogControl* dialogs = app::dialogControl();
    if (app::GameLevel* level = app::currentLevel(); level && !busy && !(dialogs && dialogs->holdsGame())) {
        level->update(step);
        if (BaseRender* panel = app::screen(app::Screen::MainPanel)) panel->update(step);
        if (app::LevelControl* control = app::levelControl()) control->update();
    }
    // The dialog panel and the message box update every game frame, whether busy or not.
    if (BaseRender* dialogPanel = app::screen(app::Screen::DialogPanel)) dialogPanel->update(step);
    if (d_DebugMode->value.b) {
        setDebugText(0, "version: " + prog_version->text);
        setDebugText(1, "FPS: " + std::to_string(getAverageFps()));
        if (particle::fxParticleEffectMgr* effects = particle::fxParticleEffectMgr::instance()) {
            setDebugText(8, "P: " + std::to_string(effects->getParticleCount()));
            setDebugText(9, "PSYS: " + std::to_string(effects->getSystemCount()));
        }
    }
    if (BaseRender* box = app::screen(app::Screen::MsgBox)) box->update(step);
    // A dialog holds the game, not its clocks: the game timers and particles run on under it.
    if (!busy || (dialogs && dialogs->holdsGame())) {
        // The game timers stop with the particles.
        if (GameTimerManager* timers = GameTimerManager::instance()) timers->update(step);
        if (particle::fxParticleEffectMgr* effects = particle::fxParticleEffectMgr::instance()) effects->update(step);
    }
    // Script timers and media update on every game frame, even while busy or while a dialog holds
    // the game.
    if (ScriptTimerManager* timers = ScriptTimerManager::instance()) timers->update(step, false);
    if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance()) media->update(step, true);
}

void Application::draw(float step) {
    CMyD3DApplication* frameApp = CMyD3DApplication::instance();
    if (!frameApp) return;
    IDirect3DDevice9* device = frameApp->getDevice();
    if (!device) return;
    if (switchRequestedWindowMode()) return;
    // Scene sampling uses point filtering when d_noRenderFilter1 is set, otherwise anisotropic,
    // for everything drawn into the target.
    const bool pointScene = d_noRenderFilter1->value.b;
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, pointScene ? D3DTEXF_POINT : D3DTEXF_ANISOTROPIC);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, pointScene ? D3DTEXF_POINT : D3DTEXF_ANISOTROPIC);
    const int width = frameApp->getWidth(), height = frameApp->getHeight();
    // The display covers the whole back buffer, with its bounds given in twips: pixels times
    // twips_per_pixel.
    flash::render::begin_display(flash::rgba(0, 0, 0, 255), 0, 0, width, height, 0.0f,
                                 static_cast<float>(width * flash::twips_per_pixel), 0.0f,
                                 static_cast<float>(height * flash::twips_per_pixel));

    // With a target, the scene is drawn into it after a clear. Without one, everything goes to the
    // current target, and the final quad has no texture and draws in the fade colour alone.
    if (m_renderTarget && m_renderTarget->getTexture()) {
        auto* texture = static_cast<IDirect3DTexture9*>(m_renderTarget->getTexture());
        IDirect3DSurface9* surface = nullptr;
        if (SUCCEEDED(texture->GetSurfaceLevel(0, &surface))) {
            device->SetRenderTarget(0, surface);
            device->Clear(0, nullptr, D3DCLEAR_TARGET, kClearColour, 1.0f, 0);
            // GetSurfaceLevel added a reference, which is dropped once the surface is set as the
            // target.
            surface->Release();
        }
    }
    // hideScene skips only the drawables; particles, debug text and the final quad are still
    // drawn.
    if (!m_input.hideScene()) {
        // The loading screen alone while it shows, else the current level (by 0 while busy),
        // then the render list.
        BaseRender* loading = app::screen(app::Screen::Loading);
        if (loading && loading->isVisible()) {
            loading->render(step);
        } else {
            if (app::GameLevel* level = app::currentLevel(); level && level->isVisible())
                level->render(isBusy() ? 0.0f : step);
            for (BaseRender* item : m_renderList)
                if (item && item->isVisible()) item->render(step);
        }
    }
    if (particle::fxParticleEffectMgr* effects = particle::fxParticleEffectMgr::instance()) effects->draw();
    if (d_DebugMode->value.b) {
        if (Font* font = getFontByName(kDebugFont)) {
            const float lineHeight = static_cast<float>(font->getHeight());
            for (int line = 0; line < kDebugLines; ++line)
                font->drawText(10.0f, 5.0f + lineHeight * static_cast<float>(line), kDebugTextColour,
                               utf8ToWString(m_debugLines[static_cast<size_t>(line)]), 0, -1.0f, 0xFF000000u);
        }
    }
    // The back buffer becomes the target again, so the quad draws the composed target texture onto
    // it.
    if (m_backBuffer) device->SetRenderTarget(0, m_backBuffer);
    // d_noRenderFilter2 applies only in a window. In full screen, only the magnification filter is
    // set, and minification keeps the scene's setting.
    const bool pointQuad = frameApp->isWindowed() && d_noRenderFilter2->value.b;
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, pointQuad ? D3DTEXF_POINT : D3DTEXF_ANISOTROPIC);
    if (frameApp->isWindowed())
        device->SetSamplerState(0, D3DSAMP_MINFILTER, pointQuad ? D3DTEXF_POINT : D3DTEXF_ANISOTROPIC);
    // The quad has the game's fixed size, sits at the offset d_rX, d_rY, is tinted by the fade
    // colour, and is blended only while a fade runs.
    drawQuad(m_renderTarget, d_rX->value.f[0], d_rY->value.f[0], kGameWidth, kGameHeight, 0, kMaxUv, 0, kMaxUv,
             packArgb(m_fades.colour()), m_fades.running());
    // The back buffer holds the composed frame only until it is presented.
    if (m_screenshots.requested()) m_screenshots.writeRequested(device);
    flash::render::end_display();
}

void Application::drawQuad(const TexturePtr& texture, float x, float y, float width, float height, float uLeft,
                           float uRight, float vTop, float vBottom, D3DCOLOR colour, bool blend) {
    IDirect3DDevice9* device = CMyD3DApplication::instance() ? CMyD3DApplication::instance()->getDevice() : nullptr;
    if (!device) return;
    // Source-alpha blending with no depth test or depth write, so the quad draws over whatever is
    // already in the target.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    IDirect3DBaseTexture9* base = texture ? texture->getTexture() : nullptr;
    // With a texture, colour and alpha are the texture times the vertex colour, since CURRENT at
    // stage 0 is the diffuse; without one, the diffuse alone is used.
    if (base) {
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    } else {
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // The device's previous vertex format is kept and set back after the draw.
    DWORD keptFvf = 0;
    device->GetFVF(&keptFvf);
    device->SetFVF(kQuadFvf);
    // A full coordinate of 1 becomes kMaxUv; other values pass unchanged.
    if (uRight == 1.0f) uRight = kMaxUv;
    if (vBottom == 1.0f) vBottom = kMaxUv;
    CD3DDevice::setRenderStateCached(D3DRS_FOGENABLE, FALSE);
    // Triangle-strip order: top-left, top-right, bottom-left, bottom-right, all at z and rhw of 1.
    const QuadVertex vertices[4] = {{x, y, 1, 1, colour, uLeft, vTop},
                                    {x + width, y, 1, 1, colour, uRight, vTop},
                                    {x, y + height, 1, 1, colour, uLeft, vBottom},
                                    {x + width, y + height, 1, 1, colour, uRight, vBottom}};
    device->SetTexture(0, base);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(QuadVertex));
    device->SetFVF(keptFvf);
    // Afterwards, stage 0 is left selecting the texture alone, with TFACTOR as its second
    // arguments, whatever its settings were before the call.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

// Draws one picture as a frame of its own, from the clear through the scene to the present,
// straight to the back buffer and outside the render target.
void Application::showOnScreen(const std::string& textureName, int width, int height, bool centred,
                               D3DCOLOR clearColour, const float colour[4]) {
    CMyD3DApplication* frameApp = CMyD3DApplication::instance();
    IDirect3DDevice9* device = frameApp ? frameApp->getDevice() : nullptr;
    if (!device) return;
    float x = 0, y = 0;
    if (centred) {
        // A centred picture 800 wide on a screen 1024 wide starts at x 112; a picture larger than
        // the screen gets a negative offset.
        x = static_cast<float>(frameApp->getWidth() - width) * 0.5f;
        y = static_cast<float>(frameApp->getHeight() - height) * 0.5f;
    }
    constexpr const char* where = "Application::showOnScreen";
    if (FAILED(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, clearColour, 1.0f, 0)))
        Tov::LogLine("ERROR") << "failed Clear in " << where;
    if (FAILED(device->BeginScene())) Tov::LogLine("ERROR") << "failed BeginScene in " << where;
    TexturePtr texture = TextureContainer::instance() ? TextureContainer::instance()->getTexture(textureName)
                                                      : TexturePtr();
    if (texture && texture->getTexture()) {
        drawQuad(texture, x, y, static_cast<float>(width), static_cast<float>(height), 0, kMaxUv, 0, kMaxUv,
                 packArgb(colour), true);
    } else {
        // A missing picture leaves the black clear, said once per picture.
        static std::string s_lastMissing;
        if (s_lastMissing != textureName) {
            Tov::LogLine("ERROR") << where << ": cannot load the picture " << textureName;
            s_lastMissing = textureName;
        }
    }
    if (FAILED(device->EndScene())) Tov::LogLine("ERROR") << "failed EndScene in " << where;
    // A Print screen given while a start-up picture shows takes that picture.
    if (m_screenshots.requested()) m_screenshots.writeRequested(device);
    if (FAILED(device->Present(nullptr, nullptr, nullptr, nullptr)))
        Tov::LogLine("ERROR") << "failed Present in " << where;
}

// The back buffer reference, the default-pool textures and the handler's device objects are
// released before the reset or toggle. They are then made again in reverse order, followed by the
// render target, the cursor's scales and the window mapping.
void Application::restoreDevice(bool resetOnly) {
    CMyD3DApplication* frameApp = CMyD3DApplication::instance();
    if (!frameApp) return;
    if (m_backBuffer) {
        m_backBuffer->Release();
        m_backBuffer = nullptr;
    }
    if (TextureContainer* textures = TextureContainer::instance()) textures->unloadDefaultPool();
    if (m_renderHandler) flash::release_render_handler_d3d(m_renderHandler);
    if (resetOnly)
        frameApp->Reset3DEnvironment();
    else
        frameApp->toggleFullscreen();
    if (m_renderHandler) flash::reset_render_handler_d3d(frameApp->getDevice(), m_renderHandler);
    if (TextureContainer* textures = TextureContainer::instance()) textures->reloadDefaultPool();
    createRenderTarget();
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->updateScales();
    m_input.updateWindowMapping(false);
    if (CDirectInput8* input = CDirectInput8::instance()) {
        const Vector3 origin = m_input.getClientOrigin();
        // The fixed point is mapped from back-buffer to window coordinates, then offset by the
        // client area's origin before the mouse is moved there.
        int x = kRestoredMouseX, y = kRestoredMouseY;
        platform::gfx::mapBackBufferToWindow(frameApp->getWindow(), x, y);
        input->setMousePosition(Vector3(origin.x + static_cast<float>(x), origin.y + static_cast<float>(y), 0), true);
    }
    m_input.routeMouse(nullptr);
    // Hidden: the game draws its own.
    showSystemCursor(false);
}

void Application::setDebugText(int line, const std::string& text) {
    // Lines outside [0, kDebugLines) are dropped, as is all text outside debug mode, so the shown
    // lines keep the last text set while debug mode was on.
    if (d_DebugMode->value.b && line >= 0 && line < kDebugLines) m_debugLines[static_cast<size_t>(line)] = text;
}
