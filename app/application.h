#pragma once
// The game application: start-up in a fixed order of steps, the main loop and the frame, drawing
// through an off-screen render target and a final quad that carries the screen fades, the Flash
// engine's callbacks, the configuration files, the mounts and the media list, and the shutdown
// that deletes what start-up made in a fixed order. Every manager and screen is a singleton of
// its own class; the application owns the engine instance, its render handler, the frame timers,
// the render list, the input routing and the objects of the services it shares (fades, wrong
// clicks, the level hand-over, screenshots).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/callback.h"
#include "app/base_render.h"
#include "app/drawable_host.h"
#include "app/game_services.h"
#include "app/game_size.h"
#include "app/input_router.h"
#include "app/level_handover.h"
#include "app/screen_fades.h"
#include "app/screenshots.h"
#include "app/wrong_clicks.h"
#include "core/attr_tree.h"
#include "core/flag_object.h"
#include "core/math_utils.h"
#include "core/singleton.h"
#include "core/timer.h"
#include "graphics/texture.h"
#include "platform/graphics/d3d9.h"

namespace flash {
class player;
class render_handler;
class bx_file;
class character;
class edit_text_character;
}  // namespace flash

// What the program entry hands to start-up.
struct StartInfo {
    HINSTANCE instance = nullptr;
    std::string commandLine;
};

class InputScriptRunner;

// The drawables are shown in it and the screens and levels ask it for the game's services: it
// hands itself, as those two faces, to the parts it makes.
class Application : public Tov::Singleton<Application>,
                    public Tov::FlagObject<unsigned int>,
                    public DrawableHost,
                    public app::GameServices {
public:
    // Flag bits (the fades keep theirs, 1 to 4, in their own word).
    static constexpr unsigned kMouseInside = 8;

    static constexpr int kDebugLines = 10;
    static constexpr int kFpsWindow = 30;
    static constexpr int kGameWidth = app::kGameWidth;
    static constexpr int kGameHeight = app::kGameHeight;
    static constexpr D3DCOLOR kClearColour = 0xFF000000u;

    // Console exit code of a start-up that failed.
    static constexpr int kFailedInitExitCode = 666;

    Application();
    ~Application() override;

    // Start-up; false when a step failed (the caller still runs the shutdown).
    bool init(const StartInfo& startInfo);
    // The main loop; 0.
    int run();
    // Deletes what start-up made, in the fixed order, skipping what was never made.
    void shutdown();

    // One frame: false when pacing skipped it.
    bool frame();
    void draw(float step);
    void restoreDevice(bool resetOnly);
    void showOnScreen(const std::string& textureName, int width, int height, bool centred, D3DCOLOR clearColour,
                      const float colour[4]);
    void drawQuad(const TexturePtr& texture, float x, float y, float width, float height, float uLeft, float uRight,
                  float vTop, float vBottom, D3DCOLOR colour, bool blend);
    int getAverageFps() const;

    // Window procedure (the free function forwards here while the application exists).
    LRESULT wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool createDevices(bool fullScreen);

    // The routing of mouse and keys to screens, levels, the console and the cursor.
    InputRouter& input() override { return m_input; }
    const InputRouter& input() const { return m_input; }
    // A handler that used a click stops it from reaching anything after it; every release clears it.
    void setInputLocked(bool on) override { m_input.setInputLocked(on); }
    bool inputLocked() const { return m_input.inputLocked(); }
    bool resetRequested() const { return m_resetRequested; }
    // Alt+Enter and the pause menu: the saved mode turns over and the window follows it at the
    // next draw (two switches before a draw cancel out).
    void switchWindowMode() override;
    void setOnActivateScript(const std::string& script) { m_onActivateScript = script; }
    // Moves the system cursor's display count to the wanted side of zero (shown: 0 or more).
    static void showSystemCursor(bool show);

    // A message-box answer: 1 ends the main loop.
    void requestQuit(int answer) override;

    // The modal panel: while one is set the game is busy (the level is not updated).
    bool isBusy() const { return m_modalPanel != nullptr; }
    BaseRender* modalPanel() const override { return m_modalPanel; }
    // With a panel it becomes modal and the previous one is remembered; with none the remembered
    // one comes back when it is still visible.
    void setActivePanel(BaseRender* panel) override;
    // A drawable that goes away leaves the modal place and the remembered one.
    void forgetPanel(BaseRender* panel) override;
    unsigned activePanelChanges() const override { return m_input.activePanelChanges(); }
    const std::vector<BaseRender*>& renderList() const override { return m_renderList; }
    std::vector<BaseRender*>& renderList() { return m_renderList; }
    void addToRenderList(BaseRender* item) override { m_renderList.push_back(item); }
    void removeFromRenderList(BaseRender* item) override;

    // The services levels, screens and scripts share, each an object of its own: the fades of
    // the final quad, the wrong clicks, the level hand-over and screenshots. The calls below are
    // the ones the game makes by these names.
    ScreenFades& fades() override { return m_fades; }
    const ScreenFades& fades() const { return m_fades; }
    void startFadeIn() { m_fades.startIn(); }
    void startFadeOut() { m_fades.startOut(); }
    // Takes ownership; replaces (and deletes) a pending one.
    void setFadeCallback(app_helpers::BaseCallBack* callback) { m_fades.setCallback(callback); }

    WrongClicks& wrongClicks() { return m_wrongClicks; }
    // One click that hit nothing; none counts while a modal panel holds the game.
    void applyOverclickPenalty() override {
        if (!isBusy()) m_wrongClicks.add();
    }
    void resetTimer() override { m_wrongClicks.reset(); }

    // Fades out to the loading screen, which then loads the level (empty: the next one).
    void startLoading(const std::string& levelName) override { m_handover.start(levelName); }
    void onLevelLoad(uint32_t code) { m_handover.onLevelLoad(code); }

    // Takes a screenshot of the next composed frame.
    void saveScreenshot() { m_screenshots.request(); }
    // The file the last screenshot went to (empty before the first).
    const std::string& lastScreenshot() const { return m_screenshots.lastName(); }

    void setDebugText(int line, const std::string& text) override;
    const std::string& debugText(int line) const { return m_debugLines[static_cast<size_t>(line)]; }

    // Engine callbacks (engine_callbacks.cpp, text_drawing.cpp).
    static flash::bx_file* openFile(const char* name);
    static void logCallback(bool isError, const char* text);
    static void soundCallback(flash::character* ch, const char* name);
    static void effectCallback(flash::character* ch, const char* effectName);
    static void drawText(flash::edit_text_character* field);

    // Configuration (the saved settings always go into the profiles folder), mounts, media,
    // render target (config.cpp).
    static void loadConfig(const std::string& fileName);
    // False (logged) when the file could not be written.
    [[nodiscard]] static bool saveConfig(const std::string& fileName, uint32_t flagMask);
    void mountFileSystem();
    void mountList(const Attr::AttributePtr& tree, const std::string& listName);
    void loadMedia();
    void createRenderTarget();
    void releaseRenderTarget();

    flash::player* player() const override { return m_player; }
    const TexturePtr& renderTarget() const { return m_renderTarget; }
    unsigned frameCount() const { return m_frameCount; }
    bool quitRequested() const override { return m_quit; }
    bool logoPhase() const { return m_logoPhase; }
    int logoIndex() const { return m_logoIndex; }
    int logoClock() const { return m_logoClock; }
    const float* logoColour() const { return m_logoColour; }
    // The step of the last frame that ran.
    float lastStep() const { return m_lastStep; }
    // Milliseconds until pacing lets the next frame run (0 when it may run now).
    unsigned msUntilNextFrame();
    const std::vector<float>& fpsSamples() const { return m_fpsSamples; }
    // The start-up step reached last (1 to 24), and the objects the shutdown deleted, in order.
    int initStep() const { return m_initStep; }
    const std::vector<std::string>& shutdownTrace() const { return m_shutdownTrace; }

    // Whether start-up installs the crash reporter (test processes have no helper entry).
    static void setCrashReporting(bool on);

    // The step the frame takes for an elapsed time (exposed for the frame rules' tests).
    static float stepFor(unsigned elapsedMs, int averageFps);
    // The shortest time between paced frames in milliseconds; 0 when frames are not paced.
    static float frameInterval();

private:
    void logoFrame(unsigned dt, float step);
    // A window-mode switch asked for (Alt+Enter, the pause menu) is made, and the setting follows
    // the mode the window is then in. True when it was made: the frame draws nothing more.
    bool switchRequestedWindowMode();
    bool fadeFrame(float step);
    void updateGame(float step, bool busy);
    void openExitPage();
    template <class T>
    void deleteSingleton(const char* name);

    std::string m_onActivateScript;
    HINSTANCE m_instance = nullptr;
    flash::player* m_player = nullptr;
    flash::render_handler* m_renderHandler = nullptr;
    bool m_quit = false;
    std::vector<float> m_fpsSamples;
    std::vector<BaseRender*> m_renderList;
    BaseRender* m_modalPanel = nullptr;
    BaseRender* m_previousModalPanel = nullptr;
    bool m_resetRequested = false;
    unsigned m_frameCount = 0;
    TexturePtr m_renderTarget;
    InputRouter m_input{*this, *this, m_screenshots};
    ScreenFades m_fades;
    WrongClicks m_wrongClicks;
    LevelHandover m_handover{m_fades};
    Screenshots m_screenshots;
    std::array<std::string, kDebugLines> m_debugLines;
    CTimer m_frameTimer;

    // Frame data.
    bool m_logoPhase = true;
    int m_logoClock = -3000;
    int m_logoIndex = 0;
    float m_logoColour[4];
    IDirect3DSurface9* m_backBuffer = nullptr;
    float m_lastStep = 0.0f;

    Attr::AttributePtr m_mediaDescription;
    // Scripted input of headless runs, watching the log from the start.
    std::unique_ptr<InputScriptRunner> m_inputScript;
    int m_initStep = 0;
    std::vector<std::string> m_shutdownTrace;
};

// The window procedure given to the frame: forwards to the application while it exists.
LRESULT applicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The program entry: one running copy, then start-up, the main loop and the shutdown. Returns
// the exit code: 0, or 666 when start-up failed.
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
