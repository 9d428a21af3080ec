// The script class "BaseLevel".
#include <lua.hpp>
#include <optional>
#include <string>

#include "levels/base/base_element.h"
#include "levels/base/base_level.h"
#include "script/script_binding.h"
#include "script/script_method.h"

namespace {

using ScriptBinding::ClassDescriptor;

BaseElement* levelGetElementByName(BaseLevel* level, const std::optional<std::string>& name) {
    return level && name ? level->getElementByName(*name) : nullptr;
}

// setScriptOnFade(level, text, id): ids other than 0 and 1 are refused.
void levelSetScriptOnFade(BaseLevel& level, const std::string& text, int id) {
    level.setFadeScript(id, text);
}

// scale(level, s, centre x, centre y): the three-argument form of the overloaded scale.
void levelScale(BaseLevel& level, float s, float centreX, float centreY) { level.scale(s, centreX, centreY); }

void describeLevel(ClassDescriptor* cls) {
    using ScriptBinding::scriptMethod;
    ScriptBinding::addMethod(cls, "getElementByName", scriptMethod<&levelGetElementByName>);
    ScriptBinding::addMethod(cls, "setScriptOnFade", scriptMethod<&levelSetScriptOnFade>);
    ScriptBinding::addMethod(cls, "scale", scriptMethod<&levelScale>);
    ScriptBinding::addMethod(cls, "scaleAtTime", scriptMethod<&BaseLevel::scaleAtTime>);
    // setWinEffect(level, name): nil or empty means a win without effect and timers.
    ScriptBinding::addMethod(cls, "setWinEffect", scriptMethod<&BaseLevel::setWinEffect>);
    ScriptBinding::addMethod(cls, "getWinEffect", scriptMethod<&BaseLevel::getWinEffect>);
    ScriptBinding::addMethod(cls, "getName", scriptMethod<&BaseLevel::getName>);
}

// The class joins the registry before the state starts.
const ClassDescriptor* const kClasses[] = {BaseLevel::scriptClass()};

}  // namespace

ClassDescriptor* BaseLevel::scriptClass() {
    static ClassDescriptor cls;
    static ClassDescriptor* registered = [] {
        // The drawable base sits at the start of a level, so its methods take the same pointer.
        ScriptBinding::registerClass(&cls, "BaseLevel", BaseRender::scriptClass(), 0, sizeof(BaseLevel), nullptr);
        describeLevel(&cls);
        return &cls;
    }();
    return registered;
}
