// Assembled programs and the trace output they give, one table row per program.
#include <gtest/gtest.h>

#include <string>

#include "interp_test_support.h"

using namespace testasm;

namespace {

// One table row: name tags each failed expectation, code is the assembled program, and trace is
// the exact text its traces must give, each trace ending in a newline.
struct program {
    const char* name;
    assembler code;
    const char* trace;
};

// Runs every row on its own fresh machine, so variables, registers and stack left by one program
// never reach the next; EXPECT_EQ lets the remaining rows run after a mismatch.
void run_table(const std::vector<program>& rows) {
    for (const program& row : rows) {
        interptest::machine m;
        EXPECT_EQ(m.run(row.code), row.trace) << row.name;
    }
}

// trace(x op y) for two pushed items.
assembler binary(item x, item y, uint8_t code) { return a().push({x, y}).op(code).op(TRACE); }

// ADD turns both operands to numbers, so "1" plus 2 gives 3, while ADD2 joins them as text when
// one is text, giving "12". binary pushes x then y, so y is on top and each row reads as x op y:
// 10 SUBTRACT 4 gives 6 and 1 DIVIDE 4 gives 0.25.
TEST(InterpreterPrograms, Arithmetic) {
    // Edge rows pin exact outputs: -7 MODULO 3 keeps the dividend's sign (-1), a zero divisor
    // gives Infinity for DIVIDE but undefined for MODULO, TO_INTEGER takes -2.5 to -3, BIT_URSHIFT
    // of -1 by 28 fills with zeros to give 15 where BIT_RSHIFT keeps the sign, and RANDOM_NUMBER
    // with a bound below one gives 0.
    run_table({
        {"add", binary(i32(1), i32(2), ADD), "3\n"},
        {"add of text and number", binary(str("1"), i32(2), ADD), "3\n"},
        {"add2 of text and number", binary(str("1"), i32(2), ADD2), "12\n"},
        {"add2 of numbers", binary(i32(1), i32(2), ADD2), "3\n"},
        {"subtract", binary(i32(10), i32(4), SUBTRACT), "6\n"},
        {"multiply", binary(flt(1.5f), i32(4), MULTIPLY), "6\n"},
        {"divide", binary(i32(1), i32(4), DIVIDE), "0.25\n"},
        {"divide by zero", binary(i32(1), i32(0), DIVIDE), "Infinity\n"},
        {"modulo", binary(i32(7), i32(3), MODULO), "1\n"},
        {"modulo of negative", binary(i32(-7), i32(3), MODULO), "-1\n"},
        {"modulo by zero is undefined", binary(i32(7), i32(0), MODULO), "undefined\n"},
        {"increment", a().push({i32(41)}).op(INCREMENT).op(TRACE), "42\n"},
        {"decrement", a().push({str("5")}).op(DECREMENT).op(TRACE), "4\n"},
        {"decrement of a number", a().push({dbl(0.5)}).op(DECREMENT).op(TRACE), "-0.5\n"},
        {"not of a number", a().push({dbl(-0.5)}).op(NOT).op(TRACE), "false\n"},
        {"not of a boolean", a().push({boolean(false)}).op(NOT).op(TRACE), "true\n"},
        {"to integer floors", a().push({dbl(-2.5)}).op(TO_INTEGER).op(TRACE), "-3\n"},
        {"to number", a().push({str("2.5")}).op(TO_NUMBER).op(TRACE), "2.5\n"},
        {"to string", a().push({boolean(true)}).op(TO_STRING).op(TYPE_OF).op(TRACE), "string\n"},
        {"bit and", binary(i32(6), i32(3), BIT_AND), "2\n"},
        {"bit or", binary(i32(6), i32(3), BIT_OR), "7\n"},
        {"bit xor", binary(i32(6), i32(3), BIT_XOR), "5\n"},
        {"shift left", binary(i32(1), i32(4), BIT_LSHIFT), "16\n"},
        {"shift right keeps the sign", binary(i32(-16), i32(2), BIT_RSHIFT), "-4\n"},
        {"unsigned shift right", binary(i32(-1), i32(28), BIT_URSHIFT), "15\n"},
        {"and", binary(i32(1), str(""), AND), "false\n"},
        {"or", binary(i32(0), str("x"), OR), "true\n"},
        {"not", a().push({i32(0)}).op(NOT).op(TRACE), "true\n"},
        {"random below one is zero", a().push({i32(-5)}).op(RANDOM_NUMBER).op(TRACE), "0\n"},
    });
}

// EQUALS gives false for 1 and "1" but true for 2 and 2.0f; EQUALS2 and STRICT_EQUALS behave the
// same way, so undefined and null count as equal. STRING_EQUALS turns both sides to text first, so
// 1 and "1" match.
TEST(InterpreterPrograms, Comparison) {
    // LESS compares two texts as numbers, so "10" < "9" is false, but LESS2 compares as text when
    // the left operand is text ("10" sorts before "9") and as numbers when it is a number; 3
    // GREATER "x" gives true although "x" is no number.
    run_table({
        {"equals", binary(i32(2), flt(2.0f), EQUALS), "true\n"},
        {"equals across types", binary(i32(1), str("1"), EQUALS), "false\n"},
        {"equals2 acts as equals", binary(i32(1), str("1"), EQUALS2), "false\n"},
        {"strict equals acts as equals", binary(undef(), null(), STRICT_EQUALS), "true\n"},
        {"less", binary(i32(1), i32(2), LESS), "true\n"},
        {"less of texts is numeric", binary(str("10"), str("9"), LESS), "false\n"},
        {"less2 compares text when left is text", binary(str("10"), i32(9), LESS2), "true\n"},
        {"less2 numeric when left is a number", binary(i32(10), str("9"), LESS2), "false\n"},
        {"greater of texts", binary(str("b"), str("a"), GREATER), "true\n"},
        {"greater with NaN", binary(i32(3), str("x"), GREATER), "true\n"},
        {"greater numeric", binary(i32(2), i32(3), GREATER), "false\n"},
        {"greater of numbers", binary(dbl(3.5), i32(3), GREATER), "true\n"},
        {"less of equal numbers", binary(i32(2), dbl(2.0), LESS), "false\n"},
        {"string equals", binary(i32(1), str("1"), STRING_EQUALS), "true\n"},
        {"string less", binary(str("abc"), str("abd"), STRING_LESS), "true\n"},
        {"string greater", binary(str("abc"), str("abd"), STRING_GREATER), "false\n"},
    });
}

// The text in the first row is six bytes long and STRING_LENGTH gives 5, so a two-byte sequence
// counts as one character. STRING_EXTRACT takes a text, a 1-based start and a count: start 2,
// count 3 on "hello" gives "ell", start 0 acts as 1, a count past the end gives the rest and a
// negative count gives an empty text.
TEST(InterpreterPrograms, Strings) {
    // CHAR_TO_ASCII reads the first byte as signed, so 0xC3 (195) gives 195 - 256 = -61, and an
    // empty text gives 0; ASCII_TO_CHAR keeps only the low byte, so 321 = 256 + 65 gives "A".
    run_table({
        {"length counts characters", a().push({str("h\xC3\xA9llo")}).op(STRING_LENGTH).op(TRACE),
         "5\n"},
        {"extract", a().push({str("hello"), i32(2), i32(3)}).op(STRING_EXTRACT).op(TRACE),
         "ell\n"},
        {"extract from index 0 acts as 1",
         a().push({str("hello"), i32(0), i32(2)}).op(STRING_EXTRACT).op(TRACE), "he\n"},
        {"extract past the end gives the rest",
         a().push({str("hello"), i32(4), i32(100)}).op(STRING_EXTRACT).op(TRACE), "lo\n"},
        {"extract with a negative count is empty",
         a().push({str("hello"), i32(2), i32(-1)}).op(STRING_EXTRACT).op(TRACE), "\n"},
        {"string add", binary(str("ab"), i32(3), STRING_ADD), "ab3\n"},
        {"char to ascii is a signed byte",
         a().push({str("\xC3\xA9")}).op(CHAR_TO_ASCII).op(TRACE), "-61\n"},
        {"char to ascii of empty", a().push({str("")}).op(CHAR_TO_ASCII).op(TRACE), "0\n"},
        {"ascii to char uses the low byte", a().push({i32(321)}).op(ASCII_TO_CHAR).op(TRACE),
         "A\n"},
        {"type of number", a().push({i32(1)}).op(TYPE_OF).op(TRACE), "number\n"},
        {"type of undefined", a().push({undef()}).op(TYPE_OF).op(TRACE), "undefined\n"},
    });
}

// Eight With blocks on an empty object around a ninth on clip, whose x is 1; timeline x is 2.
assembler nine_withs() {
    // The innermost block is a With on clip that traces x; clip.x is 1 and the timeline x is 2, so
    // the traced value shows whether this With's scope was applied.
    assembler inner = a().push_str("clip").op(GET_VARIABLE).with(a().trace_var("x"));
    // Each pass wraps what was built so far in a With on a fresh empty Object, so after eight
    // passes the clip With sits ninth deep; the empty objects have no x and never answer the read
    // themselves.
    for (int i = 0; i < 8; ++i) {
        inner = a().push({i32(0), str("Object")}).op(NEW_OBJECT).with(inner);
    }
    // Both x values are set before the nested blocks run; the expected "2" means the ninth With
    // runs its body without adding clip to the scope.
    return a().set_var("clip.x", i32(1)).set_var("x", i32(2)).raw(inner.take());
}

TEST(InterpreterPrograms, ScopeAndPaths) {
    // In the _global row, GET_VARIABLE consumes "g", the two swaps and POP drop that result and
    // leave "_global", then _global.g is set to 9 and the plain name g still finds it. ENUMERATE
    // pushes a null end marker and then each member name, so the traces pop "k" and then null; for
    // the literal, ENUMERATE2 pushes only the marker, and the second trace finds an empty stack
    // and prints undefined. A With on a number still runs its body.
    run_table({
        {"the ninth with runs without its scope", nine_withs(), "2\n"},
        {"timeline variable", a().set_var("a", i32(5)).trace_var("a"), "5\n"},
        {"slash path with colon", a().set_var("a", i32(6)).trace_var("/:a"), "6\n"},
        {"dot path into a child", a().set_var("clip.x", i32(7)).trace_var("clip.x"), "7\n"},
        {"slash path into a child", a().set_var("/clip:y", i32(8)).trace_var("clip.y"), "8\n"},
        {"_root", a().set_var("r", str("R")).push_str("_root").op(GET_VARIABLE).push_str("r").op(GET_MEMBER).op(TRACE),
         "R\n"},
        {"_global", a()
                        .push({str("_global"), str("g")})
                        .op(GET_VARIABLE)
                        .op(STACK_SWAP)
                        .op(STACK_SWAP)
                        .op(POP)
                        .push({str("_global")})
                        .op(GET_VARIABLE)
                        .push({str("g"), i32(9)})
                        .op(SET_MEMBER)
                        .trace_var("g"),
         "9\n"},
        {"with reads the scope object first",
         a().set_var("clip.x", i32(1))
             .set_var("x", i32(2))
             .push_str("clip")
             .op(GET_VARIABLE)
             .with(a().trace_var("x"))
             .trace_var("x"),
         "1\n2\n"},
        {"with on a number does nothing", a().set_var("x", i32(2)).push_num(5).with(a().trace_var("x")),
         "2\n"},
        {"delete a member", a().set_var("clip.z", i32(1))
                                .push({str("clip")})
                                .op(GET_VARIABLE)
                                .push_str("z")
                                .op(DELETE)
                                .op(TRACE)
                                .trace_var("clip.z"),
         "true\nundefined\n"},
        {"delete2 of a timeline variable",
         a().set_var("v", i32(1)).push_str("v").op(DELETE2).op(TRACE).push_str("nope").op(DELETE2).op(TRACE),
         "true\nfalse\n"},
        {"define local at frame level", a()
                                            .push({str("loc"), i32(3)})
                                            .op(DEFINE_LOCAL)
                                            .trace_var("loc"),
         "3\n"},
        {"stack duplicate and swap", a().push({i32(1), i32(2)}).op(STACK_SWAP).op(TRACE).op(PUSH_DUPLICATE).op(TRACE).op(TRACE),
         "1\n2\n2\n"},
        {"enumerate an object's members",
         a().set_var("clip.k", i32(1)).push_str("clip").op(ENUMERATE).op(TRACE).op(TRACE),
         "k\nnull\n"},
        {"enumerate2 of a literal: its members are builtin", a()
                                              .push({str("k"), i32(1), i32(1)})
                                              .op(INIT_OBJECT)
                                              .op(ENUMERATE2)
                                              .op(TRACE)
                                              .op(TRACE),
         "null\nundefined\n"},
    });
}

// The loop tests at the bottom: it traces i, increments it, leaves through out once i < 3 no
// longer holds and otherwise jumps back, so 0, 1 and 2 are traced before "done".
TEST(InterpreterPrograms, ControlFlow) {
    // i = 0; while (i < 3) { trace(i); i++; } trace("done")
    assembler loop;
    // Labels are made first and placed later, so if_true and jump can point forward to out as well
    // as back to top.
    const int top = loop.new_label();
    const int out = loop.new_label();
    // Incrementing i pushes its name twice: the lower copy stays under the new value for
    // SET_VARIABLE, the upper one is consumed by GET_VARIABLE.
    loop.set_var("i", i32(0))
        .label(top)
        .trace_var("i")
        .push({str("i"), str("i")})
        .op(GET_VARIABLE)
        .op(INCREMENT)
        .op(SET_VARIABLE)
        .push({str("i")})
        .op(GET_VARIABLE)
        .push_num(3)
        .op(LESS)
        .op(NOT)
        .if_true(out)
        .jump(top)
        .label(out)
        .trace_str("done");
    assembler skip;
    const int over = skip.new_label();
    // The jump lands past the first trace, so only "after" is printed.
    skip.jump(over).trace_str("skipped").label(over).trace_str("after");
    // END stops the actions after it, so "b" is never traced; WAIT_FOR_FRAME2 pops the frame
    // pushed before it and skips nothing here, so "x" is traced.
    run_table({
        {"while loop", loop, "0\n1\n2\ndone\n"},
        {"jump over", skip, "after\n"},
        {"end stops the frame", a().trace_str("a").end().trace_str("b"), "a\n"},
        {"wait for frame 2 never skips", a().push_num(1).record(WAIT_FOR_FRAME2, {1}).trace_str("x"),
         "x\n"},
    });
}

TEST(InterpreterPrograms, ConstantPoolAndPushTypes) {
    assembler all_types;
    // STORE_REGISTER leaves the value on the stack, hence the POP after it; register 2 keeps 77
    // for the later reg(2) entry, and the pool entries feed dict(1) and dict16(0).
    all_types.constant_pool({"zero", "one"})
        .push({i32(77)})
        .store_register(2)
        .op(POP)
        .push({str("s"), flt(1.5f), null(), undef(), reg(2), boolean(true), dbl(-0.25), i32(-3),
               dict(1), dict16(0)});
    // Ten traces pop the ten entries top first, so the output runs in reverse push order:
    // dict16(0) gives "zero", dict(1) gives "one", reg(2) gives 77, and "s" comes last.
    for (int i = 0; i < 10; ++i) all_types.op(TRACE);
    // A pool index with no entry, such as 5 with a one-entry pool or 0 with an empty pool, pushes
    // the number 0; register 4 read outside any function gives undefined, as does the trace after
    // the push record with an unknown type.
    run_table({
        {"all ten push types", all_types,
         "zero\none\n-3\n-0.25\ntrue\n77\nundefined\nnull\n1.5\ns\n"},
        {"dictionary index past the end pushes 0", a().constant_pool({"a"}).push({dict(5)}).op(TRACE),
         "0\n"},
        {"empty pool", a().constant_pool({}).push({dict16(0)}).op(TYPE_OF).op(TRACE), "number\n"},
        {"global register out of bounds", a().push({reg(4)}).op(TRACE), "undefined\n"},
        {"unknown push type stands alone", a().record(PUSH, {0x0B, 0x03}).op(TRACE), "undefined\n"},
    });
}

// body three times, in a loop on the variable n: its Push records run again and again.
assembler three_times(const assembler& body) {
    // Wraps a copy of body in a loop on the timeline variable n, from 0 while n < 3, so the same
    // Push records inside body run three times; body must leave n alone.
    assembler x;
    const int top = x.new_label();
    const int out = x.new_label();
    // LESS2, NOT and if_true leave the loop once n reaches 3; assembler(body).take() splices a
    // copy of body's bytes, so the const argument is untouched.
    x.push({str("n"), i32(0)}).op(SET_VARIABLE).label(top)
        .push({str("n")}).op(GET_VARIABLE).push({i32(3)}).op(LESS2).op(NOT).if_true(out)
        .raw(assembler(body).take())
        .push({str("n"), str("n")}).op(GET_VARIABLE).op(INCREMENT).op(SET_VARIABLE)
        .jump(top).label(out);
    return x;
}

// Builds expected text for the looped programs; a times of zero or below gives an empty text.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(InterpreterPrograms, PushRecordsGiveTheSameValuesOnEveryRun) {
    // The first run of a record prepares it; the later ones copy what it prepared.
    assembler constants;
    // Eight constants of every kind, a dotted name and an empty text among them; TYPE_OF and TRACE
    // pop them in reverse, so each pass prints string, number, number, boolean, undefined, null,
    // number, string.
    constants.push({str("Text.x"), flt(1.5f), null(), undef(), boolean(false), dbl(-0.25),
                    i32(-3), str("")});
    for (int i = 0; i < 8; ++i) constants.op(TYPE_OF).op(TRACE);
    assembler values;
    // The same kinds traced by value, -3 first and "s:t" last, so a text with a colon stays a
    // plain text on every pass.
    values.push({str("s:t"), flt(1.5f), null(), undef(), boolean(false), dbl(-0.25), i32(-3)});
    for (int i = 0; i < 7; ++i) values.op(TRACE);
    assembler mixed;
    // Register 1 is set to 5 on each pass, and pool entry 0 is "pool", declared before the loop in
    // the table row; the texts between them must keep their places, tracing c, pool, b, 5, a.
    mixed.push({i32(5)}).store_register(1).op(POP)
        .push({str("a"), reg(1), str("b"), dict(0), str("c")});
    for (int i = 0; i < 5; ++i) mixed.op(TRACE);
    // A pushed text that becomes a variable, is changed and read back leaves the record as it was.
    const assembler changed = a().push({str("v"), str("ab")}).op(SET_VARIABLE)
                                  .push({str("v"), str("v")}).op(GET_VARIABLE)
                                  .push({str("c")}).op(STRING_ADD).op(SET_VARIABLE)
                                  .trace_var("v");
    // The last row stores "ab" in v, appends "c" and traces v: every pass prints "abc", never
    // "abcc", so the later STRING_ADD on the variable leaves the text in the Push record as it
    // was.
    run_table({
        {"constants", three_times(constants),
         repeated("string\nnumber\nnumber\nboolean\nundefined\nnull\nnumber\nstring\n", 3).c_str()},
        {"constant values", three_times(values),
         repeated("-3\n-0.25\nfalse\nundefined\nnull\n1.5\ns:t\n", 3).c_str()},
        {"texts beside registers and pool entries",
         a().constant_pool({"pool"}).raw(three_times(mixed).take()),
         repeated("c\npool\nb\n5\na\n", 3).c_str()},
        {"a text changed after its push", three_times(changed), "abc\nabc\nabc\n"},
    });
}

// Runs each program twice on one buffer: the second run takes the records as the first prepared
// them, where some actions run together with the Push before them.
void run_twice_table(const std::vector<program>& rows) {
    // A fresh machine runs the program once, then the same buffer runs again on the same
    // environment, so the second run takes the records in their prepared form and must trace
    // exactly the same text.
    for (const program& row : rows) {
        interptest::machine m;
        EXPECT_EQ(m.run(row.code), row.trace) << row.name << ", first run";
        // Clearing the messages makes the second comparison see only the second run's output.
        interptest::machine::messages().clear();
        // Emptying the stack keeps values left by the first run from being read by the second.
        m.env.set_stack_size(0);
        m.buffer.execute(&m.env);
        EXPECT_EQ(interptest::machine::messages(), row.trace) << row.name << ", second run";
    }
}

// Each row ends a Push with a text that the next GET_VARIABLE or GET_MEMBER reads, and both runs
// must give what the two separate actions give.
TEST(InterpreterPrograms, ANameReadRightAfterItsPushReadsAsTwoActionsWould) {
    // A Push whose last text the next GetVariable or GetMember reads is run as one step; each
    // program runs twice, the second time from the prepared records.
    assembler jump_onto_read = a().set_var("v", str("ab")).set_var("w", str("cd"));
    const int read = jump_onto_read.new_label();
    // The jump lands on GET_VARIABLE and skips the Push of "w", so the read takes "v" from the
    // first Push and traces "ab", never "cd".
    jump_onto_read.push({str("v")}).jump(read).push({str("w")}).label(read).op(GET_VARIABLE)
        .op(TRACE);
    // In the first row 7 lies below the name, so "ab" is traced and then 7; with nothing below the
    // name, GET_MEMBER still leaves one value, undefined. In the With row the Push of "x" is the
    // block's last action, so the read runs outside the block and finds the timeline "outer"
    // instead of o.x "inner".
    run_twice_table({
        {"variable below other values",
         (a().set_var("v", str("ab")).push({i32(7), str("v")}).op(GET_VARIABLE).op(TRACE)
                   .op(TRACE)),
         "ab\n7\n"},
        {"member of an object read before",
         (a().push({str("o"), str("x"), i32(5), i32(1)}).op(INIT_OBJECT).op(SET_VARIABLE)
                   .push({str("o")}).op(GET_VARIABLE).push({str("x")}).op(GET_MEMBER).op(TRACE)),
         "5\n"},
        {"member of a value of the same record",
         (a().push({i32(9), str("abc"), str("length")}).op(GET_MEMBER).op(TRACE).op(TRACE)),
         "3\n9\n"},
        {"member with nothing below the name",
         (a().push({str("x")}).op(GET_MEMBER).op(TYPE_OF).op(TRACE)),
         "undefined\n"},
        {"jump onto the read skips the push before it", (jump_onto_read), "ab\n"},
        // The with block ends between the push and the read: the read is outside it.
        {"with block ending between push and read",
         (a().set_var("x", str("outer"))
                   .push({str("o"), str("x"), str("inner"), i32(1)}).op(INIT_OBJECT)
                   .op(SET_VARIABLE).push({str("o")}).op(GET_VARIABLE)
                   .with(a().push({str("x")})).op(GET_VARIABLE).op(TRACE)),
         "outer\n"},
    });
}

TEST(InterpreterPrograms, ANumberPushedForTheOperationAfterItGivesWhatTwoActionsWould) {
    // Each program runs twice, the second time from the prepared records, where a number pushed
    // for the arithmetic, comparison or test right after it runs with it as one step.
    assembler branches;
    // Two rounds, 0 and 3: NOT and if_true jump over "taken" when the value is 0, so round 0
    // traces only "after" and round 3 traces "taken" and then "after".
    for (int value : {0, 3}) {
        // A new label for each round, so each round's jump reaches its own skip.
        const int skip = branches.new_label();
        branches.push({i32(value)}).op(NOT).if_true(skip).trace_str("taken").label(skip)
            .trace_str("after");
    }
    // The right operand has a Push of its own, directly before the operation. ADD2 of "5" and 1
    // joins them into "51" because the left is text; ADD2 with only the number on the stack reads
    // undefined for the missing operand and gives NaN.
    run_twice_table({
        {"subtract", (a().push({i32(10)}).push({i32(4)}).op(SUBTRACT).op(TRACE)), "6\n"},
        {"divide", (a().push({i32(1)}).push({i32(4)}).op(DIVIDE).op(TRACE)), "0.25\n"},
        {"less", (a().push({i32(5)}).push({i32(3)}).op(LESS2).op(TRACE)), "false\n"},
        {"greater", (a().push({i32(5)}).push({i32(3)}).op(GREATER).op(TRACE)), "true\n"},
        {"add2 to a text", (a().push({str("5")}).push({i32(1)}).op(ADD2).op(TRACE)),
         "51\n"},
        {"nothing below the number", (a().push({i32(1)}).op(ADD2).op(TRACE)), "NaN\n"},
        {"not then if", (branches), "after\ntaken\nafter\n"},
    });
}

// Runs only a prefix of the buffer: the variable set and the Push of "v", stopping before the
// GET_VARIABLE that would read it.
TEST(InterpreterPrograms, ASectionEndingAfterAPushLeavesTheNameForTheReadOutsideIt) {
    interptest::machine m;
    const bytes code = a().set_var("v", str("value")).take();
    // set_length is the byte size of the part that sets v, which is where the Push starts in the
    // joined program.
    const int set_length = static_cast<int>(code.size());
    bytes program = code;
    const bytes rest = a().push({str("v")}).op(GET_VARIABLE).take();
    program.insert(program.end(), rest.begin(), rest.end());
    // The joined bytes are loaded once and run twice by ranged execute calls below.
    m.buffer.read(program.data(), static_cast<int>(program.size()));
    // An empty With list for the ranged execute.
    const flash::array<flash::with_scope> no_with;
    // Dropping the last byte of rest, the one-byte GET_VARIABLE, makes the range end right after
    // the Push.
    const int push_length = static_cast<int>(rest.size()) - 1;
    // The first run prepares the records and the second runs them prepared; both must stop with
    // just the text "v" on the stack, so a Push joined with the read after it still leaves its
    // name when the read lies outside the range.
    for (int run = 0; run < 2; ++run) {
        m.env.set_stack_size(0);
        // Starts at offset 0 and runs set_length + push_length bytes.
        m.buffer.execute(&m.env, 0, set_length + push_length, nullptr, no_with, false);
        // ASSERT ends the test before top(0) unless the stack is exactly one deep.
        ASSERT_EQ(m.env.get_stack_size(), 1) << run;
        EXPECT_STREQ(m.env.top(0).to_string(), "v") << run;
    }
}

// GET_MEMBER with only the name on the stack, on the first and the prepared run alike, replaces it
// with a single undefined, leaving neither the name nor an empty stack.
TEST(InterpreterPrograms, AMemberReadWithNothingBelowItsNameLeavesOneUndefined) {
    interptest::machine m;
    const bytes code = a().push({str("x")}).op(GET_MEMBER).take();
    m.buffer.read(code.data(), static_cast<int>(code.size()));
    for (int run = 0; run < 2; ++run) {
        m.env.set_stack_size(0);
        m.buffer.execute(&m.env);
        ASSERT_EQ(m.env.get_stack_size(), 1) << run;
        EXPECT_TRUE(m.env.top(0).is_undefined()) << run;
    }
}

// The Push record holds the text "ok" ended by a zero, then a second entry whose text "cut"
// reaches the record's end without an ending zero.
TEST(InterpreterPrograms, APushRecordCutShortFailsTheSameWayOnEveryRun) {
    interptest::machine m;
    // Execution stops at the bad record, so "after" is never traced and "cut short" is logged.
    m.run(a().trace_str("before").record(PUSH, {0, 'o', 'k', 0, 0, 'c', 'u', 't'}).trace_str("after"));
    EXPECT_EQ(interptest::machine::messages(), "before\n");
    EXPECT_TRUE(m.error_has("cut short"));
    for (int run = 0; run < 2; ++run) {
        // Both logs are cleared before each rerun, so error_has and the message check see only
        // that run.
        interptest::machine::errors().clear();
        interptest::machine::messages().clear();
        m.env.set_stack_size(0);
        m.buffer.execute(&m.env);
        EXPECT_EQ(interptest::machine::messages(), "before\n") << run;
        EXPECT_TRUE(m.error_has("cut short")) << run;
        // The text before the cut was pushed, as on the first run.
        EXPECT_EQ(m.env.get_stack_size(), 1) << run;
        EXPECT_STREQ(m.env.top(0).to_string(), "ok") << run;
    }
}

TEST(InterpreterPrograms, Functions) {
    // function add(a, b) { return a + b }
    assembler add_fn = a().push({str("a")}).op(GET_VARIABLE).push({str("b")}).op(GET_VARIABLE).op(ADD2).op(RETURN);
    // add is called with 3 and 2, the count 2 pushed last before the name, and returns 5.
    assembler named = a().define_function("add", {"a", "b"}, add_fn)
                          .push({i32(3), i32(2), i32(2), str("add")})
                          .op(CALL_FUNCTION)
                          .op(TRACE);
    // The unnamed DefineFunction leaves its function object on the stack, so SET_VARIABLE stores
    // it in f, whose name was pushed first; f(9) gives 10.
    assembler unnamed = a().push_str("f")
                            .define_function("", {"x"}, a().push_str("x").op(GET_VARIABLE).op(INCREMENT).op(RETURN))
                            .op(SET_VARIABLE)
                            .push({i32(9), i32(1), str("f")})
                            .op(CALL_FUNCTION)
                            .op(TRACE);
    // The same definition run twice keeps the first function object.
    assembler define_once = a().define_function("g", {}, a())
                                .push({str("first"), str("g")})
                                .op(GET_VARIABLE)
                                .op(SET_VARIABLE);
    // The same bytes, so the later execute of m.buffer runs the definition of g a second time.
    assembler redefinition = a().raw(define_once.take());
    // arguments: more arguments than names; the extra ones live in arguments.
    assembler args_fn = a().push({str("arguments")})
                            .op(GET_VARIABLE)
                            .push_str("length")
                            .op(GET_MEMBER)
                            .op(TRACE)
                            .trace_var("p")
                            .trace_var("q")
                            .push({str("arguments")})
                            .op(GET_VARIABLE)
                            .push_str("2")
                            .op(GET_MEMBER)
                            .op(TRACE);
    // h gets three arguments: "a", pushed last before the count, is the first and lands in p, "b"
    // in q.
    assembler arguments = a().define_function("h", {"p", "q"}, args_fn)
                              .push({str("c"), str("b"), str("a"), i32(3), str("h")})
                              .op(CALL_FUNCTION)
                              .op(POP);
    // With one argument q stays undefined, and h returns nothing, so the TRACE after the call
    // prints undefined.
    assembler fewer = a().define_function("h", {"p", "q"}, a().trace_var("p").trace_var("q"))
                          .push({str("only"), i32(1), str("h")})
                          .op(CALL_FUNCTION)
                          .op(TRACE);
    // Locals are not captured: the inner function, called after outer returned, finds the timeline x.
    assembler no_capture = a().set_var("x", str("timeline"))
                               .define_function("outer", {},
                                                a().push({str("x"), str("inner")})
                                                    .op(DEFINE_LOCAL)
                                                    .define_function("", {}, a().trace_var("x"))
                                                    .op(RETURN))
                               .push_str("f")
                               .push({i32(0), str("outer")})
                               .op(CALL_FUNCTION)
                               .op(SET_VARIABLE)
                               .push({i32(0), str("f")})
                               .op(CALL_FUNCTION)
                               .op(POP);
    // In no_capture, outer's local x is not kept for the returned function, so f() falls back to
    // the timeline x. A call to a name with no function gives undefined.
    run_table({
        {"named function", named, "5\n"},
        {"closures do not capture locals", no_capture, "timeline\n"},
        {"unnamed function stored in a variable", unnamed, "10\n"},
        {"fewer arguments leave locals undefined", fewer, "only\nundefined\nundefined\n"},
        // A DefineFunction body has no arguments local (DefineFunction2 bodies do).
        {"arguments", arguments, "undefined\na\nb\nundefined\n"},
        {"return without a value slot", a().op(RETURN).trace_str("not reached"), ""},
        {"call of a non-function", a().push({i32(0), str("nothing")}).op(CALL_FUNCTION).op(TRACE),
         "undefined\n"},
    });
    {
        // A Return without a value slot drops the value it would give; what is below stays,
        // after a step it ends too.
        interptest::machine m;
        // Return at the top level ends the program and drops "returned"; "below" stays on the
        // stack.
        m.run(a().push({str("below"), str("returned")}).op(RETURN));
        EXPECT_EQ(m.env.get_stack_size(), 1);
        EXPECT_STREQ(m.env.top(0).to_string(), "below");
        // Return here follows an ADD2 of undefined and 1 instead of a Push, and the stack depth is
        // checked again after this run.
        m.run(a().push({str("x")}).op(GET_VARIABLE).push({i32(1)}).op(ADD2).op(RETURN));
        EXPECT_EQ(m.env.get_stack_size(), 1);
    }
    {
        interptest::machine m;
        // Defines g and copies g into first.
        m.run(redefinition);
        const flash::as_value first = m.env.get_variable("first");
        // Runs the whole buffer again, defining g once more and setting first again.
        m.buffer.execute(&m.env);
        // g after the second run is the same object read after the first, so rerunning the
        // definition keeps the first function object.
        EXPECT_TRUE(m.env.get_variable("g") == first);
        // first must be a function object, so the equality above is not two empty values.
        EXPECT_TRUE(first.to_object() && first.to_object()->is(flash::as_object::S_FUNCTION));
    }
}

// body reads registers 1 to 3, then this.tag and arguments by name, then register 4, which holds
// the parameter n.
TEST(InterpreterPrograms, DefineFunction2) {
    // Registers in table order: this, arguments, super; locals only where not suppressed.
    assembler body = a().push({reg(1)})
                         .op(TYPE_OF)
                         .op(TRACE)
                         .push({reg(2)})
                         .push_str("length")
                         .op(GET_MEMBER)
                         .op(TRACE)
                         .push({reg(3)})
                         .op(TYPE_OF)
                         .op(TRACE)
                         .push_str("this")
                         .op(GET_VARIABLE)
                         .push_str("tag")
                         .op(GET_MEMBER)
                         .op(TRACE)
                         .push_str("arguments")
                         .op(GET_VARIABLE)
                         .op(TYPE_OF)
                         .op(TRACE)
                         .push({reg(4)})
                         .op(TRACE);
    // preload_all and suppress_all each join three flag bits; the suppressed program sets both, so
    // the registers are filled while the names this and arguments are not.
    const int preload_all = 0x0001 | 0x0004 | 0x0010;
    const int suppress_all = 0x0002 | 0x0008 | 0x0020;
    // The function is read by the name fn and stored as o.m; calling it through CALL_METHOD on o
    // makes o the this that register 1 and this.tag see, and the POP drops the return value.
    auto method_call = [](const char* fn) {
        // o = new Object(); o.m = fn; o.m(5)
        return a()
            .push({str("o"), i32(0), str("Object")})
            .op(NEW_OBJECT)
            .op(SET_VARIABLE)
            .push({str("o")})
            .op(GET_VARIABLE)
            .push({str("m"), str(fn)})
            .op(GET_VARIABLE)
            .op(SET_MEMBER)
            .push({str("o")})
            .op(GET_VARIABLE)
            .push({str("tag"), str("O")})
            .op(SET_MEMBER)
            .push({i32(5), i32(1), str("o")})
            .op(GET_VARIABLE)
            .push_str("m")
            .op(CALL_METHOD)
            .op(POP);
    };
    // Five registers are reserved and n goes to register 4; the three preloads fill registers 1 to
    // 3, so the traces show object, the argument count 1, null, then "O", object and 5.
    assembler with_locals = a().define_function2("f", 5, preload_all, {{4, "n"}}, body).raw(method_call("f").take());
    // With the suppress bits added, this.tag and typeof arguments both trace undefined while the
    // registers keep their values.
    assembler suppressed =
        a().define_function2("f", 5, preload_all | suppress_all, {{4, "n"}}, body).raw(method_call("f").take());
    // Each call has its own registers: fact(n) keeps n in register 1 across the recursion.
    assembler fact_body;
    const int base = fact_body.new_label();
    // fact(n) returns 1 when n < 2, else n * fact(n - 1): register 1 is pushed before the
    // recursive call and stays under its result for MULTIPLY, so fact(6) = 720.
    fact_body.push({reg(1), i32(2)})
        .op(LESS)
        .if_true(base)
        .push({reg(1), reg(1), i32(1)})
        .op(SUBTRACT)
        .push({i32(1), str("fact")})
        .op(CALL_FUNCTION)
        .op(MULTIPLY)
        .op(RETURN)
        .label(base)
        .push({i32(1)})
        .op(RETURN);
    // Two registers and no flags, so n in register 1 is the only register filled.
    assembler fact = a().define_function2("fact", 2, 0, {{1, "n"}}, fact_body)
                         .push({i32(6), i32(1), str("fact")})
                         .op(CALL_FUNCTION)
                         .op(TRACE);
    // Preloads of _root, _parent and _global follow in that order.
    assembler roots = a().define_function2("r", 4, 0x0040 | 0x0080 | 0x0100, {},
                                           a().push({reg(1)})
                                               .push({reg(1)})
                                               .op(EQUALS)
                                               .op(TRACE)
                                               .push({reg(3)})
                                               .op(TYPE_OF)
                                               .op(TRACE))
                          .push({i32(0), str("r")})
                          .op(CALL_FUNCTION)
                          .op(POP);
    // In the roots row the three preloads fill registers 1 to 3; register 1 equals itself and
    // register 3 holds an object. The last row reserves one register: reading register 3 gives
    // undefined and storing into register 7 gives no output.
    run_table({
        // super is the prototype of o, which the native Object constructor leaves null.
        {"preloads with locals", with_locals, "object\n1\nnull\nO\nobject\n5\n"},
        {"preloads with suppressed locals", suppressed, "object\n1\nnull\nundefined\nundefined\n5\n"},
        {"separate registers per call", fact, "720\n"},
        // Called as a plain function there is no this object: super is undefined, never a crash.
        {"super without a this object",
         a().define_function2("s", 2, 0x0010, {}, a().push({reg(1)}).op(TYPE_OF).op(TRACE))
             .push({i32(0), str("s")})
             .op(CALL_FUNCTION)
             .op(POP),
         "undefined\n"},
        {"root, parent and global registers", roots, "true\nobject\n"},
        {"register past the reserved count", a().define_function2("z", 1, 0, {}, a().push({reg(3)}).op(TRACE).push_num(1).store_register(7))
                                                 .push({i32(0), str("z")})
                                                 .op(CALL_FUNCTION)
                                                 .op(POP),
         "undefined\n"},
    });
}

// Point's body copies its argument into this.x; the unnamed getter left on the stack by
// DefineFunction is stored as get on Point.prototype through SET_MEMBER.
TEST(InterpreterPrograms, Construction) {
    // function Point(x) { this.x = x } ; Point.prototype.get = function () { return this.x }
    assembler point = a().define_function("Point", {"x"},
                                          a().push_str("this").op(GET_VARIABLE).push_str("x").push_str("x").op(GET_VARIABLE).op(SET_MEMBER))
                          .push_str("Point")
                          .op(GET_VARIABLE)
                          .push_str("prototype")
                          .op(GET_MEMBER)
                          .push_str("get")
                          .define_function("", {}, a().push_str("this").op(GET_VARIABLE).push_str("x").op(GET_MEMBER).op(RETURN))
                          .op(SET_MEMBER);
    // new Point(3) sets p.x to 3, p.get() finds get through the prototype, and INSTANCE_OF pops
    // the constructor above the object and gives true.
    assembler construct = a().raw(point.take())
                              .push({str("p"), i32(3), i32(1), str("Point")})
                              .op(NEW_OBJECT)
                              .op(SET_VARIABLE)
                              .trace_var("p.x")
                              .push({i32(0), str("p")})
                              .op(GET_VARIABLE)
                              .push_str("get")
                              .op(CALL_METHOD)
                              .op(TRACE)
                              .push({str("p")})
                              .op(GET_VARIABLE)
                              .push_str("Point")
                              .op(GET_VARIABLE)
                              .op(INSTANCE_OF)
                              .op(TRACE);
    // function A() { this.a = 1 }  function B() { super() }  B extends A
    assembler classes =
        a().define_function("A", {}, a().push_str("this").op(GET_VARIABLE).push({str("a"), i32(1)}).op(SET_MEMBER))
            .push_str("A")
            .op(GET_VARIABLE)
            .push_str("prototype")
            .op(GET_MEMBER)
            .push_str("hello")
            .define_function("", {}, a().push({str("hi")}).op(RETURN))
            .op(SET_MEMBER)
            .define_function("B", {},
                             a().push({i32(0), str("super")}).op(GET_VARIABLE).push_str("").op(CALL_METHOD).op(POP))
            .push({str("B")})
            .op(GET_VARIABLE)
            .push({str("A")})
            .op(GET_VARIABLE)
            .op(EXTENDS)
            .push({str("b"), i32(0), str("B")})
            .op(NEW_OBJECT)
            .op(SET_VARIABLE)
            .trace_var("b.a")
            .push({i32(0), str("b")})
            .op(GET_VARIABLE)
            .push_str("hello")
            .op(CALL_METHOD)
            .op(TRACE)
            .push({str("b")})
            .op(GET_VARIABLE)
            .push_str("A")
            .op(GET_VARIABLE)
            .op(INSTANCE_OF)
            .op(TRACE)
            // CastOp: A(b) gives b, A(5) gives null.
            .push({str("A")})
            .op(GET_VARIABLE)
            .push({str("b")})
            .op(GET_VARIABLE)
            .op(CAST_OP)
            .push_str("a")
            .op(GET_MEMBER)
            .op(TRACE)
            .push({str("A")})
            .op(GET_VARIABLE)
            .push({i32(5)})
            .op(CAST_OP)
            .op(TRACE);
    // o.__resolve takes the missing name n and returns "R:" + n, so GET_MEMBER of the missing zzz
    // gives "R:zzz".
    assembler resolve = a().push({str("o"), i32(0), str("Object")})
                            .op(NEW_OBJECT)
                            .op(SET_VARIABLE)
                            .push({str("o")})
                            .op(GET_VARIABLE)
                            .push_str("__resolve")
                            .define_function("", {"n"}, a().push({str("R:"), str("n")}).op(GET_VARIABLE).op(ADD2).op(RETURN))
                            .op(SET_MEMBER)
                            .push_str("o")
                            .op(GET_VARIABLE)
                            .push_str("zzz")
                            .op(GET_MEMBER)
                            .op(TRACE)
                            .trace_var("o.zzz");
    // holder.P holds Point, and NEW_METHOD constructs through holder's member P with the one
    // argument 4, so the new object's x is 4.
    assembler new_method = a().raw(point.take())
                               .push({str("holder"), i32(0), str("Object")})
                               .op(NEW_OBJECT)
                               .op(SET_VARIABLE)
                               .push({str("holder")})
                               .op(GET_VARIABLE)
                               .push_str("P")
                               .push_str("Point")
                               .op(GET_VARIABLE)
                               .op(SET_MEMBER)
                               .push({i32(4), i32(1), str("holder")})
                               .op(GET_VARIABLE)
                               .push_str("P")
                               .op(NEW_METHOD)
                               .push_str("x")
                               .op(GET_MEMBER)
                               .op(TRACE);
    // INIT_OBJECT pops the pair count and then a value and a name per pair, here one:1 and two:2;
    // INIT_ARRAY pops the count and then the elements, topmost first, so pushing c, b, a gives the
    // array a,b,c.
    assembler literals = a().push({str("two"), i32(2), str("one"), i32(1), i32(2)})
                             .op(INIT_OBJECT)
                             .push_str("two")
                             .op(GET_MEMBER)
                             .op(TRACE)
                             .push({str("c"), str("b"), str("a"), i32(3)})
                             .op(INIT_ARRAY)
                             .op(TRACE);
    // In the classes row, B's body calls super() through CALL_METHOD with an empty name, which
    // runs A on b, so b.a is 1; hello comes from A's prototype; CAST_OP gives b for A(b) and null
    // for A(5). NEW_OBJECT of an unknown class pushes null.
    run_table({
        {"script constructor and prototype method", construct, "3\n3\ntrue\n"},
        {"extends and super through an empty name", classes, "1\nhi\ntrue\n1\nnull\n"},
        // Only GetMember consults __resolve; a path lookup does not.
        {"__resolve answers missing members", resolve, "R:zzz\nundefined\n"},
        {"new method", new_method, "4\n"},
        {"object and array literals", literals, "2\na,b,c\n"},
        {"native constructor", a().push({i32(0), str("Object")}).op(NEW_OBJECT).op(TYPE_OF).op(TRACE),
         "object\n"},
        {"unknown class gives null", a().push({i32(0), str("Nowhere")}).op(NEW_OBJECT).op(TRACE),
         "null\n"},
    });
}

// Collects one line per callback call, in call order; the test clears it before use.
std::vector<std::string> g_commands;

// Formats each call as "root " or "none ", by whether a root object came, then the command and its
// arguments with one space between.
void record_fscommand(flash::as_object* root, const char* command, const char* args) {
    g_commands.push_back(std::string(root ? "root " : "none ") + command + " " + args);
}

TEST(InterpreterPrograms, FSCommandThroughTheCallback) {
    g_commands.clear();
    // The callback is registered process-wide, so it is removed again before the test ends.
    flash::register_fscommand_callback(record_fscommand);
    interptest::machine m;
    // GET_URL with "FSCommand:quit" and target "now" reaches the callback as command quit with
    // args now; GET_URL2 does the same with the URL and target taken from the stack. The
    // lower-case prefix is not passed on, while an empty command after the prefix is, giving "root
    // " with two spaces.
    m.run(a().get_url("FSCommand:quit", "now")
              .push({str("FSCommand:fullscreen"), str("true")})
              .record(GET_URL2, {0})
              .get_url("fscommand:lower", "x")
              .get_url("FSCommand:", ""));
    // After unregistering, the later FSCommand run adds nothing, so the count stays 3.
    flash::register_fscommand_callback(nullptr);
    EXPECT_EQ(g_commands, (std::vector<std::string>{"root quit now", "root fullscreen true", "root  "}));
    m.run(a().get_url("FSCommand:quit", "now"));
    EXPECT_EQ(g_commands.size(), 3u);
}

TEST(InterpreterPrograms, MovieControl) {
    struct row {
        const char* name;
        assembler code;
        std::vector<std::string> journal;
    };
    // NEXT_FRAME and PREV_FRAME move from frame 0; PLAY shows as play_state 0 and STOP as
    // play_state 1. GOTO_FRAME2 with a number text tries the label and then the frame number, 4.7
    // goes to frame 4, other text only tries the label and undefined does nothing. START_DRAG pops
    // the target, the lock flag and the constrain flag, and pops four bounds only when
    // constrained; otherwise the journal shows 0 0 1 1.
    std::vector<row> rows = {
        {"frames", a().op(NEXT_FRAME).op(NEXT_FRAME).op(PREV_FRAME).op(PLAY).op(STOP).goto_frame(7),
         {"goto_frame 1", "goto_frame 2", "goto_frame 1", "play_state 0", "play_state 1",
          "goto_frame 7"}},
        {"goto label", a().goto_label("intro"), {"goto_label intro"}},
        {"goto frame2 by label and play", a().push_str("intro").goto_frame2(1),
         {"goto_label intro", "play_state 0"}},
        {"goto frame2 by number text and stop", a().push_str("12").goto_frame2(0),
         {"goto_label 12", "goto_frame 12", "play_state 1"}},
        {"goto frame2 by number", a().push({dbl(4.7)}).goto_frame2(1), {"goto_frame 4", "play_state 0"}},
        {"goto frame2 with junk", a().push_str("junk").goto_frame2(1), {"goto_label junk"}},
        {"goto frame2 with undefined", a().push({undef()}).goto_frame2(1), {}},
        {"start drag unconstrained", a().push({i32(0), boolean(true), str("")}).op(START_DRAG),
         {"drag self lock=1 constrained=0 0 0 1 1"}},
        {"start drag constrained operand order",
         a().push({i32(10), i32(20), i32(30), i32(40), boolean(true), boolean(false), str("clip")}).op(START_DRAG),
         {"drag other lock=0 constrained=1 10 20 30 40"}},
        {"end drag", a().op(END_DRAG), {"stop_drag"}},
        {"clone", a().push({str("clip"), str("copy"), i32(3)}).op(CLONE_SPRITE), {"clone copy 3"}},
        {"remove", a().push_str("clip").op(REMOVE_SPRITE), {"remove child"}},
        {"call frame", a().push_str("label").record(CALL, {}), {"call label"}},
        {"set target to a child", a().set_target("clip").op(PLAY).set_target("").op(STOP),
         {"play_state 0", "play_state 1"}},
        {"set target 2", a().push_str("clip").op(SET_TARGET2).op(STOP), {"play_state 1"}},
        {"set target to an unknown path", a().set_target("nowhere").op(PLAY).set_target("").op(STOP),
         {"play_state 1"}},
    };
    // After SET_TARGET "clip", PLAY goes to clip and an empty target returns to root; with an
    // unknown target the PLAY is dropped, so only the STOP reaches the journal.
    for (row& r : rows) {
        interptest::machine m;
        // The label is set before the run, since the label rows look it up.
        m.root->labels["intro"] = 3;
        m.run(r.code);
        std::vector<std::string> seen = m.journal;
        EXPECT_EQ(seen, r.journal) << r.name;
    }
}

// Property number 0 is written and read on clip; -1 is rejected with a logged error and reads
// undefined, and a missing target also reads undefined.
TEST(InterpreterPrograms, PropertiesAndTargets) {
    interptest::machine m;
    // setProperty("clip", _x, 12); trace(getProperty("clip", _x)); negative and large numbers.
    EXPECT_EQ(m.run(a().push({str("clip"), i32(0), i32(12)})
                        .op(SET_PROPERTY)
                        .push({str("clip"), i32(0)})
                        .op(GET_PROPERTY)
                        .op(TRACE)
                        .push({str("clip"), i32(-1)})
                        .op(GET_PROPERTY)
                        .op(TRACE)
                        .push({str("missing"), i32(0)})
                        .op(GET_PROPERTY)
                        .op(TRACE)),
              "12\nundefined\nundefined\n");
    EXPECT_TRUE(m.error_has("property number -1"));
    // A frame's target set by SetTarget stays after its End code; a function body's does not.
    m.run(a().set_target("clip").end());
    EXPECT_EQ(m.env.get_target(), m.clip);
    // Resets the target so the next program starts on root.
    m.env.set_target(m.root);
    // SetTarget inside t's body is undone when t returns, so the following SET_VARIABLE of where
    // lands on root.
    m.run(a().define_function("t", {}, a().set_target("clip"))
              .push({i32(0), str("t")})
              .op(CALL_FUNCTION)
              .op(POP)
              .set_var("where", i32(1)));
    EXPECT_EQ(m.env.get_target(), m.root);
    // where must be a member of root, not of clip.
    EXPECT_EQ(m.root->get_members().find_index("where") >= 0, true);
    // An execution that starts on an object that is no character ends without a target.
    const flash::smart_ptr<flash::as_object> plain(new flash::as_object(m.get_engine()));
    m.env.set_target(plain.get_ptr());
    m.run(a().push({i32(1)}).op(POP));
    EXPECT_EQ(m.env.get_target(), nullptr);
    // One that starts on a clip gone by its end ends without one too.
    m.env.set_target(m.clip);
    // The program sets its target to "/" and deletes clip, the character it started on; the target
    // is null afterwards.
    m.run(a().set_target("/").push({str("clip")}).op(DELETE2).op(POP));
    EXPECT_EQ(m.env.get_target(), nullptr);
    // Restored so the last program starts on root.
    m.env.set_target(m.root);
    // Unknown target: the variable becomes a local with the logged error.
    m.run(a().set_target("nowhere").set_var("lost", i32(1)));
    EXPECT_TRUE(m.error_has("target is NULL"));
}

}  // namespace

namespace {

// Verbose action logging writes each record and step into messages(), the same text as trace
// output, so the checks search for substrings instead of comparing the whole log.
TEST(InterpreterPrograms, ActionLoggingListsEveryRecord) {
    // The flag is global and is turned off right after the run so later tests get plain traces.
    flash::set_verbose_action(true);
    interptest::machine m;
    // Covers a constant pool, a push by pool index, SET_VARIABLE, a DefineFunction2 whose flag
    // word 0x1FF has all nine low bits set, and a call to it.
    m.run(a().constant_pool({"k"})
              .push({dict(0), i32(2)})
              .op(SET_VARIABLE)
              .define_function2("f", 3, 0x1FF, {}, a().push({reg(1)}).op(POP))
              .push({i32(0), str("f")})
              .op(CALL_FUNCTION)
              .op(POP)
              .trace_var("k"));
    flash::set_verbose_action(false);
    const std::string& log = interptest::machine::messages();
    // The expected lines fix the exact layout: the pool declaration with its entry count and
    // quoted entry, the push listed by pool index and value, the pushed int32, a preload line for
    // _global, the set var line and the traced value 2.
    EXPECT_NE(log.find("   0\tdecl_dict       [1]\n\"k\"\n"), std::string::npos);
    EXPECT_NE(log.find("EX:\tpush_data      dict_lookup[0]\n(int) 2\n"), std::string::npos);
    EXPECT_NE(log.find("-------------- pushed int32 2\n"), std::string::npos);
    EXPECT_NE(log.find("-------------- preload _global="), std::string::npos);
    EXPECT_NE(log.find("-------------- set var: k \n"), std::string::npos);
    EXPECT_NE(log.find("2\n"), std::string::npos);
}

}  // namespace
