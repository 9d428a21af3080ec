#pragma once
// The text tags as records: DefineText (11) and DefineText2 (33), DefineEditText (37) and
// CSMTextSettings (74). The engine lays out no glyphs, so a static text keeps only its first
// text record's style and steps over the rest.
#include <cstdint>

#include "flash/base/bx_string.h"
#include "flash/swf/geometry_records.h"
#include "flash/swf/tag_codes.h"

namespace flash {

class swf_stream;

// The style fields of a text record, each present when its flag says so.
struct swf_text_style {
    bool has_font = false;
    bool has_color = false;
    bool has_x_offset = false;
    bool has_y_offset = false;
    uint16_t font_id = 0;
    swf_rgba color;  // RGB in DefineText, RGBA in DefineText2
    int16_t x_offset = 0;
    int16_t y_offset = 0;
    uint16_t text_height = 0;  // with the font
};

struct swf_define_text {
    uint16_t character_id = 0;
    swf_rect bounds;
    swf_matrix matrix;
    uint8_t glyph_bits = 0;
    uint8_t advance_bits = 0;
    // No text records at all leaves it empty.
    bool has_first_style = false;
    swf_text_style first_style;
};

// Reads tag 11 or 33 whole. With the verbose parse flag the first record's style is logged as it
// is read. The records after the first are scanned a byte at a time up to a 0 byte or the tag's
// end.
void read_define_text(swf_stream* in, int tag_type, swf_define_text* out);

struct swf_define_edit_text {
    uint16_t character_id = 0;
    swf_rect bounds;
    bool has_text = false;
    bool word_wrap = false;
    bool multiline = false;
    bool password = false;
    bool readonly = false;
    bool has_color = false;
    bool has_max_length = false;
    bool has_font = false;
    bool auto_size = false;
    bool has_layout = false;
    bool no_select = false;
    bool border = false;
    bool html = false;
    bool use_outlines = false;
    uint16_t font_id = 0;
    uint16_t font_height = 0;
    swf_rgba color;
    uint16_t max_length = 0;
    uint8_t alignment = 0;
    uint16_t left_margin = 0;
    uint16_t right_margin = 0;
    int16_t indent = 0;
    int16_t leading = 0;
    bx_string variable_name;
    bx_string initial_text;  // with has_text
};

// Reads tag 37 whole. The font-class and was-static flags are stepped over.
void read_define_edit_text(swf_stream* in, swf_define_edit_text* out);

struct swf_csm_text_settings {
    bool use_flashtype = false;
    uint8_t grid_fit = 0;
    // The file's 32 bits taken as 16.16 fixed point.
    float thickness = 0.0f;
    float sharpness = 0.0f;
};

// The rest of tag 74 after the character id (read_character_id), which the caller reads first:
// settings for no text are not read.
void read_csm_text_settings(swf_stream* in, swf_csm_text_settings* out);

}  // namespace flash
