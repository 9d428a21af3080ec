// The script class "MouseCursor" (base "BaseRender") and the functions "getMouse" and "mouse".
#include <lua.hpp>
#include <optional>
#include <string>

#include "app/mouse_cursor.h"
#include "core/log_stream.h"
#include "flash/api/clips.h"
#include "script/script_binding.h"
#include "script/script_method.h"
#include "script/script_registry.h"
#include "script/value_types.h"

namespace {

using ScriptBinding::ClassDescriptor;
using ScriptBinding::Truthy;

MouseCursor* cursorArg(lua_State* L) { return ScriptBinding::getArg<MouseCursor>(L, 1); }

// setConnElem(element, force): nil gives the carried element back; anything else that is no
// element (another class, a handle whose element is gone) is refused. Written by hand: the
// element is read through the level layer's reader, and a gone one is told apart from none.
int cursorSetConnElem(lua_State* L) {
    MouseCursor* cursor = cursorArg(L);
    if (!cursor) return 0;
    const bool force = lua_toboolean(L, 3) != 0;
    if (lua_isnoneornil(L, 2)) {
        cursor->setConnectedElement(nullptr, force);
        return 0;
    }
    app::CarriedElementReader reader = app::carriedElementReader();
    app::CarriedElement* element = reader ? reader(L, 2) : nullptr;
    if (!element) {
        Tov::LogLine("ERROR") << "MouseCursor::setConnElem"
                              << (ScriptBinding::isStaleHandle(L, 2) ? ": the element is gone" : ": no element given");
        return 0;
    }
    cursor->setConnectedElement(element, force);
    return 0;
}

// Written by hand: the carried element pushes its own script object.
int cursorGetConnElem(lua_State* L) {
    MouseCursor* cursor = cursorArg(L);
    app::CarriedElement* element = cursor ? cursor->connectedElement() : nullptr;
    if (element)
        element->pushScriptObject(L);
    else
        lua_pushnil(L);
    return 1;
}

void cursorShowConnElem(MouseCursor& cursor, Truthy show) { cursor.showConnected(show); }

Vec2 cursorGetPos(MouseCursor* cursor) {
    if (!cursor) return Vec2{};
    return Vec2{static_cast<float>(cursor->x()), static_cast<float>(cursor->y())};
}

std::string cursorGetConnectedName(MouseCursor* cursor) {
    return cursor ? cursor->connectedName() : std::string();
}

void cursorSetCursorVisible(MouseCursor& cursor, Truthy visible) {
    if (flash::character* clip = cursor.cursorClip()) clip->set_visible(visible);
}

void cursorOnOverItem(MouseCursor& cursor, Truthy blocked) { cursor.setOverBlocked(blocked); }

void cursorOverElement(MouseCursor* cursor, const std::optional<std::string>& label) {
    if (cursor && label) cursor->gotoLabel(label->c_str());
}

void describeMouseCursor(ClassDescriptor* cls) {
    ScriptBinding::addMethod(cls, "setConnElem", cursorSetConnElem);
    ScriptBinding::addMethod(cls, "getConnElem", cursorGetConnElem);
    ScriptBinding::addMethod(cls, "showConnElem", ScriptBinding::scriptMethod<&cursorShowConnElem>);
    ScriptBinding::addMethod(cls, "getPos", ScriptBinding::scriptMethod<&cursorGetPos>);
    ScriptBinding::addMethod(cls, "getConnectedName", ScriptBinding::scriptMethod<&cursorGetConnectedName>);
    ScriptBinding::addMethod(cls, "setCursorVisible", ScriptBinding::scriptMethod<&cursorSetCursorVisible>);
    ScriptBinding::addMethod(cls, "onOverItem", ScriptBinding::scriptMethod<&cursorOnOverItem>);
    ScriptBinding::addMethod(cls, "overElement", ScriptBinding::scriptMethod<&cursorOverElement>);
}

// getMouse() and mouse(): the one cursor, by reference (nil while there is none).
const ScriptFunctionRegistration kGetMouse("getMouse", ScriptBinding::scriptCall<&MouseCursor::instance>);
const ScriptFunctionRegistration kMouse("mouse", ScriptBinding::scriptCall<&MouseCursor::instance>);

// The object size scripts see for a cursor handle.
constexpr uint32_t kScriptObjectSize = 180;

}  // namespace

ClassDescriptor* MouseCursor::scriptClass() {
    static ClassDescriptor cls;
    static ClassDescriptor* registered = [] {
        ScriptBinding::registerClass(&cls, "MouseCursor", BaseRender::scriptClass(), 0, kScriptObjectSize,
                                     &ScriptBinding::allocateCopy);
        describeMouseCursor(&cls);
        return &cls;
    }();
    return registered;
}
