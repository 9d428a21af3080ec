// The script classes "BaseElement" and "ElementTransform", the element script constants and the
// four animation functions.
#include <cmath>
#include <lua.hpp>
#include <optional>
#include <string>

#include "app/game_layers.h"
#include "flash/api/clips.h"
#include "levels/base/base_element.h"
#include "levels/base/base_level.h"
#include "script/script_binding.h"
#include "script/script_method.h"
#include "script/script_registry.h"
#include "script/value_types.h"

namespace {

using ScriptBinding::ClassDescriptor;

constexpr float kRadiansPerDegree = 0.017453292f;

// set_anim_ex's flag bits: which parts of the target clip the animation takes.
constexpr int kAnimX = 1;
constexpr int kAnimY = 2;
constexpr int kAnimRotation = 4;
constexpr int kAnimScale = 8;

// setEventListener(element, id, text): false for an id outside 0 to 5.
bool elementSetEventListener(BaseElement* element, int id, const std::string& text) {
    return element && element->setScriptCallback(id, text);
}

void elementAddTransform(BaseElement* element, const ElementTransform* transform) {
    if (element && transform) element->addTransform(*transform);
}

// scale(element, s): scale s on both axes, no rotation.
void elementScale(BaseElement& element, float s) {
    flash::character* ch = element.getCharacter();
    if (!ch) return;
    flash::matrix matrix = ch->get_matrix();
    matrix.set_scale_rotation(s, s, 0.0f);
    ch->set_matrix(matrix);
}

float elementGetScale(BaseElement* element) {
    flash::character* ch = element ? element->getCharacter() : nullptr;
    return ch ? ch->get_world_matrix().get_x_scale() : 0.0f;
}

float elementGetRotate(BaseElement* element) {
    flash::character* ch = element ? element->getCharacter() : nullptr;
    return ch ? ch->get_matrix().get_rotation() : 0.0f;
}

// rotate(element, degrees): the x scale on both axes, the angle as given.
void elementRotate(BaseElement& element, float degrees) {
    flash::character* ch = element.getCharacter();
    if (!ch) return;
    const float angle = degrees * kRadiansPerDegree;
    flash::matrix matrix = ch->get_matrix();
    const float s = matrix.get_x_scale();
    matrix.set_scale_rotation(s, s, angle);
    ch->set_matrix(matrix);
}

Vec2 elementGetPos(BaseElement* element) {
    flash::character* ch = element ? element->getCharacter() : nullptr;
    Vec2 position;
    if (ch) {
        const flash::matrix world = ch->get_world_matrix();
        position.x = world.m_[0][2] * flash::pixels_per_twip;
        position.y = world.m_[1][2] * flash::pixels_per_twip;
    }
    return position;
}

void elementSetPos(BaseElement* element, const Vec2* position) {
    flash::character* ch = element ? element->getCharacter() : nullptr;
    if (!ch || !position) return;
    flash::matrix matrix = ch->get_matrix();
    matrix.m_[0][2] = flash::finite_or_zero(position->x * flash::twips_per_pixel);
    matrix.m_[1][2] = flash::finite_or_zero(position->y * flash::twips_per_pixel);
    ch->set_matrix(matrix);
}

void describeElement(ClassDescriptor* cls) {
    using ScriptBinding::scriptMethod;
    ScriptBinding::addMethod(cls, "setEventListener", scriptMethod<&elementSetEventListener>);
    ScriptBinding::addMethod(cls, "getNameChar", scriptMethod<&BaseElement::getName>);
    ScriptBinding::addMethod(cls, "getName", scriptMethod<&BaseElement::getName>);
    ScriptBinding::addMethod(cls, "addTransform", scriptMethod<&elementAddTransform>);
    ScriptBinding::addMethod(cls, "clearTransforms", scriptMethod<&BaseElement::clearTransforms>);
    ScriptBinding::addMethod(cls, "scale", scriptMethod<&elementScale>);
    ScriptBinding::addMethod(cls, "getScale", scriptMethod<&elementGetScale>);
    ScriptBinding::addMethod(cls, "getRotate", scriptMethod<&elementGetRotate>);
    ScriptBinding::addMethod(cls, "rotate", scriptMethod<&elementRotate>);
    ScriptBinding::addMethod(cls, "getPos", scriptMethod<&elementGetPos>);
    ScriptBinding::addMethod(cls, "setPos", scriptMethod<&elementSetPos>);
    ScriptBinding::addMethod(cls, "setEffect", scriptMethod<&BaseElement::setEffect>);
}

// ElementTransform(): a new transform with its defaults.
ElementTransform newTransform() { return ElementTransform(); }

void transformTranslate(ElementTransform* transform, const Vec2* delta) {
    if (!transform || !delta) return;
    transform->deltaX = flash::finite_or_zero(delta->x * flash::twips_per_pixel);
    transform->deltaY = flash::finite_or_zero(delta->y * flash::twips_per_pixel);
}

void transformTranslateTo(ElementTransform* transform, const Vec2* target) {
    if (!transform || !target) return;
    transform->targetMatrix.m_[0][2] = flash::finite_or_zero(target->x * flash::twips_per_pixel);
    transform->targetMatrix.m_[1][2] = flash::finite_or_zero(target->y * flash::twips_per_pixel);
    transform->setFlag(ElementTransform::kAbsoluteTarget, true);
}

template <float (ElementTransform::*Field)[3]>
void getVector(lua_State* L, void* object) {
    const float* v = static_cast<ElementTransform*>(object)->*Field;
    ScriptBinding::pushCopy(L, Vec3{v[0], v[1], v[2]});
}

template <float (ElementTransform::*Field)[3]>
void setVector(lua_State* L, void* object, int index) {
    const Vec3* value = ScriptBinding::getArg<Vec3>(L, index);
    if (!value) return;
    float* v = static_cast<ElementTransform*>(object)->*Field;
    v[0] = value->x;
    v[1] = value->y;
    v[2] = value->z;
}

void describeTransform(ClassDescriptor* cls) {
    ScriptBinding::addMethod(cls, "translate", ScriptBinding::scriptMethod<&transformTranslate>);
    ScriptBinding::addMethod(cls, "translateTo", ScriptBinding::scriptMethod<&transformTranslateTo>);
    ScriptBinding::addProperty(cls, "mAcceleration", getVector<&ElementTransform::mAcceleration>,
                               setVector<&ElementTransform::mAcceleration>);
    ScriptBinding::addProperty(cls, "mSpeed", getVector<&ElementTransform::mSpeed>,
                               setVector<&ElementTransform::mSpeed>);
}

// The element of that name in the current level (minilevels included), or null.
BaseElement* currentElement(const std::optional<std::string>& name) {
    auto* level = dynamic_cast<BaseLevel*>(app::currentLevel(false));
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
    ElementAnimation* animation = startFromClip(element, duration, endScript);
    if (!animation) return;
    animation->targetMatrix = animation->startMatrix;
    animation->dx = flash::finite_or_zero(dx * flash::twips_per_pixel);
    animation->dy = flash::finite_or_zero(dy * flash::twips_per_pixel);
    animation->rotationDelta = flash::finite_or_zero(degrees * kRadiansPerDegree);
    animation->scaleDelta = flash::finite_or_zero(scaleDelta);
    element->addAnimation(animation);
}

// set_color_anim(element, red, green, blue, alpha, time, end script): toward those multipliers.
void setColorAnim(const ElementName& elementName, float red, float green, float blue, float alpha,
                  float duration, const std::string& endScript) {
    BaseElement* element = currentElement(elementName);
    ElementAnimation* animation = startFromClip(element, duration, endScript);
    if (!animation) return;
    animation->targetMatrix = animation->startMatrix;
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

const ScriptConstantRegistration kConstants[] = {
    {"eiLeftClick", eiLeftClick}, {"eiRightClick", eiRightClick}, {"eiRollOver", eiRollOver},
    {"eiRollOut", eiRollOut},     {"eiPlayingEnd", eiPlayingEnd}, {"eiUpdate", eiUpdate},
    {"fsFadeIn", fsFadeIn},       {"fsFadeOut", fsFadeOut},
};

// The classes join the registry before the state starts.
const ClassDescriptor* const kClasses[] = {BaseElement::scriptClass(), ElementTransform::scriptClass()};

// The cursor reads the elements scripts hand it through this.
app::CarriedElement* readCarriedElement(lua_State* L, int index) { return ScriptBinding::getArg<BaseElement>(L, index); }
const bool kReaderInstalled = (app::setCarriedElementReader(&readCarriedElement), true);

}  // namespace

ClassDescriptor* BaseElement::scriptClass() {
    static ClassDescriptor cls;
    static ClassDescriptor* registered = [] {
        // Elements stay owned by their level: scripts only ever hold handles.
        ScriptBinding::registerClass(&cls, "BaseElement", nullptr, 0, sizeof(BaseElement), nullptr);
        describeElement(&cls);
        return &cls;
    }();
    return registered;
}

ClassDescriptor* ElementTransform::scriptClass() {
    static ClassDescriptor cls;
    static ClassDescriptor* registered =
        ScriptBinding::defineClass<ElementTransform>(cls, "ElementTransform", nullptr, describeTransform);
    return registered;
}
