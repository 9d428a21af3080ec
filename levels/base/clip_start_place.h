#pragma once
// Where a clip stood when its level first bound it: its parent, depth, matrix, colour transform,
// ratio, clip depth and visibility. A restart puts the clip back there from wherever play took it
// (the heads-up panel, the inventory row, the top of its list, out of every list). The record
// keeps the clip alive, so a clip a script dropped can still come back.
#include <cstdint>

#include "flash/api/clips.h"
#include "flash/api/values.h"

namespace levels {

class ClipStartPlace {
public:
    // Remembers where the clip stands now; false (nothing kept) for a clip outside every display
    // list, which has no place to go back to.
    bool record(flash::character* ch);
    // True while the clip and the parent it stood in are alive.
    bool holds() const { return m_clip.get_ptr() && m_parent.get_ptr(); }
    // Puts the clip back in its parent's list at its depth, as it stood there; null when the place
    // is gone.
    flash::character* putBack() const;

private:
    flash::smart_ptr<flash::character> m_clip;
    flash::weak_ptr<flash::character> m_parent;
    int m_depth = 0;
    flash::matrix m_matrix;
    flash::cxform m_colour;
    float m_ratio = 0.0f;
    uint16_t m_clipDepth = 0;
    bool m_visible = true;
};

}  // namespace levels
