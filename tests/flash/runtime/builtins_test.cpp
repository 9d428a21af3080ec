// The global conversion functions, the String methods and the Array object.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "flash/runtime/as_array.h"
#include "tests/support/engine_log.h"
#include "flash/runtime/as_global.h"
#include "flash/runtime/global_functions.h"
#include "flash/runtime/as_string.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/stub_engine.h"

using flash::as_array;
using flash::as_value;
using flash::smart_ptr;
using testsupport::call_native;

namespace {

const double quiet_nan = std::numeric_limits<double>::quiet_NaN();

// NaN shared by several cases: Boolean(NaN) is expected to be true here, and fromCharCode skips
// it.
class BuiltinsTest : public ::testing::Test {
protected:
    // Runs a native function the way a script call would, through call_native with the fixture's
    // engine, the given this value and an argument list that is empty by default.
    as_value call(flash::as_c_function_ptr f, const as_value& self,
                  std::initializer_list<as_value> args = {}) {
        return call_native(p, f, self, args);
    }
    // Each test gets a fresh stub_engine, held by smart_ptr for the fixture's lifetime; every
    // array, string and object a test makes is built against it.
    smart_ptr<testsupport::stub_engine> p{new testsupport::stub_engine};
};

TEST_F(BuiltinsTest, ConversionFunctions) {
    // parseInt reads the whole text in the given radix, so "ff" in radix 16 is 15 × 16 + 15 = 255.
    // Trailing junk ("12px"), empty text, no argument at all or radix 1 each give NaN.
    EXPECT_EQ(call(flash::as_global_parse_int, as_value(), {as_value("ff"), as_value(16)}).to_number(), 255);
    EXPECT_TRUE(std::isnan(call(flash::as_global_parse_int, as_value(), {as_value("12px"), as_value(10)}).to_number()));
    EXPECT_TRUE(std::isnan(call(flash::as_global_parse_int, as_value(), {as_value(""), as_value(10)}).to_number()));
    EXPECT_TRUE(std::isnan(call(flash::as_global_parse_int, as_value()).to_number()));
    EXPECT_EQ(call(flash::as_global_parse_int, as_value(), {as_value("-42")}).to_number(), -42);
    EXPECT_TRUE(std::isnan(call(flash::as_global_parse_int, as_value(), {as_value("10"), as_value(1)}).to_number()));
    // parseFloat accepts a leading blank but not a trailing one, and it does not read a hex
    // prefix.
    EXPECT_EQ(call(flash::as_global_parse_float, as_value(), {as_value(" 2.5")}).to_number(), 2.5);
    EXPECT_TRUE(std::isnan(call(flash::as_global_parse_float, as_value(), {as_value("2.5 ")}).to_number()));
    EXPECT_TRUE(std::isnan(call(flash::as_global_parse_float, as_value(), {as_value("0x10")}).to_number()));
    EXPECT_TRUE(std::isnan(call(flash::as_global_parse_float, as_value()).to_number()));
    // isNaN with no argument and with undefined is true, while the text "abc" is expected to give
    // false.
    EXPECT_TRUE(call(flash::as_global_isnan, as_value()).to_bool());
    EXPECT_FALSE(call(flash::as_global_isnan, as_value(), {as_value("abc")}).to_bool());
    EXPECT_TRUE(call(flash::as_global_isnan, as_value(), {as_value()}).to_bool());
    // Boolean(NaN) is true here and Boolean() with no argument is false.
    EXPECT_TRUE(call(flash::as_global_boolean_ctor, as_value(), {as_value(quiet_nan)}).to_bool());
    EXPECT_FALSE(call(flash::as_global_boolean_ctor, as_value()).to_bool());
    // Number converts a single string argument, but with two arguments it gives 0 and does not
    // convert the first.
    EXPECT_EQ(call(flash::as_global_number_ctor, as_value(), {as_value("7")}).to_number(), 7.0);
    EXPECT_EQ(call(flash::as_global_number_ctor, as_value(), {as_value(1), as_value(2)}).to_number(), 0.0);
}

TEST_F(BuiltinsTest, NumberAndBooleanMethods) {
    // One expected text per number and radix. Radixes outside 2 to 36 (1 and 37) give empty text,
    // digits above 9 are uppercase, and a negative number keeps its sign ("-FF").
    struct row {
        double n;
        int radix;
        const char* text;
    } rows[] = {{10, 2, "1010"}, {255, 16, "FF"}, {35, 36, "Z"}, {0, 8, "0"},
                {10, 1, ""},     {10, 37, ""},    {-255, 16, "-FF"}};
    for (const row& r : rows) {
        EXPECT_STREQ(call(flash::as_number_to_string, as_value(r.n), {as_value(r.radix)}).to_string(), r.text);
    }
    // With no radix the text is decimal, and NaN prints as "NaN".
    EXPECT_STREQ(call(flash::as_number_to_string, as_value(0.5)).to_string(), "0.5");
    EXPECT_STREQ(call(flash::as_number_to_string, as_value(quiet_nan)).to_string(), "NaN");
    EXPECT_STREQ(call(flash::as_boolean_to_string, as_value(true)).to_string(), "true");
    // valueOf on a primitive returns it unchanged, still typed NUMBER.
    const as_value same = call(flash::as_primitive_value_of, as_value(4.5));
    EXPECT_EQ(same.get_type(), as_value::NUMBER);
    EXPECT_EQ(same.to_number(), 4.5);
}

TEST_F(BuiltinsTest, StringCharacterMethods) {
    // Strings are held as UTF-8. length counts bytes, so é is 2, while charAt and charCodeAt work
    // by character: the two bytes give the single code 0xE9.
    const as_value e("\xC3\xA9");  // one two-byte character
    EXPECT_EQ(call(flash::string_length, e).to_number(), 2.0);
    EXPECT_STREQ(call(flash::string_char_at, e, {as_value(0)}).to_string(), "\xC3\xA9");
    const as_value hello("hello");
    // Out of range, charAt gives undefined and charCodeAt gives NaN.
    EXPECT_TRUE(call(flash::string_char_at, hello, {as_value(-1)}).is_undefined());
    EXPECT_TRUE(call(flash::string_char_at, hello, {as_value(5)}).is_undefined());
    EXPECT_EQ(call(flash::string_char_code_at, e, {as_value(0)}).to_number(), 0xE9);
    EXPECT_TRUE(std::isnan(call(flash::string_char_code_at, hello, {as_value(5)}).to_number()));
    // Builds text from codes, 72 then 105. In the next call 65.5 and 66.5 both round to the even
    // 66, giving "BB", while 0, -3, 2147483648 and NaN add nothing.
    EXPECT_STREQ(call(flash::string_from_char_code, as_value(), {as_value(72), as_value(105)}).to_string(), "Hi");
    // Rounding to even; codes below 1 or past 31 bits are skipped.
    EXPECT_STREQ(call(flash::string_from_char_code, as_value(),
                      {as_value(65.5), as_value(0), as_value(-3), as_value(2147483648.0), as_value(quiet_nan), as_value(66.5)})
                     .to_string(),
                 "BB");
    // concat turns each argument into text, so 1 becomes "1" and true becomes "true".
    EXPECT_STREQ(call(flash::string_concat, hello, {as_value(1), as_value(true)}).to_string(), "hello1true");
    EXPECT_STREQ(call(flash::string_to_upper_case, hello).to_string(), "HELLO");
    EXPECT_STREQ(call(flash::string_to_lower_case, as_value("MiX")).to_string(), "mix");
    // String's toString applied to the number 12 converts it to "12".
    EXPECT_STREQ(call(flash::string_to_string, as_value(12)).to_string(), "12");
}

TEST_F(BuiltinsTest, StringSearchAndSlices) {
    const as_value hello("hello");
    // An expected text of nullptr means the result must be undefined.
    struct row {
        flash::as_c_function_ptr f;
        std::initializer_list<as_value> args;
        const char* expect;  // null: result untouched
    };
    // On "hello" (length 5): slice(-2) starts at 5 − 2 = 3, giving "lo", and slice(1, -1) ends at
    // 4, giving "ell". A start past the end gives empty text for both slice and substring.
    // substring(-3, 2) clamps the start to 0, giving "he". substr(-2) returns the whole text, and
    // substr(5) or no arguments give undefined.
    const row rows[] = {
        {flash::string_slice, {as_value(-2)}, "lo"},
        {flash::string_slice, {as_value(1), as_value(-1)}, "ell"},
        {flash::string_slice, {as_value(3), as_value(1)}, ""},
        {flash::string_slice, {}, "hello"},
        {flash::string_substring, {as_value(3), as_value(1)}, ""},
        {flash::string_substring, {as_value(-3), as_value(2)}, "he"},
        {flash::string_substring, {as_value(1)}, "ello"},
        {flash::string_substr, {as_value(-2)}, "hello"},
        {flash::string_substr, {as_value(1), as_value(2)}, "el"},
        {flash::string_substr, {as_value(5)}, nullptr},
        {flash::string_substr, {}, nullptr},
    };
    for (const row& r : rows) {
        const as_value v = call_native(p, r.f, hello, r.args);
        if (r.expect) {
            EXPECT_STREQ(v.to_string(), r.expect);
        } else {
            EXPECT_TRUE(v.is_undefined());
        }
    }
    struct search {
        flash::as_c_function_ptr f;
        std::initializer_list<as_value> args;
        int expect;
    };
    // "l" is found first at 2 and last at 3. A missing pattern or argument gives -1. A start of 3
    // finds the "l" at 3, a start of -5 clamps to 0, and a start of 99 gives -1, except that the
    // empty pattern gives 5, the length. lastIndexOf("l", 4) is expected to give -1.
    const search searches[] = {
        {flash::string_index_of, {as_value("l")}, 2},
        {flash::string_last_index_of, {as_value("l")}, 3},
        {flash::string_index_of, {as_value("z")}, -1},
        {flash::string_index_of, {}, -1},
        {flash::string_last_index_of, {}, -1},
        {flash::string_index_of, {as_value("l"), as_value(3)}, 3},
        {flash::string_index_of, {as_value("h"), as_value(-5)}, 0},
        {flash::string_index_of, {as_value("o"), as_value(99)}, -1},
        {flash::string_index_of, {as_value(""), as_value(99)}, 5},
        {flash::string_last_index_of, {as_value("l"), as_value(4)}, -1},
    };
    for (const search& s : searches) EXPECT_EQ(call_native(p, s.f, hello, s.args).to_number(), s.expect);
    // Positions count characters, not bytes.
    EXPECT_EQ(call(flash::string_index_of, as_value("\xC3\xA9x\xC3\xA9x"), {as_value("x")}).to_number(), 1);
    // In "éxéx" the characters sit at 0 to 3, so "x" is reported at 1 and 3 even though its bytes
    // are at offsets 2 and 5.
    EXPECT_EQ(call(flash::string_last_index_of, as_value("\xC3\xA9x\xC3\xA9x"), {as_value("x")}).to_number(), 3);
    // slice(1, 2) on "aéz" takes one character, the two bytes of é.
    EXPECT_STREQ(call(flash::string_slice, as_value("a\xC3\xA9z"), {as_value(1), as_value(2)}).to_string(), "\xC3\xA9");
}

std::string joined(const as_value& array_value) {
    flash::as_object* a = array_value.to_object();
    return a ? a->to_string() : "<none>";
}

TEST_F(BuiltinsTest, StringSplit) {
    // The empty piece between the two commas is kept, so there are three elements and the middle
    // one is an empty string, not undefined.
    EXPECT_EQ(joined(call(flash::string_split, as_value("a,,b"), {as_value(",")})), "a,,b");
    const as_value parts = call(flash::string_split, as_value("a,,b"), {as_value(",")});
    ASSERT_TRUE(parts.to_object()->is(flash::as_object::ARRAY));
    EXPECT_EQ(static_cast<as_array*>(parts.to_object())->size(), 3);
    as_value middle;
    parts.to_object()->get_member("1", &middle);
    EXPECT_TRUE(middle.is_string());
    EXPECT_STREQ(middle.to_string(), "");
    // With no separator the result is one element holding the whole text.
    const as_value whole = call(flash::string_split, as_value("a b"));
    EXPECT_EQ(static_cast<as_array*>(whole.to_object())->size(), 1);
    // An empty separator splits by character, so "xéy" (4 bytes) yields 3 elements.
    const as_value chars = call(flash::string_split, as_value("x\xC3\xA9y"), {as_value("")});
    EXPECT_EQ(static_cast<as_array*>(chars.to_object())->size(), 3);
    // A limit of 2 keeps only the first two pieces, and a limit of 0 yields an empty array.
    const as_value limited = call(flash::string_split, as_value("a-b-c"), {as_value("-"), as_value(2)});
    EXPECT_EQ(joined(limited), "a,b");
    const as_value none = call(flash::string_split, as_value("a-b"), {as_value("-"), as_value(0)});
    EXPECT_EQ(static_cast<as_array*>(none.to_object())->size(), 0);
}

TEST_F(BuiltinsTest, StringClassObject) {
    as_value string_class;
    // The global String is a function object, and fromCharCode is a member of that object rather
    // than of each string.
    ASSERT_TRUE(p->get_global()->get_member("String", &string_class));
    ASSERT_TRUE(string_class.is_function());
    as_value from;
    EXPECT_TRUE(string_class.to_object()->get_member("fromCharCode", &from));
    EXPECT_TRUE(from.is_function());
    // String(3) converts its argument, and String() gives an empty string rather than undefined.
    EXPECT_STREQ(call(flash::string_ctor, as_value(), {as_value(3)}).to_string(), "3");
    const as_value empty = call(flash::string_ctor, as_value());
    EXPECT_TRUE(empty.is_string());
    EXPECT_STREQ(empty.to_string(), "");
}

as_value make_array(testsupport::stub_engine* p, std::initializer_list<as_value> args) {
    // Calls the global Array constructor with an undefined this, like a script call of Array(...).
    return call_native(p, flash::as_global_array_ctor, as_value(), args);
}

TEST_F(BuiltinsTest, ArrayConstructorForms) {
    // A single number is an element count: Array(3) has size and length 3, and element "2" exists
    // but is undefined.
    const as_value three = make_array(p, {as_value(3)});
    as_array* a = static_cast<as_array*>(three.to_object());
    EXPECT_EQ(a->size(), 3);
    as_value length;
    EXPECT_TRUE(a->get_member("length", &length));
    EXPECT_EQ(length.to_number(), 3.0);
    as_value element;
    EXPECT_TRUE(a->get_member("2", &element));
    EXPECT_TRUE(element.is_undefined());
    // A single non-number ("abc") gives an empty array, not a one-element one, and so does -4.
    EXPECT_EQ(static_cast<as_array*>(make_array(p, {as_value("abc")}).to_object())->size(), 0);
    EXPECT_EQ(static_cast<as_array*>(make_array(p, {as_value(-4)}).to_object())->size(), 0);
    // Collects the engine log so the refusal of the 1e9-element request can be checked.
    testsupport::log_capture log;
    EXPECT_EQ(static_cast<as_array*>(make_array(p, {as_value(1e9)}).to_object())->size(), 0);
    EXPECT_TRUE(log.contains("Array(1000000000)"));
    // With two or more arguments each becomes an element.
    const as_value pair = make_array(p, {as_value(1), as_value("a")});
    EXPECT_EQ(joined(pair), "1,a");
    EXPECT_EQ(static_cast<as_array*>(pair.to_object())->size(), 2);
    EXPECT_EQ(static_cast<as_array*>(make_array(p, {}).to_object())->size(), 0);
    as_value ctor;
    // The constructor is found in the array's own member table, not through a lookup chain.
    EXPECT_TRUE(a->get_members().get("__constructor__", &ctor));
    EXPECT_TRUE(ctor.is_function());
}

TEST_F(BuiltinsTest, ArraysOfAPlayerShareTheirMethods) {
    const as_value first = make_array(p, {});
    const as_value second = make_array(p, {});
    // Arrays made by the same engine hold the very same function object under each method name,
    // not copies.
    for (const char* name : {"join", "toString", "push", "pop", "loadFromString"}) {
        as_value a, b;
        ASSERT_TRUE(first.to_object()->get_members().get(name, &a)) << name;
        ASSERT_TRUE(second.to_object()->get_members().get(name, &b)) << name;
        EXPECT_TRUE(a.is_function()) << name;
        EXPECT_EQ(a.to_object(), b.to_object()) << name;
    }
    // A script's own value in the shared place is not taken: the array still gets its method.
    as_value array_function, prototype;
    ASSERT_TRUE(p->get_global()->get_member("Array", &array_function));
    ASSERT_TRUE(array_function.to_object()->get_member("prototype", &prototype));
    prototype.to_object()->set_member("push", as_value(5));
    const as_value third = make_array(p, {});
    // push still works after the overwrite and returns 1, the new element count.
    EXPECT_EQ(call(flash::as_array_push, third, {as_value("x")}).to_number(), 1.0);
    as_value push;
    ASSERT_TRUE(third.to_object()->get_member("push", &push));
    EXPECT_TRUE(push.is_function());
}

TEST_F(BuiltinsTest, ArrayLiteralTakesElementsOffTheStack) {
    // The constructor gets the environment and -1 in place of an argument count. It then reads the
    // count (3) from the stack top and pops that many values, so the first popped, "a", becomes
    // element 0, and "under" stays on the stack.
    flash::as_environment env(p);
    env.push(as_value("under"));  // stays
    env.push(as_value("c"));
    env.push(as_value("b"));
    env.push(as_value("a"));  // top: element 0
    env.push(as_value(3));
    as_value result;
    const as_value undefined_this;
    flash::fn_call fn(&result, nullptr, &env, -1, -1, &undefined_this);
    flash::as_global_array_ctor(fn);
    EXPECT_EQ(joined(result), "a,b,c");
    EXPECT_EQ(env.get_stack_size(), 1);
    // A count beyond the stack and past the literal bound takes only what is there.
    env.push(as_value(as_array::max_construct_size + 1));
    testsupport::log_capture log;
    as_value big;
    flash::fn_call fn2(&big, nullptr, &env, -1, -1, &undefined_this);
    flash::as_global_array_ctor(fn2);
    EXPECT_EQ(joined(big), "under");
    EXPECT_EQ(env.get_stack_size(), 0);
    EXPECT_TRUE(log.contains("array literal"));
}

TEST_F(BuiltinsTest, ArrayMethods) {
    as_value twelve = make_array(p, {});
    as_array* a = static_cast<as_array*>(twelve.to_object());
    for (int i = 0; i < 12; ++i) a->push(as_value(i));
    // toString lists the twelve elements in the order of their names as text, so "10" and "11"
    // follow "1".
    EXPECT_STREQ(call(flash::as_array_tostring, twelve).to_string(), "0,1,10,11,2,3,4,5,6,7,8,9");
    // join with no separator is expected to give undefined, while join("-") joins with that text.
    EXPECT_TRUE(call(flash::as_array_join, twelve).is_undefined());
    const as_value small = make_array(p, {as_value(1), as_value(2), as_value(3)});
    EXPECT_STREQ(call(flash::as_array_join, small, {as_value("-")}).to_string(), "1-2-3");

    as_value empty = make_array(p, {});
    // push(4, 5) appends only 4 and returns 1. pop returns it, and a second pop on the empty array
    // gives undefined.
    EXPECT_EQ(call(flash::as_array_push, empty, {as_value(4), as_value(5)}).to_number(), 1.0);
    EXPECT_EQ(call(flash::as_array_pop, empty).to_number(), 4.0);
    EXPECT_TRUE(call(flash::as_array_pop, empty).is_undefined());
    EXPECT_EQ(static_cast<as_array*>(empty.to_object())->size(), 0);
    // Any enumerable member counts toward the length; "length" itself cannot be set.
    empty.to_object()->set_member("name", as_value("x"));
    empty.to_object()->set_member("length", as_value(10));
    // Only "name" counts; the attempt to set "length" to 10 has no effect, so length is 1.
    EXPECT_EQ(call(flash::as_array_length, empty).to_number(), 1.0);
    // Methods do nothing on other objects.
    smart_ptr<flash::as_object> plain(new flash::as_object(p));
    // push on a plain object (not an ARRAY) gives undefined and changes nothing.
    EXPECT_TRUE(call(flash::as_array_push, as_value(plain.get_ptr()), {as_value(1)}).is_undefined());
}

TEST_F(BuiltinsTest, ArraysHoldingTheSameArraysTwiceOverGiveABoundedText) {
    // Collects engine errors so the size-limit message can be checked.
    testsupport::engine_log log;
    // a[k + 1] = [a[k], a[k]], 40 levels: the full text would double with every level.
    as_value level = make_array(p, {as_value(1), as_value(2)});
    // After 40 levels the full text would hold about 2^41 numbers, far beyond memory.
    for (int k = 0; k < 40; ++k) level = make_array(p, {level, level});
    const std::string text = level.to_string();
    // The allowance counts what every level makes, so the outer text is well under it.
    EXPECT_GT(text.size(), 1000u);
    // 1u << 20 is 1048576, the byte limit named in the logged error.
    EXPECT_LE(text.size(), 1u << 20);
    EXPECT_EQ(text.compare(0, 12, "1,2,1,2,1,2,"), 0) << text.substr(0, 60);
    EXPECT_NE(log.errors().find("array text longer than 1048576 bytes"), std::string::npos);
    // The next conversion has its whole allowance again.
    log.errors().clear();
    // A small array converts normally right afterwards with no error, so the limit is not left
    // used up.
    EXPECT_STREQ(make_array(p, {as_value(1), as_value(2)}).to_string(), "1,2");
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(BuiltinsTest, ArrayLoadFromString) {
    // v is replaced at once by [7, 8]; loadFromString must then drop those two elements.
    as_value v = make_array(p, {as_value("old")});
    v = make_array(p, {as_value(7), as_value(8)});
    // "1" and "2.5" are stored as numbers and "abc" as a string. Loading empty text afterwards
    // leaves zero elements.
    call(flash::as_array_load_from_string, v, {as_value("1,abc,2.5")});
    as_array* a = static_cast<as_array*>(v.to_object());
    ASSERT_EQ(a->size(), 3);
    as_value e0, e1, e2;
    a->get_member("0", &e0);
    a->get_member("1", &e1);
    a->get_member("2", &e2);
    EXPECT_EQ(e0.get_type(), as_value::NUMBER);
    EXPECT_EQ(e0.to_number(), 1.0);
    EXPECT_EQ(e1.get_type(), as_value::STRING);
    EXPECT_EQ(e2.to_number(), 2.5);
    call(flash::as_array_load_from_string, v, {as_value("")});
    EXPECT_EQ(a->size(), 0);
}

// A watch that adds a member of its own straight into the table (as addProperty does) while
// the watched one is written.
void watch_adding_a_member(const flash::fn_call& fn) {
    // Writes straight into the member table, past set_member, then returns its third argument so
    // the watched write goes ahead with that value.
    if (fn.this_object) fn.this_object->get_members().set("added_by_watch", as_value(1));
    *fn.result = fn.arg(2);
}

TEST_F(BuiltinsTest, ArrayLengthFollowsEveryChangeOfItsMembers) {
    // Rows are applied in order to this one array, so each expected count builds on the rows
    // before it.
    const as_value array_value = make_array(p, {});
    as_array* a = static_cast<as_array*>(array_value.to_object());
    // (A single argument would be the element count.)
    const as_value names = make_array(p, {as_value("10"), as_value("no such member")});
    const smart_ptr<flash::as_c_function> watcher(new flash::as_c_function(p, watch_adding_a_member));
    const as_value no_setter;
    struct row {
        const char* change;
        std::function<void()> apply;
        // length counts members, not the highest index plus one: after "10" and "3" are written it
        // is 2, not 11.
        int length;  // "length" and size() after the change
    };
    const row rows[] = {
        {"sparse index write", [&] { a->set_member("10", as_value("x")); }, 1},
        {"index named by a numeric string", [&] { a->set_member("3", as_value(1)); }, 2},
        {"negative index", [&] { a->set_member("-1", as_value(1)); }, 3},
        {"non-integer index", [&] { a->set_member("1.5", as_value(1)); }, 4},
        {"leading zero names another member", [&] { a->set_member("03", as_value(1)); }, 5},
        {"overwrite", [&] { a->set_member("3", as_value(2)); }, 5},
        {"length set smaller", [&] { a->set_member("length", as_value(2)); }, 5},
        {"length set greater", [&] { a->set_member("length", as_value(100)); }, 5},
        {"push names the member by the length", [&] { call(flash::as_array_push, array_value, {as_value(7)}); }, 6},
        {"pop takes it again", [&] { call(flash::as_array_pop, array_value); }, 5},
        {"pop at a hole changes nothing", [&] { call(flash::as_array_pop, array_value); }, 5},
        {"hidden by ASSetPropFlags", [&] {
             // Setting flag 1 on "10" hides it, so it stops counting: 5 → 4.
             call(flash::as_global_assetpropflags, as_value(), {array_value, names, as_value(1), as_value(0)});
         }, 4},
        {"a write keeps a hidden member hidden", [&] { a->set_member("10", as_value("y")); }, 4},
        {"shown again", [&] {
             // Clearing that flag shows "10" again: back to 5.
             call(flash::as_global_assetpropflags, as_value(), {array_value, names, as_value(0), as_value(1)});
         }, 5},
        {"addProperty replaces an element", [&] {
             // The getter property put on "03" takes the element's place and is not counted: 5 →
             // 4.
             call(flash::as_object_addproperty, array_value,
                  {as_value("03"), as_value(watcher.get_ptr()), no_setter});
         }, 4},
        {"erase", [&] { a->erase("-1"); }, 3},
        {"erase of a missing member", [&] { a->erase("-1"); }, 3},
        {"a watch adds a member during the write", [&] {
             // Writing "w" calls the watcher, which adds "added_by_watch" itself, so both new
             // members count: 3 → 5.
             a->watch("w", watcher.get_ptr(), as_value());
             a->set_member("w", as_value(1));
         }, 5},
        {"delete leaves an undefined member", [&] { a->set_member("w", as_value()); }, 5},
        {"loadFromString clears the elements 0 to length - 1", [&] {
             // The load clears elements "0" to "4", of which only "3" exists, then adds "0" and
             // "1": 5 − 1 + 2 = 6.
             call(flash::as_array_load_from_string, array_value, {as_value("a,b")});
         }, 6},
    };
    for (const row& r : rows) {
        // Both size() and the script-visible length must agree after every change.
        r.apply();
        EXPECT_EQ(a->size(), r.length) << r.change;
        EXPECT_EQ(call(flash::as_array_length, array_value).to_number(), r.length) << r.change;
    }
    // The six remaining members' values. "y" comes from the write to "10" while it was hidden, and
    // "undefined" from "w".
    EXPECT_EQ(joined(array_value), "1,y,a,b,1,undefined");
}

}  // namespace
