// The script class "MsgBox" (its "show" runs a script text when the box is answered) and the
// function "msgbox".
#include <lua.hpp>
#include <string>

#include "screens/msg_box.h"
#include "script/script_binding.h"
#include "script/script_method.h"
#include "script/script_registry.h"

namespace {

using ScriptBinding::ClassDescriptor;

// show(box, type, textId, script)
void msgBoxShow(MsgBox* box, int type, const std::string& textId, const std::string& script) {
    if (box) box->showWithScript(type, textId, script);
}

void describeMsgBox(ClassDescriptor* cls) {
    ScriptBinding::addMethod(cls, "show", ScriptBinding::scriptMethod<&msgBoxShow>);
}

// msgbox(): the one message box, by reference.
const ScriptFunctionRegistration kFunctions[] = {{"msgbox", ScriptBinding::scriptCall<&MsgBox::instance>}};

// Registered from the start, not only once a box exists: scripts loaded first still see it.
const ClassDescriptor* const kClass = MsgBox::scriptClass();

}  // namespace

ClassDescriptor* MsgBox::scriptClass() {
    static ClassDescriptor cls;
    static ClassDescriptor* registered = [] {
        // Script objects of the box are only ever handles: the script never owns it.
        ScriptBinding::registerClass(&cls, "MsgBox", BaseRender::scriptClass(), 0, sizeof(MsgBox), nullptr);
        describeMsgBox(&cls);
        return &cls;
    }();
    return registered;
}
