// The stencil state of nested masks: each level's own bit, draws clipped to every open level,
// a mask inside a mask's drawing adding to it only where the inner one lets it, and levels past
// the stencil's bits leaving no trace.
#include "flash/render/d3d/d3d_mask_stack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using flash::d3d_mask_stack;
using state = d3d_mask_stack::state;

// Runs calls spelt b (begin), e (end) and d (disable) and answers the state then.
state after(const std::string& calls, int* last_level = nullptr) {
    d3d_mask_stack masks;
    for (char c : calls) {
        if (c == 'b') {
            const int level = masks.begin();
            if (last_level) *last_level = level;
        }
        if (c == 'e') masks.end();
        if (c == 'd') masks.disable();
    }
    return masks.current();
}

state drawing(uint32_t own, uint32_t inner) {
    return {true, false, inner != 0, own | inner, inner, own, true};
}

state clipping(uint32_t bits) { return {true, true, true, bits, bits, 0, false}; }

TEST(D3dMaskStack, EachLevelWritesItsBitAndDrawsClipToAllOpenLevels) {
    const state nothing;
    const struct {
        const char* calls;
        state want;
    } cases[] = {
        {"", nothing},
        {"b", drawing(0x1, 0)},
        {"be", clipping(0x1)},
        {"bed", nothing},
        {"beb", drawing(0x2, 0)},
        {"bebe", clipping(0x3)},           // inside both masks only
        {"bebed", clipping(0x1)},          // the inner one ended: the outer clips alone again
        {"bebedbe", clipping(0x3)},        // a second inner mask, its bit cleared anew
        {"bb", drawing(0x2, 0)},           // a mask inside a mask's drawing
        {"bbe", drawing(0x1, 0x2)},        // the outer mask written where the inner one lets it
        {"bbed", drawing(0x1, 0)},
        {"bbede", clipping(0x1)},
        {"bebebbe", drawing(0x4, 0x8)},
        {"bedd", nothing},                 // one disable too many changes nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        EXPECT_EQ(after(c.calls), c.want);
    }
}

TEST(D3dMaskStack, LevelsPastTheStencilBitsLeaveNoTrace) {
    std::string eight_open;
    for (int i = 0; i < d3d_mask_stack::max_levels; ++i) eight_open += "be";
    int level = 0;
    after(eight_open, &level);
    EXPECT_EQ(level, d3d_mask_stack::max_levels - 1);
    after(eight_open + "b", &level);
    EXPECT_EQ(level, -1);
    const state hidden{true, false, false, 0, 0, 0, false};
    EXPECT_EQ(after(eight_open + "b"), hidden);
    EXPECT_EQ(after(eight_open + "be"), clipping(0xFF));
    EXPECT_EQ(after(eight_open + "bed"), clipping(0xFF));
    EXPECT_EQ(after(eight_open + "bedd"), clipping(0x7F));
}

}  // namespace
