/*
 * Records where a clip stands and later puts it back there. `record` copies the clip's parent,
 * depth, matrix, colour, ratio, clip depth and visibility. `putBack` restores matrix, colour and
 * ratio in place when the clip still sits at its recorded depth. Otherwise it moves the clip out
 * of whatever list holds it and into the recorded parent's list. Visibility is restored either
 * way.
 */
#include "levels/base/clip_start_place.h"

#include "flash/api/clips.h"

namespace levels {

bool ClipStartPlace::record(flash::character* ch) {
    flash::character* parent = ch ? ch->get_parent() : nullptr;
    // A null clip, a null parent or a parent without a display list gives no place, so nothing is
    // kept.
    if (!parent || !parent->get_display_list()) return false;
    m_clip = ch;
    m_parent = parent;
    m_depth = ch->get_depth();
    m_matrix = ch->get_matrix();
    m_colour = ch->get_cxform();
    m_ratio = ch->get_ratio();
    m_clipDepth = ch->get_clip_depth();
    m_visible = ch->get_visible();
    return true;
}

flash::character* ClipStartPlace::putBack() const {
    flash::character* ch = m_clip.get_ptr();
    flash::character* parent = m_parent.get_ptr();
    flash::display_list* list = parent ? parent->get_display_list() : nullptr;
    if (!ch || !list) return nullptr;
    bool inPlace = ch->get_parent() == parent;
    if (inPlace) {
        const int index = list->find_display_index(m_depth);
        // An index at or past the end means no clip stands at that depth, and the read of the list
        // is skipped.
        inPlace = index < list->size() && list->get_character(index) == ch;
    }
    if (inPlace) {
        ch->set_matrix(m_matrix);
        ch->set_cxform(m_colour);
        ch->set_ratio(m_ratio);
    } else {
        // Out of the list it stands in now (one list at a time), into its own at its own depth.
        if (flash::character* now = ch->get_parent())
            if (flash::display_list* other = now->get_display_list()) other->remove_character(ch);
        ch->set_parent(parent);
        list->add_display_object(ch, m_depth, false, m_colour, m_matrix, m_ratio, m_clipDepth);
    }
    ch->set_visible(m_visible);
    return ch;
}

}  // namespace levels
