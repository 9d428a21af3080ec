#include "script/script_base_functions.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "script/internal/library_wrappers.h"
#include "script/internal/script_positions.h"
#include "script/script_limits.h"
#include "script/script_work.h"

// Errors raised here leave by longjmp: the frames hold plain data only.
namespace script {

namespace {

constexpr uint64_t kBytesPerKilobyte = 1024;
constexpr const char* kPrecompiledRefusal = "precompiled chunks are not loaded";
constexpr const char* kNoRegularFileRefusal = "no regular file";
constexpr const char* kStandardInputRefusal = "scripts load no chunk from standard input";
// Bytes read at a time while looking for a chunk file's first byte of code.
constexpr size_t kPeekBlock = 512;

// Lua 5.1's own functions behind the wrappers.
lua_CFunction g_tonumber;
lua_CFunction g_loadstring;
lua_CFunction g_load;
lua_CFunction g_collectgarbage;
lua_CFunction g_loadfile;
lua_CFunction g_dofile;
lua_CFunction g_scriptFileSearcher;

enum class ChunkFile { Absent, NoRegularFile, Source, Precompiled };

// What Lua would load from the file at `path`, told from its first byte of code (after a first
// line beginning with '#', which Lua skips). The file is opened without waiting and only when it
// is a regular file: Lua's own open waits on a FIFO for a writer. No Lua call happens here, so the
// open file is closed on every way out.
ChunkFile inspectChunkFile(const char* path) {
    platform::File file;
    if (!file.open(path, platform::File::Mode::Read))
        return platform::fileExists(path) ? ChunkFile::NoRegularFile : ChunkFile::Absent;
    char block[kPeekBlock];
    bool first = true;
    bool inCommentLine = false;
    for (;;) {
        const int64_t got = file.read(block, sizeof block);
        if (got <= 0) return ChunkFile::Source;  // no code, or unreadable: the library tells
        for (int64_t i = 0; i < got; ++i) {
            if (first) {
                first = false;
                inCommentLine = block[i] == '#';
                if (inCommentLine) continue;
            } else if (inCommentLine) {
                inCommentLine = block[i] != '\n';
                continue;
            }
            return isPrecompiledChunk(block + i, 1) ? ChunkFile::Precompiled : ChunkFile::Source;
        }
    }
}

// Why a chunk file may not be loaded (nullptr: it may, or it is missing and the library tells).
// A missing name is standard input, which a script has no business reading (it would wait there).
const char* chunkFileRefusal(const char* path) {
    if (!path) return kStandardInputRefusal;
    switch (inspectChunkFile(path)) {
        case ChunkFile::NoRegularFile:
            return kNoRegularFileRefusal;
        case ChunkFile::Precompiled:
            return kPrecompiledRefusal;
        default:
            return nullptr;
    }
}

int loadfile(lua_State* L) {
    const char* path = luaL_optstring(L, 1, nullptr);
    if (const char* refusal = chunkFileRefusal(path)) {
        lua_pushnil(L);
        lua_pushfstring(L, "%s: %s", path ? path : "stdin", refusal);
        return 2;
    }
    return g_loadfile(L);
}

int dofile(lua_State* L) {
    const char* path = luaL_optstring(L, 1, nullptr);
    if (const char* refusal = chunkFileRefusal(path)) {
        lua_pushfstring(L, "%s: %s", path ? path : "stdin", refusal);
        return lua_error(L);
    }
    return g_dofile(L);
}

// The file the library's searcher takes for a module: the first of package.path's templates, with
// the module's name (its dots made folders) for each '?', whose file opens. Kept here rather than
// in the caller's frame, which a Lua error may leave without unwinding.
std::string g_moduleFile;

ChunkFile findModuleFile(std::string_view templates, std::string_view module) {
    std::string name(module);
    std::replace(name.begin(), name.end(), '.', '/');
    while (!templates.empty()) {
        const size_t end = std::min(templates.find(';'), templates.size());
        const std::string_view one = templates.substr(0, end);
        templates.remove_prefix(std::min(end + 1, templates.size()));
        if (one.empty()) continue;
        g_moduleFile.clear();
        for (const char c : one) {
            if (c == '?')
                g_moduleFile += name;
            else
                g_moduleFile += c;
        }
        const ChunkFile kind = inspectChunkFile(g_moduleFile.c_str());
        if (kind != ChunkFile::Absent) return kind;
    }
    return ChunkFile::Absent;
}

// `require`'s searcher of script files: the file it would take is looked at first. Runs with the
// package table as its environment, as the library's searcher does.
int scriptFileSearcher(lua_State* L) {
    const char* module = luaL_checkstring(L, 1);
    lua_getfield(L, LUA_ENVIRONINDEX, "path");
    size_t length = 0;
    const char* templates = lua_tolstring(L, -1, &length);
    const ChunkFile kind = templates ? findModuleFile({templates, length}, module) : ChunkFile::Absent;
    lua_pop(L, 1);
    if (kind == ChunkFile::NoRegularFile || kind == ChunkFile::Precompiled)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", module, g_moduleFile.c_str(),
                          kind == ChunkFile::Precompiled ? kPrecompiledRefusal : kNoRegularFileRefusal);
    return g_scriptFileSearcher(L);
}

void wrapScriptFileSearcher(lua_State* L) {
    lua_getglobal(L, "package");
    const int package = lua_gettop(L);
    lua_getfield(L, package, "loaders");
    if (!lua_istable(L, -1)) luaL_error(L, "the library has no package.loaders");
    lua_rawgeti(L, -1, kScriptFileSearcher);
    g_scriptFileSearcher = lua_tocfunction(L, -1);
    if (!g_scriptFileSearcher) luaL_error(L, "the library has no searcher of script files");
    lua_pop(L, 1);
    lua_pushcfunction(L, scriptFileSearcher);
    lua_pushvalue(L, package);
    lua_setfenv(L, -2);
    lua_rawseti(L, -2, kScriptFileSearcher);
    lua_pop(L, 2);
}

// The bytes a conversion reads.
int tonumber(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING) chargeLibraryWork(L, rates::kByte, lua_objlen(L, 1));
    return g_tonumber(L);
}

int loadstring(lua_State* L) {
    size_t length = 0;
    const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &length) : nullptr;
    if (text && isPrecompiledChunk(text, length)) {
        luaL_optstring(L, 2, text);  // a chunk name that is no text is the library's error first
        lua_pushnil(L);
        lua_pushstring(L, kPrecompiledRefusal);
        return 2;
    }
    chargeLibraryWork(L, rates::kSourceByte, length);
    return g_loadstring(L);
}

// The script's reader (upvalue 1) with each piece it returns counted as source. The first piece
// with a byte in it says whether the chunk is precompiled (upvalue 2: whether it has come); a
// refusal raised here is caught by the loader and becomes load's message.
int countedReader(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 0, 1);
    if (!lua_isstring(L, -1)) return 1;  // the end, or a piece the library refuses itself
    size_t length = 0;
    const char* piece = lua_tolstring(L, -1, &length);
    if (length != 0 && !lua_toboolean(L, lua_upvalueindex(2))) {
        lua_pushboolean(L, true);
        lua_replace(L, lua_upvalueindex(2));
        if (isPrecompiledChunk(piece, length)) {
            lua_pushstring(L, kPrecompiledRefusal);
            lua_error(L);
        }
    }
    chargeLibraryWork(L, rates::kSourceByte, length);
    return 1;
}

int load(lua_State* L) {
    if (lua_type(L, 1) == LUA_TFUNCTION) {
        lua_pushvalue(L, 1);
        lua_pushboolean(L, false);
        lua_pushcclosure(L, countedReader, 2);
        lua_replace(L, 1);
    }
    return g_load(L);
}

// A full collection walks the whole heap, a step at most the kilobytes asked for (one when none
// are) and never more than the heap; the other options do no work that grows.
uint64_t collectionBytes(lua_State* L) {
    size_t length = 0;
    const char* option = lua_tolstring(L, 1, &length);  // an option that is a number stays one in text
    if (!option) return lua_isnoneornil(L, 1) ? scriptMemoryInUse() : 0;
    const std::string_view chosen(option, length);
    if (chosen == "collect") return scriptMemoryInUse();
    if (chosen != "step") return 0;
    const int64_t kilobytes = asLibraryInt(lua_tointeger(L, 2));
    return std::min<uint64_t>(scriptMemoryInUse(), static_cast<uint64_t>(std::max<int64_t>(kilobytes, 1)) * kBytesPerKilobyte);
}

int collectgarbage(lua_State* L) {
    const uint64_t bytes = collectionBytes(L);
    if (bytes != 0) chargeLibraryWork(L, rates::kByte, bytes);
    return g_collectgarbage(L);
}

}  // namespace

bool isPrecompiledChunk(const char* text, size_t length) { return length > 0 && text[0] == LUA_SIGNATURE[0]; }

void installBaseFunctions(lua_State* L) {
    wrapLibraryFunction(L, LUA_GLOBALSINDEX, "tonumber", g_tonumber, tonumber);
    wrapLibraryFunction(L, LUA_GLOBALSINDEX, "loadstring", g_loadstring, loadstring);
    wrapLibraryFunction(L, LUA_GLOBALSINDEX, "load", g_load, load);
    wrapLibraryFunction(L, LUA_GLOBALSINDEX, "collectgarbage", g_collectgarbage, collectgarbage);
    wrapLibraryFunction(L, LUA_GLOBALSINDEX, "loadfile", g_loadfile, loadfile);
    wrapLibraryFunction(L, LUA_GLOBALSINDEX, "dofile", g_dofile, dofile);
    wrapScriptFileSearcher(L);
}

}  // namespace script
