// The game's loadfile, dofile and require's searcher of script files: source files load as in Lua
// 5.1's own functions (a plain state of the system's liblua5.1 gives the known answers); byte code
// and files that are no regular file are refused at once, whatever their names hold; a file of a
// terabyte and a path of a million templates end at the bound inside the reader and the searcher.
#include "script/lua_library/package_functions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "script/lua_library/base_functions.h"
#include "script/script_limits.h"
#include "tests/script/lua_library/library_comparison.h"
#include "tests/support/child_process.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"

namespace scripttest {
namespace {

// Each test here takes well under a second of processor time, in the sanitizer build too; a reader
// or a searcher that did not stop would go on for half an hour and more.
constexpr std::chrono::seconds kProcessorTimeGuard{60};
// How often the guard looks.
constexpr std::chrono::milliseconds kGuardLook{100};

// A hang guard for work in C that no script bound and no assertion can end when it is broken (the
// reader, the searcher, an open that waits): once the process has used kProcessorTimeGuard of
// processor time since the guard began, or the wall clock kHangGuard, the test program ends with
// a message naming the test, instead of running on until CTest's limit.
class ProcessorTimeGuard {
public:
    explicit ProcessorTimeGuard(std::string what) : m_what(std::move(what)), m_watcher([this] { watch(); }) {}
    ~ProcessorTimeGuard() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_watcher.join();
    }
    ProcessorTimeGuard(const ProcessorTimeGuard&) = delete;
    ProcessorTimeGuard& operator=(const ProcessorTimeGuard&) = delete;

private:
    void watch() {
        const std::clock_t start = std::clock();
        const auto deadline = std::chrono::steady_clock::now() + testsupport::kHangGuard;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, kGuardLook, [this] { return m_done; })) {
            const double used = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
            if (used < static_cast<double>(kProcessorTimeGuard.count()) && std::chrono::steady_clock::now() < deadline)
                continue;
            std::fprintf(stderr, "%s: still running after %.0f s of processor time; the hang guard ends the tests\n",
                         m_what.c_str(), used);
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }

    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_watcher;  // last: it starts once the rest is made
};

class ChunkFiles : public LibraryComparison {
protected:
    ProcessorTimeGuard guard{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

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
    // The searcher's list of the files that do not open, empty templates skipped, reads as Lua's
    // (the rest of require's message comes from the searchers of native modules the game has not).
    const std::string path = "package.path = ';./?.lua;;no/?/init.lua;?.luac;'";
    ASSERT_EQ(run(path), kScriptOk);
    ASSERT_EQ(luaL_dostring(library, path.c_str()), 0);
    for (const char* use : {"package.loaders[2]('no.such.module')", "type(package.loaders[2]('source'))"})
        EXPECT_EQ(answer(L, use), answer(library, use)) << use;
}

// A chunk file whose comment is a hole of a terabyte (8 KiB on disk), loaded by loadfile, dofile or
// require, and a package.path of a million templates searched for a missing module: the reader
// charges each block and the searcher each template as they go, so each run ends inside them at
// the bound with one ERROR at the script's line, and the state goes on. A reader that did not
// stop would read the hole for half an hour (the guard ends the tests); a searcher that did not
// would run out of memory with its list of the files that do not open.
TEST_F(ChunkFiles, AHoleOrALongPathEndsAtTheBoundInsideTheReaderOrTheSearcher) {
    constexpr uint64_t kBound = 4'000'000;
    testsupport::TempDir dir;  // the working folder while the test runs
    ASSERT_EQ(run("local f = io.open('hole.lua', 'wb') f:write('--[[') f:seek('set', 2^40) f:write(']] return 1')"
                  " f:close() templates = ('./?;'):rep(1000000)"),
              kScriptOk);
    script::setScriptLimits({kBound, size_t{8} << 20});
    const struct {
        const char* what;
        const char* script;
    } cases[] = {
        {"loadfile", "local chunk, message = loadfile('hole.lua') ended = false"},
        {"dofile", "dofile('hole.lua')"},
        {"require", "package.path = './?.lua' require('hole')"},
        {"require under pcall", "package.path = './?.lua' pcall(require, 'hole') ended = false"},
        {"a long path", "package.path = templates require('missing')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir caseDir(false);  // the log's folder; the working folder stays
        attrtest::LogCapture caseLog{caseDir};
        EXPECT_EQ(run(c.script), kScriptRunError);
        const auto errors = caseLog.lines("ERROR");
        ASSERT_EQ(errors.size(), 1u) << caseLog.text();
        // The bound's own message: not wrapped in require's "error loading module".
        EXPECT_NE(errors[0].find("\tERROR\t[string \"test\"]:1: script ran past 4000000 instructions in one call from "
                                 "the game; it ends"),
                  std::string::npos)
            << errors[0];
        EXPECT_EQ(eval("ended"), "nil");
        EXPECT_EQ(eval("('key=value'):match('=(%w+)')"), "value");
    }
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
