#pragma once
// The base functions whose work grows with their argument, metered in the scripts' state:
// `tonumber`, `loadstring`, `load` and `collectgarbage` are Lua 5.1's own behind wrappers that
// count their work against the running call's instruction bound (Lua 5.1 does it in C, where the
// count hook never looks): the bytes a conversion reads, the source a chunk is compiled from, and
// the heap a full collection walks. `loadstring` and `load` refuse precompiled chunks as
// `exec_string` does (chunk files: package_functions.h).
#include <cstddef>
#include <lua.hpp>

namespace script {

// Whether Lua would take the text for a precompiled chunk: those skip the compiler's checks, and
// a damaged one can break the virtual machine, so scripts are loaded from source text only.
bool isPrecompiledChunk(const char* text, size_t length);
// Why a function that loads chunks refused one.
constexpr const char* kPrecompiledRefusal = "precompiled chunks are not loaded";

// Wraps the globals. Raises on a state without memory, so it runs inside the state's protected
// opening, after the libraries are open.
void installBaseFunctions(lua_State* L);

}  // namespace script
