#pragma once
// `loadfile`, `dofile` and `require`'s searcher of script files, the game's own. Scripts may write
// files (the io library is open to them) and run other programs that do, so each file is opened
// once, under its name exactly as written (as Lua 5.1 opens it), without waiting and only when it
// is a regular file, and its chunk is read from that same open file by a reader that refuses byte
// code: the file's first byte of code (after a first line beginning with "#", which Lua skips)
// may not begin a precompiled chunk. A file swapped under the name meanwhile is not read. Chunk
// names and the other messages are Lua 5.1's ("@name", "cannot open name: reason"); the refusals
// read "name: precompiled chunks are not loaded" and "name: no regular file", and standard input,
// where Lua would wait for the terminal, is refused with "stdin: scripts load no chunk from
// standard input".
#include <lua.hpp>

namespace script {

// Loads the chunk file `name` (nullptr: standard input) as luaL_loadfile does, with the refusals
// above: pushes the chunk's function, or the message; returns 0, or the Lua status of the failure.
int loadChunkFile(lua_State* L, const char* name);

// Puts the game's functions in the library's places. Raises on a state without memory, so it runs
// inside the state's protected opening, after the libraries are open.
void installChunkFileFunctions(lua_State* L);

}  // namespace script
