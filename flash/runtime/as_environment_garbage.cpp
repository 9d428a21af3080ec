// The environment's part in the garbage pass: the values its stack, registers and local variables
// hold and the target it holds are marked, and references that lead back into a cycle are dropped.
#include "flash/runtime/as_environment.h"

namespace flash {

// Each value slot that holds this_ptr is set undefined, and any other object a slot holds is
// walked with the same visited set. So a cycle through this environment back to this_ptr loses its
// link here, and shared objects are walked only once.
void as_environment::clear_refs(hash<as_object*, bool>* visited, as_object* this_ptr) {
    auto clear_value = [&](as_value& v) {
        as_object* object = v.to_object();
        if (!object) return;
        if (object == this_ptr) {
            v.set_undefined();
        } else {
            object->clear_refs(visited, this_ptr);
        }
    };
    for (int i = 0; i < m_stack.size(); ++i) clear_value(m_stack[i]);
    for (as_value& r : m_global_register) clear_value(r);
    for (int i = 0; i < m_local_register_count; ++i) clear_value(m_local_register[i]);
    for (int i = 0; i < m_local_frame_count; ++i) clear_value(m_local_frames[i].value);
    // take_target_holds runs while m_target still names the object, and only after that is the
    // pointer cleared.
    if (m_target.get_ptr() == this_ptr) {
        take_target_holds();
        m_target = nullptr;
    }
}

// Marks each object held by a value slot, and the held target. Slots holding non-object values
// mark nothing.
void as_environment::mark_values() {
    auto mark = [](const as_value& v) {
        if (as_object* object = v.to_object()) object->this_alive();
    };
    for (int i = 0; i < m_stack.size(); ++i) mark(m_stack[i]);
    for (const as_value& r : m_global_register) mark(r);
    for (int i = 0; i < m_local_register_count; ++i) mark(m_local_register[i]);
    for (int i = 0; i < m_local_frame_count; ++i) mark(m_local_frames[i].value);
    if (as_object* target = held_target()) target->this_alive();
}

// The count is every value slot plus one for the target, so index count-1 always means the target,
// even when none is held. Example: stack 3, global_register_count 4, 2 local registers, 1 frame
// gives 11, and index 10 is the target.
int as_environment::get_reference_count() const {
    // The values, then the target.
    return m_stack.size() + global_register_count + m_local_register_count + m_local_frame_count + 1;
}

// A flat index runs across the stack, then the global registers, local registers and frames, in
// that order. Example: stack size 3 and index 5 gives 5-3=2, global register 2. Negative indexes,
// and indexes past the frames, get null.
const as_value* as_environment::value_slot(int i) const {
    if (i < 0) return nullptr;
    if (i < m_stack.size()) return &m_stack[i];
    i -= m_stack.size();
    if (i < global_register_count) return &m_global_register[i];
    i -= global_register_count;
    if (i < m_local_register_count) return &m_local_register[i];
    i -= m_local_register_count;
    if (i < m_local_frame_count) return &m_local_frames[i].value;
    return nullptr;
}

as_object* as_environment::get_reference(int i) const {
    if (const as_value* slot = value_slot(i)) return slot->to_object();
    // The index just past the value slots names the target, which may be null.
    return i == get_reference_count() - 1 ? held_target() : nullptr;
}

// A value slot is made undefined, while the target index resets the target to the owner rather
// than to null.
void as_environment::drop_reference(int i) {
    if (as_value* slot = value_slot(i)) {
        slot->set_undefined();
    } else if (i == get_reference_count() - 1 && held_target()) {
        set_target(m_owner.get_ptr());
    }
}

}  // namespace flash
