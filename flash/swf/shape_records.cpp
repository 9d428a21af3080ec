/*
 * Reads a shape tag's head and then its SHAPE records one at a time through
 * swf_shape_record_reader. The caller reads the head, calls read_index_bits, and then calls next
 * until it returns false. Next reads a type bit and then an end record, a style change or an edge.
 * A style change with new styles reads a style group, takes its styles from the room and reads the
 * index widths again for the indices after it. Once m_end leaves reading, every later next returns
 * false without reading.
 */
#include "flash/swf/shape_records.h"

#include "flash/swf/swf_stream.h"
#include "flash/swf/tag_codes.h"

namespace flash {

namespace {

constexpr int index_bits_field = 4;
constexpr int move_bits_field = 5;
constexpr int edge_bits_field = 4;
// Edge coordinate widths are stored two less than they are.
constexpr int edge_bits_bias = 2;
constexpr int style_change_flag_bits = 5;
constexpr uint32_t flag_move_to = 0x01;
constexpr uint32_t flag_fill_style0 = 0x02;
constexpr uint32_t flag_fill_style1 = 0x04;
constexpr uint32_t flag_line_style = 0x08;
constexpr uint32_t flag_new_styles = 0x10;
// DefineShape4's flags byte: the stroke bits under six reserved ones.
constexpr uint8_t nonscaling_strokes_bit = 0x02;
constexpr uint8_t scaling_strokes_bit = 0x01;

}  // namespace

void read_shape_head(swf_stream* in, int tag_type, swf_shape_head* out) {
    *out = swf_shape_head();
    read_rect(in, &out->bound);
    if (tag_type != TAG_DEFINE_SHAPE4) return;
    read_rect(in, &out->edge_bound);
    // Aligns so the flags byte starts on a byte boundary after the bit-packed rectangle.
    in->align();
    const uint8_t flags = in->read_u8();
    out->uses_nonscaling_strokes = (flags & nonscaling_strokes_bit) != 0;
    out->uses_scaling_strokes = (flags & scaling_strokes_bit) != 0;
}

swf_shape_record_reader::swf_shape_record_reader(swf_stream* in, int tag_type, int max_edges, int style_room)
    : m_in(in), m_tag_type(tag_type), m_max_edges(max_edges), m_style_room(style_room) {}

void swf_shape_record_reader::read_index_bits() {
    m_in->align();
    m_fill_bits = static_cast<int>(m_in->read_uint(index_bits_field));
    m_line_bits = static_cast<int>(m_in->read_uint(index_bits_field));
}

bool swf_shape_record_reader::next(swf_shape_record* out) {
    if (m_end != swf_shape_end::reading) return false;
    // Overrun is tested before the type bit, so a record cut by the tag's end is still returned;
    // only the next call reports past_tag_end.
    if (m_in->has_overrun()) {
        m_end = swf_shape_end::past_tag_end;
        return false;
    }
    const bool is_edge = m_in->read_bool();
    if (!is_edge) {
        const uint32_t flags = m_in->read_uint(style_change_flag_bits);
        if (flags == 0) {
            m_end = swf_shape_end::end_record;
            return false;
        }
        read_style_change(flags, out);
        return true;
    }
    // The edge bit is taken, the edge is not: the shape stops here.
    if (++m_edges > m_max_edges) {
        m_end = swf_shape_end::too_many_edges;
        return false;
    }
    read_edge(out);
    return true;
}

void swf_shape_record_reader::read_style_change(uint32_t flags, swf_shape_record* out) {
    *out = swf_shape_record();
    out->kind = swf_shape_record::style_change;
    if (flags & flag_move_to) {
        out->has_move_to = true;
        // One 5-bit width, 0 to 31, serves both coordinates.
        const int bits = static_cast<int>(m_in->read_uint(move_bits_field));
        out->move_x = m_in->read_sint(bits);
        out->move_y = m_in->read_sint(bits);
    }
    // With an index width of 0 the flag reads no bits, and the record shows no fill.
    if ((flags & flag_fill_style0) && m_fill_bits > 0) {
        out->has_fill0 = true;
        out->fill0 = m_in->read_uint(m_fill_bits);
    }
    if ((flags & flag_fill_style1) && m_fill_bits > 0) {
        out->has_fill1 = true;
        out->fill1 = m_in->read_uint(m_fill_bits);
    }
    if ((flags & flag_line_style) && m_line_bits > 0) {
        out->has_line = true;
        out->line = m_in->read_uint(m_line_bits);
    }
    if (flags & flag_new_styles) {
        out->has_new_styles = true;
        read_style_group(m_in, m_tag_type, m_style_room, &out->new_styles);
        if (out->new_styles.over_room()) {
            m_end = swf_shape_end::too_many_styles;
            return;
        }
        // Only the styles actually kept count against the room: a room of 100 and a group of 3
        // fills and 2 lines leaves 95.
        m_style_room -= out->new_styles.style_count();
        read_index_bits();
    }
}

void swf_shape_record_reader::read_edge(swf_shape_record* out) {
    *out = swf_shape_record();
    const bool straight = m_in->read_bool();
    // A stored field of 5 gives coordinates of 7 bits.
    const int bits = static_cast<int>(m_in->read_uint(edge_bits_field)) + edge_bits_bias;
    if (!straight) {
        out->kind = swf_shape_record::curved_edge;
        out->control_dx = m_in->read_sint(bits);
        out->control_dy = m_in->read_sint(bits);
        out->anchor_dx = m_in->read_sint(bits);
        out->anchor_dy = m_in->read_sint(bits);
        return;
    }
    out->kind = swf_shape_record::straight_edge;
    // A general line carries both deltas; otherwise a vertical flag picks dy alone, else dx alone,
    // and the other stays 0 from the reset.
    if (m_in->read_bool()) {
        out->anchor_dx = m_in->read_sint(bits);
        out->anchor_dy = m_in->read_sint(bits);
    } else if (m_in->read_bool()) {
        out->anchor_dy = m_in->read_sint(bits);
    } else {
        out->anchor_dx = m_in->read_sint(bits);
    }
}

}  // namespace flash
