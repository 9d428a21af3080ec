// Minigames loaded into a level's minilevel slots, at once or read ahead on a loader thread.
#include "core/log_stream.h"
#include "levels/base/base_level.h"
#include "levels/base/level_factory.h"
#include "levels/base/level_sound.h"
#include "levels/base/minigame_loader.h"

void BaseLevel::loadMinigame(const std::string& names, bool threaded) {
    if (threaded) {
        // One loader at a time: a second call first makes every name of the one before.
        if (m_loader) {
            m_loader->wait();
            takeLoadedMinigames();
            m_loader.reset();
        }
        m_loader = std::make_unique<MiniGameLoader>(names, engine());
        if (!m_loader->start()) m_loader.reset();
        return;
    }
    if (BaseLevel* held = minilevelNamed(names)) {
        // One level of a name in the slots: a second load (a restart's "_init" loading it again)
        // gives the one held, as it was made, never a copy that could never be played. One the
        // player has open is left to them.
        Tov::LogLine("MESSAGE") << "Loading minigame: " << names << " is held already";
        if (!held->anyFlag(kFlagOpen | kFlagTransition)) held->rewind();
        return;
    }
    if (freeMinilevelSlot() < 0) return;
    Tov::LogLine("MESSAGE") << "Loading minigame: " << names;
    addMinilevel(levels::createLevel(names, this));
    Tov::LogLine("MESSAGE") << "Loading minigame: " << names;
}

bool BaseLevel::isLoadingMinigames() const { return m_loader != nullptr; }

void BaseLevel::takeLoadedMinigames() {
    if (!m_loader) return;
    for (const std::string& name : m_loader->takeReady()) loadMinigame(name, false);
    if (m_loader->isDone()) m_loader.reset();
}

// A minigame a script opens: made ready the first time, then entered.
void BaseLevel::initMinigameScript(const std::string& name) {
    BaseLevel* minilevel = minilevelNamed(name);
    if (!minilevel) return;
    const bool inited = minilevel->anyFlag(kFlagInited);
    if ((inited && minilevel->isComplete()) || minilevel->isVisible()) return;
    if (!inited) {
        minilevel->restart();
        minilevel->startChapter();
        Tov::LogLine("MESSAGE") << "Script inited for minigame: " << name;
    }
    minilevel->enterMinilevel();
    levels::playSound(kMinigameSound, false);
}
