/*
 * Keeps script objects as weak pointers in slots: add fills the first empty slot or appends,
 * ignoring an object already held, and remove empties slots in place instead of shifting them, so
 * the slot order, which is the notification order, stays stable. size, both index operators and
 * enumerate skip empty slots, so their positions count live objects only. notify and advance first
 * copy the live objects into a counted snapshot, which keeps each one alive for the whole round; a
 * listener added during a round is not called until the next one.
 */
#include "flash/runtime/listener.h"

#include <cstdlib>

#include "flash/runtime/event_id.h"
#include "flash/runtime/as_environment.h"
#include "flash/runtime/as_function.h"
#include "flash/runtime/as_object.h"

namespace flash {

listener::listener() {}

listener::~listener() {}

// Appends to out without clearing it first.
void listener::snapshot(array<smart_ptr<as_object>>* out) const {
    for (int i = 0; i < m_listeners.size(); ++i) {
        if (as_object* obj = m_listeners[i].get_ptr()) out->push_back(smart_ptr<as_object>(obj));
    }
}

void listener::add(as_object* obj) {
    if (!obj) return;
    int free_slot = -1;
    for (int i = 0; i < m_listeners.size(); ++i) {
        as_object* held = m_listeners[i].get_ptr();
        if (held == obj) return;
        // The scan still runs to the end after a free slot is found, because obj may already sit
        // in a later slot.
        if (!held && free_slot < 0) free_slot = i;
    }
    if (free_slot >= 0) {
        m_listeners[free_slot] = obj;
    } else {
        m_listeners.push_back(weak_ptr<as_object>(obj));
    }
}

void listener::remove(as_object* obj) {
    for (int i = 0; i < m_listeners.size(); ++i) {
        // Every slot holding obj is emptied and left in place for add to reuse.
        if (m_listeners[i].get_ptr() == obj) m_listeners[i] = static_cast<as_object*>(nullptr);
    }
}

void listener::clear() { m_listeners.clear(); }

int listener::size() const {
    int count = 0;
    for (int i = 0; i < m_listeners.size(); ++i) {
        if (m_listeners[i].get_ptr()) ++count;
    }
    return count;
}

// Only live slots are counted: with slots [A, dead, B], index 1 returns B.
as_object* listener::operator[](int index) const {
    if (index < 0) return nullptr;
    for (int i = 0; i < m_listeners.size(); ++i) {
        as_object* obj = m_listeners[i].get_ptr();
        if (!obj) continue;
        if (index == 0) return obj;
        --index;
    }
    return nullptr;
}

as_object* listener::operator[](const bx_stringi& name) const {
    // std::atoi gives 0 for a name that is not a number, so such a name returns the first live
    // object; a negative number returns null.
    return (*this)[std::atoi(name.c_str())];
}

void listener::enumerate(as_environment* env) const {
    if (!env) return;
    int position = 0;
    for (int i = 0; i < m_listeners.size(); ++i) {
        // Positions run 0..n-1 over live slots, matching what operator[] accepts.
        if (m_listeners[i].get_ptr()) env->push(as_value(position++));
    }
}

void listener::notify(const event_id& event) {
    array<smart_ptr<as_object>> live;
    snapshot(&live);
    // The snapshot holds a counted reference, so a handler that removes or drops a listener cannot
    // free it mid-loop.
    for (int i = 0; i < live.size(); ++i) live[i]->on_event(event);
}

void listener::notify(const bx_string& name, const fn_call& call) {
    // A named call belongs to a running movie: once the call's player or its root is gone
    // (a movie being torn down, a root the host let go), no listener hears it, whatever movie
    // the player may still name.
    if (!call.env || !call.get_player() || !call.get_root()) return;
    array<smart_ptr<as_object>> live;
    snapshot(&live);
    for (int i = 0; i < live.size(); ++i) {
        as_value method;
        // Objects without a member of that name are skipped silently.
        if (!live[i]->get_member(name, &method)) continue;
        // The listener is passed as this, and the call's arguments are read from the environment's
        // stack top.
        call_method(method, call.env, as_value(live[i].get_ptr()), call.arg_count,
                    call.env->get_top_index());
    }
}

void listener::advance(float dt) {
    array<smart_ptr<as_object>> live;
    snapshot(&live);
    for (int i = 0; i < live.size(); ++i) live[i]->advance(dt);
}

}  // namespace flash
