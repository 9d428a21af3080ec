// The method adapter: the object from argument 1, the other arguments read by type from 2 on with
// the non-finite rule, results pushed by type, a gone object answering without a call (nothing or
// nil, the other arguments unread), and functions taking the object by pointer giving their own
// answer for it.
#include "script/script_method.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/bound_object.h"
#include "script/script_binding.h"
#include "tests/script/script_fixture.h"

namespace scripttest {
namespace {

// A bound class whose methods cover every argument and result type.
struct MethodProbe : script::BoundObject {
    static inline int calls = 0;
    std::string last;
    std::string name;

    void record(const std::string& text, int whole, bool flag, double number) {
        ++calls;
        last = text + "|" + std::to_string(whole) + "|" + (flag ? "T" : "F") + "|" + std::to_string(number);
    }
    const std::string& lastCall() const { return last; }
    float halve(float value) {
        ++calls;
        return value / 2;
    }
    Vec2 swapped(Vec2 v) const { return Vec2{v.y, v.x}; }
    rgba tint() const { return rgba{1, 2, 3, 4}; }
    std::optional<std::string> nameOrNil() const {
        if (name.empty()) return std::nullopt;
        return name;
    }
    MethodProbe* itself() { return this; }
    static ScriptBinding::ClassDescriptor* scriptClass();
};

// By reference: the adapter keeps a gone object away from it.
int countUp(MethodProbe& probe, int by) {
    ++MethodProbe::calls;
    return by * 10 + static_cast<int>(probe.name.size());
}
std::string textOrAbsent(MethodProbe&, const std::optional<std::string>& text) {
    return text ? "[" + *text + "]" : "absent";
}
bool truth(MethodProbe&, ScriptBinding::Truthy value) { return value; }
double moved(MethodProbe&, const Vec2* by) { return by ? by->x + by->y : -1; }
// By pointer: it answers for a gone object itself.
bool isGone(MethodProbe* probe, int) { return probe == nullptr; }

void describeProbe(ScriptBinding::ClassDescriptor* cls) {
    using ScriptBinding::addMethod;
    using ScriptBinding::scriptMethod;
    addMethod(cls, "record", scriptMethod<&MethodProbe::record>);
    addMethod(cls, "lastCall", scriptMethod<&MethodProbe::lastCall>);
    addMethod(cls, "halve", scriptMethod<&MethodProbe::halve>);
    addMethod(cls, "swapped", scriptMethod<&MethodProbe::swapped>);
    addMethod(cls, "tint", scriptMethod<&MethodProbe::tint>);
    addMethod(cls, "nameOrNil", scriptMethod<&MethodProbe::nameOrNil>);
    addMethod(cls, "itself", scriptMethod<&MethodProbe::itself>);
    addMethod(cls, "countUp", scriptMethod<&countUp>);
    addMethod(cls, "textOrAbsent", scriptMethod<&textOrAbsent>);
    addMethod(cls, "truth", scriptMethod<&truth>);
    addMethod(cls, "moved", scriptMethod<&moved>);
    addMethod(cls, "isGone", scriptMethod<&isGone>);
}

ScriptBinding::ClassDescriptor* MethodProbe::scriptClass() {
    static ScriptBinding::ClassDescriptor cls;
    static ScriptBinding::ClassDescriptor* registered =
        ScriptBinding::defineClass<MethodProbe>(cls, "MethodProbe", nullptr, describeProbe);
    return registered;
}

const ScriptBinding::ClassDescriptor* const kClass = MethodProbe::scriptClass();

class ScriptMethod : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        MethodProbe::calls = 0;
        ScriptBinding::push(L, &probe);
        lua_setglobal(L, "p");
        ScriptBinding::push(L, gone.get());
        lua_setglobal(L, "stale");
        gone.reset();
    }
    MethodProbe probe;
    std::unique_ptr<MethodProbe> gone = std::make_unique<MethodProbe>();
};

TEST_F(ScriptMethod, ReadsArgumentsAfterTheObjectByTypeAndPushesEachResultType) {
    probe.name = "probe";
    struct Case {
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        {"(function() p:record('a', 7.9, true, 2.5) return p:lastCall() end)()", "a|7|T|2.500000"},
        // Missing or wrong arguments read as the lenient defaults: "", 0, false, 0.
        {"(function() p:record() return p:lastCall() end)()", "|0|F|0.000000"},
        {"(function() p:record(12, '3', nil, {}) return p:lastCall() end)()", "12|3|F|0.000000"},
        // Non-finite numbers read as 0.
        {"(function() p:record('n', 0/0, 1, 1/0) return p:lastCall() end)()", "n|0|T|0.000000"},
        {"p:halve(-1/0)", "0"},
        {"p:halve(5)", "2.5"},
        {"p:countUp(2)", "25"},
        {"(function() local v = p:swapped(Vec2(1, 2)) return v.x .. ',' .. v.y end)()", "2,1"},
        {"(function() local v = p:swapped(Vec2(0/0, 3)) return v.x .. ',' .. v.y end)()", "3,0"},
        {"(function() local v = p:swapped() return v.x .. ',' .. v.y end)()", "0,0"},
        {"(function() local c = p:tint() return c.m_r .. ',' .. c.m_a end)()", "1,4"},
        {"p:textOrAbsent('x')", "[x]"},
        {"p:textOrAbsent('')", "[]"},
        {"p:textOrAbsent(nil)", "absent"},
        {"p:truth(1)", "true"},
        {"p:truth(0)", "true"},
        {"p:truth(nil)", "false"},
        {"p:truth(false)", "false"},
        {"p:moved(Vec2(1, 2))", "3"},
        {"p:moved(nil)", "-1"},
        {"p:nameOrNil()", "probe"},
        {"p:itself():nameOrNil()", "probe"},
        {"p:isGone(1)", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.call), c.expected) << c.call;
    probe.name.clear();
    EXPECT_EQ(eval("select('#', p:nameOrNil())"), "1");
    EXPECT_EQ(eval("p:nameOrNil()"), "nil");
    EXPECT_EQ(eval("select('#', p:record('a'))"), "0");
    EXPECT_EQ(eval("select('#', p:halve(1, 2, 3))"), "1");
}

TEST_F(ScriptMethod, AGoneObjectAnswersNothingOrNilWithoutACall) {
    struct Case {
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        {"select('#', p.record(nil, 'a', 1, true, 2))", "0"},
        {"select('#', stale:record('a', 1, true, 2))", "0"},
        {"select('#', p.halve(nil, 4))", "1"},
        {"p.halve(nil, 4)", "nil"},
        {"stale:halve(4)", "nil"},
        {"p.countUp(Vec2(1, 2), 4)", "nil"},
        {"stale:lastCall()", "nil"},
        {"stale:itself()", "nil"},
        {"stale:truth(1)", "nil"},
        // By pointer the function answers for itself.
        {"stale:isGone(1)", "true"},
        {"p.isGone(nil, 1)", "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.call), c.expected) << c.call;
    EXPECT_EQ(MethodProbe::calls, 0);
}

TEST_F(ScriptMethod, StrictReadersRefuseAWrongTypeWithoutCalling) {
    struct Case {
        const char* call;
        const char* strict;
    };
    const Case cases[] = {
        {"p:halve('half')", "bad argument #1 to 'halve' (number expected, got string)"},
        {"p:record('a', {}, true, 1)", "bad argument #2 to 'record' (number expected, got table)"},
        {"p:moved(p)", "bad argument #1 to 'moved' (Vec2 expected, got MethodProbe)"},
        {"p.halve(Vec2(1, 2), 4)", "bad argument #1 to 'halve' (MethodProbe expected, got Vec2)"},
        // A switch is never a type error.
        {"p:truth(1)", "true"},
        // A gone object is not called, so its other arguments are not read...
        {"stale:halve('half')", "nil"},
        // ...but a function taking it by pointer reads them all first.
        {"stale:isGone('one')", "bad argument #1 to 'isGone' (number expected, got string)"},
    };
    for (const Case& c : cases) EXPECT_EQ(evalReading(c.call, true), c.strict) << c.call;
    EXPECT_EQ(MethodProbe::calls, 0);
}

}  // namespace
}  // namespace scripttest
