#include "flash/runtime/as_array.h"

#include <algorithm>

#include "flash/base/log.h"
#include "flash/runtime/name_tables.h"
#include "flash/runtime/engine_instance.h"
#include "flash/runtime/as_environment.h"
#include "flash/runtime/as_function.h"
#include "flash/runtime/interpreter.h"
#include "flash/runtime/script_limits.h"

namespace flash {

namespace {

bx_string index_name(int i) { return bx_string::format("%d", i); }

// The texts one conversion makes, nested arrays included, stop growing past this many bytes:
// arrays that hold the same arrays twice over would otherwise take time and memory that double
// with every level.
constexpr int max_array_text_bytes = 1 << 20;
// The bytes the running conversion may still make, whether one runs, and whether it was cut.
thread_local int t_array_text_left = 0;
thread_local bool t_array_text_running = false;
thread_local bool t_array_text_cut = false;

as_array* this_array(const fn_call& fn) {
    if (!fn.this_object || !fn.this_object->is(as_object::ARRAY)) return nullptr;
    return static_cast<as_array*>(fn.this_object);
}

}  // namespace

namespace {

// The method routine of name, as one function the player's arrays share: kept (dont-enum) on
// the prototype of the "Array" constructor, made there the first time. A value put there under
// that name by a script is not taken: the array gets a function of its own then.
as_value shared_method(as_object* shelf, const char* name, as_c_function_ptr routine) {
    as_value kept;
    if (shelf && shelf->get_members().get(name, &kept)) {
        const as_c_function* function = cast_to<as_c_function>(kept.to_object());
        if (function && function->get_function() == routine) return kept;
    }
    const as_value made(routine);
    if (shelf && shelf->get_members().find_index(name) < 0) shelf->builtin_member(name, made);
    return made;
}

}  // namespace

as_array::as_array(engine_instance* owner) : as_object(owner) {
    as_value array_function;
    as_object* global = owner ? owner->get_global() : nullptr;
    if (!global || !global->get_members().get("Array", &array_function)) {
        array_function = as_value(new as_c_function(owner, as_global_array_ctor));
    }
    // One set of methods per player rather than per array: six functions, each with a
    // prototype object and their member tables, took about ten times the memory the movie's
    // account counts for an array. Flash keeps them on the prototype too.
    as_value prototype;
    as_object* shelf = nullptr;
    if (global && array_function.to_object() &&
        array_function.to_object()->get_members().get("prototype", &prototype)) {
        shelf = prototype.to_object();
    }
    builtin_member("join", shared_method(shelf, "join", as_array_join));
    builtin_member("toString", shared_method(shelf, "toString", as_array_tostring));
    builtin_member("push", shared_method(shelf, "push", as_array_push));
    builtin_member("pop", shared_method(shelf, "pop", as_array_pop));
    // The length getter stays the array's own: a "length" function on the prototype would be
    // copied into the instances of script classes whose prototype it is. It is the player's, so
    // the movie's account counts it with the array.
    builtin_member("length", as_value(as_value(new as_c_function(owner, as_array_length)), as_value()));
    builtin_member("loadFromString", shared_method(shelf, "loadFromString", as_array_load_from_string));
    add_fixed_builtin(get_constructor_name(), array_function);
}

bool as_array::is(int class_id) const { return class_id == ARRAY || class_id == OBJECT; }

void as_array::count_members() const {
    int count = 0;
    for (auto it = m_members.begin(); it != m_members.end(); ++it) {
        if (!(it.get_value().get_flags() & AS_DONT_ENUM)) ++count;
    }
    m_size = count;
    m_size_layout = m_members.layout_version();
    m_size_known = true;
}

int as_array::size() const {
    // A walk only after changes the array did not follow (a rebuilt table, script run by a
    // setter or watch, flags changed elsewhere): at most once per change, never per call.
    if (!size_known()) count_members();
    return m_size;
}

bool as_array::set_member(const bx_stringi& name, const as_value& value) {
    const uint32_t layout = m_members.layout_version();
    const bool counted = size_known();
    const bool had = counted && m_members.find_index(name) >= 0;
    const int entries = m_members.size();
    as_object::set_member(name, value);
    if (counted && !had) count_insertion(name, layout, entries);
    return true;
}

void as_array::count_insertion(const bx_stringi& name, uint32_t layout, int entries) {
    // One step of the layout and one more entry: exactly one insertion ran, and name is there
    // now, so it was the one (anything else, a setter's script or a table rebuild, is counted
    // afresh when next asked).
    if (m_members.layout_version() != layout + 1 || m_members.size() != entries + 1) return;
    const int index = m_members.find_index(name);
    if (index < 0) return;
    if (!(m_members.entry_at(index).value().get_flags() & AS_DONT_ENUM)) ++m_size;
    m_size_layout = m_members.layout_version();
}

void as_array::push(const as_value& value) { set_member(index_name(size()), value); }

void as_array::pop(as_value* value) {
    const int n = size();
    if (n <= 0) return;
    const bx_stringi name(index_name(n - 1));
    const int index = m_members.find_index(name);
    if (index < 0) return;
    if (value) *value = m_members.entry_at(index).value();
    erase(name);
}

void as_array::erase(const bx_stringi& name) {
    const int index = m_members.find_index(name);
    if (index < 0) return;
    const bool counted = size_known();
    const bool enumerable = !(m_members.entry_at(index).value().get_flags() & AS_DONT_ENUM);
    const uint32_t layout = m_members.layout_version();
    if (!m_members.erase(name)) return;
    // One removal, one step: the count follows.
    if (!counted || m_members.layout_version() != layout + 1) return;
    if (enumerable) --m_size;
    m_size_layout = m_members.layout_version();
}

void as_array::clear() {
    const int n = size();
    for (int i = 0; i < n; ++i) erase(index_name(i));
}

const char* as_array::to_string() {
    // Elements convert in turn, so an array that holds itself or arrays nested past the bound
    // would recurse without end: both give the empty text instead.
    if (m_converting) {
        log_error("error: array holds itself, the inner one gives an empty text\n");
        return "";
    }
    nesting_level level;
    if (level.too_deep()) {
        log_error("error: arrays nested deeper than %d, the inner one gives an empty text\n",
                  max_action_nesting);
        return "";
    }
    // The conversion walks every member: it pays for them, as a native walk does.
    if (!charge_native_walk(nullptr, m_members.size())) return "";
    const bool outermost = !t_array_text_running;
    if (outermost) {
        t_array_text_running = true;
        t_array_text_left = max_array_text_bytes;
        t_array_text_cut = false;
    }
    m_converting = true;
    array<bx_stringi> names;
    for (auto it = m_members.begin(); it != m_members.end(); ++it) {
        if (!(it.get_value().get_flags() & AS_DONT_ENUM)) names.push_back(it.get_key());
    }
    std::sort(names.begin(), names.end(), [](const bx_stringi& a, const bx_stringi& b) {
        return bx_string::stricmp(a.c_str(), b.c_str()) < 0;
    });
    bx_string text;
    for (int i = 0; i < names.size() && t_array_text_left > 0; ++i) {
        if (i > 0) text += ",";
        as_value v;
        m_members.get(names[i], &v);
        const bx_string& piece = v.to_bx_string();
        text += piece;
        t_array_text_left -= piece.size() + (i > 0 ? 1 : 0);
        if (t_array_text_left <= 0 && i + 1 < names.size() && !t_array_text_cut) {
            t_array_text_cut = true;
            log_error("error: array text longer than %d bytes, the rest is left out\n",
                      max_array_text_bytes);
        }
    }
    if (outermost) t_array_text_running = false;
    m_converting = false;
    m_string = text;
    return m_string.c_str();
}

void as_global_array_ctor(const fn_call& fn) {
    smart_ptr<as_array> result(new as_array(fn.get_player()));
    if (fn.arg_count == -1 && fn.first_arg_index == -1) {
        // An array literal: the count, then the elements, come off the stack.
        if (!fn.env) return;
        int n = fn.env->pop().to_int();
        if (n < 0) n = 0;
        // Elements missing from the stack are undefined, as a pop of an empty stack gives; a
        // count past the bound takes only what the stack holds.
        if (n > as_array::max_construct_size && n > fn.env->get_stack_size()) {
            log_error("error: array literal of %d elements, %d on the stack\n", n,
                      fn.env->get_stack_size());
            n = fn.env->get_stack_size();
        }
        for (int i = 0; i < n; ++i) result->set_member(index_name(i), fn.env->pop());
    } else if (fn.arg_count == 1) {
        int n = fn.arg(0).to_int();
        if (n > as_array::max_construct_size) {
            log_error("error: Array(%d): too many elements, an empty array is made\n", n);
            n = 0;
        }
        if (n > 0 && !charge_native_walk(fn.env, n)) n = 0;
        for (int i = 0; i < n; ++i) result->set_member(index_name(i), as_value());
    } else {
        for (int i = 0; i < fn.arg_count; ++i) result->set_member(index_name(i), fn.arg(i));
    }
    fn.result->set_as_object(result.get_ptr());
}

void as_array_join(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a || fn.arg_count < 1) return;
    const bx_string separator = fn.arg(0).to_bx_string();
    const int n = a->size();
    if (!charge_native_walk(fn.env, n)) return;
    bx_string text;
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += separator;
        as_value v;
        if (a->get_member(index_name(i), &v)) {
            text += v.to_bx_string();
        } else {
            text += "undefined";
        }
    }
    fn.result->set_bx_string(text);
}

void as_array_tostring(const fn_call& fn) {
    if (as_array* a = this_array(fn)) fn.result->set_string(a->to_string());
}

void as_array_push(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a) return;
    if (fn.arg_count > 0) a->push(fn.arg(0));
    fn.result->set_int(a->size());
}

void as_array_pop(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a) return;
    as_value v;
    a->pop(&v);
    *fn.result = v;
}

void as_array_length(const fn_call& fn) {
    if (as_array* a = this_array(fn)) fn.result->set_int(a->size());
}

void as_array_load_from_string(const fn_call& fn) {
    as_array* a = this_array(fn);
    if (!a) return;
    const bx_string text = fn.arg_count < 1 ? bx_string() : fn.arg(0).to_bx_string();
    // Clearing walks the elements, reading walks the text.
    if (!charge_native_walk(fn.env, int64_t{a->size()} + text.size())) return;
    a->clear();
    if (text.size() == 0) return;
    const char* p = text.c_str();
    for (;;) {
        const char* comma = p;
        while (*comma && *comma != ',') ++comma;
        const bx_string piece(p, static_cast<int>(comma - p));
        double d;
        if (string_to_number(&d, piece.c_str())) {
            a->push(as_value(d));
        } else {
            a->push(as_value(piece));
        }
        if (!*comma) break;
        p = comma + 1;
    }
}

}  // namespace flash
