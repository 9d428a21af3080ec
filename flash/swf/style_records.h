#pragma once
// The fill and line styles of the shape tags as records: FILLSTYLE, LINESTYLE / LINESTYLE2 and
// their arrays as the file stores them. flash/shape makes `fill_style` and `line_style` of them.
#include <cstdint>
#include <vector>

#include "flash/swf/geometry_records.h"

namespace flash {

class swf_stream;

// The FILLSTYLE type byte.
enum fill_type : int {
    fill_solid = 0x00,
    fill_linear_gradient = 0x10,
    fill_radial_gradient = 0x12,
    fill_focal_gradient = 0x13,
    fill_repeating_bitmap = 0x40,
    fill_clipped_bitmap = 0x41,
    fill_repeating_bitmap_hard = 0x42,
    fill_clipped_bitmap_hard = 0x43,
};

// The linear and radial kinds, which are drawn; focal gradients are read but not drawn.
inline bool is_gradient_fill(int type) {
    return type == fill_linear_gradient || type == fill_radial_gradient;
}
inline bool is_bitmap_fill(int type) {
    return type >= fill_repeating_bitmap && type <= fill_clipped_bitmap_hard;
}

struct swf_gradient_record {
    uint8_t ratio = 0;
    swf_rgba color;
};

// Only the fields of its type are read; any other type byte carries nothing more.
struct swf_fill_style {
    uint8_t type = fill_solid;
    swf_rgba color;  // solid
    // The gradient square's or the bitmap's placement in the shape.
    swf_matrix matrix;
    // Linear, radial and focal gradients: as many as the count's low four bits say.
    std::vector<swf_gradient_record> gradients;
    int16_t focal_point = 0;  // 8.8 fixed point
    uint16_t bitmap_id = 0;
};

// LINESTYLE, or LINESTYLE2 in DefineShape4 (the fields from the caps on).
struct swf_line_style {
    uint16_t width = 0;
    uint8_t start_cap_style = 0;
    uint8_t join_style = 0;
    bool has_fill = false;
    bool no_hscale = false;
    bool no_vscale = false;
    bool pixel_hinting = false;
    bool no_close = false;
    uint8_t end_cap_style = 0;
    // Raw 8.8 fixed point; read only for miter joins.
    uint16_t miter_limit_factor = 0;
    // The colour, or with has_fill the fill in its place.
    swf_rgba color;
    swf_fill_style fill;
};

// A LINESTYLE2 join whose miter limit follows.
constexpr uint8_t swf_join_miter = 2;
// A style array's count byte that announces a 16-bit count after it.
constexpr int swf_extended_count_escape = 0xFF;

// A FILLSTYLEARRAY or LINESTYLEARRAY: the count as stored and the styles read. A count above the
// room the reader was given reads no style; a tag that ends early stops before the next style
// (the one it cuts is kept, read as zeros past the end), so the styles are bounded by the tag.
template <typename style>
struct swf_style_array {
    bool extended = false;  // the count byte was the escape and a 16-bit count followed
    int count = 0;
    bool over_room = false;
    std::vector<style> styles;
};
using swf_fill_style_array = swf_style_array<swf_fill_style>;
using swf_line_style_array = swf_style_array<swf_line_style>;

// The two arrays of a shape's style group. With the fills over the room the lines are not read;
// the lines have the room the fills left.
struct swf_style_group {
    swf_fill_style_array fills;
    swf_line_style_array lines;
    bool over_room() const { return fills.over_room || lines.over_room; }
    int style_count() const { return static_cast<int>(fills.styles.size() + lines.styles.size()); }
};

// Byte-aligned starts. Colours are RGB in DefineShape and DefineShape2, RGBA after them; focal
// gradients only come in RGBA tags.
void read_fill_style(swf_stream* in, int tag_type, swf_fill_style* out);
void read_line_style(swf_stream* in, int tag_type, swf_line_style* out);
// The fill count escape counts from DefineShape2 on; the line count escape in every tag.
void read_fill_style_array(swf_stream* in, int tag_type, int room, swf_fill_style_array* out);
void read_line_style_array(swf_stream* in, int tag_type, int room, swf_line_style_array* out);
void read_style_group(swf_stream* in, int tag_type, int room, swf_style_group* out);

}  // namespace flash
