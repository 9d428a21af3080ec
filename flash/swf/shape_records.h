#pragma once
// The shape tags as records: the head of DefineShape 1..4 after the character id, and the
// SHAPE records (style changes and edges) read one at a time, so that an outline of millions of
// records never stands in memory as records. flash/shape makes paths of them.
#include <cstdint>

#include "flash/swf/geometry_records.h"
#include "flash/swf/style_records.h"

namespace flash {

class swf_stream;

// DefineShape's bound; DefineShape4 adds the bound without strokes and the stroke flags.
struct swf_shape_head {
    swf_rect bound;
    swf_rect edge_bound;
    bool uses_nonscaling_strokes = false;
    bool uses_scaling_strokes = false;
};

void read_shape_head(swf_stream* in, int tag_type, swf_shape_head* out);

// One shape record other than the end record. Coordinates are twips, edges relative to the pen.
struct swf_shape_record {
    enum kind_type : uint8_t { style_change, straight_edge, curved_edge };
    kind_type kind = style_change;

    // A style change: each part present only when its flag is set (a style index only when its
    // index width is not 0). Indices are as stored: 0 none, else 1-based in the newest group.
    bool has_move_to = false;
    int32_t move_x = 0;
    int32_t move_y = 0;
    bool has_fill0 = false;
    bool has_fill1 = false;
    bool has_line = false;
    uint32_t fill0 = 0;
    uint32_t fill1 = 0;
    uint32_t line = 0;
    // A new style group, after which the index widths are read again.
    bool has_new_styles = false;
    swf_style_group new_styles;

    // An edge: a straight one runs by the anchor delta (one of them 0 for a vertical or
    // horizontal line); a curve goes to its control point, then from there to its anchor.
    int32_t control_dx = 0;
    int32_t control_dy = 0;
    int32_t anchor_dx = 0;
    int32_t anchor_dy = 0;
};

// How the records ended.
enum class swf_shape_end {
    reading,
    end_record,
    // A record was wanted after the tag's bytes ran out.
    past_tag_end,
    // An edge past the reader's edge limit: not read.
    too_many_edges,
    // A new style group above the style room: the record that holds it is the last.
    too_many_styles,
};

// Reads the style index widths and then the records of one SHAPE. Limits bound what a hostile
// tag makes the caller hold: edges at most max_edges, and style groups at most style_room
// styles together (the room shrinks by each group read).
class swf_shape_record_reader {
public:
    swf_shape_record_reader(swf_stream* in, int tag_type, int max_edges, int style_room);

    // The two 4-bit index widths, byte-aligned, that start the records.
    void read_index_bits();
    int fill_bits() const { return m_fill_bits; }
    int line_bits() const { return m_line_bits; }

    // The next record; false once the records have ended (end() says how), out then untouched.
    bool next(swf_shape_record* out);
    swf_shape_end end() const { return m_end; }

private:
    void read_style_change(uint32_t flags, swf_shape_record* out);
    void read_edge(swf_shape_record* out);

    swf_stream* m_in;
    int m_tag_type;
    int m_max_edges;
    int m_style_room;
    int m_edges = 0;
    int m_fill_bits = 0;
    int m_line_bits = 0;
    swf_shape_end m_end = swf_shape_end::reading;
};

}  // namespace flash
