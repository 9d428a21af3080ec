// A level's restart: its close-ups closed at once, its minilevels and their clips back as at the
// level's first start, and what its run set forgotten, so that its script starts it again.
#include "levels/base/base_element.h"
#include "levels/base/base_level.h"

namespace {

// What a run sets on a level: its script's flags (the file ran, "_init" was called, the update
// answered 1, the script's win rule), the close-up's state and the win effect's switch. Its
// parent's script sets them again when it runs again.
constexpr unsigned kRunFlags = BaseLevel::kFlagScriptUpdate | BaseLevel::kFlagScriptResult |
                               BaseLevel::kFlagNoScriptWin | BaseLevel::kFlagAnimating | BaseLevel::kFlagTransition |
                               BaseLevel::kFlagOpen | BaseLevel::kFlagNoWinEffect | BaseLevel::kFlagInited;

}  // namespace

void BaseLevel::closeAtOnce() {
    if (m_retired) return;
    if (anyFlag(kFlagOpen)) onLeave();
    // The leave script may have deleted the level: it is retired then, and drawn no more.
    if (m_retired || !anyFlag(kFlagTransition)) return;
    // Hidden at once, its fade-out's end reached; `rewind` puts its colours back.
    setFlag(kFlagZoomingIn, false);
    endFadeOut();
}

void BaseLevel::closeMinilevels() {
    for (BaseLevel* minilevel : m_minilevels) {
        if (m_retired) return;
        if (!minilevel) continue;
        minilevel->closeMinilevels();
        minilevel->closeAtOnce();
    }
}

void BaseLevel::forgetRun() {
    setFlag(kRunFlags, false);
    m_winStarted = false;
    m_forcedWin = false;
    for (BaseElement* element : m_elements) {
        // A flight or fade of the run would go on moving its clip.
        element->clearAnimations();
        element->stopEffect();
    }
}

void BaseLevel::rewindMinilevels() {
    for (BaseLevel* minilevel : m_minilevels) {
        if (m_retired) return;
        if (minilevel) minilevel->rewind();
    }
}

void BaseLevel::rewind() {
    closeMinilevels();
    closeAtOnce();
    if (m_retired) return;
    setVisible(false);
    if (flash::character* area = getLevelArea()) {
        area->set_matrix(m_levelAreaMatrix);
        area->set_cxform(m_levelAreaColour);
    }
    if (flash::character* background = m_background.get_ptr()) background->set_cxform(m_backgroundColour);
    rewindMinilevels();
    forgetRun();
    restart();
}

flash::character* BaseLevel::putBackAtStart(BaseElement* element) {
    auto known = m_elementStarts.find(element);
    if (known == m_elementStarts.end() || !known->second.place.holds()) return nullptr;
    const ElementStart& start = known->second;
    flash::character* ch = start.place.putBack();
    element->setOwnsCharacter(start.ownsClip);
    for (int id = 0; id < BaseElement::kScriptCount; ++id)
        element->setScriptCallback(id, start.scripts[static_cast<size_t>(id)]);
    return ch;
}

void BaseLevel::rememberStart(BaseElement* element, flash::character* ch) {
    ElementStart start;
    if (!start.place.record(ch)) return;
    start.ownsClip = element->ownsCharacter();
    for (int id = 0; id < BaseElement::kScriptCount; ++id) start.scripts.push_back(element->getScript(id));
    m_elementStarts[element] = std::move(start);
}
