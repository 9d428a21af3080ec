#include "script/script_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/log_stream.h"
#include "script/console_sink.h"
#include "script/internal/number_text.h"
#include "script/internal/script_state.h"
#include "script/lua_library/base_functions.h"
#include "script/lua_library/coroutine_functions.h"
#include "script/lua_library/debug_functions.h"
#include "script/lua_library/package_functions.h"
#include "script/lua_library/string_functions.h"
#include "script/lua_library/table_functions.h"
#include "script/native_call.h"
#include "script/script_args.h"
#include "script/script_binding.h"
#include "script/script_function.h"
#include "script/script_limits.h"
#include "script/script_registry.h"
#include "script/script_work.h"
#include "vfs/vfs_manager.h"

namespace {

lua_State* g_mainState = nullptr;
lua_State* g_currentState = nullptr;
unsigned g_stateGeneration = 0;

std::vector<std::string>& runFiles() {
    static std::vector<std::string> files;
    return files;
}

int g_callDepth = 0;

// Counts one call into the scripts for as long as it runs.
class CallDepth {
public:
    CallDepth() { ++g_callDepth; }
    ~CallDepth() { --g_callDepth; }
    CallDepth(const CallDepth&) = delete;
    CallDepth& operator=(const CallDepth&) = delete;
};

// Registry slot of the global-name walk's position.
char g_globalWalkKey;

// Script functions that ran into the instruction bound when the game called them: the game does
// not call them again (a level's update hook would otherwise spend the bound on every frame). A
// table with weak keys in the registry, so a function the scripts drop (or define anew, as a
// level's script file run again does) leaves it; the count, 0 until the first mark, spares the
// look-up on every call. The second slot hands the function to the protected marking.
char g_spentFunctionsKey;
char g_functionToMarkKey;
int g_spentCount = 0;

// The error value at index as text (error objects need not be strings), made without Lua
// allocations so that it works after running out of memory.
std::string errorText(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return std::string(text, length);
        }
        case LUA_TNUMBER:
            return script::numberText(lua_tonumber(L, index));
        default:
            return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
    }
}

struct AlertCall {
    const std::string* message;
    bool handled = false;  // _ALERT was a function and ran
    std::string failure;   // what _ALERT raised
};

// Runs protected: looking up and calling the script's _ALERT may itself fail. _ALERT can find this
// function on the stack and keep it, so its data comes through runNative.
int callAlert(lua_State* L) {
    AlertCall* call = script::takeNativeData<AlertCall>(L, callAlert);
    lua_pushstring(L, "_ALERT");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) return 0;
    lua_pushlstring(L, call->message->data(), call->message->size());
    if (script::boundedCall(L, 1, 0) != 0) {
        call->failure = errorText(L, -1);
        return 0;
    }
    call->handled = true;
    return 0;
}

// Passes the error message on top to the script's _ALERT, or to standard error when _ALERT is no
// function or fails itself.
void alert(lua_State* L) {
    std::string message = errorText(L, -1);
    AlertCall call{&message, false, {}};
    if (script::runNative(L, callAlert, &call) != 0) {
        call.failure = errorText(L, -1);
        lua_pop(L, 1);
    }
    if (call.handled) return;
    std::fprintf(stderr, "%s\n", message.c_str());
    if (!call.failure.empty()) {
        std::fprintf(stderr, "%s\n", call.failure.c_str());
        Tov::LogLine("ERROR") << "_ALERT failed: " << call.failure << " (reporting: " << message << ")";
    }
}

int resultCode(int status) {
    switch (status) {
        case 0:
            return kScriptOk;
        case LUA_ERRRUN:
            return kScriptRunError;
        case LUA_ERRSYNTAX:
            return kScriptSyntaxError;
        default:
            return kScriptFailure;
    }
}

int panicHandler(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    Tov::LogLine("ERROR") << "Lua: unprotected error: " << (text ? text : "?");
    return 0;
}

// Both slots are made here, so that setting them later never needs memory.
void makeSpentFunctionTable(lua_State* L) {
    lua_pushlightuserdata(L, &g_spentFunctionsKey);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &g_functionToMarkKey);
    lua_pushboolean(L, false);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

bool isSpent(lua_State* L, int function) {
    if (g_spentCount == 0) return false;
    lua_pushlightuserdata(L, &g_spentFunctionsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, function);
    lua_rawget(L, -2);
    const bool spent = lua_toboolean(L, -1);
    lua_pop(L, 2);
    return spent;
}

// Runs protected: the entry may need memory.
int markFunctionToMark(lua_State* L) {
    lua_pushlightuserdata(L, &g_spentFunctionsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &g_functionToMarkKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushboolean(L, true);
    lua_rawset(L, -3);
    return 0;
}

void markSpent(lua_State* L, int function) {
    lua_pushlightuserdata(L, &g_functionToMarkKey);
    lua_pushvalue(L, function);
    lua_rawset(L, LUA_REGISTRYINDEX);
    if (lua_cpcall(L, markFunctionToMark, nullptr) == 0)
        ++g_spentCount;
    else
        lua_pop(L, 1);  // no memory for the mark: the function stays callable
    lua_pushlightuserdata(L, &g_functionToMarkKey);
    lua_pushboolean(L, false);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The function's global name, else where it is defined.
std::string functionName(lua_State* L, int function) {
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        const bool found = lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, function);
        lua_pop(L, 1);
        if (found) {
            std::string name = lua_tostring(L, -1);
            lua_pop(L, 1);
            return name;
        }
    }
    lua_Debug where{};
    lua_pushvalue(L, function);
    if (lua_getinfo(L, ">S", &where) && where.linedefined > 0)
        return std::string("the function of ") + where.short_src + ":" + std::to_string(where.linedefined);
    return "the function";
}

int openState(lua_State* L) {
    luaL_openlibs(L);
    script::refuseHookChanges(L);
    script::closeMetatables(L);
    script::installStringFunctions(L);
    script::installTextFunctions(L);
    script::installTableFunctions(L);
    script::installBaseFunctions(L);
    script::installChunkFileFunctions(L);
    makeSpentFunctionTable(L);
    registerScriptFunctions(L);
    ScriptBinding::buildClasses(L);
    registerScriptConstants(L);
    script::registerCoroutineFunctions(L);
    return 0;
}

// Source handed to the compiler at a time, each block counted before it is read.
constexpr size_t kSourceBlock = size_t{64} << 10;

// A text in memory read by the compiler in blocks. When a script runs a text (exec_string,
// compileScriptFile), compiling it is work of the running call: each block counts as source, and
// once the run must end no further block is read (a text of hundreds of megabytes, or a file
// whose comment is a hole, ends at the bound instead of being compiled through).
struct SourceReader {
    const char* text;
    size_t left;
    bool stopped;  // the run must end: what was read is not to be run
};

const char* readSourceBlock(lua_State*, void* data, size_t* size) {
    auto* source = static_cast<SourceReader*>(data);
    *size = std::min(source->left, kSourceBlock);
    if (*size == 0 || source->stopped) return nullptr;
    if (!script::countWorkAndGoOn(script::rates::kSourceByte, *size)) {
        source->stopped = true;
        *size = 0;
        return nullptr;
    }
    const char* block = source->text;
    source->text += *size;
    source->left -= *size;
    return block;
}

// Walks one step from the position kept in the registry; the data receives the name.
int nextGlobalName(lua_State* L) {
    const char** name = script::takeNativeData<const char*>(L, nextGlobalName);
    *name = nullptr;
    lua_pushlightuserdata(L, &g_globalWalkKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TSTRING) {
            *name = lua_tostring(L, -1);
            lua_pushlightuserdata(L, &g_globalWalkKey);
            lua_pushvalue(L, -2);
            lua_rawset(L, LUA_REGISTRYINDEX);  // keeps the name's string alive too
            return 0;
        }
    }
    lua_pushlightuserdata(L, &g_globalWalkKey);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

}  // namespace

lua_State* currentScriptState() { return g_currentState; }

namespace script {

lua_State* setCurrentScriptState(lua_State* L) {
    lua_State* const previous = g_currentState;
    g_currentState = L;
    return previous;
}
unsigned stateGeneration() { return g_stateGeneration; }
int callDepth() { return g_callDepth; }

int runBuffer(lua_State* L, const char* text, size_t length, const char* chunkName) {
    return runBufferWithText(L, text, length, chunkName, nullptr);
}

int runBufferWithText(lua_State* L, const char* text, size_t length, const char* chunkName,
                      const std::string* argument) {
    if (!L) return kScriptFailure;
    if (!text) return kScriptSyntaxError;
    if (length == 0) length = std::strlen(text);
    // The script's error handler _ALERT is a script call too.
    CallDepth depth;
    int top = lua_gettop(L);
    int status;
    SourceReader source{text, length, false};
    if (script::isPrecompiledChunk(text, length)) {
        lua_pushfstring(L, "%s: precompiled chunks are not run", chunkName ? chunkName : "?");
        status = LUA_ERRSYNTAX;
    } else {
        status = lua_load(L, readSourceBlock, &source, chunkName);
        if (source.stopped) {
            // What was read is not the text: it is not run. The run ends at its next instruction.
            status = LUA_ERRRUN;
        } else if (status == 0) {
            if (argument) lua_pushlstring(L, argument->data(), argument->size());
            status = script::boundedCall(L, argument ? 1 : 0, LUA_MULTRET);
        }
    }
    if (status != 0 && !script::runEnding() && !source.stopped) alert(L);
    lua_settop(L, top);
    return resultCode(status);
}

int runFile(lua_State* L, const char* fileName) {
    if (!fileName) return kScriptNoName;
    VFS::VFSManager* vfs = VFS::VFSManager::instance();
    VFS::FilePtr file =
        vfs ? vfs->findFile(fileName, VFS::VFSManager::kByName | VFS::VFSManager::kByPath) : VFS::FilePtr();
    if (file.isNull()) return kScriptNoFile;
    int result;
    // A file listed empty may be no file to read at all (a FIFO, a device): it must open first.
    const bool readable = file->readable();
    uint32_t size = file->size();
    const uint8_t* bytes = !readable ? nullptr : size ? file->map(0, 0) : reinterpret_cast<const uint8_t*>("");
    if (!bytes) {
        Tov::LogLine("ERROR") << "runScriptFile: cannot read " << fileName;
        result = kScriptFailure;
    } else {
        // An empty file is an empty chunk, not a NUL-terminated text.
        result = size ? runBuffer(L, reinterpret_cast<const char*>(bytes), size, fileName) : kScriptOk;
    }
    file->release();
    std::vector<std::string>& files = runFiles();
    if (std::find(files.begin(), files.end(), fileName) == files.end()) files.emplace_back(fileName);
    return result;
}

}  // namespace script

bool startScriptState() {
    if (g_mainState) closeScriptState();
    lua_State* L = script::newBoundedState();
    if (!L) {
        Tov::LogLine("ERROR") << "startScriptState: cannot create the Lua state";
        return false;
    }
    lua_atpanic(L, panicHandler);
    ScriptBinding::setStrictArguments(false);
    ++g_stateGeneration;
    g_spentCount = 0;
    g_mainState = g_currentState = L;
    if (lua_cpcall(L, openState, nullptr) != 0) {
        Tov::LogLine("ERROR") << "startScriptState: " << errorText(L, -1);
        closeScriptState();
        return false;
    }
    lua_settop(L, 0);
    return true;
}

void closeScriptState() {
    if (!g_mainState) return;
    lua_State* L = g_mainState;
    g_mainState = g_currentState = nullptr;
    ++g_stateGeneration;
    lua_close(L);
}

int runScriptBuffer(const char* text, size_t length, const char* chunkName) {
    return script::runBuffer(g_currentState, text, length, chunkName);
}

int runScriptBufferWithText(const char* text, size_t length, const char* chunkName, const std::string& argument) {
    return script::runBufferWithText(g_currentState, text, length, chunkName, &argument);
}

int runScriptFile(const char* fileName) {
    if (!g_currentState) return fileName ? kScriptFailure : kScriptNoName;
    return script::runFile(g_currentState, fileName);
}

bool recompileAllScriptFiles() {
    bool allRan = true;
    // Files first run by the recompiled scripts themselves have just run; the walk stops at the
    // count it started with.
    size_t count = runFiles().size();
    for (size_t i = 0; i < count; ++i) {
        std::string name = runFiles()[i];
        if (runScriptFile(name.c_str()) != kScriptOk) allRan = false;
    }
    return allRan;
}

const std::vector<std::string>& scriptRunFiles() { return runFiles(); }

void reportScriptError(const char* text) {
    if (!text) text = "";
    script::consolePrint(text);
    Tov::LogLine("ERROR") << text;
}

namespace ScriptBinding {

int callFunction(int argumentCount) {
    lua_State* L = g_currentState;
    if (!L) return LUA_ERRRUN;
    if (argumentCount < 0 || lua_gettop(L) < argumentCount + 1) {
        Tov::LogLine("ERROR") << "ScriptBinding::callFunction: " << argumentCount
                              << " arguments but no function";
        return LUA_ERRRUN;
    }
    const int function = lua_gettop(L) - argumentCount;
    if (isSpent(L, function)) {
        lua_settop(L, function - 1);
        return LUA_ERRRUN;
    }
    int status;
    {
        CallDepth depth;
        status = script::boundedCall(L, argumentCount, 1);
    }
    if (status != 0) {
        if (!script::runEnding()) {
            std::string report = errorText(L, -1);
            if (script::lastCallHitInstructionBound()) {
                script::pushFunctionEndedAtBound(L);
                markSpent(L, lua_gettop(L));
                report += " (" + functionName(L, lua_gettop(L)) + " is not called again)";
                lua_pop(L, 1);
            }
            reportScriptError(report.c_str());
        }
        lua_pop(L, 1);
    }
    return status;
}

int callAndClear(int argumentCount) {
    lua_State* L = g_currentState;
    if (!L) return LUA_ERRRUN;
    int base = std::max(0, lua_gettop(L) - argumentCount - 1);
    int status = callFunction(argumentCount);
    lua_settop(L, base);
    return status;
}

int refGlobal(const char* name) {
    lua_State* L = g_currentState;
    if (!L || !name) return -1;
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return -1;
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

int copyRef(int ref) {
    lua_State* L = g_currentState;
    if (!L || ref < 0) return -1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void pushRef(int ref) {
    lua_State* L = g_currentState;
    if (!L) return;
    if (ref < 0)
        lua_pushnil(L);
    else
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
}

void unref(int ref) {
    if (g_currentState && ref >= 0) luaL_unref(g_currentState, LUA_REGISTRYINDEX, ref);
}

void clearStack() {
    if (g_currentState) lua_settop(g_currentState, 0);
}

const char* topGlobalName() {
    lua_State* L = g_mainState;
    if (!L) return nullptr;
    lua_pushlightuserdata(L, &g_globalWalkKey);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return globalNameOf();
}

const char* globalNameOf() {
    lua_State* L = g_mainState;
    if (!L) return nullptr;
    const char* name = nullptr;
    if (script::runNative(L, nextGlobalName, &name) != 0) {
        // The remembered name was removed from the globals: the walk ends.
        lua_pop(L, 1);
        name = nullptr;
    }
    return name;
}

}  // namespace ScriptBinding

namespace script {

FunctionHandle::~FunctionHandle() { FunctionHandle::release(); }

void FunctionHandle::bind(const char* name) {
    release();
    m_ref = ScriptBinding::refGlobal(name);
    m_generation = g_stateGeneration;
}

void FunctionHandle::release() {
    // A reference of a closed state is gone with it.
    if (m_ref >= 0 && m_generation == g_stateGeneration) ScriptBinding::unref(m_ref);
    m_ref = -1;
}

bool FunctionHandle::isBound() const {
    return m_ref >= 0 && m_generation == g_stateGeneration && g_currentState;
}

}  // namespace script
