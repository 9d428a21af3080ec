// The script class "ReplayRecorder" and the function "replay_recorder".
#include <lua.hpp>
#include <optional>
#include <string>

#include "app/replay_recorder.h"
#include "script/script_binding.h"
#include "script/script_method.h"
#include "script/script_registry.h"

namespace {

using ScriptBinding::ClassDescriptor;

void recorderLoad(ReplayRecorder* recorder, const std::optional<std::string>& file) {
    if (recorder && file) recorder->load(*file);
}

// The recorder logs a failed save itself; the script gets no answer, as ever.
void recorderSave(ReplayRecorder* recorder, const std::optional<std::string>& file) {
    if (recorder && file) recorder->save(*file);
}

void describeReplayRecorder(ClassDescriptor* cls) {
    using ScriptBinding::scriptMethod;
    ScriptBinding::addMethod(cls, "load", scriptMethod<&recorderLoad>);
    ScriptBinding::addMethod(cls, "save", scriptMethod<&recorderSave>);
    ScriptBinding::addMethod(cls, "reset", scriptMethod<&ReplayRecorder::reset>);
    ScriptBinding::addMethod(cls, "startRecord", scriptMethod<&ReplayRecorder::startRecord>);
    ScriptBinding::addMethod(cls, "startPlay", scriptMethod<&ReplayRecorder::startPlay>);
}

// replay_recorder(): the one recorder, by reference (nil while there is none).
const ScriptFunctionRegistration kFunction("replay_recorder",
                                           ScriptBinding::scriptCall<&ReplayRecorder::instance>);

// The object size scripts see for a recorder handle.
constexpr uint32_t kScriptObjectSize = 56;

}  // namespace

ClassDescriptor* ReplayRecorder::scriptClass() {
    static ClassDescriptor cls;
    static ClassDescriptor* registered = [] {
        ScriptBinding::registerClass(&cls, "ReplayRecorder", nullptr, 0, kScriptObjectSize,
                                     &ScriptBinding::allocateCopy);
        describeReplayRecorder(&cls);
        return &cls;
    }();
    return registered;
}
