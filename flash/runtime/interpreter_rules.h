#pragma once
// The number rules of the actions that the interpreter also runs joined with the records around
// them. Each rule is written here once: the action's own handler and every joined step that runs
// the action call it, so the two ways of running a program cannot answer differently.
#include <type_traits>

#include "flash/runtime/action_codes.h"

namespace flash {

// The arithmetic of two numbers, for the arithmetic codes of operate_on_numbers (Add and Add2
// of two numbers add them).
[[gnu::always_inline]] constexpr double arithmetic_on_numbers(int code, double a, double b) {
    switch (code) {
        case action::SUBTRACT: return a - b;
        case action::MULTIPLY: return a * b;
        case action::DIVIDE: return a / b;
        default: return a + b;
    }
}

// The comparison of two numbers, for the comparison codes of operate_on_numbers: false when
// either is NaN.
[[gnu::always_inline]] constexpr bool compare_numbers(int code, double a, double b) {
    return code == action::GREATER ? a > b : a < b;
}

// The one list of the actions that two numbers take straight, without a conversion: the
// arithmetic (Add, Add2, Subtract, Multiply, Divide) gives take its number, a comparison (Less,
// Less2, Greater) its truth value. True when code is one of them; false, and take not called,
// otherwise.
template <class Take>
[[gnu::always_inline]] constexpr bool operate_on_numbers(int code, double a, double b,
                                                         Take&& take) {
    switch (code) {
        case action::ADD:
        case action::ADD2:
        case action::SUBTRACT:
        case action::MULTIPLY:
        case action::DIVIDE: take(arithmetic_on_numbers(code, a, b)); return true;
        // Each comparison with its own code: the rule then needs no test of it.
        case action::LESS:
        case action::LESS2: take(compare_numbers(action::LESS, a, b)); return true;
        case action::GREATER: take(compare_numbers(action::GREATER, a, b)); return true;
        default: return false;
    }
}

// Whether a result taken from operate_on_numbers is a comparison's.
template <class Result>
constexpr bool is_comparison_result = std::is_same_v<Result, bool>;

// The arithmetic and comparisons that two numbers take straight.
constexpr bool operates_on_numbers(int code) {
    return operate_on_numbers(code, 0.0, 0.0, [](auto) {});
}

// The arithmetic among them: its result of two numbers is a number.
constexpr bool operates_arithmetically(int code) {
    bool arithmetic = false;
    operate_on_numbers(code, 0.0, 0.0, [&arithmetic](auto result) {
        arithmetic = !is_comparison_result<decltype(result)>;
    });
    return arithmetic;
}

// What an Increment (code) or a Decrement adds to a number.
constexpr double step_of(int code) { return code == action::INCREMENT ? 1.0 : -1.0; }

// Increment or Decrement (code) of a number.
[[gnu::always_inline]] inline double step_number(int code, double value) {
    return value + step_of(code);
}

}  // namespace flash
