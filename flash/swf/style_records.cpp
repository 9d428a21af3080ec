/*
 * Reads fill and line styles and their arrays from a bit stream, each style starting on a byte
 * boundary. read_style_group reads the fill array, then, unless the fills were over the room, the
 * line array with the room the fills left. Both arrays take their count through read_array_count
 * and their styles through the read_styles template. read_styles reads no style for a count above
 * the room, and otherwise reads styles until the count is reached or the stream has overrun.
 */
#include "flash/swf/style_records.h"

#include "flash/swf/swf_stream.h"
#include "flash/swf/tag_codes.h"

namespace flash {

namespace {

// The gradient count byte: the record count in its low four bits, spread and interpolation
// modes (ignored) above them.
constexpr int gradient_count_mask = 0x0F;
// LINESTYLE2 bit widths.
constexpr int cap_style_bits = 2;
constexpr int join_style_bits = 2;
constexpr int reserved_line_bits = 5;

void read_gradient_records(swf_stream* in, int tag_type, swf_fill_style* out) {
    // Only the low four bits count, so a byte of 0x48 gives 8 records.
    const int count = in->read_u8() & gradient_count_mask;
    out->gradients.resize(count);
    for (swf_gradient_record& g : out->gradients) {
        g.ratio = in->read_u8();
        // read_tag_colour chooses the colour's width from tag_type.
        read_tag_colour(in, tag_type, &g.color);
    }
}

// The array's count; the escape widens it when escape_counts is set.
void read_array_count(swf_stream* in, bool escape_counts, bool* extended, int* count) {
    in->align();
    *count = in->read_u8();
    *extended = *count == swf_extended_count_escape && escape_counts;
    if (*extended) *count = in->read_u16();
}

template <typename style, typename reader>
void read_styles(swf_stream* in, int room, swf_style_array<style>* out, reader read_one) {
    // The stored count is compared, not what could be read, so a huge declared count reads
    // nothing.
    if (out->count > room) {
        out->over_room = true;
        return;
    }
    for (int i = 0; i < out->count; ++i) {
        // A count past the tag would only add default styles read from nothing.
        if (in->has_overrun()) break;
        out->styles.emplace_back();
        read_one(&out->styles.back());
    }
}

}  // namespace

void read_fill_style(swf_stream* in, int tag_type, swf_fill_style* out) {
    *out = swf_fill_style();
    in->align();
    // A type byte outside the listed kinds matches no branch and leaves only the type set.
    out->type = in->read_u8();
    if (out->type == fill_solid) {
        read_tag_colour(in, tag_type, &out->color);
        return;
    }
    if (is_gradient_fill(out->type)) {
        read_matrix(in, &out->matrix);
        in->align();
        read_gradient_records(in, tag_type, out);
        return;
    }
    if (out->type == fill_focal_gradient) {
        read_matrix(in, &out->matrix);
        in->align();
        // Read as DefineShape4's, the one tag they come in: RGBA whatever the tag says.
        read_gradient_records(in, TAG_DEFINE_SHAPE4, out);
        out->focal_point = in->read_s16();
        return;
    }
    if (is_bitmap_fill(out->type)) {
        out->bitmap_id = in->read_u16();
        read_matrix(in, &out->matrix);
        in->align();
    }
}

void read_line_style(swf_stream* in, int tag_type, swf_line_style* out) {
    *out = swf_line_style();
    in->align();
    out->width = in->read_u16();
    // Tags other than DefineShape4 store only the width and the colour.
    if (tag_type != TAG_DEFINE_SHAPE4) {
        read_tag_colour(in, tag_type, &out->color);
        return;
    }
    out->start_cap_style = static_cast<uint8_t>(in->read_uint(cap_style_bits));
    out->join_style = static_cast<uint8_t>(in->read_uint(join_style_bits));
    out->has_fill = in->read_bool();
    out->no_hscale = in->read_bool();
    out->no_vscale = in->read_bool();
    out->pixel_hinting = in->read_bool();
    in->read_uint(reserved_line_bits);
    out->no_close = in->read_bool();
    out->end_cap_style = static_cast<uint8_t>(in->read_uint(cap_style_bits));
    // The miter limit is present only for join value 2; with any other join, the fill or colour
    // follows the cap bits directly.
    if (out->join_style == swf_join_miter) out->miter_limit_factor = in->read_u16();
    if (out->has_fill) {
        read_fill_style(in, TAG_DEFINE_SHAPE4, &out->fill);
    } else {
        read_rgba(in, &out->color);
    }
}

void read_fill_style_array(swf_stream* in, int tag_type, int room, swf_fill_style_array* out) {
    *out = swf_fill_style_array();
    // Any tag code above 2 allows the escape, so in DefineShape a count byte of 0xFF means 255
    // fills.
    read_array_count(in, tag_type > TAG_DEFINE_SHAPE, &out->extended, &out->count);
    read_styles(in, room, out,
                [in, tag_type](swf_fill_style* style) { read_fill_style(in, tag_type, style); });
}

void read_line_style_array(swf_stream* in, int tag_type, int room, swf_line_style_array* out) {
    *out = swf_line_style_array();
    read_array_count(in, true, &out->extended, &out->count);
    read_styles(in, room, out,
                [in, tag_type](swf_line_style* style) { read_line_style(in, tag_type, style); });
}

void read_style_group(swf_stream* in, int tag_type, int room, swf_style_group* out) {
    *out = swf_style_group();
    read_fill_style_array(in, tag_type, room, &out->fills);
    if (out->fills.over_room) return;
    // The line room subtracts the fills read, not the stored count: a room of 10 with 4 fills read
    // leaves 6.
    read_line_style_array(in, tag_type, room - static_cast<int>(out->fills.styles.size()), &out->lines);
}

}  // namespace flash
