#pragma once
// Masks in the stencil buffer, one bit a level, so that they nest: a mask being drawn writes its
// own bit, and what a mask clips is drawn where the bits of every mask around it are set (the
// intersection of them all). A mask drawn inside another mask's drawing (a clip whose content has
// masks of its own) adds to the outer mask only where the inner one lets it. Levels past the
// stencil's bits draw their mask nowhere and clip no further than the levels below them.
#include <cstdint>

namespace flash {

class d3d_mask_stack {
public:
    // The stencil bits of the device's D24S8 buffer.
    static constexpr int max_levels = 8;

    // The stencil and write state every draw takes while the stack stands as it is.
    struct state {
        bool stencil = false;         // the stencil test and writes at all
        bool colour = true;           // colour and depth writes; off while a mask is drawn
        bool test_equal = false;      // (ref & test_mask) == (stencil & test_mask); else always
        uint32_t ref = 0;
        uint32_t test_mask = 0;
        uint32_t write_mask = 0;
        bool replace_on_pass = false;  // else the stencil is kept
        bool operator==(const state&) const = default;
    };

    // A mask begins to be drawn. The answer is the level it took, whose bit must be cleared
    // before it is drawn (level 0 clears the whole stencil), or -1 past the stencil's bits.
    int begin();
    // The innermost mask being drawn is complete: from now on it clips.
    void end();
    // The innermost mask stops clipping.
    void disable();
    // A new frame: nothing open.
    void reset() { *this = d3d_mask_stack(); }

    // Levels open, those past the stencil's bits included.
    int depth() const { return m_levels + m_overflow; }
    state current() const;

private:
    int m_levels = 0;               // levels open within the stencil's bits
    uint32_t m_drawing = 0;         // one bit per such level still being drawn
    int m_overflow = 0;             // levels open past them
    int m_overflow_drawing = 0;     // of those, the ones still being drawn
};

}  // namespace flash
