#include "flash/swf/morph_records.h"

#include "flash/swf/swf_stream.h"
#include "flash/swf/tag_codes.h"

namespace flash {

namespace {

// DefineMorphShape2's flags byte: the stroke bits under six reserved ones.
constexpr uint8_t nonscaling_strokes_bit = 0x02;
constexpr uint8_t scaling_strokes_bit = 0x01;
// MORPHLINESTYLE2 bit widths (the flags of LINESTYLE2).
constexpr int cap_style_bits = 2;
constexpr int join_style_bits = 2;
// No horizontal scale, no vertical scale, pixel hinting, five reserved bits, no close.
constexpr int stepped_over_line_flag_bits = 1 + 1 + 1 + 5 + 1;

// One byte, or the escape and a 16-bit count after it, in both tags.
int read_morph_style_count(swf_stream* in) {
    in->align();
    const int count = in->read_u8();
    return count == swf_extended_count_escape ? in->read_u16() : count;
}

void read_morph_gradient(swf_stream* in, swf_morph_gradient_record* out) {
    out->start.ratio = in->read_u8();
    read_rgba(in, &out->start.color);
    out->end.ratio = in->read_u8();
    read_rgba(in, &out->end.color);
}

}  // namespace

void read_morph_fill_style(swf_stream* in, swf_morph_fill_style* out) {
    *out = swf_morph_fill_style();
    in->align();
    out->type = in->read_u8();
    if (out->type == fill_solid) {
        read_rgba(in, &out->start_color);
        read_rgba(in, &out->end_color);
        return;
    }
    if (is_gradient_fill(out->type) || out->type == fill_focal_gradient) {
        read_matrix(in, &out->start_matrix);
        read_matrix(in, &out->end_matrix);
        in->align();
        // The whole byte is the count: morph gradients carry no mode bits.
        out->gradient_count = in->read_u8();
        for (int i = 0; i < out->gradient_count && !in->has_overrun(); ++i) {
            out->gradients.emplace_back();
            read_morph_gradient(in, &out->gradients.back());
        }
        if (out->type == fill_focal_gradient) {
            out->start_focal_point = in->read_s16();
            out->end_focal_point = in->read_s16();
        }
        return;
    }
    if (is_bitmap_fill(out->type)) {
        // The hard-edged kinds have the bodies of the smoothed ones.
        out->bitmap_id = in->read_u16();
        read_matrix(in, &out->start_matrix);
        read_matrix(in, &out->end_matrix);
        in->align();
    }
}

void read_morph_line_style(swf_stream* in, int tag_type, swf_morph_line_style* out) {
    *out = swf_morph_line_style();
    in->align();
    out->start_width = in->read_u16();
    out->end_width = in->read_u16();
    if (tag_type == TAG_DEFINE_MORPH_SHAPE2) {
        in->read_uint(cap_style_bits);
        out->join_style = static_cast<uint8_t>(in->read_uint(join_style_bits));
        out->has_fill = in->read_bool();
        in->read_uint(stepped_over_line_flag_bits);
        in->read_uint(cap_style_bits);
        if (out->join_style == swf_join_miter) out->miter_limit_factor = in->read_u16();
        if (out->has_fill) {
            read_morph_fill_style(in, &out->fill);
            return;
        }
    }
    read_rgba(in, &out->start_color);
    read_rgba(in, &out->end_color);
}

void read_define_morph_shape(swf_stream* in, int tag_type, int max_styles, swf_define_morph_shape* out) {
    *out = swf_define_morph_shape();
    read_rect(in, &out->start_bound);
    read_rect(in, &out->end_bound);
    if (tag_type == TAG_DEFINE_MORPH_SHAPE2) {
        read_rect(in, &out->start_edge_bound);
        read_rect(in, &out->end_edge_bound);
        in->align();
        const uint8_t flags = in->read_u8();
        out->uses_nonscaling_strokes = (flags & nonscaling_strokes_bit) != 0;
        out->uses_scaling_strokes = (flags & scaling_strokes_bit) != 0;
    }
    in->align();
    out->end_edges_offset = in->read_u32();

    out->fill_count = read_morph_style_count(in);
    if (out->fill_count > max_styles) {
        out->fills_over_limit = true;
        return;
    }
    // A style the tag's end has passed ends the array: the styles are bounded by the tag.
    for (int i = 0; i < out->fill_count && !in->has_overrun(); ++i) {
        out->fills.emplace_back();
        read_morph_fill_style(in, &out->fills.back());
    }
    out->line_count = read_morph_style_count(in);
    if (out->fill_count + out->line_count > max_styles) {
        out->lines_over_limit = true;
        return;
    }
    for (int i = 0; i < out->line_count && !in->has_overrun(); ++i) {
        out->lines.emplace_back();
        read_morph_line_style(in, tag_type, &out->lines.back());
    }
}

}  // namespace flash
