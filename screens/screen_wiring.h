#pragma once
// What every game screen shares: its one movie loaded and wired the same way (hidden, its loop
// and play state set, each name of its button table looked up deep and given the screen's static
// callback), the deep lookups by instance name, taking the click from the
// receivers after the screen, and the screen's place among the application's parts (start-up,
// render list, role, shutdown).
//
// A screen class X (a `BaseRender` and a `Tov::Singleton<X>`) made with the host it is shown in
// (and, when it asks the game for more, the game's services), with `void onEvent(character*, int)`:
//   const screens::ScreenMovie kMovie{"mainmenu.swf", "MainMenu::init", screens::kLoopForever,
//                                     screens::kPlaying};
//   if (flash::root* root = screens::loadScreenMovie(m_engine, *this, kMovie))
//       screens::wireButtons(root, kButtons, &screens::forwardEvent<X>);
//   constexpr app::StartupPlace kMadeAt{app::kStepScreens, 30};     // its place on the render list
//   constexpr app::ShutdownPlace kDeletedAt{app::kShutdownScreens, 20};
//   const app::PartRegistration reg(kMadeAt, &screens::createScreen<X>, kDeletedAt, "X",
//                                   &screens::destroyScreen<X>);
#include <type_traits>

#include "app/base_render.h"
#include "app/drawable_host.h"
#include "app/game_layers.h"
#include "app/game_services.h"
#include "flash/api/clips.h"

namespace screens {

// Root loop settings and play states the screens pass.
constexpr int kLoopForever = -1;
constexpr int kLoopOnce = 0;
constexpr int kPlaying = flash::character::PLAY;
constexpr int kStopped = flash::character::STOP;

struct ScreenMovie {
    const char* file;      // "mainmenu.swf"
    const char* initName;  // "MainMenu::init": names the load's timing line and its ERROR
    int loop;              // the root's loop setting
    int playState;         // the root's play state
};

// Loads the movie into the screen unless it has one: timed ("Loaded swf: <file>"), hidden, with
// the loop setting and play state. Null, with the ERROR "<file> not found in <initName>", when the
// movie cannot be loaded (the screen then stays without a movie, draws nothing and gets no
// events); null without a message when the screen already had its movie.
flash::root* loadScreenMovie(flash::player* engine, BaseRender& screen, const ScreenMovie& movie);

// What the start-up makes the screens with: the application, as the host they are shown in and
// as the game's services (null without one).
DrawableHost* startupHost();
app::GameServices* startupServices();

// Stores the callback in each character the table names (ended by an empty name); names not in
// the movie are skipped without a message. The number of characters wired.
int wireButtons(flash::root* root, const char* const* names, flash::character_event_callback callback);

// A handler of the screen used the click: it goes to no further screen and not to the level.
void takeInput(const BaseRender& screen);

// The character's instance name ("" for null).
const char* nameOf(const flash::character* ch);

// The static callback of screen X: the engine's (character, event) to the singleton's onEvent.
template <class X>
void forwardEvent(flash::character* ch, int eventCode) {
    if (X* screen = X::instance()) screen->onEvent(ch, eventCode);
}

// Start-up: the screen made (its constructor registers it and loads its movie) and pushed on the
// render list. Shutdown: deleted when it exists, true then.
template <class X>
bool createScreen() {
    DrawableHost* host = startupHost();
    X* screen;
    if constexpr (std::is_constructible_v<X, DrawableHost*, app::GameServices*>)
        screen = new X(host, startupServices());
    else
        screen = new X(host);
    if (host) host->addToRenderList(screen);
    return true;
}
template <class X>
bool destroyScreen() {
    X* screen = X::instance();
    if (!screen) return false;
    delete screen;
    return true;
}

// Registers the screen in its role for its life (the constructor and destructor call these), and
// takes a deleted screen off its host's render list and active-panel place.
void registerScreen(app::Screen role, BaseRender* screen);
void unregisterScreen(app::Screen role, BaseRender* screen);

}  // namespace screens
