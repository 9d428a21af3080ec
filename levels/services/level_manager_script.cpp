// The level manager's script functions and its script class "LevelManager" (methods setShowTask
// and loadSWF). Each is a thin wrapper over the manager's own operation.
#include <lua.hpp>
#include <optional>
#include <string>

#include "app/game_layers.h"
#include "levels/base/base_level.h"
#include "levels/services/level_manager.h"
#include "script/script_binding.h"
#include "script/script_call.h"
#include "script/script_method.h"
#include "script/script_registry.h"

namespace {

using ScriptBinding::ClassDescriptor;

// Passed to registerClass as the object size of the "LevelManager" script class.
constexpr int kScriptObjectSize = 80;

// Does nothing when no main menu screen exists.
void hideMainMenu() {
    if (BaseRender* menu = app::screen(app::Screen::MainMenu)) menu->hide();
}

// start_level(name): hides the main menu, then takes the goToLevel route; without a manager only
// the hide happens.
void startLevelFunction(const std::string& name) {
    hideMainMenu();
    if (LevelManager* manager = LevelManager::instance()) manager->goToLevel(name);
}

// start_level_no_fade(name): calls startLevel directly and drops its result.
void startLevelNoFade(const std::string& name) {
    hideMainMenu();
    if (LevelManager* manager = LevelManager::instance()) manager->startLevel(name);
}

void logLevels() {
    if (LevelManager* manager = LevelManager::instance()) manager->logLevels();
}

void clearLevels() {
    if (LevelManager* manager = LevelManager::instance()) manager->clearLevels();
}

// Marks the outer current level (not the deep one) to be deleted when left; does nothing when no
// level is running.
void setDelLevWhenLeave() {
    if (LevelManager* manager = LevelManager::instance())
        if (BaseLevel* level = manager->currentLevel())
            level->setFlag(LevelManager::kLevelDeleteWhenLeft, true);
}

void setNeedClearLevels() {
    if (LevelManager* manager = LevelManager::instance()) manager->setFlag(LevelManager::kClearOnEnd, true);
}

// setShowTask(object, show): the task is hidden while show is false.
void setShowTask(LevelManager& manager, bool show) { manager.setFlag(LevelManager::kTaskHidden, !show); }

// An absent file argument or a null manager makes the call do nothing.
void loadSwf(LevelManager* manager, const std::optional<std::string>& file) {
    if (manager && file) manager->loadSWF(*file);
}

void describeLevelManager(ClassDescriptor* cls) {
    ScriptBinding::addMethod(cls, "setShowTask", ScriptBinding::scriptMethod<&setShowTask>);
    ScriptBinding::addMethod(cls, "loadSWF", ScriptBinding::scriptMethod<&loadSwf>);
}

using ScriptBinding::scriptCall;

// The global script functions; scriptCall adapts each C++ signature to the script call.
const ScriptFunctionRegistration kFunctions[] = {
    // level_manager(): the one manager, by reference.
    {"level_manager", scriptCall<&LevelManager::instance>},
    {"start_level", scriptCall<&startLevelFunction>},
    {"start_level_no_fade", scriptCall<&startLevelNoFade>},
    {"log_levels", scriptCall<&logLevels>},
    {"clear_levels", scriptCall<&clearLevels>},
    {"set_del_lev_when_leave", scriptCall<&setDelLevWhenLeave>},
    {"set_need_clear_levels", scriptCall<&setNeedClearLevels>},
};

// Calling scriptClass while this file's statics are initialised registers the class before any
// script runs.
[[maybe_unused]] ClassDescriptor* const s_class = LevelManager::scriptClass();

}  // namespace

// The lambda runs once, on the first call, so the class is registered and described once; every
// later call returns the same descriptor.
ClassDescriptor* LevelManager::scriptClass() {
    static ClassDescriptor cls;
    static ClassDescriptor* registered = [] {
        // Scripts only ever hold the manager by reference.
        ScriptBinding::registerClass(&cls, "LevelManager", nullptr, 0, kScriptObjectSize, nullptr);
        describeLevelManager(&cls);
        return &cls;
    }();
    return registered;
}
