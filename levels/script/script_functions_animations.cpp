// The script functions that make element transforms and start element animations: "ElementTransform",
// "set_anim", "set_anim_ex", "set_anim_new" and "set_color_anim". Each acts on the current level's
// element of the name it is given and does nothing when there is none.
#include <optional>
#include <string>

#include "flash/api/values.h"
#include "levels/base/base_element.h"
#include "levels/base/base_level.h"
#include "levels/script/script_function_support.h"
#include "script/script_call.h"
#include "script/script_registry.h"
#include "script/value_types.h"

namespace {

// set_anim_ex's flag bits: which parts of the target clip the animation takes.
constexpr int kAnimX = 1;
constexpr int kAnimY = 2;
constexpr int kAnimRotation = 4;
constexpr int kAnimScale = 8;

// ElementTransform(): a new transform with its defaults.
ElementTransform newTransform() { return ElementTransform(); }

// The element of that name in the current level (minilevels included), or null.
BaseElement* currentElement(const std::optional<std::string>& name) {
    BaseLevel* level = script_functions::currentLevel();
    return level && name ? level->getElementByName(*name) : nullptr;
}

// A record that starts from the clip as it is now; null for an element without a clip. A time
// that is not a finite number is 0, as every script number: it would never end otherwise.
ElementAnimation* startFromClip(BaseElement* element, float duration, const std::string& endScript) {
    flash::character* ch = element ? element->getCharacter() : nullptr;
    if (!ch) return nullptr;
    auto* animation = new ElementAnimation();
    animation->startMatrix = ch->get_matrix();
    animation->startColour = ch->get_cxform();
    animation->duration = flash::finite_or_zero(duration);
    animation->endScript = endScript;
    return animation;
}

// A record that starts from the clip as it is now and aims where it stands: the caller adds the
// change it plays.
ElementAnimation* startInPlace(BaseElement* element, float duration, const std::string& endScript) {
    ElementAnimation* animation = startFromClip(element, duration, endScript);
    if (animation) animation->targetMatrix = animation->startMatrix;
    return animation;
}

using ElementName = std::optional<std::string>;

// set_anim(element, target element, time, end script): toward the target clip's place.
void setAnim(const ElementName& elementName, const ElementName& targetName, float duration,
             const std::string& endScript) {
    BaseElement* element = currentElement(elementName);
    BaseElement* target = currentElement(targetName);
    flash::character* targetClip = target ? target->getCharacter() : nullptr;
    if (!targetClip) return;
    ElementAnimation* animation = startFromClip(element, duration, endScript);
    if (!animation) return;
    animation->targetMatrix = targetClip->get_matrix();
    animation->deltasFromTarget = true;
    animation->dx = animation->targetMatrix.m_[0][2] - animation->startMatrix.m_[0][2];
    animation->dy = animation->targetMatrix.m_[1][2] - animation->startMatrix.m_[1][2];
    element->addAnimation(animation);
}

// set_anim_ex(element, target element, flags, time, end script): the parts the flags name.
void setAnimEx(const ElementName& elementName, const ElementName& targetName, int flags, float duration,
               const std::string& endScript) {
    BaseElement* element = currentElement(elementName);
    BaseElement* target = currentElement(targetName);
    flash::character* targetClip = target ? target->getCharacter() : nullptr;
    if (!targetClip) return;
    ElementAnimation* animation = startFromClip(element, duration, endScript);
    if (!animation) return;
    const flash::matrix& to = targetClip->get_matrix();
    animation->targetMatrix = to;
    if (flags & kAnimX) animation->dx = to.m_[0][2] - animation->startMatrix.m_[0][2];
    if (flags & kAnimY) animation->dy = to.m_[1][2] - animation->startMatrix.m_[1][2];
    if (flags & kAnimRotation) animation->rotationDelta = to.get_rotation();
    if (flags & kAnimScale) animation->scaleDelta = to.get_x_scale();
    element->addAnimation(animation);
}

// set_anim_new(element, dx, dy, degrees, scale delta, time, end script): a move by pixels.
void setAnimNew(const ElementName& elementName, float dx, float dy, float degrees, float scaleDelta,
                float duration, const std::string& endScript) {
    BaseElement* element = currentElement(elementName);
    ElementAnimation* animation = startInPlace(element, duration, endScript);
    if (!animation) return;
    animation->dx = flash::finite_or_zero(dx * flash::twips_per_pixel);
    animation->dy = flash::finite_or_zero(dy * flash::twips_per_pixel);
    animation->rotationDelta = flash::finite_or_zero(degrees * kScriptRadiansPerDegree);
    animation->scaleDelta = flash::finite_or_zero(scaleDelta);
    element->addAnimation(animation);
}

// set_color_anim(element, red, green, blue, alpha, time, end script): toward those multipliers.
void setColorAnim(const ElementName& elementName, float red, float green, float blue, float alpha,
                  float duration, const std::string& endScript) {
    BaseElement* element = currentElement(elementName);
    ElementAnimation* animation = startInPlace(element, duration, endScript);
    if (!animation) return;
    const float multipliers[] = {red, green, blue, alpha};
    for (int channel = 0; channel < 4; ++channel) {
        animation->targetColour.m_[channel][0] = flash::finite_or_zero(multipliers[channel]);
        animation->targetColour.m_[channel][1] = 0.0f;
    }
    animation->colourAnimation = true;
    element->addAnimation(animation);
}

using ScriptBinding::scriptCall;

const ScriptFunctionRegistration kFunctions[] = {
    {"ElementTransform", scriptCall<&newTransform>}, {"set_anim", scriptCall<&setAnim>},
    {"set_anim_ex", scriptCall<&setAnimEx>},         {"set_anim_new", scriptCall<&setAnimNew>},
    {"set_color_anim", scriptCall<&setColorAnim>},
};

}  // namespace
