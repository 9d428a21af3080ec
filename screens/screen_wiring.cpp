/*
 * Shared screen helpers. They load a screen's movie once and leave it hidden with its loop and
 * play state set, wire button tables, claim input, and keep the application's role table and the
 * host's lists in step with a screen's life. The start-up host and services both come from the
 * application singleton.
 */
#include "screens/screen_wiring.h"

#include <string>

#include "app/application.h"
#include "core/log_stream.h"
#include "core/scoped_profiler.h"
#include "flash/api/clips.h"

namespace screens {

DrawableHost* startupHost() { return Application::instance(); }
app::GameServices* startupServices() { return Application::instance(); }

flash::root* loadScreenMovie(flash::player* engine, BaseRender& screen, const ScreenMovie& movie) {
    // A screen that already has a root keeps it. The null result is the same as for a failed load,
    // so callers then skip their own wiring.
    if (screen.getRoot()) return nullptr;
    // The render handler draws twips 1:1 into the game's target: there is no coordinate scaling
    // to switch on before the load.
    flash::smart_ptr<flash::root> root;
    {
        ScopedProfiler timing(movie.initName, std::string("Loaded swf: ") + movie.file);
        if (engine) root = engine->load_file(movie.file);
    }
    if (!root) {
        Tov::LogLine("ERROR") << movie.file << " not found in " << movie.initName;
        return nullptr;
    }
    screen.setRoot(root.get_ptr());
    root->set_visible(false);
    root->set_loop(movie.loop);
    root->set_play_state(movie.playState);
    return root.get_ptr();
}

int wireButtons(flash::root* root, const char* const* names, flash::character_event_callback callback) {
    int wired = 0;
    // The loop stops at a null table, a null entry or an empty name, whichever comes first.
    for (const char* const* name = names; name && *name && **name; ++name) {
        if (flash::character* ch = flash::find_descendant(root, *name)) {
            ch->set_event_callback(callback);
            ++wired;
        }
    }
    return wired;
}

void takeInput(const BaseRender& screen) {
    if (DrawableHost* host = screen.host()) host->setInputLocked(true);
}

const char* nameOf(const flash::character* ch) { return ch ? ch->get_name().c_str() : ""; }

void registerScreen(app::Screen role, BaseRender* screen) { app::setScreen(role, screen); }

// The role is cleared only if it still holds this screen, but the host cleanup runs either way.
void unregisterScreen(app::Screen role, BaseRender* screen) {
    if (app::screen(role) == screen) app::setScreen(role, nullptr);
    if (DrawableHost* host = screen ? screen->host() : nullptr) {
        host->removeFromRenderList(screen);
        host->forgetPanel(screen);
    }
}

}  // namespace screens
