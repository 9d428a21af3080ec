// The application's script functions: the wrong-click counter, the fades and the activation
// script. Each is a thin wrapper over the application's own method and returns no values.
#include <string>

#include "app/application.h"
#include "script/script_call.h"
#include "script/script_registry.h"

namespace {

Application* app() { return Application::instance(); }

void addWrongClick() {
    if (Application* a = app()) a->applyOverclickPenalty();
}

void retWrongClick() {
    if (Application* a = app()) a->wrongClicks().restore();
}

void resetWrongClick() {
    if (Application* a = app()) a->resetTimer();
}

void setFuncOnActivate(const std::string& script) {
    if (Application* a = app()) a->setOnActivateScript(script);
}

void setNeedFade(bool enabled) {
    if (Application* a = app()) a->fades().setEnabled(enabled);
}

void startFadeIn() {
    if (Application* a = app()) a->startFadeIn();
}

void startFadeOut() {
    if (Application* a = app()) a->startFadeOut();
}

void setFadeCbScript(const std::string& script) {
    if (Application* a = app()) a->fades().setScript(script);
}

using ScriptBinding::scriptCall;

const ScriptFunctionRegistration kFunctions[] = {
    {"add_wrong_click", scriptCall<&addWrongClick>},
    {"ret_wrong_click", scriptCall<&retWrongClick>},
    {"reset_wrong_click", scriptCall<&resetWrongClick>},
    {"set_func_on_activate", scriptCall<&setFuncOnActivate>},
    {"set_need_fade", scriptCall<&setNeedFade>},
    {"start_fade_in", scriptCall<&startFadeIn>},
    {"start_fade_out", scriptCall<&startFadeOut>},
    {"set_fade_cb_script", scriptCall<&setFadeCbScript>},
};

}  // namespace

// Referenced by the application's own file, so that this one (and its registrations) is linked
// wherever the application is.
bool linkApplicationScriptFunctions() { return sizeof(kFunctions) > 0; }
