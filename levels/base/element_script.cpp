// The script classes "BaseElement" and "ElementTransform" and the element script constants (the
// functions that make transforms and start animations are in levels/script).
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

// setEventListener(element, id, text): false for an id outside 0 to 5.
bool elementSetEventListener(BaseElement* element, int id, const std::string& text) {
    // A null element gives false; the check on the id's range is left to setScriptCallback.
    return element && element->setScriptCallback(id, text);
}

// A null element or transform leaves the element untouched.
void elementAddTransform(BaseElement* element, const ElementTransform* transform) {
    if (element && transform) element->addTransform(*transform);
}

// scale(element, s): scale s on both axes, no rotation.
void elementScale(BaseElement& element, float s) {
    flash::character* ch = element.getCharacter();
    if (!ch) return;
    flash::matrix matrix = ch->get_matrix();
    // This replaces the whole scale and rotation part. For example, a clip at 2 by 3 turned 45
    // degrees becomes s by s at angle 0.
    matrix.set_scale_rotation(s, s, 0.0f);
    ch->set_matrix(matrix);
}

float elementGetScale(BaseElement* element) {
    flash::character* ch = element ? element->getCharacter() : nullptr;
    // This reads the world x scale. A clip given scale(1) inside a parent scaled 2 reports 2, so
    // scale and getScale only agree under unscaled parents.
    return ch ? ch->get_world_matrix().get_x_scale() : 0.0f;
}

float elementGetRotate(BaseElement* element) {
    flash::character* ch = element ? element->getCharacter() : nullptr;
    // This is the local rotation as get_rotation gives it, while getScale reads the world matrix.
    return ch ? ch->get_matrix().get_rotation() : 0.0f;
}

// rotate(element, degrees): the x scale on both axes, the angle as given.
void elementRotate(BaseElement& element, float degrees) {
    flash::character* ch = element.getCharacter();
    if (!ch) return;
    const float angle = degrees * kScriptRadiansPerDegree;
    flash::matrix matrix = ch->get_matrix();
    // The x scale is kept on both axes, and the angle replaces the old one rather than adding to
    // it. For example, a clip at 2 by 3 becomes 2 by 2 at the new angle.
    const float s = matrix.get_x_scale();
    matrix.set_scale_rotation(s, s, angle);
    ch->set_matrix(matrix);
}

Vec2 elementGetPos(BaseElement* element) {
    flash::character* ch = element ? element->getCharacter() : nullptr;
    Vec2 position;
    if (ch) {
        const flash::matrix world = ch->get_world_matrix();
        // The world translation is converted from twips to pixels.
        position.x = world.m_[0][2] * flash::pixels_per_twip;
        position.y = world.m_[1][2] * flash::pixels_per_twip;
    }
    return position;
}

void elementSetPos(BaseElement* element, const Vec2* position) {
    flash::character* ch = element ? element->getCharacter() : nullptr;
    if (!ch || !position) return;
    flash::matrix matrix = ch->get_matrix();
    // This writes the local translation, while getPos reads the world one. Under a parent moved by
    // (100, 0) and otherwise untransformed, setPos(getPos()) shifts the clip 100 pixels further.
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

void transformTranslate(ElementTransform* transform, const Vec2* delta) {
    if (!transform || !delta) return;
    // This is a relative move in twips; it sets only the delta and leaves the target matrix and
    // flags as they were.
    transform->deltaX = flash::finite_or_zero(delta->x * flash::twips_per_pixel);
    transform->deltaY = flash::finite_or_zero(delta->y * flash::twips_per_pixel);
}

void transformTranslateTo(ElementTransform* transform, const Vec2* target) {
    if (!transform || !target) return;
    transform->targetMatrix.m_[0][2] = flash::finite_or_zero(target->x * flash::twips_per_pixel);
    transform->targetMatrix.m_[1][2] = flash::finite_or_zero(target->y * flash::twips_per_pixel);
    // Only the target's translation changes; the rest of targetMatrix is left as it was, and the
    // flag marks the target as absolute.
    transform->setFlag(ElementTransform::kAbsoluteTarget, true);
}

template <float (ElementTransform::*Field)[3]>
void getVector(lua_State* L, void* object) {
    // One template serves both vector fields through a pointer to a float[3] member. The script
    // gets a Vec3 built from the three floats, not the array itself, so changing the field needs
    // an assignment to the property.
    const float* v = static_cast<ElementTransform*>(object)->*Field;
    ScriptBinding::pushCopy(L, Vec3{v[0], v[1], v[2]});
}

template <float (ElementTransform::*Field)[3]>
void setVector(lua_State* L, void* object, int index) {
    const Vec3* value = ScriptBinding::getArg<Vec3>(L, index);
    // An argument that yields no Vec3 leaves the vector as it was.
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

// These are the names scripts use for the element constants, each bound to the value of the same
// name.
const ScriptConstantRegistration kConstants[] = {
    {"eiLeftClick", eiLeftClick}, {"eiRightClick", eiRightClick}, {"eiRollOver", eiRollOver},
    {"eiRollOut", eiRollOut},     {"eiPlayingEnd", eiPlayingEnd}, {"eiUpdate", eiUpdate},
    {"fsFadeIn", fsFadeIn},       {"fsFadeOut", fsFadeOut},
};

// The classes join the registry before the state starts.
const ClassDescriptor* const kClasses[] = {BaseElement::scriptClass(), ElementTransform::scriptClass()};

// The cursor reads the elements scripts hand it through this.
app::CarriedElement* readCarriedElement(lua_State* L, int index) { return ScriptBinding::getArg<BaseElement>(L, index); }
// The comma expression installs the reader during static initialisation and leaves a bool, so the
// call runs once as this file's statics are set up.
const bool kReaderInstalled = (app::setCarriedElementReader(&readCarriedElement), true);

}  // namespace

ClassDescriptor* BaseElement::scriptClass() {
    static ClassDescriptor cls;
    // The lambda initialises a static local, so it runs only on the first call, and C++ makes that
    // first initialisation thread-safe. The kClasses array makes that first call during static
    // initialisation.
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
    // defineClass registers ElementTransform and describes it through describeTransform, once, on
    // the first call.
    static ClassDescriptor* registered =
        ScriptBinding::defineClass<ElementTransform>(cls, "ElementTransform", nullptr, describeTransform);
    return registered;
}
