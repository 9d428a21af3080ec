// The game's loadfile, dofile and require's searcher of script files: source files load as in Lua
// 5.1's own functions (a plain state of the system's liblua5.1 gives the known answers); byte code
// and files that are no regular file are refused at once, whatever their names hold.
#include "script/script_chunk_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "script/script_base_functions.h"
#include "tests/script/library_comparison.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace scripttest {
namespace {

using ChunkFiles = LibraryComparison;

// The text as a Lua string literal.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out + "'";
}

std::string dumpedChunk(lua_State* library) {
    EXPECT_EQ(luaL_dostring(library, "return string.dump(function() return 42 end)"), 0);
    size_t length = 0;
    const char* dumped = lua_tolstring(library, -1, &length);
    std::string dump(dumped ? dumped : "", length);
    lua_pop(library, 1);
    return dump;
}

// A script that writes byte code to a file (the io library is open to scripts) cannot run it through
// loadfile, dofile or require either; nor does a FIFO hold the game waiting for a writer.
TEST_F(ChunkFiles, AreLoadedFromSourceOnly) {
    testsupport::TempDir dir;  // the working folder while the test runs
    const std::string dump = dumpedChunk(library);
    testsupport::writeFile("dumped.lua", dump);
    testsupport::writeFile("marked.lua", "#!/usr/bin/lua5.1 a first line Lua skips\n" + dump);
    testsupport::writeFile("source.lua", "#!/usr/bin/lua5.1\nreturn 42");
    ASSERT_TRUE(testsupport::makeFifo("fifo.lua"));
    ASSERT_EQ(run("package.path = './?.lua'"), kScriptOk);
    const std::string precompiled = "precompiled chunks are not loaded";
    const struct {
        const char* use;
        std::string answer;
    } cases[] = {
        {"loadfile('dumped.lua')", "boolean:\"true\" nil:\"nil\" string:\"dumped.lua: " + precompiled + "\""},
        {"loadfile('marked.lua')", "boolean:\"true\" nil:\"nil\" string:\"marked.lua: " + precompiled + "\""},
        {"loadfile('fifo.lua')", "boolean:\"true\" nil:\"nil\" string:\"fifo.lua: no regular file\""},
        {"loadfile()", "boolean:\"true\" nil:\"nil\" string:\"stdin: scripts load no chunk from standard input\""},
        {"dofile('dumped.lua')", "boolean:\"false\" string:\"dumped.lua: " + precompiled + "\""},
        {"dofile('fifo.lua')", "boolean:\"false\" string:\"fifo.lua: no regular file\""},
        {"require('dumped')",
         "boolean:\"false\" string:\"error loading module 'dumped' from file './dumped.lua':\\\n\t" + precompiled + "\""},
        {"require('fifo')",
         "boolean:\"false\" string:\"error loading module 'fifo' from file './fifo.lua':\\\n\tno regular file\""},
        {"loadfile('source.lua')()", "boolean:\"true\" number:\"42\""},
        {"dofile('source.lua')", "boolean:\"true\" number:\"42\""},
        {"require('source')", "boolean:\"true\" number:\"42\""},
    };
    for (const auto& c : cases) EXPECT_EQ(answer(L, c.use), c.answer) << c.use;
    // Source files and missing ones answer as Lua 5.1's own functions.
    ASSERT_EQ(luaL_dostring(library, "package.path = './?.lua'"), 0);
    for (const char* use : {"loadfile('source.lua')()", "dofile('source.lua')", "loadfile('missing.lua')",
                            "dofile('missing.lua')", "loadfile(12)", "dofile({})"})
        EXPECT_EQ(answer(L, use), answer(library, use)) << use;
}

// Each file is opened once, under its name exactly as written (as Lua opens it): byte code is
// refused whatever the name holds (a backslash, a drive letter) and after a first line beginning
// with "#", and so is a file that is no regular file, at once; source files answer as in Lua 5.1's
// own functions, their line numbers counted with a skipped first line.
TEST_F(ChunkFiles, AreJudgedUnderTheNameLuaOpens) {
    testsupport::TempDir dir;  // the working folder while the test runs
    const std::string dump = dumpedChunk(library);
    const std::string longLine = "#" + std::string(4094, 'x') + "\n";  // 4095 bytes
    const std::string precompiled = script::kPrecompiledRefusal;
    const std::string noRegularFile = "no regular file";
    enum class Make { Source, Fifo, Folder };
    const struct {
        const char* module;  // the file is "./" module and the extension
        const char* extension;
        Make make;
        std::string content;
        std::string refusal;  // empty: loaded as by Lua 5.1
    } cases[] = {
        {"plain", ".luac", Make::Source, dump, precompiled},
        {"d\\x", ".luac", Make::Source, dump, precompiled},
        {"C:x", ".luac", Make::Source, dump, precompiled},
        {"marked", ".luac", Make::Source, "#!/usr/bin/lua5.1\n" + dump, precompiled},
        {"long\\marked", ".luac", Make::Source, longLine + dump, precompiled},
        {"d\\f", ".lua", Make::Fifo, "", noRegularFile},
        {"C:f", ".lua", Make::Fifo, "", noRegularFile},
        {"folder", ".lua", Make::Folder, "", noRegularFile},
        {"source", ".lua", Make::Source, "return 42", ""},
        {"s\\y", ".lua", Make::Source, "#!/usr/bin/lua5.1\nreturn 43", ""},
        {"D:z", ".lua", Make::Source, "return 44", ""},
        {"long\\source", ".lua", Make::Source, longLine + "local s = '" + std::string(10000, 'a') + "' return #s", ""},
        {"broken", ".lua", Make::Source, "#!/usr/bin/lua5.1\n\nx = = 1", ""},
        {"empty", ".lua", Make::Source, "", ""},
        {"comment", ".lua", Make::Source, "# no more than a first line", ""},
    };
    for (const auto& c : cases) {
        const std::string file = std::string(c.module) + c.extension;
        switch (c.make) {
            case Make::Source:
                testsupport::writeFile(file, c.content);
                break;
            case Make::Fifo:
                ASSERT_TRUE(testsupport::makeFifo(file)) << file;
                break;
            case Make::Folder:
                ASSERT_TRUE(std::filesystem::create_directory(file)) << file;
                break;
        }
    }
    const std::string path = "package.path = './?.lua;./?.luac'";
    ASSERT_EQ(run(path), kScriptOk);
    ASSERT_EQ(luaL_dostring(library, path.c_str()), 0);
    for (const auto& c : cases) {
        const std::string file = std::string(c.module) + c.extension;
        SCOPED_TRACE(file);
        const std::string loadfile = "loadfile(" + quoted(file) + ")";
        const std::string dofile = "dofile(" + quoted(file) + ")";
        const std::string require = "require(" + quoted(c.module) + ")";
        if (c.refusal.empty()) {
            for (const std::string& use : {loadfile + "()", "select(2, " + loadfile + ")", dofile, require})
                EXPECT_EQ(answer(L, use), answer(library, use)) << use;
            continue;
        }
        const std::string message = file + ": " + c.refusal;
        EXPECT_EQ(answer(L, loadfile), answer(library, "nil, " + quoted(message)));
        EXPECT_EQ(answer(L, dofile), answer(library, "error(" + quoted(message) + ", 0)"));
        EXPECT_EQ(answer(L, require), answer(library, "error(" + quoted("error loading module '" + std::string(c.module) +
                                                                        "' from file './" + file + "':\n\t" +
                                                                        c.refusal) +
                                                          ", 0)"));
    }
}

}  // namespace
}  // namespace scripttest
