/*
 * Keeps a sprite's children in an array sorted by ascending depth, which find_display_index
 * searches by bisection. Each insert lands at that search's index, and each removal runs the
 * character's removal and unload events first. Those handlers can change the list, so removals
 * keep their own reference and look the entry up again afterwards. Adding can replace an occupied
 * depth, and while a character is in the list it is registered with its root for key presses when
 * it asks for them. Drawing walks the list in order and switches masks on at a clipping character
 * and off after the last depth it covers.
 */
#include "flash/movie/display_list.h"

#include <cstdint>

#include "flash/base/log.h"
#include "flash/movie/movie_root.h"
#include "flash/render/bitmap_info.h"
#include "flash/runtime/event_id.h"

namespace flash {

character* display_list::get_character(int index) const {
    // Null for any index outside the list.
    if (index < 0 || index >= m_list.size()) return nullptr;
    return m_list[index].get_ptr();
}

// Lower bound by bisection. With depths 1, 3, 3 and 7: depth 3 gives 1, depth 4 gives 3, and depth
// 9 gives the size, 4.
int display_list::find_display_index(int depth) const {
    int low = 0;
    int high = m_list.size();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (m_list[mid]->get_depth() < depth) low = mid + 1;
        else high = mid;
    }
    return low;
}

// Grows the array by one and then swaps the new last entry down to index, which keeps the depth
// order.
void display_list::insert_at(int index, character* ch) {
    const int old_size = m_list.size();
    m_list.push_back(smart_ptr<character>(ch));
    // A refused push leaves the list unchanged and skips the member lookup update.
    if (m_list.size() != old_size + 1) return;  // refused: already logged by the array
    for (int i = old_size; i > index; --i) std::swap(m_list[i], m_list[i - 1]);
    // Children are found by name before a clip's own members (a removal hides none).
    member_lookup_changed();
}

void display_list::add_display_object(character* ch, int depth, bool replace_if_depth_is_occupied,
                                      const cxform& cx, const matrix& m, float ratio,
                                      uint16_t clip_depth) {
    // A null character adds nothing.
    if (!ch) return;
    smart_ptr<character> hold(ch);  // removal events may drop the last other reference
    // The insertion index is taken before any replacement.
    int index = find_display_index(depth);
    if (replace_if_depth_is_occupied && index < m_list.size() &&
        m_list[index]->get_depth() == depth) {
        // Replacing runs the old object's removal and unload events.
        remove_display_object_at(index);
        // The index is taken again because those events may have changed the list.
        index = find_display_index(depth);
    }
    ch->set_depth(depth);
    ch->set_cxform(cx);
    ch->set_matrix(m);
    ch->set_ratio(ratio);
    ch->set_clip_depth(clip_depth);
    insert_at(index, ch);
    // Runs the new child's first-frame tags only after it is set up and in the list.
    ch->execute_frame_tags_first(0, false);
    // Buttons with key conditions hear key presses from their root.
    if (ch->wants_key_events()) {
        if (root* r = ch->get_root()) r->get_keypress_listeners().add(ch);
    }
}

void display_list::move_display_object(int depth, bool use_cxform, const cxform& cx,
                                       bool use_matrix, const matrix& m, float ratio,
                                       uint16_t /*clip_depth*/) {
    // Moving on an empty list, or at a depth with no object, only logs.
    if (m_list.size() == 0) {
        log_error("error: move_display_object() -- no objects on display list\n");
        return;
    }
    const int index = find_display_index(depth);
    if (index >= m_list.size() || m_list[index]->get_depth() != depth) {
        log_error("error: move_display_object() -- no object at depth %d\n", depth);
        return;
    }
    character* ch = m_list[index].get_ptr();
    // A character that refuses timeline moves keeps every property, its ratio included.
    if (!ch->get_accept_anim_moves()) return;
    if (use_cxform) ch->set_cxform(cx);
    if (use_matrix) ch->set_matrix(m);
    // The ratio is always set; the colour transform and matrix only when flagged.
    ch->set_ratio(ratio);
}

void display_list::replace_display_object(character* ch, int depth, bool use_cxform,
                                          const cxform& cx, bool use_matrix, const matrix& m,
                                          float ratio, uint16_t clip_depth) {
    // No object at or above depth, so this becomes a plain add.
    const int index = find_display_index(depth);
    if (index >= m_list.size()) {
        add_display_object(ch, depth, true, cx, m, ratio, clip_depth);
        return;
    }
    character* old = m_list[index].get_ptr();
    const cxform use_cx = use_cxform ? cx : old->get_cxform();
    const matrix use_m = use_matrix ? m : old->get_matrix();
    add_display_object(ch, depth, true, use_cx, use_m, ratio, clip_depth);
}

void display_list::remove_display_object(int depth, int id) {
    // The first object at depth is found first; with id -1 that object goes.
    int index = find_display_index(depth);
    if (index >= m_list.size() || m_list[index]->get_depth() != depth) {
        log_error("remove_display_object: no character at depth %d with id %d\n", depth, id);
        return;
    }
    if (id != -1) {
        // Walks the run of objects that share this depth until one has the given id.
        while (index < m_list.size() && m_list[index]->get_depth() == depth &&
               m_list[index]->get_id() != id)
            ++index;
        if (index >= m_list.size() || m_list[index]->get_depth() != depth) {
            log_error("remove_display_object: no character at depth %d with id %d\n", depth, id);
            return;
        }
    }
    remove_display_object_at(index);
}

void display_list::remove_character(character* ch) {
    for (int i = 0; i < m_list.size(); ++i) {
        if (m_list[i].get_ptr() == ch) {
            remove_display_object_at(i);
            return;
        }
    }
}

void display_list::remove_display_object_at(int index) {
    if (index < 0 || index >= m_list.size()) return;
    // Holds the character so it outlives its own removal events.
    smart_ptr<character> ch = m_list[index];
    // Order: on_remove, then KILLFOCUS, then UNLOAD, then depth 0, then key listener removal.
    ch->on_remove();
    ch->on_event(event_id(event_id::KILLFOCUS));
    ch->on_event(event_id(event_id::UNLOAD));
    // Depth 0 marks the character as off the list before the entry goes.
    ch->set_depth(0);
    if (root* r = ch->get_root()) r->get_keypress_listeners().remove(ch.get_ptr());
    // The handlers may have changed the list: drop the entry wherever it is now.
    if (index < m_list.size() && m_list[index].get_ptr() == ch.get_ptr()) {
        m_list.remove(index);
        return;
    }
    for (int i = 0; i < m_list.size(); ++i) {
        if (m_list[i].get_ptr() == ch.get_ptr()) {
            m_list.remove(i);
            return;
        }
    }
}

void display_list::clear() {
    while (m_list.size() > 0) remove_display_object_at(0);
}

// Walks the list once and removes each object whose depth is not in kept_depths.
void display_list::clear_unaffected(const array<int>& kept_depths) {
    for (int i = 0; i < m_list.size();) {
        const int depth = m_list[i]->get_depth();
        bool kept = false;
        // Each object checks every kept depth in turn.
        for (int d : kept_depths) kept = kept || d == depth;
        if (kept) {
            ++i;
            continue;
        }
        const int before = m_list.size();
        remove_display_object_at(i);
        // A removal shrinks the list, so the same i then names the next object.
        if (m_list.size() >= before) ++i;  // not removed: never loop on it
    }
}

// Moves ch to a new depth without any removal or unload event; an unknown ch changes nothing.
void display_list::set_character_depth(character* ch, int depth) {
    for (int i = 0; i < m_list.size(); ++i) {
        if (m_list[i].get_ptr() != ch) continue;
        // Keeps ch alive between leaving the array and going back in.
        smart_ptr<character> hold = m_list[i];
        m_list.remove(i);
        ch->set_depth(depth);
        // The index is searched after removal, so ch is not counted against itself.
        insert_at(find_display_index(depth), ch);
        return;
    }
}

// Exchanges the two slots only when both characters are found; the last match for each wins.
void display_list::swap_characters(character* a, character* b) {
    int index_a = -1;
    int index_b = -1;
    for (int i = 0; i < m_list.size(); ++i) {
        if (m_list[i].get_ptr() == a) index_a = i;
        if (m_list[i].get_ptr() == b) index_b = i;
    }
    if (index_a < 0 || index_b < 0) return;
    std::swap(m_list[index_a], m_list[index_b]);
}

// One above the deepest child, but never below lowest_dynamic_depth: with depths 5, 16384 and
// 16390 it gives 16391; an empty list gives 16384.
int display_list::get_next_highest_depth() const {
    // A 64-bit count, so the +1 on the largest int depth does not overflow.
    int64_t next = lowest_dynamic_depth;
    for (const smart_ptr<character>& ch : m_list) {
        if (ch->get_depth() >= next) next = static_cast<int64_t>(ch->get_depth()) + 1;
    }
    // A child at the largest depth leaves none above it: the answer stays at that depth.
    if (next > INT32_MAX) {
        log_error("error: get_next_highest_depth(): a child is at the largest depth %d\n", INT32_MAX);
        return INT32_MAX;
    }
    return static_cast<int>(next);
}

// Searches in depth order and, when recursive, each child's own list right after that child.
character* display_list::get_character_by_name(const bx_string& name, bool recursive,
                                               array<character*>* found) const {
    for (const smart_ptr<character>& ch : m_list) {
        // An empty name with a list collects every object, and every nested one when recursive.
        if (name.length() == 0 && found) {
            found->push_back(ch.get_ptr());
        } else if (ch->get_name() == name) {
            if (!found) return ch.get_ptr();
            found->push_back(ch.get_ptr());
        }
        if (recursive) {
            if (display_list* children = ch->get_display_list()) {
                character* hit = children->get_character_by_name(name, true, found);
                // Without a list, the first nested hit ends the whole search.
                if (hit && !found) return hit;
            }
        }
    }
    return nullptr;
}

// Checks only this list's own children, ignoring case; the first match wins.
character* display_list::get_character_by_name_i(const bx_stringi& name) const {
    for (const smart_ptr<character>& ch : m_list) {
        if (bx_equal_ignoring_case(ch->get_name().c_str(), name.c_str())) return ch.get_ptr();
    }
    return nullptr;
}

// Every character in a copy of the list advances, so one removed during the pass still finishes
// its step.
void display_list::advance(float dt) {
    // m_advancing marks that m_pass is already in use by an outer pass.
    if (m_advancing) {
        // A pass inside a pass of the same list (a script advancing its own parent) takes a copy
        // of its own: the kept one is in use.
        std::vector<smart_ptr<character>> pass(m_list.begin(), m_list.end());
        for (smart_ptr<character>& ch : pass) ch->advance(dt);
        return;
    }
    m_advancing = true;
    // Reuses m_pass's storage, so a warm frame allocates nothing.
    m_pass.assign(m_list.begin(), m_list.end());
    for (smart_ptr<character>& ch : m_pass) ch->advance(dt);
    // Emptying the copy drops its references so removed characters can be freed.
    m_pass.clear();
    m_advancing = false;
}

// A character with a nonzero clip depth is drawn as a mask that covers the later objects up to
// that depth.
void display_list::display() {
    render_handler* handler = get_render_handler();
    bool masking = false;
    int mask_clip_depth = 0;
    for (int i = 0; i < m_list.size(); ++i) {
        character* ch = m_list[i].get_ptr();
        if (!ch->get_visible()) continue;  // masks included
        // With a mask from depth 2 with clip depth 5, objects at depths 3 to 5 are masked and an
        // object at depth 6 turns the mask off.
        if (masking && ch->get_depth() > mask_clip_depth) {
            if (handler) handler->disable_mask();
            masking = false;
        }
        const int clip_depth = ch->get_clip_depth();
        // Mask calls need a render handler, but the character is drawn either way.
        if (clip_depth != 0 && handler) handler->begin_submit_mask();
        ch->display();
        // A later mask takes over the clip depth from an earlier one.
        if (clip_depth != 0) {
            if (handler) handler->end_submit_mask();
            mask_clip_depth = clip_depth;
            masking = true;
        }
    }
    if (masking && handler) handler->disable_mask();
}

void display_list::clear_refs(hash<as_object*, bool>* visited) {
    // Walks a copy so changes to the list during the walk do not disturb it.
    array<smart_ptr<character>> pass(m_list);
    for (smart_ptr<character>& ch : pass) ch->clear_refs(visited, ch.get_ptr());
}

// Logs one line per entry: index, depth, id and name.
void display_list::dump() const {
    for (int i = 0; i < m_list.size(); ++i) {
        log_msg("  %d: depth %d, id %d, name '%s'\n", i, m_list[i]->get_depth(),
                m_list[i]->get_id(), m_list[i]->get_name().c_str());
    }
}

}  // namespace flash
