#include "script/lua_library/package_functions.h"

#include <cstdint>
#include <cstring>

#include "platform/files.h"
#include "script/lua_library/base_functions.h"
#include "script/lua_library/internal/library_wrappers.h"
#include "script/script_limits.h"

namespace script {

namespace {

constexpr const char* kNoRegularFileRefusal = "no regular file";
constexpr const char* kStandardInputRefusal = "scripts load no chunk from standard input";
// Bytes read from a chunk file at a time.
constexpr size_t kReadBlock = 4096;

enum class Problem { None, CannotOpen, NoRegularFile, CannotRead, Precompiled };

// What loading from an open file came to; plain data, as every frame here that a Lua error may
// leave by longjmp holds.
struct FileLoad {
    Problem problem = Problem::None;
    const char* reason = nullptr;  // the system's, for CannotOpen and CannotRead
    int status = 0;                // lua_load's
};

// Where the reader is in the file: before its first byte, in a first line beginning with '#'
// (skipped, as Lua skips it; its newline is kept so the code's lines keep their numbers), before
// the first byte of code, or past it.
enum class Phase { FirstByte, CommentLine, CodeStart, Code };

struct ChunkReader {
    platform::File* file = nullptr;
    Phase phase = Phase::FirstByte;
    bool precompiled = false;
    const char* readFailure = nullptr;
    bool ended = false;  // Lua may ask again after the end
    char block[kReadBlock];
};

// lua_load's reader: the file's blocks, ended early (nullptr) when its code is precompiled or a
// read fails, which the caller then reports in place of what lua_load made. Each block read is
// work of the running call, charged as source (a first line that Lua skips too): a file whose
// comment is a hole of a terabyte ends at the bound instead of being read through. A charge that
// ends the run raises, and lua_load catches it like a syntax error; the thread raises again at its
// next instruction.
const char* readChunkBlock(lua_State* L, void* data, size_t* size) {
    auto* reader = static_cast<ChunkReader*>(data);
    *size = 0;
    while (!reader->ended) {
        const int64_t got = reader->file->read(reader->block, sizeof reader->block);
        if (got < 0) reader->readFailure = platform::lastFailureText();
        if (got <= 0) break;
        chargeLibraryWork(L, rates::kSourceByte, static_cast<uint64_t>(got));
        const char* piece = reader->block;
        size_t length = static_cast<size_t>(got);
        if (reader->phase == Phase::FirstByte) reader->phase = piece[0] == '#' ? Phase::CommentLine : Phase::CodeStart;
        size_t codeAt = 0;
        if (reader->phase == Phase::CommentLine) {
            const char* newline = static_cast<const char*>(std::memchr(piece, '\n', length));
            if (!newline) continue;  // the line goes on in the next block
            length -= static_cast<size_t>(newline - piece);
            piece = newline;
            codeAt = 1;
            reader->phase = Phase::CodeStart;
        }
        if (reader->phase == Phase::CodeStart && length > codeAt) {
            if (isPrecompiledChunk(piece + codeAt, length - codeAt)) {
                reader->precompiled = true;
                break;
            }
            reader->phase = Phase::Code;
        }
        *size = length;
        return piece;
    }
    reader->ended = true;
    return nullptr;
}

// Opens `name` and loads its chunk, leaving lua_load's result on the stack when the file opened.
// No Lua call made here raises (lua_load catches what the parser and the reader raise), so the
// open file is closed on every way out.
FileLoad loadFromFile(lua_State* L, const char* name, const char* chunkName) {
    FileLoad load;
    platform::File file;
    switch (file.openAsNamed(name)) {
        case platform::File::NamedOpen::Opened:
            break;
        case platform::File::NamedOpen::NoRegularFile:
            load.problem = Problem::NoRegularFile;
            return load;
        case platform::File::NamedOpen::Failed:
            load.problem = Problem::CannotOpen;
            load.reason = platform::lastFailureText();
            return load;
    }
    ChunkReader reader;
    reader.file = &file;
    load.status = lua_load(L, readChunkBlock, &reader, chunkName);
    if (reader.precompiled) {
        load.problem = Problem::Precompiled;
    } else if (reader.readFailure) {
        load.problem = Problem::CannotRead;
        load.reason = reader.readFailure;
    }
    return load;
}

// The game's own reason for not loading a file, or nullptr.
const char* refusalOf(Problem problem) {
    switch (problem) {
        case Problem::NoRegularFile:
            return kNoRegularFileRefusal;
        case Problem::Precompiled:
            return kPrecompiledRefusal;
        default:
            return nullptr;
    }
}

// loadChunkFile with what went wrong told to the caller.
int loadFile(lua_State* L, const char* name, Problem& problem) {
    problem = Problem::None;
    if (!name) {
        lua_pushfstring(L, "stdin: %s", kStandardInputRefusal);
        return LUA_ERRFILE;
    }
    lua_pushfstring(L, "@%s", name);
    const int chunkName = lua_gettop(L);
    const FileLoad load = loadFromFile(L, name, lua_tostring(L, chunkName));
    problem = load.problem;
    lua_settop(L, problem == Problem::None ? chunkName + 1 : chunkName);
    switch (problem) {
        case Problem::None:
            break;
        case Problem::CannotOpen:
            lua_pushfstring(L, "cannot open %s: %s", name, load.reason);
            break;
        case Problem::CannotRead:
            lua_pushfstring(L, "cannot read %s: %s", name, load.reason);
            break;
        case Problem::NoRegularFile:
        case Problem::Precompiled:
            lua_pushfstring(L, "%s: %s", name, refusalOf(problem));
            break;
    }
    lua_remove(L, chunkName);
    return problem == Problem::None ? load.status : LUA_ERRFILE;
}

int loadfile(lua_State* L) {
    if (loadChunkFile(L, luaL_optstring(L, 1, nullptr)) == 0) return 1;
    // The bound ended the run while the reader read: the run ends here, with the bound's message.
    if (runEnding()) return lua_error(L);
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int dofile(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    const int base = lua_gettop(L);
    if (loadChunkFile(L, name) != 0) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

// `require`'s searcher of script files: the module's name, its dots made folders, in place of
// each '?' of package.path's templates (separated by ';'), and the first file that opens is
// loaded; the message lists the files that do not, joined once (Lua 5.1 joins the whole list
// anew for each template, work that grows with the square of their number). Each template tried
// is charged (its bytes, the open), so a path of a million templates ends at the bound inside the
// loop. Runs with the package table as its environment, as the library's searcher does.
int scriptFileSearcher(lua_State* L) {
    const char* module = luaL_checkstring(L, 1);
    const char* name = luaL_gsub(L, module, ".", "/");
    lua_getfield(L, LUA_ENVIRONINDEX, "path");
    const char* templates = lua_tostring(L, -1);
    if (!templates) return luaL_error(L, "'package.path' must be a string");
    // The files that did not open. Each template leaves the stack as it found it before its line
    // is added, as the buffer needs.
    luaL_Buffer notFound;
    luaL_buffinit(L, &notFound);
    for (const char* at = templates; *at != '\0';) {
        const char* end = std::strchr(at, ';');
        if (!end) end = at + std::strlen(at);
        chargeLibraryWork(L, rates::kByte, static_cast<uint64_t>(end - at) + 1);
        if (end != at) {
            lua_pushlstring(L, at, static_cast<size_t>(end - at));
            const char* file = luaL_gsub(L, lua_tostring(L, -1), "?", name);
            lua_remove(L, -2);
            chargeLibraryWork(L, rates::kFileOpen, 1);
            Problem problem;
            const int status = loadFile(L, file, problem);
            if (status == 0) return 1;
            // The bound ended the run while the reader read: its message goes on as it is.
            if (runEnding()) return lua_error(L);
            // A refusal is told without the file's name, which the message has already.
            if (problem != Problem::CannotOpen)
                return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1), file,
                                  refusalOf(problem) ? refusalOf(problem) : lua_tostring(L, -1));
            lua_pop(L, 1);
            lua_pushfstring(L, "\n\tno file '%s'", file);
            lua_remove(L, -2);
            luaL_addvalue(&notFound);
        }
        at = *end == ';' ? end + 1 : end;
    }
    luaL_pushresult(&notFound);
    return 1;
}

void replaceScriptFileSearcher(lua_State* L) {
    lua_getglobal(L, LUA_LOADLIBNAME);
    const int package = lua_gettop(L);
    lua_getfield(L, package, "loaders");
    if (!lua_istable(L, -1)) luaL_error(L, "the library has no package.loaders");
    lua_rawgeti(L, -1, kScriptFileSearcher);
    if (!lua_iscfunction(L, -1)) luaL_error(L, "the library has no searcher of script files");
    lua_pop(L, 1);
    lua_pushcfunction(L, scriptFileSearcher);
    lua_pushvalue(L, package);
    lua_setfenv(L, -2);
    lua_rawseti(L, -2, kScriptFileSearcher);
    lua_pop(L, 2);
}

}  // namespace

int loadChunkFile(lua_State* L, const char* name) {
    Problem problem;
    return loadFile(L, name, problem);
}

void installChunkFileFunctions(lua_State* L) {
    lua_register(L, "loadfile", loadfile);
    lua_register(L, "dofile", dofile);
    replaceScriptFileSearcher(L);
}

}  // namespace script
