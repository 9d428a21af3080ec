// The level base: construction from the description, the searches by name, the destructor.
#include "levels/base/base_level.h"

#include <algorithm>
#include <cstdint>

#include "app/drawable_host.h"
#include "app/game_timers.h"
#include "app/mouse_cursor.h"
#include "core/attr_access.h"
#include "core/attr_xml.h"
#include "core/log_stream.h"
#include "core/scoped_profiler.h"
#include "flash/api/host.h"
#include "levels/base/base_element.h"
#include "levels/base/level_factory.h"
#include "levels/base/level_sound.h"
#include "levels/base/minigame_loader.h"
#include "particles/effect_mgr.h"
#include "platform/memory.h"
#include "screens/main_panel.h"

namespace {

// Label used by the profiler and by this file's error messages.
constexpr const char* kInitElements = "BaseLevel::initElements";
// Clip names looked up deeply through the level tree during set-up.
constexpr const char* kZoomOutButton = "ZoomOutBtn";
constexpr const char* kLevelArea = "LevelArea";

// The element lists of a description, each with the kind it makes and its log text.
struct ElementList {
    const char* key;
    int kind;
    const char* logText;
};
// Table order is creation order and so the order of m_elements, which getElementByName searches
// first-match; both anim_open lists make the same kind.
constexpr ElementList kElementLists[] = {
    {"not_game", app::kElementNotGame, "create not game element: "},
    {"anim_open", app::kElementOpenAnimation, "create anim element: "},
    {"anim_open_2", app::kElementOpenAnimation, "create anim element: "},
    {"invent_on_cursor", app::kElementInventoryOnCursor, "create invent_on_cursor element: "},
};

// The entry's string value, or empty when it has none.
std::string entryValue(const Attr::AttributePtr& entry) { return Attr::stringValueOr(entry, std::string()); }

}  // namespace

// A minilevel shares its parent's host and game; a top-level level takes them from levelServices.
BaseLevel::BaseLevel(BaseLevel* parent)
    : app::GameLevel(parent ? parent->host() : levels::levelServices().host),
      levels::ClipOwner(Kind::Level),
      m_winEffectName("on_win_effect"),
      m_parent(parent),
      m_game(parent ? parent->m_game : levels::levelServices().game) {}

BaseLevel::~BaseLevel() {
    // The clips kept for a restart go before the movie does.
    m_elementStarts.clear();
    // retire is guarded by m_retired, so a level already retired is not torn down twice.
    retire();
    // A script holding the retired level may have given it minilevels since.
    releaseMinilevels();
    m_loader.reset();
    // Elements go last, after the loader that could still add to them has ended.
    deleteElements();
}

// Null when the level has no host.
flash::player* BaseLevel::engine() const { return host() ? host()->player() : nullptr; }

void BaseLevel::retire() {
    if (m_retired) return;
    m_retired = true;
    // The loader reads into this level: it ends before anything else goes.
    if (m_loader) m_loader->cancelAndWait();
    Tov::LogLine("MESSAGE") << "BaseLevel::~BaseLevel" << ", removing from chardef_library " << m_swfFile;
    // Only a level that loaded its own file clears its textures and library entry; a minilevel
    // reusing its parent's root leaves them.
    if (m_ownsMovie && !m_swfFile.empty()) {
        if (flash::render_handler* handler = flash::get_render_handler()) handler->clear_textures(m_swfFile.c_str());
        if (flash::player* player = engine()) player->get_movie_library().remove(m_swfFile.c_str());
    }
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->reset();
    if (MainPanel* panel = MainPanel::instance()) panel->hide();
    if (GameTimerManager* timers = GameTimerManager::instance()) timers->clear();
    while (effectCount() > 0) removeEffect(effectAt(0));
    // -1 marks that no ambient sound is playing.
    if (m_ambientSound != -1) levels::stopSound(m_ambientSound);
    m_ambientSound = -1;
    m_sounds.clear();
    // Either side may go first: a minilevel leaves its parent's slot, and the minilevels still in
    // this level's slots are given back.
    if (m_parent) {
        for (BaseLevel*& slot : m_parent->m_minilevels)
            if (slot == this) slot = nullptr;
    }
    releaseMinilevels();
}

void BaseLevel::releaseMinilevels() {
    // Each slot is emptied, and the minilevel's parent cleared, before it is deleted. Its own
    // retire then finds no parent slots to walk back into.
    for (BaseLevel*& slot : m_minilevels) {
        BaseLevel* minilevel = slot;
        slot = nullptr;
        if (minilevel) {
            minilevel->m_parent = nullptr;
            levels::deleteLevel(minilevel);
        }
    }
}

void BaseLevel::deleteElements() {
    std::vector<BaseElement*> elements;
    // Swapping first keeps m_elements empty while the element destructors run.
    elements.swap(m_elements);
    for (BaseElement* element : elements) delete element;
}

bool BaseLevel::initElements(const Attr::AttributePtr& description) {
    m_forcedWin = false;
    // Elements from an earlier set-up are deleted, so a second call does not duplicate them.
    deleteElements();

    // A description that is null or not an object gives an empty name and fails.
    m_name = description && description->typeId() == Attr::TYPE_OBJECT ? description->name() : std::string();
    if (m_name.empty()) {
        Tov::LogLine("ERROR") << "level name empty!!! " << kInitElements;
        return false;
    }

    MainPanel* panel = MainPanel::instance();
    if (panel) panel->setVisible(true);

    m_swfFile = Attr::stringValueOr(Attr::findAttribute(description, "FileName"), std::string());
    // Without the attribute, inventory auto-adding is off.
    m_noAutoAddIOC = Attr::boolValueOr(Attr::findAttribute(description, "NoAutoAddIOC"), true);
    m_chapter = Attr::stringValueOr(Attr::findAttribute(description, "Chapter"), std::string());
    if (panel) panel->setFlag(MainPanel::kNoInventoryEntries, m_noAutoAddIOC);

    if (m_swfFile.empty()) {
        // A minilevel without its own file reuses its parent's movie; a top-level level has
        // nothing to fall back on.
        if (!m_parent) {
            Tov::LogLine("ERROR") << "SWF file not found in config file";
            return false;
        }
        setRoot(m_parent->getRoot());
    } else {
        ScopedProfiler profiler(kInitElements, "Loaded swf: " + m_swfFile);
        if (flash::player* player = engine()) {
            flash::smart_ptr<flash::root> root = player->load_file(m_swfFile.c_str());
            setRoot(root.get_ptr());
            m_ownsMovie = root.get_ptr() != nullptr;
        }
        // Reading the movie leaves much of the heap free; the system gets it back.
        platform::trimHeap();
    }
    if (!getRoot()) {
        Tov::LogLine("ERROR") << m_swfFile << " not found in " << kInitElements;
        return false;
    }

    // For a level named kitchen, the task key is ids_kitchen_objectives.
    setTask("ids_" + m_name + "_objectives");

    m_zoomOutButton = findCharacter(kZoomOutButton, true);
    if (flash::character* button = getZoomOutButton()) {
        button->set_event_callback(&BaseLevel::onZoomOutButton);
        setOwnerOf(button, this);
    }
    m_levelArea = findCharacter(kLevelArea, true);
    if (flash::character* area = getLevelArea()) {
        // Matrices and colour are copied at load, before anything moves the area.
        m_levelAreaMatrix = area->get_matrix();
        m_levelAreaWorldMatrix = area->get_world_matrix();
        m_levelAreaColour = area->get_cxform();
    }
    m_background = findCharacter(kCloseUpBackground, true);
    if (flash::character* background = m_background.get_ptr()) m_backgroundColour = background->get_cxform();

    if (!initInternal(description)) return false;

    // Started only once, so a second set-up does not stack ambient sounds.
    if (m_ambientSound == -1) m_ambientSound = levels::playSound(m_name + "_ambient", true);

    const Attr::AttributePtr extension = Attr::loadDocument(m_name + "_ext.xml");
    const Attr::AttributePtr sounds = Attr::findAttribute(extension, "sounds");
    for (auto it = Attr::attributesBegin(sounds); it != Attr::attributesEnd(sounds); ++it) {
        const Attr::AttributePtr& entry = it->second;
        TimedSound record;
        record.file = entry->name();
        // Missing values give loop_time -1 (no repeat) and start_time 0.
        record.loopTime = Attr::scalarValueOr(Attr::findAttribute(entry, "loop_time"), int32_t{-1});
        record.startTime = Attr::scalarValueOr(Attr::findAttribute(entry, "start_time"), int32_t{0});
        m_sounds.push_back(record);
        // The timer carries the index, not a pointer to the record: a later push_back can
        // reallocate m_sounds and move the records.
        if (GameTimerManager* timers = GameTimerManager::instance())
            timers->start(this, &BaseLevel::onTimedSound, reinterpret_cast<void*>(m_sounds.size() - 1),
                          static_cast<float>(record.startTime));
    }
    return true;
}

void BaseLevel::onTimedSound(void* record) {
    const auto index = reinterpret_cast<uintptr_t>(record);
    // An index past the end, for example after retire cleared m_sounds, plays nothing.
    if (index >= m_sounds.size()) return;
    const TimedSound& sound = m_sounds[index];
    levels::playSound(sound.file, false);
    // Each repeat is a timer of its own: the timer that fired is finished.
    if (sound.loopTime >= 1) {
        if (GameTimerManager* timers = GameTimerManager::instance())
            timers->start(this, &BaseLevel::onTimedSound, record, static_cast<float>(sound.loopTime));
    }
}

bool BaseLevel::initInternal(const Attr::AttributePtr& description) {
    for (const ElementList& list : kElementLists) {
        const Attr::AttributePtr entries = Attr::findAttribute(description, list.key);
        for (auto it = Attr::attributesBegin(entries); it != Attr::attributesEnd(entries); ++it) {
            const Attr::AttributePtr& entry = it->second;
            Tov::LogLine("MESSAGE") << list.logText << entry->name();
            // These elements get no clip here; the entry's value becomes the target name.
            auto* element = new BaseElement(list.kind, entry->name(), entryValue(entry));
            element->setLevel(this);
            m_elements.push_back(element);
        }
    }

    const Attr::AttributePtr minilevels = Attr::findAttribute(description, "minilevels");
    int listed = 0;
    for (auto it = Attr::attributesBegin(minilevels); it != Attr::attributesEnd(minilevels); ++it) {
        // The entry after the first kMaxMinilevels stops the loop; later entries are not read.
        if (++listed > kMaxMinilevels) {
            Tov::LogLine("ERROR") << "BaseLevel::initInternal" << ": " << m_name << " lists more than "
                                  << kMaxMinilevels << " minilevels; the first " << kMaxMinilevels << " are kept";
            break;
        }
        const Attr::AttributePtr& entry = it->second;
        const std::string minilevelName = entryValue(entry);
        // A level inside itself would be made again at every depth until the stack runs out.
        if (const std::string loop = minilevelLoop(minilevelName); !loop.empty()) {
            Tov::LogLine("ERROR") << "BaseLevel::initInternal" << ": the minilevels of " << m_name
                                  << " loop:" << loop << "; the entry " << entry->name() << " is skipped";
            continue;
        }
        Tov::LogLine("MESSAGE") << "create minilevel: " << minilevelName;
        // If the level is not made or no slot is free, nothing is kept, but the door element below
        // is still created.
        addMinilevel(levels::createLevel(minilevelName, this));
        auto* door = new BaseElement(app::kElementMinilevelDoor, entry->name(), minilevelName);
        // The door's clip is found by the entry's key; its target is the minilevel's name.
        door->setCharacter(findCharacter(entry->name(), true));
        door->setLevel(this);
        m_elements.push_back(door);
    }

    const Attr::AttributePtr effects = Attr::findAttribute(description, "effects");
    particle::fxParticleEffectMgr* effectMgr = particle::fxParticleEffectMgr::instance();
    for (auto it = Attr::attributesBegin(effects); it != Attr::attributesEnd(effects); ++it) {
        const Attr::AttributePtr& entry = it->second;
        flash::character* clip = findCharacter(entry->name(), true);
        // An entry whose clip or manager is missing is skipped without a message.
        if (!clip || !effectMgr) continue;
        const flash::matrix world = clip->get_world_matrix();
        // The level steps and draws the effect, and releases it with itself.
        addEffect(effectMgr->startEffect(world.m_[0][2] * flash::pixels_per_twip, world.m_[1][2] * flash::pixels_per_twip,
                                         entryValue(entry), true, false));
    }
    return true;
}

// Example: root A with child B as this level, checking name A. The chain [B, A] matches at A and
// returns " A B A"; no match returns empty.
std::string BaseLevel::minilevelLoop(const std::string& name) const {
    std::vector<const BaseLevel*> chain;
    for (const BaseLevel* level = this; level; level = level->m_parent) {
        chain.push_back(level);
        if (level->m_name != name) continue;
        // From the level met again down to this one, then the name that closes the loop.
        std::string text;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) text += " " + (*it)->m_name;
        return text + " " + name;
    }
    return std::string();
}

int BaseLevel::freeMinilevelSlot() const {
    // First empty slot, or -1 when all kMaxMinilevels are filled.
    for (int slot = 0; slot < kMaxMinilevels; ++slot)
        if (!m_minilevels[static_cast<size_t>(slot)]) return slot;
    return -1;
}

bool BaseLevel::addMinilevel(BaseLevel* level) {
    if (!level) return false;
    const int slot = freeMinilevelSlot();
    if (slot < 0) {
        // A full table deletes the level, so a caller must not use the pointer after a false
        // result.
        levels::deleteLevel(level);
        return false;
    }
    m_minilevels[static_cast<size_t>(slot)] = level;
    // New minilevels start hidden.
    level->setVisible(false);
    // Made by the level's set-up or its "_init": the level's start starts it too. Made later (a
    // minigame a loader read), it starts when a script opens it, at a restart as the first time.
    level->m_startsWithParent = !anyFlag(kFlagInited);
    return true;
}

BaseLevel* BaseLevel::getMinilevel(int slot) const {
    // Out-of-range slots give null rather than indexing past the array.
    return slot >= 0 && slot < kMaxMinilevels ? m_minilevels[static_cast<size_t>(slot)] : nullptr;
}

int BaseLevel::minilevelCount() const {
    return static_cast<int>(std::count_if(m_minilevels.begin(), m_minilevels.end(), [](BaseLevel* l) { return l; }));
}

BaseLevel* BaseLevel::minilevelNamed(const std::string& name) const {
    for (BaseLevel* minilevel : m_minilevels)
        if (minilevel && minilevel->getName() == name) return minilevel;
    return nullptr;
}

bool BaseLevel::openMinilevelHinted() {
    for (BaseLevel* minilevel : m_minilevels)
        if (minilevel && minilevel->isVisible() && minilevel->hint()) return true;
    return false;
}

bool BaseLevel::openMinilevelSkipped() {
    for (BaseLevel* minilevel : m_minilevels)
        if (minilevel && minilevel->isVisible() && minilevel->skip()) return true;
    return false;
}

flash::character* BaseLevel::findCharacter(const std::string& name, bool deep) {
    // Each top-level search starts with a fresh visited list.
    std::vector<const BaseLevel*> visited;
    return findCharacterOnce(name, deep, visited);
}

flash::character* BaseLevel::findCharacterOnce(const std::string& name, bool deep,
                                               std::vector<const BaseLevel*>& visited) {
    // A minilevel without a zoom-out button asks its parent deeply, which asks its minilevels
    // again: each level is searched once per call.
    if (std::find(visited.begin(), visited.end(), this) != visited.end()) return nullptr;
    visited.push_back(this);
    if (flash::character* found = flash::find_descendant(getRoot(), name.c_str())) return found;
    if (deep) {
        for (BaseLevel* minilevel : m_minilevels) {
            if (!minilevel) continue;
            if (flash::character* found = minilevel->findCharacterOnce(name, true, visited)) return found;
        }
    }
    // The parent is searched deeply only when this level has no zoom-out button; otherwise the
    // search covers only the parent's own movie and then its ancestors.
    if (m_parent) return m_parent->findCharacterOnce(name, !getZoomOutButton(), visited);
    return nullptr;
}

BaseElement* BaseLevel::getElementByName(const std::string& name) {
    // This level's elements come before its minilevels', depth-first; parents are never searched.
    for (BaseElement* element : m_elements)
        if (element->getName() == name) return element;
    for (BaseLevel* minilevel : m_minilevels) {
        if (!minilevel) continue;
        if (BaseElement* found = minilevel->getElementByName(name)) return found;
    }
    return nullptr;
}

void BaseLevel::addElement(BaseElement* element) {
    if (!element) return;
    // The level owns the element from now on; deleteElements deletes it.
    element->setLevel(this);
    m_elements.push_back(element);
}

void BaseLevel::setTask(const std::string& text) { m_taskText = text; }

void BaseLevel::forceWin() { m_forcedWin = true; }

bool BaseLevel::isComplete() { return false; }

void BaseLevel::restart() {}

bool BaseLevel::handleEvent(flash::character* ch, int eventCode) {
    if (m_retired) return false;
    // Events go only to open minilevels, in slot order, and the first one that handles an event
    // ends the loop.
    for (BaseLevel* minilevel : m_minilevels) {
        if (minilevel && minilevel->anyFlag(kFlagOpen) && minilevel->handleEvent(ch, eventCode)) return true;
    }
    return false;
}

// The handled result is dropped.
void BaseLevel::onEvent(flash::character* ch, int eventCode) { handleEvent(ch, eventCode); }

bool BaseLevel::onKey(KeyEvent*) { return false; }

bool BaseLevel::hint() { return false; }

bool BaseLevel::skip() { return false; }

bool BaseLevel::isMovieReady() const {
    flash::root* root = getRoot();
    // Ready only once a root exists and it has a root movie.
    return root && root->get_root_movie();
}

bool BaseLevel::setFadeScript(int fadeId, const std::string& script) {
    // Only the two fade ids are accepted; they index m_fadeScripts directly.
    if (fadeId != fsFadeIn && fadeId != fsFadeOut) return false;
    m_fadeScripts[static_cast<size_t>(fadeId)] = script;
    return true;
}

const std::string& BaseLevel::getFadeScript(int fadeId) const {
    static const std::string kNone;
    if (fadeId != fsFadeIn && fadeId != fsFadeOut) return kNone;
    return m_fadeScripts[static_cast<size_t>(fadeId)];
}

bool BaseLevel::isOutsideChainOf(const BaseLevel* other) const {
    if (!other) return true;
    // Walking up from this level, a chain-stop flag is checked before the root comparison, so a
    // flagged level counts as outside even for a level sharing its root; reaching the top without
    // a match means outside.
    for (const BaseLevel* level = this; level; level = level->m_parent) {
        if (level->anyFlag(kFlagChainStop)) return true;
        if (level->getRoot() == other->getRoot()) return false;
    }
    return true;
}
