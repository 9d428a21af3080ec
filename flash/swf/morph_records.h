#pragma once
// The morph-shape tags as records: the head of DefineMorphShape (46) and DefineMorphShape2 (84)
// after the character id, through their paired styles. The start and end outlines follow it as
// two SHAPE records (read with swf_shape_record_reader, byte-aligned between them).
#include <cstdint>
#include <vector>

#include "flash/swf/geometry_records.h"
#include "flash/swf/style_records.h"

namespace flash {

class swf_stream;

struct swf_morph_gradient_record {
    swf_gradient_record start;
    swf_gradient_record end;
};

// Both ends of a MORPHFILLSTYLE; only the fields of its type are read. Colours are RGBA.
struct swf_morph_fill_style {
    uint8_t type = fill_solid;
    swf_rgba start_color;
    swf_rgba end_color;
    swf_matrix start_matrix;
    swf_matrix end_matrix;
    // Gradients (focal ones too): the whole count byte, and the records read before the tag ran
    // out (at most the count).
    int gradient_count = 0;
    std::vector<swf_morph_gradient_record> gradients;
    int16_t start_focal_point = 0;
    int16_t end_focal_point = 0;
    uint16_t bitmap_id = 0;
};

// A MORPHLINESTYLE, or MORPHLINESTYLE2 in DefineMorphShape2 (whose flags past the join and the
// fill are stepped over).
struct swf_morph_line_style {
    uint16_t start_width = 0;
    uint16_t end_width = 0;
    uint8_t join_style = 0;
    uint16_t miter_limit_factor = 0;
    // The colours, or with has_fill the fill in their place.
    bool has_fill = false;
    swf_rgba start_color;
    swf_rgba end_color;
    swf_morph_fill_style fill;
};

struct swf_define_morph_shape {
    swf_rect start_bound;
    swf_rect end_bound;
    // DefineMorphShape2 only.
    swf_rect start_edge_bound;
    swf_rect end_edge_bound;
    bool uses_nonscaling_strokes = false;
    bool uses_scaling_strokes = false;
    // From the field's end to the end outline.
    uint32_t end_edges_offset = 0;
    // The counts as stored and the styles read: reading stops at a style the tag's end has
    // passed, and reads none past a count above max_styles (fills alone, or fills and lines).
    int fill_count = 0;
    int line_count = 0;
    bool fills_over_limit = false;
    bool lines_over_limit = false;
    std::vector<swf_morph_fill_style> fills;
    std::vector<swf_morph_line_style> lines;
};

void read_morph_fill_style(swf_stream* in, swf_morph_fill_style* out);
void read_morph_line_style(swf_stream* in, int tag_type, swf_morph_line_style* out);
// Tag 46 or 84 up to its outlines, the stream then at the start outline.
void read_define_morph_shape(swf_stream* in, int tag_type, int max_styles, swf_define_morph_shape* out);

}  // namespace flash
