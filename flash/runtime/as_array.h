#pragma once
// The script Array: its elements are ordinary members named by their decimal index, and its size
// is the number of its enumerable members. That count is kept rather than walked for: it holds
// while the member table's layout stays, and the array's own writes and removals keep it in step,
// so size, push, pop and index writes take constant time.
#include "flash/base/bx_string.h"
#include "flash/runtime/as_object.h"

namespace flash {

class as_array : public as_object {
public:
    // Largest element count that "Array"(n) and an array literal accept.
    static constexpr int max_construct_size = 1 << 20;

    explicit as_array(engine_instance* owner);

    bool is(int class_id) const override;
    const char* to_string() override;

    bool set_member(const bx_stringi& name, const as_value& value) override;

    int size() const;
    void push(const as_value& value);
    void pop(as_value* value);
    void erase(const bx_stringi& name);
    void clear();

private:
    // Counts the enumerable members afresh.
    void count_members() const;
    // After a write of name that found no such member, with the count known at layout and the
    // table holding entries: keeps the count when the write added just that one member.
    void count_insertion(const bx_stringi& name, uint32_t layout, int entries);
    // Whether the kept count still holds.
    bool size_known() const { return m_size_known && m_size_layout == m_members.layout_version(); }

    mutable int m_size = 0;
    mutable uint32_t m_size_layout = 0;
    mutable bool m_size_known = false;
    bx_string m_string;
    bool m_converting = false;  // its text is being made: a nested request comes through itself
};

void as_global_array_ctor(const fn_call& fn);
void as_array_join(const fn_call& fn);
void as_array_tostring(const fn_call& fn);
void as_array_push(const fn_call& fn);
void as_array_pop(const fn_call& fn);
void as_array_length(const fn_call& fn);
void as_array_load_from_string(const fn_call& fn);

}  // namespace flash
