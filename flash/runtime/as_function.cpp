/*
 * Functions that script can call. An fn_call carries one call's result pointer, its this object
 * and value, its environment, and where its arguments sit on that environment's stack. An
 * as_c_function wraps a native routine and gives it a fresh prototype object. call_method checks
 * that a value holds a function, pins the function and copies the this value, then hands off to
 * call_function, which builds the fn_call, invokes the function and returns whatever it wrote into
 * the result.
 */
#include "flash/runtime/as_function.h"

#include <cstdio>

#include "flash/base/log.h"
#include "flash/runtime/engine_instance.h"
#include "flash/runtime/as_environment.h"

namespace flash {

const as_value g_no_this_value;

// Argument i is read from bottom(first_arg_index - i), so arguments run downward from
// first_arg_index. With no environment, a per-thread value is reset to undefined on each call and
// returned, so a write through an earlier reference does not show up later.
as_value& fn_call::arg(int i) const {
    static thread_local as_value outside;
    if (!env) {
        outside.set_undefined();
        return outside;
    }
    return env->bottom(first_arg_index - i);
}

engine_instance* fn_call::get_player() const { return env ? env->get_player() : nullptr; }

root* fn_call::get_root() const { return env ? env->get_root() : nullptr; }

bool as_function::is(int class_id) const { return class_id == FUNCTION || class_id == OBJECT; }

// The text lives in one static buffer that the next call overwrites; snprintf cuts it at 50 bytes.
const char* as_function::to_string() {
    static char buffer[50];
    std::snprintf(buffer, sizeof buffer, "<function 0x%s>", address_text(this).c_str());
    return buffer;
}

// m_members.set adds the prototype without a per-member charge, so charge_member_table then bills
// the account for whatever table slots that added.
as_c_function::as_c_function(engine_instance* owner, as_c_function_ptr func)
    : as_function(owner), m_func(func) {
    m_members.set("prototype", as_value(new as_object(owner)));
    charge_member_table();
}

bool as_c_function::is(int class_id) const {
    return class_id == C_FUNCTION || as_function::is(class_id);
}

void as_c_function::operator()(const fn_call& fn) {
    // A null routine leaves the result as the caller set it.
    if (m_func) m_func(fn);
}

as_value call_method(const as_value& method, as_environment* env, const as_value& this_value,
                     int nargs, int first_arg_index) {
    as_function* func = method.to_function();
    // A value that is not a function gives undefined and runs nothing.
    if (!func) {
        if (get_verbose_action()) log_error("error in call_method(): method is not a function\n");
        return as_value();
    }
    // method may be a member slot the call overwrites.
    smart_ptr<as_object> keep(func);
    // The this value may be a stack slot, which pushes of the callee can move.
    const as_value this_copy(this_value);
    return call_function(func, env, this_copy, nargs, first_arg_index);
}

as_value call_function(as_function* func, as_environment* env, const as_value& this_value,
                       int nargs, int first_arg_index) {
    as_value result;
    // The callee gets this both as an object (null for non-object values) and as the value itself.
    fn_call fn(&result, this_value.to_object(), env, nargs, first_arg_index, &this_value);
    (*func)(fn);
    return result;
}

}  // namespace flash
