#include "app/level_handover.h"

#include "app/callback.h"
#include "app/game_layers.h"
#include "app/mouse_cursor.h"
#include "app/screen_fades.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"

namespace {

constexpr const char* kDialogsMovie = "dialogs.swf";

// The route to a loaded level: the level manager, or nothing when there is none.
void enterLevel(const std::string& name) {
    if (app::LevelControl* control = app::levelControl()) control->enterLevel(name);
}

}  // namespace

void LevelHandover::start(const std::string& levelName) {
    m_fades.setCallback(new app_helpers::CallBack<LevelHandover>(this, &LevelHandover::beginLoading));
    app::LevelControl* control = app::levelControl();
    // A name the graph does not know (an old profile's) goes to the next level of the progress.
    m_level = control ? control->levelToLoad(levelName) : levelName;
    if (app::LoadingScreen* loading = app::loadingScreen()) {
        loading->setLevelName(m_level);
        // The dialog panel's movie is read beside the level's until the panel has its own.
        if (const app::DialogControl* dialogs = app::dialogControl(); !dialogs || !dialogs->isLoaded())
            loading->addMovie(kDialogsMovie);
    }
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->setVisible(false);
    if (!m_fades.enabled()) {
        // No fade-out ends while fades are off: the hand-over goes on at once.
        m_fades.setCallback(nullptr);
        beginLoading();
        return;
    }
    m_fades.startOut();
}

void LevelHandover::beginLoading() {
    if (app::LevelControl* control = app::levelControl()) control->onEndCurrentLevel(m_level);
    m_fades.startIn();
    if (BaseRender* menu = app::screen(app::Screen::MainMenu)) menu->hide();
    app::LoadingScreen* loading = app::loadingScreen();
    if (!loading || !loading->startLoader()) {
        // Without a loader the level is read where it starts.
        if (loading) Tov::LogLine("ERROR") << "Application::beginLoading" << ": the loader did not start";
        if (BaseRender* screen = app::screen(app::Screen::Loading)) screen->hide();
        enterLevel(m_level);
    }
}

void LevelHandover::poll() {
    BaseRender* screen = app::screen(app::Screen::Loading);
    app::LoadingScreen* loading = app::loadingScreen();
    if (!screen || !loading || !screen->isVisible() || !loading->loaderFinished()) return;
    onLevelLoad(loading->loaderExitCode());
}

void LevelHandover::onLevelLoad(uint32_t code) {
    if (code != 0) {
        Tov::LogLine("ERROR") << "Application::onLevelLoad" << " _code = " << code;
    } else {
        m_fades.setCallback(nullptr);
        BaseRender* screen = app::screen(app::Screen::Loading);
        app::LoadingScreen* loading = app::loadingScreen();
        if (screen && loading && screen->isVisible() && loading->shownTime() < s_LoadingLevelTime->value.f[0]) return;
    }
    m_fades.setCallback(new app_helpers::CallBack<LevelHandover>(this, &LevelHandover::levelLoaded));
    if (!m_fades.enabled()) {
        m_fades.setCallback(nullptr);
        levelLoaded();
        return;
    }
    m_fades.startOut();
}

void LevelHandover::levelLoaded() {
    if (BaseRender* screen = app::screen(app::Screen::Loading)) screen->hide();
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->setVisible(true);
    enterLevel(m_level);
}
