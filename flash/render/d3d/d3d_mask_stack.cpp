#include "flash/render/d3d/d3d_mask_stack.h"

#include <algorithm>

namespace flash {

namespace {

uint32_t bit_of(int level) { return 1u << level; }

// The bits of levels first..last-1.
uint32_t bits_between(int first, int last) {
    uint32_t bits = 0;
    for (int level = first; level < last; ++level) bits |= bit_of(level);
    return bits;
}

}  // namespace

int d3d_mask_stack::begin() {
    if (m_overflow > 0 || m_levels == max_levels) {
        ++m_overflow;
        ++m_overflow_drawing;
        return -1;
    }
    const int level = m_levels++;
    m_drawing |= bit_of(level);
    return level;
}

void d3d_mask_stack::end() {
    if (m_overflow_drawing > 0) {
        --m_overflow_drawing;
        return;
    }
    // The innermost mask still being drawn.
    for (int level = m_levels - 1; level >= 0; --level) {
        if (m_drawing & bit_of(level)) {
            m_drawing &= ~bit_of(level);
            return;
        }
    }
}

void d3d_mask_stack::disable() {
    if (m_overflow > 0) {
        --m_overflow;
        m_overflow_drawing = std::min(m_overflow_drawing, m_overflow);
        return;
    }
    if (m_levels == 0) return;
    --m_levels;
    m_drawing &= ~bit_of(m_levels);
}

d3d_mask_stack::state d3d_mask_stack::current() const {
    state s;
    if (depth() == 0) return s;
    s.stencil = true;
    if (m_overflow_drawing > 0) {
        // A mask past the stencil's bits leaves no trace.
        s.colour = false;
        return s;
    }
    int drawing = -1;
    for (int level = m_levels - 1; level >= 0 && drawing < 0; --level) {
        if (m_drawing & bit_of(level)) drawing = level;
    }
    if (drawing < 0) {
        // Everything open clips: draw where every level's bit is set.
        s.test_equal = true;
        s.ref = s.test_mask = bits_between(0, m_levels);
        return s;
    }
    // A mask is being drawn: it marks its own bit where the masks opened inside it let it.
    const uint32_t inner = bits_between(drawing + 1, m_levels);
    s.colour = false;
    s.test_equal = inner != 0;
    s.test_mask = inner;
    s.ref = bit_of(drawing) | inner;
    s.write_mask = bit_of(drawing);
    s.replace_on_pass = true;
    return s;
}

}  // namespace flash
