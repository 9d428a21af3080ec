#pragma once
// The known answers of Lua 5.1's own library: a plain state of the system's liblua5.1 beside the
// game's started state, and a way to ask both the same question. Every result of a call is shown
// as its type and text, a raised error as false and its message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/script_limits.h"
#include "tests/script/script_fixture.h"

namespace scripttest {

// Defined in both states: every result of a call, type and text, and every match of gmatch.
constexpr const char* kComparisonHelpers = R"(
function show(...)
  local out = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    out[#out + 1] = type(v) .. ':' .. string.format('%q', tostring(v))
  end
  return table.concat(out, ' ')
end
function gm(s, p)
  local out = {}
  for a, b, c in string.gmatch(s, p) do out[#out + 1] = show(a, b, c) end
  return #out, table.concat(out, ' / ')
end
function gf(s, p)
  local out = {}
  for a, b in string.gfind(s, p) do out[#out + 1] = show(a, b) end
  return table.concat(out, ' / ')
end
-- A table's array part and its other keys, in order, as text.
function list(t)
  local out = {}
  for i = 1, #t do out[#out + 1] = tostring(t[i]) end
  local keys = {}
  for k in pairs(t) do
    if type(k) ~= 'number' or k < 1 or k > #t or k ~= math.floor(k) then keys[#keys + 1] = k end
  end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  for _, k in ipairs(keys) do out[#out + 1] = tostring(k) .. '=' .. tostring(t[k]) end
  return '{' .. table.concat(out, ',') .. '}'
end
)";

// The expression's results (or its error) in the given state, through show.
inline std::string answer(lua_State* L, const std::string& expression) {
    const std::string chunk = "return show(pcall(function() return " + expression + " end))";
    std::string out;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "case") != 0 || lua_pcall(L, 0, 1, 0) != 0)
        out = std::string("chunk failed: ") + lua_tostring(L, -1);
    else
        out = lua_tostring(L, -1);
    lua_settop(L, 0);
    return out;
}

class LibraryComparison : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        library = luaL_newstate();
        ASSERT_NE(library, nullptr);
        luaL_openlibs(library);
        // Both under one chunk name, so that errors raised inside the helpers read alike.
        ASSERT_EQ(luaL_loadbuffer(library, kComparisonHelpers, std::strlen(kComparisonHelpers), "helpers"), 0);
        ASSERT_EQ(lua_pcall(library, 0, 0, 0), 0);
        ASSERT_EQ(runScriptBuffer(kComparisonHelpers, 0, "helpers"), kScriptOk);
    }
    void TearDown() override {
        lua_close(library);
        script::resetScriptLimits();
        ScriptTest::TearDown();
    }
    // Each expression answers in the game's state as in Lua 5.1's own.
    void expectSameAnswers(std::initializer_list<const char*> expressions) {
        for (const char* expression : expressions) {
            SCOPED_TRACE(expression);
            EXPECT_EQ(answer(L, expression), answer(library, expression));
        }
    }
    // Whether the global (or "table.name") of the game's state is a C function other than Lua
    // 5.1's own of that name.
    bool isTheGamesOwn(const char* table, const char* name) {
        lua_State* states[] = {L, library};
        lua_CFunction functions[2] = {};
        for (int i = 0; i < 2; ++i) {
            if (table) {
                lua_getglobal(states[i], table);
                lua_getfield(states[i], -1, name);
            } else {
                lua_getglobal(states[i], name);
            }
            functions[i] = lua_tocfunction(states[i], -1);
            lua_settop(states[i], 0);
        }
        return functions[0] != nullptr && functions[0] != functions[1];
    }
    // The turns a loop of `statement` (set `kept` beforehand to hold a result, so that making it
    // again allocates nothing) ran before the instruction bound of 10,000,000 ended it with one
    // ERROR at its line; 200 when it was not ended.
    int turnsToTheBound(const std::string& statement) {
        script::setScriptLimits({kLoopBound, size_t{256} << 20});
        testsupport::TempDir caseDir;
        attrtest::LogCapture caseLog{caseDir};
        EXPECT_EQ(run("n = 0\nfor i = 1, 200 do n = i " + statement + " end"), kScriptRunError);
        const auto errors = caseLog.lines("ERROR");
        EXPECT_EQ(errors.size(), 1u) << caseLog.text();
        if (!errors.empty()) {
            EXPECT_NE(errors[0].find("[string \"test\"]:2: script ran past 10000000 instructions"), std::string::npos)
                << errors[0];
        }
        script::resetScriptLimits();
        return std::stoi(eval("n"));
    }
    static constexpr uint64_t kLoopBound = 10'000'000;
    lua_State* library = nullptr;  // Lua 5.1's own library
};

}  // namespace scripttest
