// No script gets a finalizer of its own: each way the standard libraries offer to one is closed,
// nothing a script can reach leads to a userdata's metatable, the looping finalizer of a level
// hook ends with one ERROR, and tables, strings, Lua functions and file handles behave as stock.
#include "script/lua_library/debug_functions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "script/script_binding.h"
#include "tests/script/script_fixture.h"
#include "tests/script/test_classes.h"

namespace scripttest {
namespace {

// The path of the Lua library this process runs on: opening its base library anew would bring
// `newproxy` back.
std::string luaLibraryPath() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t at = line.find('/');
        if (at != std::string::npos && line.find("/liblua5.1", at) != std::string::npos) return line.substr(at);
    }
    return {};
}

class ClosedMetatables : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        startWithObjects();
    }
    // A fresh state holding a game object by pointer (`obj`), a script-owned copy whose class has
    // a collector (`owned`), and `mark`, which a would-be finalizer calls.
    void startWithObjects() {
        ASSERT_TRUE(startScriptState());
        L = currentScriptState();
        ScriptBinding::push(L, &object);
        lua_setglobal(L, "obj");
        ScriptBinding::pushCopy(L, Collected{});
        lua_setglobal(L, "owned");
        ASSERT_EQ(run("function mark() __finalized = true end"), kScriptOk);
    }
    bool finalizerRan() {
        lua_getglobal(L, "__finalized");
        const bool ran = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return ran;
    }
    TestBase object;
};

// Each script tries one way to a finalizer that calls `mark`; the game's objects are then dropped
// and everything collected. With any one of the closings undone, its script's finalizer runs.
TEST_F(ClosedMetatables, NoRouteGivesAScriptAFinalizer) {
    // Files opened here are dropped at the chunk's end; `print` as a handle's closing function
    // calls the global `tostring`, here a script function.
    const std::string printMarks = "local t = tostring tostring = function(v) mark() return t(v) end ";
    const std::string proxyMarks = "local u = newproxy(true) getmetatable(u).__gc = mark";
    const std::string library = luaLibraryPath();
    ASSERT_FALSE(library.empty());
    struct Case {
        const char* route;
        std::string script;
    };
    const Case cases[] = {
        {"newproxy", proxyMarks},
        {"a game object's metatable", "getmetatable(obj).__gc = mark"},
        {"a script-owned copy's metatable", "getmetatable(owned).__gc = mark"},
        {"a game object's __index", "obj.__index.__gc = mark"},
        {"a file handle's metatable", "getmetatable(io.stdout).__gc = mark local f = io.tmpfile()"},
        {"a file handle's __index", "io.stdout.__index.__gc = mark local f = io.tmpfile()"},
        {"debug.getmetatable of a file", "debug.getmetatable(io.stdout).__gc = mark local f = io.tmpfile()"},
        {"debug.getmetatable of a game object", "debug.getmetatable(obj).__gc = mark"},
        {"debug.setmetatable of a file", "debug.setmetatable(io.tmpfile(), {__gc = mark})"},
        {"debug.setmetatable of a game object", "debug.setmetatable(obj, {__gc = mark})"},
        {"the registry", "debug.getregistry()['FILE*'].__gc = mark local f = io.tmpfile()"},
        {"the io functions' environment", printMarks + "debug.getfenv(io.tmpfile).__close = print local f = io.tmpfile()"},
        {"a file handle's environment", printMarks + "debug.getfenv(io.stdout).__close = print "
                                                     "debug.setfenv(io.stdout, {__close = print})"},
        {"a new file's environment", printMarks + "debug.setfenv(io.tmpfile(), {__close = print})"},
        {"package.loadlib", "package.loadlib('" + library + "', 'luaopen_base')() " + proxyMarks},
        {"a native module", "package.cpath = '" + library + "' require 'base' " + proxyMarks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        startWithObjects();
        run(c.script);
        ASSERT_EQ(run("obj = nil owned = nil collectgarbage('collect') collectgarbage('collect')"), kScriptOk);
        EXPECT_FALSE(finalizerRan());
        run("io.stdout:close()");  // a handle's closing function runs at close too
        EXPECT_FALSE(finalizerRan());
    }
}

// A walk over everything a script can reach, by every means the libraries give (fields, keys,
// metatables, environments, upvalues, the fields a userdata answers), finds no userdata's
// metatable, no closing function's table and not the registry.
TEST_F(ClosedMetatables, NothingAScriptReachesLeadsToAUserdatasMetatable) {
    const char* walk = R"(
        local seen, queue, userdata, functions = {}, {}, {}, {}
        local function visit(v)
          local kind = type(v)
          if (kind == 'table' or kind == 'function' or kind == 'userdata' or kind == 'thread') and not seen[v] then
            seen[v] = true
            queue[#queue + 1] = v
          end
        end
        local getregistry = debug.getregistry
        visit(_G) visit(getmetatable('')) visit(getregistry and getregistry())
        local at = 1
        while queue[at] do
          local v = queue[at] at = at + 1
          local kind = type(v)
          visit(getmetatable(v)) visit(debug.getmetatable(v))
          if kind ~= 'table' then visit(debug.getfenv(v)) end
          if kind == 'table' then
            for key, value in next, v do visit(key) visit(value) end
          elseif kind == 'function' then
            functions[#functions + 1] = v
            for i = 1, 255 do
              local name, value = debug.getupvalue(v, i)
              if name == nil then break end
              visit(value)
            end
          elseif kind == 'userdata' then
            userdata[#userdata + 1] = v
            for _, key in ipairs({'__index', '__newindex', '__gc', '__metatable', '__call', '__tostring'}) do
              local ok, value = pcall(function() return v[key] end)
              if ok then visit(value) end
            end
          end
        end
        __seen, __userdata, __functions = seen, userdata, functions
    )";
    ASSERT_EQ(run(walk), kScriptOk);
    lua_getglobal(L, "__seen");
    const int seen = lua_gettop(L);
    auto reached = [&](int index) {
        lua_pushvalue(L, index);
        lua_rawget(L, seen);
        const bool found = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return found;
    };
    EXPECT_FALSE(reached(LUA_REGISTRYINDEX));
    lua_getglobal(L, "__userdata");
    const int userdataCount = static_cast<int>(lua_objlen(L, -1));
    EXPECT_GE(userdataCount, 5);  // io.stdin, io.stdout, io.stderr, obj, owned
    for (int i = 1; i <= userdataCount; ++i) {
        lua_rawgeti(L, -1, i);
        ASSERT_TRUE(lua_getmetatable(L, -1));
        EXPECT_FALSE(reached(lua_gettop(L))) << "the metatable of userdata " << i;
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    // A file handle's finalizer calls the "__close" field of its environment.
    lua_pushnil(L);
    while (lua_next(L, seen)) {
        lua_pop(L, 1);
        if (!lua_istable(L, -1)) continue;
        lua_getfield(L, -1, "__close");
        EXPECT_TRUE(lua_isnil(L, -1)) << "a table holding a closing function";
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// The issue's hook: a finalizer that loops for ever would freeze the level, since Lua runs it with
// hooks off. Without `newproxy` the call ends with one ERROR and the state plays on.
TEST_F(ClosedMetatables, ALoopingFinalizerInAHookEndsWithOneErrorAndTheStatePlaysOn) {
    ASSERT_EQ(run("function level_update() local u = newproxy(true) "
                  "getmetatable(u).__gc = function() while true do end end u = nil collectgarbage('collect') end\n"
                  "function level_other() played_on = (played_on or 0) + 1 end"),
              kScriptOk);
    const size_t errors = log.lines("ERROR").size();
    lua_getglobal(L, "level_update");
    EXPECT_NE(ScriptBinding::callAndClear(0), 0);
    const std::vector<std::string> lines = log.lines("ERROR");
    ASSERT_EQ(lines.size(), errors + 1);
    EXPECT_NE(lines.back().find("attempt to call global 'newproxy' (a nil value)"), std::string::npos) << lines.back();
    EXPECT_EQ(eval("select(2, pcall(newproxy, true))"), "attempt to call a nil value");
    lua_getglobal(L, "level_other");
    EXPECT_EQ(ScriptBinding::callAndClear(0), 0);
    EXPECT_EQ(eval("played_on"), "1");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(log.lines("ERROR").size(), errors + 1);
}

// The closings touch userdata and C functions only; everything else answers as the stock library.
// A C function's locals and upvalues stay out of a script's reach.
TEST_F(ClosedMetatables, TablesStringsLuaFunctionsAndFilesBehaveAsStock) {
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"(function() local mt = {} return debug.getmetatable(setmetatable({}, mt)) == mt end)()", "true"},
        {"(function() local t = {} return tostring(debug.setmetatable(t, {__index = {a = 7}})) .. t.a end)()", "true7"},
        {"(function() local mt = {__metatable = 'kept'} return debug.getmetatable(setmetatable({}, mt)) == mt end)()",
         "true"},
        {"getmetatable('').__index == string", "true"},
        {"debug.getmetatable('x').__index == string", "true"},
        {"(function() local f = function() return x end debug.setfenv(f, {x = 3}) return f() + debug.getfenv(f).x "
         "end)()", "6"},
        {"(function() local up = 1 local f = function() return up end "
         "local name = debug.getupvalue(f, 1) debug.setupvalue(f, 1, 5) return name .. f() end)()", "up5"},
        {"(function() package.preload.m = function(name) return name end return require 'm' end)()", "m"},
        {"select('#', debug.getupvalue(print, 1))", "0"},
        {"select(2, pcall(function() return debug.getmetatable() end)):match('bad argument.*')",
         "bad argument #1 to 'getmetatable' (value expected)"},
        {"getmetatable(obj) .. ' ' .. getmetatable(owned) .. ' ' .. getmetatable(io.stdout)", "TestBase Collected FILE*"},
        {"debug.getmetatable(obj) .. ' ' .. debug.getmetatable(io.stdout)", "TestBase FILE*"},
        {"select(2, pcall(debug.setmetatable, io.stdout, nil))", "the metatable of a userdata cannot be changed"},
        {"select(2, pcall(debug.setfenv, io.write, {}))", "the environment of a userdata or C function cannot be changed"},
        {"tostring(debug.getfenv(io.stdout)) .. tostring(debug.getfenv(io.write))", "nilnil"},
        {"tostring(io.stdout.__index) .. tostring(package.loadlib) .. #package.loaders", "nilnil2"},
        {"(function() local f = io.tmpfile() f:write('ab', 1) f:seek('set') local text = f:read('*a') "
         "local kind = io.type(f) f:close() return text .. kind .. io.type(f) .. tostring(f) end)()",
         "ab1fileclosed filefile (closed)"},
        {"(function() local a = 1 debug.setlocal(1, 1, 5) return a end)()", "5"},
        {"select(2, pcall(table.sort, {3, 2, 1}, function(a, b) debug.setlocal(2, 1, 'x') return a < b end))",
         "[string \"return tostring((select(2, pcall(table.sort...\"]:1: the locals of a C function cannot be changed"},
        {"(function() local co = coroutine.create(function() local a = 1 coroutine.yield() return a end) "
         "coroutine.resume(co) debug.setlocal(co, 1, 1, 6) return select(2, coroutine.resume(co)) end)()", "6"},
        {"(function() local it = string.gmatch('abc', 'b') debug.setupvalue(it, 1, 'x') "
         "return select('#', debug.getupvalue(it, 1)) .. it() end)()", "0b"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
}

}  // namespace
}  // namespace scripttest
