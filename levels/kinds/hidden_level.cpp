// The hidden-object scene: its element groups, the start state of its clips, what a press or a
// roll-over means for each element kind, completion, the hint, the skip and the debug labels.
#include "levels/kinds/hidden_level.h"

#include <cmath>
#include <cstdio>

#include "app/game_services.h"
#include "app/mouse_cursor.h"
#include "core/attr_access.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "core/string_table.h"
#include "core/string_utils.h"
#include "flash/api/text_fields.h"
#include "input/input_event.h"
#include "levels/base/level_sound.h"
#include "levels/services/fly_elements.h"
#include "levels/services/inventory.h"
#include "levels/services/level_manager.h"
#include "particles/effect_mgr.h"
#include "screens/main_panel.h"
#include "script/console_sink.h"
#include "script/script_core.h"
#include "script/script_function.h"

namespace {

// Play-state values given to set_play_state: 0 plays and 1 stops; setPlaying picks one from its
// bool.
constexpr int kStopped = 1;
constexpr int kPlaying = 0;
// Elements wait on frame 0 from restart and show frame 1 once taken; in debug mode a roll-over
// also previews frame 1.
constexpr int kIdleFrame = 0;
constexpr int kFoundFrame = 1;
constexpr int kAlpha = 3;  // the alpha row of a colour transform

// Registers the factory for the hidden kind, so the level manager can build a HiddenLevel under
// the given parent.
const levels::LevelKindRegistration s_kind(levels::kLevelHidden, [](BaseLevel* parent) -> BaseLevel* {
    return new HiddenLevel(parent);
});

// A missing debug variable counts as off, so labels, previews and debug lines stay hidden.
bool debugMode() { return d_DebugMode && d_DebugMode->value.b; }

// Null for a null clip or one that is not a sprite; the static_cast happens only after
// cast_to_sprite has confirmed the type.
flash::sprite_instance* asSprite(flash::character* ch) {
    return ch && ch->cast_to_sprite() ? static_cast<flash::sprite_instance*>(ch) : nullptr;
}

void gotoFrame(flash::character* ch, int frame) {
    if (ch) ch->goto_frame(frame);
}

// Play or stop a clip and its children.
void setPlaying(flash::character* ch, bool playing) {
    // A sprite gets the state with the extra flag set to true, and any other clip uses its own
    // form; a null clip does nothing.
    if (flash::sprite_instance* sprite = asSprite(ch))
        sprite->set_play_state(playing ? kPlaying : kStopped, true);
    else if (ch)
        ch->set_play_state(playing ? kPlaying : kStopped);
}

// Only sprites loop: restart passes -1 for not-game clips and takeObject passes 0 for found
// objects; any other clip is left alone.
void setLoops(flash::character* ch, int count) {
    if (flash::sprite_instance* sprite = asSprite(ch)) sprite->set_loop(count, true, -1.0f);
}

// True when the element had a click script to run.
bool runClickScript(const BaseElement* element) { return element->runScript(eiLeftClick); }

// Echoes a line to the script console, as the press and take traces do.
void consoleLine(const std::string& text) { script::consolePrint(text.c_str()); }

// A script function's integer answer; false when the script has no such function.
bool askScript(const std::string& name, int& result) {
    // Reset first, so a failed ask leaves 0 and the callers' test for 1 fails too.
    result = 0;
    // Without a script state no function can be bound, so the ask fails at once.
    if (!currentScriptState()) return false;
    script::Function<int> function;
    function.bind(name.c_str());
    if (!function.isBound()) return false;
    // The call's own success is returned, and the answer goes into result.
    return function.call(result);
}

// The name an entry of an element group gives, or empty (logged) when the movie cannot hold it.
std::string groupEntryName(const Attr::AttributePtr& entry, const char* group) {
    // An empty return is the skip signal: createGroup ignores empty names, so no element is made
    // for this entry.
    const std::string& name = entry->name();
    if (name.empty()) {
        Tov::LogLine("ERROR") << "HiddenLevel::initInternal" << ": an entry of " << group
                              << " has no name; skipped";
        return {};
    }
    // A name of exactly kMaxElementName bytes still passes; one byte more is refused.
    if (name.size() > HiddenLevel::kMaxElementName) {
        Tov::LogLine("ERROR") << "HiddenLevel::initInternal" << ": an entry of " << group << " has a name of "
                              << name.size() << " bytes (at most " << HiddenLevel::kMaxElementName
                              << "); skipped";
        return {};
    }
    return name;
}

// An object entry gives no text, and a plain value gives its text; createGroup passes either as
// the element's target name.
std::string entryText(const Attr::AttributePtr& entry) {
    return entry->typeId() == Attr::TYPE_OBJECT ? std::string() : entry->valueAsString();
}

}  // namespace

// ---- HiddenElement ------------------------------------------------------------------------

HiddenElement::HiddenElement(const std::string& name, const std::string& targetName)
    : BaseElement(app::kElementHidden, name, targetName) {}

// The label is held weakly: if the field still exists, it is taken off its parent's display list,
// so it does not outlive the element.
HiddenElement::~HiddenElement() {
    flash::edit_text_character* field = m_label.get_ptr();
    if (!field) return;
    flash::character* parent = field->get_parent();
    if (flash::display_list* list = parent ? parent->get_display_list() : nullptr) list->remove_character(field);
}

flash::edit_text_character* HiddenElement::label() const { return m_label.get_ptr(); }

// False without a panel or without a panel entry by this name; otherwise it follows whether that
// entry is visible.
bool HiddenElement::isAvailable() const {
    MainPanel* panel = MainPanel::instance();
    if (!panel) return false;
    MainPanel::NotificationElement* entry = panel->findEntry(getName());
    return entry && panel->isEntryVisible(entry);
}

// The label is made only once, on a sprite, so later restarts keep the first field. It is named
// after the element plus kLabelSuffix, put kLabelDepthAbove levels over the sprite's next free
// depth, drawn in red, filled with the translated text for kLabelTextPrefix plus the name, and
// shown only in debug mode.
void HiddenElement::createLabel(flash::character* parent) {
    if (m_label.get_ptr()) return;
    flash::sprite_instance* sprite = asSprite(parent);
    if (!sprite) return;
    const std::string name = getName() + kLabelSuffix;
    flash::edit_text_character* field = sprite->create_text_field(
        flash::bx_string(name.c_str()), sprite->get_next_highest_depth() + kLabelDepthAbove, 0, 0, kLabelWidth,
        kLabelHeight);
    if (!field) return;
    m_label = field;
    field->set_color(flash::rgba(255, 0, 0, 255));
    field->set_text_height(kLabelTextHeight);
    field->set_text(flash::bx_string(wstringToUtf8(StringTable::translate(kLabelTextPrefix + getName())).c_str()));
    field->set_visible(debugMode());
}

// ---- HiddenLevel: set-up ------------------------------------------------------------------

struct HiddenLevel::Group {
    // One row per group in the description: its key, the element kind it makes, the log prefix,
    // and whether its entries count as use targets rather than objects.
    const char* key;
    int kind;
    const char* logText;
    const char* missingText;  // logged when the group is absent; null for none
    bool useTargets;
};

HiddenLevel::HiddenLevel(BaseLevel* parent) : BaseLevel(parent) { m_levelKind = levels::kLevelHidden; }

// Clears the three debug lines, so a later screen does not keep showing this level's counts and
// time.
HiddenLevel::~HiddenLevel() {
    if (app::GameServices* game = gameServices()) {
        for (int line : {kRemainedLine, kTimeLine, kSpareLine}) game->setDebugText(line, std::string());
    }
}

// The base set-up must succeed first. Groups are then read in table order, and the use-target
// count reached here is saved as the total that restart restores.
bool HiddenLevel::initInternal(const Attr::AttributePtr& description) {
    if (!BaseLevel::initInternal(description)) return false;
    m_objectCount = 0;
    // Every group except "invisible" adds to m_objectCount. For example, 5 hidden, 2 script, 1
    // staying and 3 invisible entries give 8 objects and 3 use targets.
    static const Group kGroups[] = {
        {"hidden", app::kElementHidden, "create hidden element: ", "not find node with hidden objects!!!", false},
        {"script_objects", app::kElementScriptObject, "create script element: ",
         "not find node with hidden objects!!!", false},
        {"hidden_and_staying", app::kElementStaying, "create hidden_and_staying element: ", nullptr, false},
        {"invisible", app::kElementUseTarget, "create script element: ", nullptr, true},
    };
    // The table order sets the order of m_elements, which hint walks, so earlier groups are hinted
    // first.
    for (const Group& group : kGroups) createGroup(description, group);
    m_useTargetTotal = m_useTargetCount;

    // The background only where the scene's own top clips are.
    if (flash::character* area = flash::find_child(getRoot(), kClickArea))
        area->set_event_callback(&BaseLevel::levelEventCallback);
    return true;
}

// An absent group, or one that is not an object, logs its missing text only when the row has one,
// and makes nothing.
void HiddenLevel::createGroup(const Attr::AttributePtr& description, const Group& group) {
    const Attr::AttributePtr& entries = Attr::findAttribute(description, group.key);
    if (!entries || entries->typeId() != Attr::TYPE_OBJECT) {
        if (group.missingText) Tov::LogLine("MESSAGE") << group.missingText;
        return;
    }
    for (auto it = Attr::attributesBegin(entries); it != Attr::attributesEnd(entries); ++it) {
        const Attr::AttributePtr& entry = it->second;
        const std::string name = groupEntryName(entry, group.key);
        if (name.empty()) continue;
        Tov::LogLine("MESSAGE") << group.logText << name;
        // Only hidden objects become HiddenElement, so only they can carry a debug label; every
        // other kind is a plain BaseElement.
        BaseElement* element = group.kind == app::kElementHidden
                                   ? new HiddenElement(name, entryText(entry))
                                   : new BaseElement(group.kind, name, entryText(entry));
        element->setLevel(this);
        m_elements.push_back(element);
        if (group.useTargets)
            ++m_useTargetCount;
        else
            ++m_objectCount;
    }
}

// Minilevels are restarted and their wins forgotten before this level resets its own win, counts
// and use targets. Without a root sprite it logs and stops, and no element is bound again.
void HiddenLevel::restart() {
    for (BaseLevel* minilevel : m_minilevels) {
        if (!minilevel) continue;
        minilevel->restart();
        minilevel->forgetWin();
    }
    m_forcedWin = false;
    forgetWin();
    m_foundCount = 0;
    m_useTargetCount = m_useTargetTotal;
    flash::root* root = getRoot();
    flash::sprite_instance* movie = root ? root->get_root_sprite() : nullptr;
    if (!movie) {
        Tov::LogLine("ERROR") << "mRoot == NULL in " << "HiddenLevel::restart";
        return;
    }
    // Each element gets the clip found at its first start, with flights cleared and the clip
    // shown, and is then set up by kind; a missing clip unbinds it.
    for (BaseElement* element : m_elements) {
        const std::string& name = element->getName();
        flash::character* ch = clipAtStart(element, movie);
        if (!ch) {
            Tov::LogLine("WARNING") << "in flash file not found element " << name;
            // Never the clip of an earlier start.
            element->setCharacter(nullptr);
            continue;
        }
        // A flight or fade of the run being dropped would go on moving the clip.
        element->clearAnimations();
        element->setCharacter(ch);
        ch->set_visible(true);
        // The start sound is named after the element plus kStartSoundSuffix; a not-game element
        // also keeps that name as its extra.
        ch->set_play_name(flash::bx_string((name + kStartSoundSuffix).c_str()));
        const int kind = element->getKind();
        if (kind == app::kElementHidden) {
            // Only hidden objects get the press sound, and only they get a debug label.
            ch->set_slot_sound(flash::SOUND_PRESS, kPressSound);
            if (auto* hidden = dynamic_cast<HiddenElement*>(element)) hidden->createLabel(ch);
        }
        // Objects to find or open wait stopped on the idle frame. Not-game clips loop as scenery.
        // Use targets turn transparent but keep taking presses. Contour, door and script clips
        // only get the callback.
        switch (kind) {
            case app::kElementHidden:
            case app::kElementOpenAnimation:
            case app::kElementStaying:
            case app::kElementInventoryOnCursor:
                gotoFrame(ch, kIdleFrame);
                setPlaying(ch, false);
                ch->set_event_callback(&BaseLevel::levelEventCallback);
                break;
            case app::kElementNotGame:
                element->setExtra(name + kStartSoundSuffix);
                gotoFrame(ch, kIdleFrame);
                setLoops(ch, -1);
                setPlaying(ch, true);
                ch->set_visible(true);
                break;
            case app::kElementUseTarget: {
                flash::cxform colour = ch->get_cxform();
                // Zeroing the alpha multiplier makes the target fully transparent;
                // updateUseTargets raises it as the matching item comes near.
                colour.m_[kAlpha][0] = 0.0f;
                ch->set_cxform(colour);
                ch->set_event_callback(&BaseLevel::levelEventCallback);
                break;
            }
            case app::kElementContourPart:
            case app::kElementMinilevelDoor:
            case app::kElementScriptObject:
                ch->set_event_callback(&BaseLevel::levelEventCallback);
                break;
            default:
                break;
        }
    }
}

// The base decides which clip counts as the start one; the lookup prefers a descendant of the root
// movie and falls back to findCharacter.
flash::character* HiddenLevel::clipAtStart(BaseElement* element, flash::sprite_instance* movie) {
    return BaseLevel::clipAtStart(element, [&] {
        const std::string& name = element->getName();
        flash::character* ch = flash::find_descendant(movie, name.c_str());
        return ch ? ch : findCharacter(name, true);
    });
}

// The base adds the element first; if no clip of that name exists, the error is logged and the
// element stays without a clip or callback.
void HiddenLevel::addElement(BaseElement* element) {
    if (!element) return;
    BaseLevel::addElement(element);
    flash::character* ch = findCharacter(element->getName(), true);
    if (!ch) {
        Tov::LogLine("ERROR") << "HiddenLevel::addElement" << " character " << element->getName() << " not found";
        return;
    }
    ch->set_event_callback(&BaseLevel::levelEventCallback);
    // Binding makes the element the clip's owner.
    element->setCharacter(ch);
}

// ---- HiddenLevel: events ------------------------------------------------------------------

BaseElement* HiddenLevel::ownElement(flash::character* ch) const {
    // Clips owned by other levels, such as minilevels, give null, so this level never handles
    // their events.
    BaseElement* element = levels::ClipOwner::elementOf(ch);
    return element && element->getLevel() == this ? element : nullptr;
}

void HiddenLevel::wrongClick() {
    if (app::GameServices* game = gameServices()) game->applyOverclickPenalty();
}

// The base takes the event first, then presses on the click area. Next come events from this
// level's own elements, which are ignored while a flight runs. Roll events go to onRoll, and only
// presses go further, to onPress.
bool HiddenLevel::handleEvent(flash::character* ch, int eventCode) {
    // A retired level (deleted by a script of the event) stops here.
    if (BaseLevel::handleEvent(ch, eventCode) || isRetired()) return true;
    if (eventCode == flash::HOST_EVENT_PRESS && ch && ch->get_name() == kClickArea) {
        // A use target waits hidden unless its item is near, so the press falls through it to
        // the background: it is the target's, and no wrong click.
        if (!useTargetUnderCursor()) wrongClick();
        return true;
    }
    BaseElement* element = ownElement(ch);
    FlyElementsManager* flights = FlyElementsManager::instance();
    if (!element || (flights && flights->isBusy())) return false;
    if (eventCode == flash::HOST_EVENT_ROLL_OVER || eventCode == flash::HOST_EVENT_ROLL_OUT)
        return onRoll(element, ch, eventCode);
    if (eventCode != flash::HOST_EVENT_PRESS) return false;
    consoleLine("Clicked element: " + element->getName());
    return onPress(element, ch);
}

// Cases that break run the element's click script at the end; those that return have already run
// it, or must not run it.
bool HiddenLevel::onPress(BaseElement* element, flash::character* ch) {
    app::GameServices* game = gameServices();
    MouseCursor* cursor = MouseCursor::instance();
    switch (element->getKind()) {
        case app::kElementHidden:
        case app::kElementStaying:
            if (!takeObject(element, ch)) return true;
            break;
        case app::kElementOpenAnimation:
            if (game) game->resetTimer();
            if (cursor) cursor->setOverBlocked(false);
            // An open animation with its own click script leaves playing to that script; without
            // one it plays and stops taking presses.
            if (!runClickScript(element)) {
                setPlaying(ch, true);
                ch->set_event_callback(nullptr);
            }
            return true;
        case app::kElementContourPart:  // here only as a script gives it: a script object
        case app::kElementScriptObject:
            // A script object without a click script does nothing useful, so the press counts as a
            // wrong click.
            if (element->getScript(eiLeftClick).empty()) {
                wrongClick();
                return true;
            }
            if (game) game->resetTimer();
            runClickScript(element);
            return true;
        // The item is counted down on the panel, added to the inventory, shown on its found frame
        // and made unclickable, and its click script then runs at the end.
        case app::kElementInventoryOnCursor:
            // A pick-up with a click script is the script's alone.
            if (runClickScript(element)) return true;
            if (game) game->resetTimer();
            if (MainPanel* panel = MainPanel::instance()) panel->releaseEntry(element->getName());
            if (Inventory* inventory = Inventory::instance()) inventory->onItemAdded(element, true);
            gotoFrame(ch, kFoundFrame);
            ch->set_event_callback(nullptr);
            break;
        case app::kElementMinilevelDoor:
            openDoor(element);
            break;
        case app::kElementUseTarget:
            if (!useTarget(element, ch)) return true;
            break;
        default:
            return false;
    }
    // Reached only by the cases that broke: a taken object, a picked-up item without a script, a
    // door, or a served use target.
    runClickScript(element);
    return true;
}

// An object to find; false when the press took nothing (and must do nothing more).
bool HiddenLevel::takeObject(BaseElement* element, flash::character* ch) {
    // No object can be taken while the cursor carries an item. Outside debug mode, an object whose
    // panel entry is hidden is a wrong click.
    MouseCursor* cursor = MouseCursor::instance();
    if (cursor && cursor->clipMode() == MouseCursor::kModeCarried) return false;
    if (!debugMode()) {
        MainPanel* panel = MainPanel::instance();
        MainPanel::NotificationElement* entry = panel ? panel->findEntry(element->getName()) : nullptr;
        if (entry && !panel->isEntryVisible(entry)) {
            wrongClick();
            return false;
        }
    }
    if (app::GameServices* game = gameServices()) game->resetTimer();
    // A plain hidden object flies to the panel through the script, while a staying one gets an
    // animation flight in the scene.
    if (element->getKind() != app::kElementStaying) {
        flyToMainPanel(element);
    } else {
        if (FlyElementsManager* flights = FlyElementsManager::instance()) flights->addAnimFly(ch, false);
        // No flight to the panel counts its row down: the level does, or the row would go on
        // asking for an object already found.
        if (MainPanel* panel = MainPanel::instance()) panel->releaseEntry(element->getName());
    }
    gotoFrame(ch, kFoundFrame);
    setLoops(ch, 0);
    consoleLine("click hid");
    setPlaying(ch, true);
    ch->set_event_callback(nullptr);
    // Each take adds one; completion compares this with m_objectCount.
    ++m_foundCount;
    return true;
}

// A use-item target; false while the cursor carries nothing or another item (the press is
// taken all the same, silently).
bool HiddenLevel::useTarget(BaseElement* element, flash::character* ch) {
    // It matches by name, comparing the carried element's name with the target name. A served
    // target drops its callback, lowers the remaining count and turns in a flight.
    MouseCursor* cursor = MouseCursor::instance();
    if (!cursor || !cursor->connectedElement()) return false;
    if (cursor->connectedName() != element->getTargetName()) return false;
    if (app::GameServices* game = gameServices()) game->resetTimer();
    ch->set_event_callback(nullptr);
    --m_useTargetCount;
    if (FlyElementsManager* flights = FlyElementsManager::instance()) flights->addTurnFly(ch, true, false);
    return true;
}

// The cursor is converted from pixels to twips, and each live target's bound is mapped through its
// parent's world matrix, so both are tested in world twips. With no targets left it answers false
// at once.
bool HiddenLevel::useTargetUnderCursor() const {
    MouseCursor* cursor = MouseCursor::instance();
    if (!cursor || m_useTargetCount == 0) return false;
    const float x = static_cast<float>(cursor->x()) * flash::twips_per_pixel;
    const float y = static_cast<float>(cursor->y()) * flash::twips_per_pixel;
    for (BaseElement* element : m_elements) {
        if (element->getKind() != app::kElementUseTarget) continue;
        flash::character* target = element->getCharacter();
        // A served target has let its callback go.
        if (!target || !target->get_event_callback()) continue;
        // The bound is in the parent's frame.
        flash::character* parent = target->get_parent();
        if (!parent) continue;
        flash::rect bound;
        target->get_bound(&bound);
        parent->get_world_matrix().transform(&bound);
        if (bound.point_test(x, y)) return true;
    }
    return false;
}

// The door opens its minilevel, found by the target name, only if that minilevel is neither
// complete nor already open.
void HiddenLevel::openDoor(BaseElement* element) {
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->setOverBlocked(false);
    if (app::GameServices* game = gameServices()) game->resetTimer();
    BaseLevel* minilevel = minilevelNamed(element->getTargetName());
    if (minilevel && !minilevel->isComplete() && !minilevel->isVisible()) minilevel->enterMinilevel();
}

// If the element has no roll script, the over-block is lifted. Hidden objects always lift it; open
// animations and doors block while hovered; any other kind reports the event as not taken.
bool HiddenLevel::onRoll(BaseElement* element, flash::character* ch, int eventCode) {
    const bool over = eventCode == flash::HOST_EVENT_ROLL_OVER;
    MouseCursor* cursor = MouseCursor::instance();
    if (!element->runScript(over ? eiRollOver : eiRollOut) && cursor) cursor->setOverBlocked(false);
    switch (element->getKind()) {
        case app::kElementHidden:
            if (cursor) cursor->setOverBlocked(false);
            // The found frame as a preview, while the object can still be found.
            if (ch->get_event_callback() && debugMode()) gotoFrame(ch, over ? kFoundFrame : kIdleFrame);
            return true;
        case app::kElementOpenAnimation:
        case app::kElementMinilevelDoor:
            if (cursor) cursor->setOverBlocked(over);
            return true;
        default:
            return false;
    }
}

// Without a script state nothing flies, and the panel entry of a plain hidden object is then not
// counted down here.
void HiddenLevel::flyToMainPanel(BaseElement* element) {
    if (!currentScriptState()) return;
    script::Function<void> fly;
    fly.bind(kFlyFunction);
    fly(element);
}

// The base's answer is returned unchanged; a mouse press during a flight only asks the flight
// manager to keep blocking.
bool HiddenLevel::onInputEvent(InputEvent* event) {
    const bool taken = BaseLevel::onInputEvent(event);
    FlyElementsManager* flights = FlyElementsManager::instance();
    if (event && event->type == MOUSE_PRESSED && flights && flights->isBusy()) flights->continueBlocking();
    return taken;
}

// Only a click of the labels scan code is taken; any other key goes on to other handlers.
bool HiddenLevel::onKey(KeyEvent* event) {
    if (!event || event->type != KEY_CLICKED || event->scanCode != kLabelsScanCode) return false;
    toggleLabels();
    return true;
}

// Outside debug mode every label is hidden; in debug mode each one flips, so a shown label hides
// and a hidden one shows.
void HiddenLevel::toggleLabels() {
    const bool debug = debugMode();
    for (BaseElement* element : m_elements) {
        auto* hidden = dynamic_cast<HiddenElement*>(element);
        flash::edit_text_character* field = hidden ? hidden->label() : nullptr;
        if (!field) continue;
        field->set_visible(debug && !field->get_visible());
    }
}

// ---- HiddenLevel: frame, completion, hint, skip --------------------------------------------

void HiddenLevel::update(float dt) {
    // Play time stops once the count is complete. For example, with 8 objects and 3 found, the
    // first line reads "remained objects: 5", clamped at 0 if more are counted as found.
    BaseLevel::update(dt);
    if (isRetired()) return;
    if (!completeByCount()) m_playTime += dt;
    // The debug lines are kept only in debug mode: no text is made for them otherwise.
    app::GameServices* game = gameServices();
    if (game && debugMode()) {
        const int remained = m_objectCount - m_foundCount;
        game->setDebugText(kRemainedLine, "remained objects: " + std::to_string(remained > 0 ? remained : 0));
        char text[64];
        std::snprintf(text, sizeof text, "time: %.2f", static_cast<double>(m_playTime));
        game->setDebugText(kTimeLine, text);
    }
    // Use targets are updated only while some remain unserved.
    if (m_useTargetCount != 0) updateUseTargets();
}

// A level with no objects completes by count only through a forced win; otherwise every object
// must be found.
bool HiddenLevel::completeByCount() const {
    return (m_forcedWin && m_objectCount == 0) || (m_objectCount != 0 && m_objectCount == m_foundCount);
}

// An unserved target stays hidden unless the carried clip has its target name. It shows within
// half that clip's width of world translation, and its alpha is kProximityAlpha divided by the
// distance in pixels, so it grows as the item nears.
void HiddenLevel::updateUseTargets() {
    MouseCursor* cursor = MouseCursor::instance();
    app::CarriedElement* held = cursor ? cursor->connectedElement() : nullptr;
    flash::character* heldClip = held ? held->carriedClip() : nullptr;
    for (BaseElement* element : m_elements) {
        if (element->getKind() != app::kElementUseTarget) continue;
        flash::character* target = element->getCharacter();
        if (!target || !target->get_event_callback()) continue;
        if (!heldClip || heldClip->get_name() != element->getTargetName().c_str()) {
            target->set_visible(false);
            continue;
        }
        const flash::matrix a = target->get_world_matrix();
        const flash::matrix b = heldClip->get_world_matrix();
        const float d = std::hypot(a.m_[0][2] - b.m_[0][2], a.m_[1][2] - b.m_[1][2]);
        target->set_visible(d <= heldClip->get_width() * 0.5f);
        const float alpha = kProximityAlpha / (d * flash::pixels_per_twip);
        flash::cxform colour = target->get_cxform();
        // Right over the target the distance is 0: shown in full, not left transparent.
        colour.m_[kAlpha][0] = std::isfinite(alpha) ? alpha : kProximityAlpha;
        target->set_cxform(colour);
    }
}

// True when every minilevel is complete and closed; null entries are ignored, and no minilevels
// also gives true.
bool HiddenLevel::minilevelsDone() const {
    for (BaseLevel* minilevel : m_minilevels)
        if (minilevel && (!minilevel->isComplete() || minilevel->isVisible())) return false;
    return true;
}

// Animation blocks completion. Script-driven levels finish by a forced win, or by the script
// result together with finished minilevels. Otherwise a forced empty level needs only its
// minilevels; a normal one needs every object found, no flight left and finished minilevels.
bool HiddenLevel::isComplete() {
    if (anyFlag(kFlagAnimating)) return false;
    const bool done = minilevelsDone();
    if (anyFlag(kFlagScriptUpdate) && !anyFlag(kFlagNoScriptWin)) {
        if (m_forcedWin) return true;
        return anyFlag(kFlagScriptResult) && done;
    }
    if (m_forcedWin && m_objectCount == 0) return done;
    const FlyElementsManager* flights = FlyElementsManager::instance();
    return m_objectCount == m_foundCount && (!flights || flights->count() == 0) && done;
}

// Minilevels win first. Only visible hidden and open-animation clips are finished and made
// unclickable, and the found count is set to the object total so the count check holds.
void HiddenLevel::forceWin() {
    for (BaseLevel* minilevel : m_minilevels)
        if (minilevel) minilevel->forceWin();
    for (BaseElement* element : m_elements) {
        const int kind = element->getKind();
        if (kind != app::kElementHidden && kind != app::kElementOpenAnimation) continue;
        flash::character* ch = findCharacter(element->getName(), true);
        if (!ch || !ch->get_visible()) continue;
        if (kind == app::kElementHidden)
            gotoFrame(ch, kFoundFrame);
        else
            setPlaying(ch, true);
        ch->set_event_callback(nullptr);
    }
    m_forcedWin = true;
    m_foundCount = m_objectCount;
}

// An open minilevel's hint comes first. Script-driven levels ask "<name>_on_hint", falling back to
// the common hint when it is missing or answers 0; an answer of 1 means the script gave the hint.
bool HiddenLevel::hint() {
    if (openMinilevelHinted()) return true;
    if (anyFlag(kFlagScriptUpdate)) {
        int result = 0;
        if (!askScript(m_name + "_on_hint", result) || result == 0) askScript(kCommonHint, result);
        if (result == 1) return true;
    }
    flash::root* root = getRoot();
    flash::sprite_instance* movie = root ? root->get_root_sprite() : nullptr;
    if (!movie) return false;
    MainPanel* panel = MainPanel::instance();
    // The first hintable element whose panel entry is not hidden, and whose clip is still
    // clickable and visible, gets the effect at its world position converted to pixels.
    for (BaseElement* element : m_elements) {
        const int kind = element->getKind();
        if (kind != app::kElementHidden && kind != app::kElementStaying &&
            kind != app::kElementInventoryOnCursor)
            continue;
        MainPanel::NotificationElement* entry = panel ? panel->findEntry(element->getName()) : nullptr;
        if (entry && !panel->isEntryVisible(entry)) continue;
        flash::character* ch = flash::find_descendant(movie, element->getName().c_str());
        if (!ch || !ch->get_event_callback() || !ch->get_visible()) continue;
        const flash::matrix world = ch->get_world_matrix();
        if (particle::fxParticleEffectMgr* effects = particle::fxParticleEffectMgr::instance())
            effects->startEffect(world.m_[0][2] * flash::pixels_per_twip, world.m_[1][2] * flash::pixels_per_twip, kHintEffect,
                                 false, true);
        return true;
    }
    return false;
}

// An open minilevel's skip comes first. Otherwise only an answer of 1 from "<name>_ON_SKIP" skips;
// a missing function is logged and refuses the skip.
bool HiddenLevel::skip() {
    if (openMinilevelSkipped()) return true;
    int result = 0;
    if (!askScript(m_name + "_ON_SKIP", result)) {
        Tov::LogLine("ERROR") << "No ON_SKIP handler in " << m_name;
        return false;
    }
    return result == 1;
}
