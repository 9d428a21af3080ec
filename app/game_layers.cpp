/*
 * Keeps the registered layer faces and screens in file-scope pointers behind the getters and
 * setters, and keeps the upper layers' start-up and shutdown actions in two lists that are
 * re-sorted at each registration. runStartupActions walks the start-up list for one step.
 * detail::shutdownActions copies out one phase's name and action pairs, which the header's
 * runShutdownActions template then runs.
 */
#include "app/game_layers.h"

#include <algorithm>
#include <array>

namespace app {
namespace {

struct StartupAction {
    StartupPlace place;
    PartAction create;
};
struct ShutdownAction {
    ShutdownPlace place;
    const char* name;
    PartAction destroy;
};

// Function-local: registrations run during static initialisation of other libraries.
std::vector<StartupAction>& startupActions() {
    static std::vector<StartupAction> actions;
    return actions;
}
std::vector<ShutdownAction>& shutdownList() {
    static std::vector<ShutdownAction> actions;
    return actions;
}

LevelControl* g_levelControl = nullptr;
MessageBox* g_messageBox = nullptr;
FlyElements* g_flyElements = nullptr;
LoadingScreen* g_loadingScreen = nullptr;
DialogControl* g_dialogControl = nullptr;
PauseMenu* g_pauseMenu = nullptr;
// Indexed by the Screen value; Count sets the size, so each role has a slot, and every slot is
// null until setScreen fills it.
std::array<BaseRender*, static_cast<size_t>(Screen::Count)> g_screens{};

}  // namespace

LevelControl* levelControl() { return g_levelControl; }
void setLevelControl(LevelControl* control) { g_levelControl = control; }
GameLevel* currentLevel(bool deep) { return g_levelControl ? g_levelControl->getCurrentLevel(deep) : nullptr; }

FlyElements* flyElements() { return g_flyElements; }
void setFlyElements(FlyElements* elements) { g_flyElements = elements; }

MessageBox* messageBox() { return g_messageBox; }
void setMessageBox(MessageBox* box) { g_messageBox = box; }

LoadingScreen* loadingScreen() { return g_loadingScreen; }
void setLoadingScreen(LoadingScreen* screen) { g_loadingScreen = screen; }

DialogControl* dialogControl() { return g_dialogControl; }
void setDialogControl(DialogControl* dialogs) { g_dialogControl = dialogs; }
PauseMenu* pauseMenu() { return g_pauseMenu; }
void setPauseMenu(PauseMenu* menu) { g_pauseMenu = menu; }

BaseRender* screen(Screen which) {
    const auto index = static_cast<size_t>(which);
    // An index at or past Count yields null: Screen::Count itself is index 9 in a 9-slot array.
    return index < g_screens.size() ? g_screens[index] : nullptr;
}

void setScreen(Screen which, BaseRender* drawable) {
    const auto index = static_cast<size_t>(which);
    // An out-of-range role is silently ignored.
    if (index < g_screens.size()) g_screens[index] = drawable;
}

void registerStartupAction(StartupPlace place, PartAction create) {
    // A null action is dropped, so the runs never call null.
    if (!create) return;
    auto& actions = startupActions();
    actions.push_back({place, create});
    // Orders by step, then by order. The stable sort keeps equal places in registration order; for
    // example, {16,10} registered after {16,20} still runs first.
    std::stable_sort(actions.begin(), actions.end(), [](const StartupAction& a, const StartupAction& b) {
        return a.place.step != b.place.step ? a.place.step < b.place.step : a.place.order < b.place.order;
    });
}

void registerShutdownAction(ShutdownPlace place, const char* name, PartAction destroy) {
    if (!destroy) return;
    auto& actions = shutdownList();
    actions.push_back({place, name, destroy});
    // Same ordering, by phase and then by order.
    std::stable_sort(actions.begin(), actions.end(), [](const ShutdownAction& a, const ShutdownAction& b) {
        return a.place.phase != b.place.phase ? a.place.phase < b.place.phase : a.place.order < b.place.order;
    });
}

bool runStartupActions(int step) {
    bool ok = true;
    for (const StartupAction& action : startupActions())
        if (action.place.step == step && !action.create()) ok = false;
    return ok;
}

namespace detail {
// Empty when no registered action has this phase.
std::vector<std::pair<const char*, PartAction>> shutdownActions(int phase) {
    std::vector<std::pair<const char*, PartAction>> out;
    for (const ShutdownAction& action : shutdownList())
        if (action.place.phase == phase) out.emplace_back(action.name, action.destroy);
    return out;
}
}  // namespace detail

}  // namespace app
