// The script class "Console" (print and clear) and the function "console".
#include <lua.hpp>
#include <optional>
#include <string>

#include "screens/console.h"
#include "script/script_binding.h"
#include "script/script_method.h"
#include "script/script_registry.h"

namespace {

using ScriptBinding::ClassDescriptor;

// print(text): one output line (nothing for a missing text).
void consolePrintLine(Console* console, const std::optional<std::string>& text) {
    if (console && text) console->print(text->c_str());
}

void describeConsole(ClassDescriptor* cls) {
    ScriptBinding::addMethod(cls, "print", ScriptBinding::scriptMethod<&consolePrintLine>);
    // clear(): empties the output.
    ScriptBinding::addMethod(cls, "clear", ScriptBinding::scriptMethod<&Console::clear>);
}

// console(): the console, or nil while there is none.
const ScriptFunctionRegistration kConsoleFunction("console", ScriptBinding::scriptCall<&Console::instance>);
// The class joins the registry before any script state starts.
ClassDescriptor* const kConsoleClass = Console::scriptClass();

}  // namespace

ClassDescriptor* Console::scriptClass() {
    static ClassDescriptor cls;
    static ClassDescriptor* registered = [] {
        ScriptBinding::registerClass(&cls, "Console", BaseRender::scriptClass(), 0, sizeof(Console), nullptr);
        describeConsole(&cls);
        return &cls;
    }();
    return registered;
}
