/*
 * Provides the lookups that script functions share. Every lookup goes through the level manager's
 * current level cast to BaseLevel, and a missing level, an empty name or a failed cast gives null.
 * levelAlive checks a level pointer against the manager's list.
 */
#include "levels/script/script_function_support.h"

#include "app/game_layers.h"
#include "flash/api/clips.h"
#include "levels/base/base_element.h"
#include "levels/base/base_level.h"
#include "levels/services/level_manager.h"
#include "script/script_call.h"

namespace script_functions {

BaseLevel* currentLevel(bool deep) { return dynamic_cast<BaseLevel*>(app::currentLevel(deep)); }

flash::character* findClip(const std::string& path, bool deep) {
    // The empty check comes first, so an empty path never queries the current level.
    BaseLevel* level = path.empty() ? nullptr : currentLevel(deep);
    return level ? level->findCharacter(path, true) : nullptr;
}

BaseElement* findElement(const std::string& name) {
    BaseLevel* level = name.empty() ? nullptr : currentLevel();
    return level ? level->getElementByName(name) : nullptr;
}

flash::character* findElementClip(const std::string& name) {
    BaseLevel* level = name.empty() ? nullptr : currentLevel();
    return level ? level->elementClip(name) : nullptr;
}

flash::character* findClipOrElementClip(const std::string& name) {
    // A path lookup takes precedence over the element lookup; both use the non-deep current level.
    if (flash::character* ch = findClip(name)) return ch;
    return findElementClip(name);
}

void setTranslation(flash::character* ch, float xTwips, float yTwips) {
    // ch must not be null; the matrix is read, changed only in its translation and written back.
    flash::matrix matrix = ch->get_matrix();
    matrix.m_[0][2] = ScriptBinding::finiteOrZero(xTwips);
    matrix.m_[1][2] = ScriptBinding::finiteOrZero(yTwips);
    ch->set_matrix(matrix);
}

bool levelAlive(const BaseLevel* level) {
    LevelManager* manager = LevelManager::instance();
    if (!manager || !level) return false;
    // Only pointer values are compared, so a level that was already deleted is never dereferenced
    // here.
    for (const BaseLevel* kept : manager->levels())
        if (kept == level) return true;
    return false;
}

}  // namespace script_functions
