// The script class "Profiles" (the current profile's free-form keys) and the function "profile".
#include <lua.hpp>
#include <optional>
#include <string>

#include "app/profiles.h"
#include "script/script_binding.h"
#include "script/script_method.h"
#include "script/script_registry.h"

namespace {

using ScriptBinding::ClassDescriptor;

// get(key): the key's value, or nil when the current profile has no file.
std::optional<std::string> profileGet(Profiles* profiles, const std::optional<std::string>& key) {
    if (!profiles || !key) return std::nullopt;
    return profiles->getKey(*key);
}

// set(key, value): writes the key into the current profile's file.
void profileSet(Profiles* profiles, const std::optional<std::string>& key, const std::string& value) {
    if (profiles && key) profiles->setKey(*key, value);
}

void describeProfiles(ClassDescriptor* cls) {
    ScriptBinding::addMethod(cls, "get", ScriptBinding::scriptMethod<&profileGet>);
    ScriptBinding::addMethod(cls, "set", ScriptBinding::scriptMethod<&profileSet>);
}

// profile(): the one Profiles object, by reference.
const ScriptFunctionRegistration kFunctions[] = {{"profile", ScriptBinding::scriptCall<&Profiles::instance>}};

}  // namespace

ClassDescriptor* Profiles::scriptClass() {
    static ClassDescriptor cls;
    static ClassDescriptor* registered = [] {
        registerClass(&cls, "Profiles", nullptr, 0, sizeof(Profiles), nullptr);
        describeProfiles(&cls);
        return &cls;
    }();
    return registered;
}
