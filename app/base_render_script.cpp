// The script class "BaseRender", the base of every drawable scripts hold.
#include <cstdint>

#include "app/base_render.h"
#include "script/script_binding.h"
#include "script/script_method.h"

namespace {

using ScriptBinding::ClassDescriptor;

// The object size scripts see for a drawable's handle.
constexpr uint32_t kScriptObjectSize = 20;

// setVisible(object, visible): through the virtual slot, so overrides run.
void baseRenderSetVisible(BaseRender& render, ScriptBinding::Truthy visible) { render.setVisible(visible); }

void describeBaseRender(ClassDescriptor* cls) {
    ScriptBinding::addMethod(cls, "setVisible", ScriptBinding::scriptMethod<&baseRenderSetVisible>);
}

}  // namespace

ClassDescriptor* BaseRender::scriptClass() {
    static ClassDescriptor cls;
    static ClassDescriptor* registered = [] {
        // Script objects of this class are only ever handles: the script never owns a drawable.
        ScriptBinding::registerClass(&cls, "BaseRender", nullptr, 0, kScriptObjectSize,
                                     &ScriptBinding::allocateCopy);
        describeBaseRender(&cls);
        return &cls;
    }();
    return registered;
}
