// The element functions of the level scripts: thin script entries over the native functions of
// script_functions_elements.h.
#include "levels/script/script_functions_elements.h"

#include "app/mouse_cursor.h"
#include "core/log_stream.h"
#include "flash/api/clips.h"
#include "levels/base/base_element.h"
#include "levels/base/base_level.h"
#include "levels/script/script_functions_clips.h"
#include "script/console_sink.h"
#include "script/script_call.h"
#include "script/script_registry.h"

namespace script_functions {

namespace {

// A name that findElement does not resolve makes the call do nothing, with no log line and no
// console message.
void setScript(const std::string& name, int eventId, const std::string& script) {
    if (BaseElement* element = findElement(name)) element->setScriptCallback(eventId, script);
}

// The current level's minilevels of that name, in slot order; `visit` answers whether to go on.
template <class Visit>
void forMinilevelsNamed(const std::string& minilevel, Visit visit) {
    BaseLevel* level = currentLevel();
    if (!level) return;
    // Every slot from 0 upward is visited and empty slots are skipped. Several slots can share a
    // name, so a visitor that always returns true reaches each of them, and one that returns false
    // stops at the first match.
    for (int slot = 0; slot < BaseLevel::kMaxMinilevels; ++slot) {
        BaseLevel* child = level->getMinilevel(slot);
        if (child && child->getName() == minilevel && !visit(child)) return;
    }
}

BaseElement* addScriptElement(BaseLevel* level, const std::string& name) {
    // The element is created with kind app::kElementScriptObject and an empty third argument. This
    // function keeps no pointer to it other than the one it returns.
    auto* element = new BaseElement(app::kElementScriptObject, name, "");
    level->addElement(element);
    return element;
}

// A clip missing from a level that exists is reported; without a level the call is silent.
void reportMissingClip(const std::string& path, const char* function) {
    // The line has the script function name, a space, the path and then " not found", e.g.
    // "set_element_visible door not found".
    if (currentLevel()) Tov::LogLine("ERROR") << function << " " << path << " not found";
}

}  // namespace

void setCallbackForElement(const std::string& element, const std::string& script) {
    // The left-click and right-click variants differ only in the event id passed to
    // setScriptCallback.
    setScript(element, eiLeftClick, script);
}

void setCallbackForElementRClick(const std::string& element, const std::string& script) {
    setScript(element, eiRightClick, script);
}

void setCallbackForElementEx(const std::string& element, const std::string& script, const std::string& minilevel) {
    // The visitor always returns true, so every minilevel of that name gets the script; a
    // minilevel that lacks the element is skipped without a report.
    forMinilevelsNamed(minilevel, [&](BaseLevel* child) {
        if (BaseElement* found = child->getElementByName(element)) found->setScriptCallback(eiLeftClick, script);
        return true;
    });
}

void setElementVisible(const std::string& path, bool visible) {
    if (flash::character* ch = findClip(path))
        ch->set_visible(visible);
    else
        reportMissingClip(path, "set_element_visible");
}

void activateElement(const std::string& path, bool active) {
    // Without a level the call returns before any lookup, so the not-found console line appears
    // only while a level exists.
    if (!currentLevel()) return;
    flash::character* found = findClip(path);
    if (!found) {
        script::consolePrint(("activate_element: not found " + path).c_str());
        return;
    }
    if (!active) {
        // Deactivation only clears the callback; no roll-out is sent, even when the mouse is over
        // the clip.
        found->set_event_callback(nullptr);
        return;
    }
    // The roll-over reaches the level, whose handling may drop the clip.
    flash::smart_ptr<flash::character> ch(found);
    // ch holds a reference until the function returns, so a clip that the level drops while
    // handling the event is not freed while on_event is still running.
    ch->set_event_callback(&BaseLevel::levelEventCallback);
    if (ch->is_mouse_over()) ch->on_event(flash::event_id(flash::event_id::ROLL_OVER));
}

bool canBeHinted(const std::string& path) {
    flash::character* ch = findClip(path);
    if (!ch || !ch->get_visible()) return false;
    // Only the clip and its root movie are checked for visibility, not the parents in between; if
    // as_character returns null, the answer is false.
    const flash::character* root = flash::as_character(ch->get_root_movie());
    return root && root->get_visible();
}

BaseElement* createScriptElement(const std::string& name) {
    BaseLevel* level = currentLevel();
    return level ? addScriptElement(level, name) : nullptr;
}

BaseElement* createScriptElementEx(const std::string& name, const std::string& minilevel) {
    BaseElement* made = nullptr;
    forMinilevelsNamed(minilevel, [&](BaseLevel* child) {
        made = addScriptElement(child, name);
        // Returning false stops after the first matching slot, so later minilevels with the same
        // name get no element, and made stays null when nothing matches.
        return false;
    });
    return made;
}

void setElementEffect(const std::string& element, const std::string& effect) {
    if (BaseElement* found = findElement(element)) found->setEffect(effect);
}

void setElementAtCursor(const std::string& path) {
    flash::character* ch = findClip(path);
    // The missing clip is reported before the cursor is checked; if the clip exists but there is
    // no cursor, the call does nothing, silently.
    if (!ch) reportMissingClip(path, "set_element_at_cursor");
    MouseCursor* cursor = MouseCursor::instance();
    // The cursor position is in pixels and is scaled by twips_per_pixel, so x 10 becomes 10 ×
    // twips_per_pixel in setTranslation's units.
    if (ch && cursor) setTranslation(ch, cursor->x() * flash::twips_per_pixel, cursor->y() * flash::twips_per_pixel);
}

namespace {

using ScriptBinding::scriptCall;

// Each entry pairs a script name with the scriptCall wrapper of its native function. The array is
// never read here, so only the construction of each registration has an effect.
const ScriptFunctionRegistration kFunctions[] = {
    {"set_callback_for_element", scriptCall<&setCallbackForElement>},
    {"set_callback_for_element_r_click", scriptCall<&setCallbackForElementRClick>},
    {"set_callback_for_element_ex", scriptCall<&setCallbackForElementEx>},
    {"set_element_visible", scriptCall<&setElementVisible>},
    {"activate_element", scriptCall<&activateElement>},
    {"can_be_hinted", scriptCall<&canBeHinted>},
    {"create_script_element", scriptCall<&createScriptElement>},
    {"create_script_element_ex", scriptCall<&createScriptElementEx>},
    {"set_element_effect", scriptCall<&setElementEffect>},
    {"set_element_at_cursor", scriptCall<&setElementAtCursor>},
};

}  // namespace

}  // namespace script_functions
