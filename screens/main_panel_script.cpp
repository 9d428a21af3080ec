// The script class "MainPanel" (a "BaseRender") and the functions "getMainPanel", "main_panel"
// and "hide_main_panel_msg".
#include <lua.hpp>
#include <string>

#include "flash/api/clips.h"
#include "screens/main_panel.h"
#include "script/script_binding.h"
#include "script/script_method.h"
#include "script/script_registry.h"

namespace {

using ScriptBinding::ClassDescriptor;

void setSkipBtnVisible(MainPanel& panel, bool shown) { panel.setFlag(MainPanel::kSkipShown, shown); }

bool isMsgBoxVisible(MainPanel* panel) { return panel && panel->isMsgBoxVisible(); }

bool isElementVisible(MainPanel* panel, const std::string& name) {
    return panel && panel->isElementVisible(name);
}

// hide_main_panel_msg(): the end of the bubble's closing animation hides its clip.
void hideMainPanelMsg() {
    if (MainPanel* panel = MainPanel::instance())
        if (flash::character* anim = flash::find_descendant(panel->getRoot(), "dialog_anim"))
            anim->set_visible(false);
}

void describeMainPanel(ClassDescriptor* cls) {
    using ScriptBinding::scriptMethod;
    ScriptBinding::addMethod(cls, "addElement", scriptMethod<&MainPanel::addElement>);
    ScriptBinding::addMethod(cls, "notify", scriptMethod<&MainPanel::releaseEntry>);
    ScriptBinding::addMethod(cls, "showMsgEx", scriptMethod<&MainPanel::showMsgEx>);
    ScriptBinding::addMethod(cls, "setTask", scriptMethod<&MainPanel::showTask>);
    ScriptBinding::addMethod(cls, "hideMsg", scriptMethod<&MainPanel::hideMsg>);
    ScriptBinding::addMethod(cls, "_showText", scriptMethod<&MainPanel::_showText>);
    ScriptBinding::addMethod(cls, "playMsgBox", scriptMethod<&MainPanel::playMsgBox>);
    ScriptBinding::addMethod(cls, "showMsg", scriptMethod<&MainPanel::showMsg>);
    ScriptBinding::addMethod(cls, "setElementDepth", scriptMethod<&MainPanel::setElementDepth>);
    ScriptBinding::addMethod(cls, "setSkipBtnVisible", scriptMethod<&setSkipBtnVisible>);
    ScriptBinding::addMethod(cls, "isMsgBoxVisible", scriptMethod<&isMsgBoxVisible>);
    ScriptBinding::addMethod(cls, "isElementVisible", scriptMethod<&isElementVisible>);
}

// getMainPanel(), main_panel(): the panel, by reference (nil while there is none).
const ScriptFunctionRegistration kGetMainPanel("getMainPanel",
                                               ScriptBinding::scriptCall<&MainPanel::instance>);
const ScriptFunctionRegistration kMainPanel("main_panel", ScriptBinding::scriptCall<&MainPanel::instance>);
const ScriptFunctionRegistration kHideMainPanelMsg("hide_main_panel_msg",
                                                   ScriptBinding::scriptCall<&hideMainPanelMsg>);
// The class joins the registry before the script state starts.
[[maybe_unused]] ClassDescriptor* const kClass = MainPanel::scriptClass();

}  // namespace

ClassDescriptor* MainPanel::scriptClass() {
    static ClassDescriptor cls;
    static ClassDescriptor* registered = [] {
        // The panel's BaseRender part starts the object, so base methods see the same address.
        ScriptBinding::registerClass(&cls, "MainPanel", BaseRender::scriptClass(), 0, sizeof(MainPanel), nullptr);
        describeMainPanel(&cls);
        return &cls;
    }();
    return registered;
}
