/*
 * Reads the text tags into plain structs. read_define_text reads the fixed fields and then walks
 * the text records by flag byte. read_text_style decodes the first nonzero byte's style, and every
 * later byte is read only until a 0 byte or an overrun. read_define_edit_text reads sixteen flag
 * bits and then, in file order, only the fields those flags announce. read_csm_text_settings turns
 * two 32-bit values from 16.16 fixed point into floats.
 */
#include "flash/swf/text_records.h"

#include "flash/base/log.h"
#include "flash/swf/swf_stream.h"

namespace flash {

namespace {

constexpr float fixed_16_16 = 1.0f / 65536.0f;
constexpr int flashtype_bits = 2;
constexpr int grid_fit_bits = 3;
constexpr int csm_reserved_bits = 3;

// The style flags of a text record.
constexpr uint8_t record_has_font = 0x08;
constexpr uint8_t record_has_color = 0x04;
constexpr uint8_t record_has_y_offset = 0x02;
constexpr uint8_t record_has_x_offset = 0x01;

// The fields come in file order: font id, colour, x, y, then height; the height is read last but
// only with the font flag.
void read_text_style(swf_stream* in, int tag_type, uint8_t flags, swf_text_style* out) {
    const bool verbose = get_verbose_parse();
    if (verbose) log_msg("  text style change\n");
    // For example, flags 0x0C set the font and colour bits, so the font id, the colour and the
    // height are read and the offsets are not.
    out->has_font = (flags & record_has_font) != 0;
    out->has_color = (flags & record_has_color) != 0;
    out->has_x_offset = (flags & record_has_x_offset) != 0;
    out->has_y_offset = (flags & record_has_y_offset) != 0;
    if (out->has_font) {
        out->font_id = in->read_u16();
        if (verbose) log_msg("  has_font: font id = %d\n", out->font_id);
    }
    if (out->has_color) {
        // Only tag 11 reads RGB; any other tag_type, 33 included, reads RGBA.
        if (tag_type == TAG_DEFINE_TEXT) {
            read_rgb(in, &out->color);
        } else {
            read_rgba(in, &out->color);
        }
        if (verbose) log_msg("  has_color\n");
    }
    if (out->has_x_offset) {
        out->x_offset = in->read_s16();
        if (verbose) log_msg("  has_x_offset = %g\n", static_cast<double>(out->x_offset));
    }
    if (out->has_y_offset) {
        out->y_offset = in->read_s16();
        if (verbose) log_msg("  has_y_offset = %g\n", static_cast<double>(out->y_offset));
    }
    if (out->has_font) {
        out->text_height = in->read_u16();
        if (verbose) log_msg("  text_height = %g\n", static_cast<double>(out->text_height));
    }
}

}  // namespace

void read_define_text(swf_stream* in, int tag_type, swf_define_text* out) {
    *out = swf_define_text();
    out->character_id = in->read_u16();
    read_rect(in, &out->bounds);
    read_matrix(in, &out->matrix);
    out->glyph_bits = in->read_u8();
    out->advance_bits = in->read_u8();
    const bool verbose = get_verbose_parse();
    if (verbose) log_msg("begin text records\n");
    // The glyph entries are not kept: after the first record's style every byte up to the end
    // byte is stepped over.
    for (uint8_t flags = in->read_u8(); flags != 0 && !in->has_overrun(); flags = in->read_u8()) {
        // After the first style, each byte is only tested for the 0 that ends the records.
        if (out->has_first_style) continue;
        out->has_first_style = true;
        read_text_style(in, tag_type, flags, &out->first_style);
    }
    if (verbose) log_msg("end text records\n");
}

void read_define_edit_text(swf_stream* in, swf_define_edit_text* out) {
    *out = swf_define_edit_text();
    out->character_id = in->read_u16();
    read_rect(in, &out->bounds);
    // The flag bits start on a byte boundary after the bit-packed bounds.
    in->align();
    out->has_text = in->read_bool();
    out->word_wrap = in->read_bool();
    out->multiline = in->read_bool();
    out->password = in->read_bool();
    out->readonly = in->read_bool();
    out->has_color = in->read_bool();
    out->has_max_length = in->read_bool();
    out->has_font = in->read_bool();
    in->read_bool();  // has font class
    out->auto_size = in->read_bool();
    out->has_layout = in->read_bool();
    out->no_select = in->read_bool();
    out->border = in->read_bool();
    in->read_bool();  // was static
    out->html = in->read_bool();
    out->use_outlines = in->read_bool();
    if (out->has_font) {
        out->font_id = in->read_u16();
        out->font_height = in->read_u16();
    }
    if (out->has_color) read_rgba(in, &out->color);
    if (out->has_max_length) out->max_length = in->read_u16();
    if (out->has_layout) {
        out->alignment = in->read_u8();
        out->left_margin = in->read_u16();
        out->right_margin = in->read_u16();
        out->indent = in->read_s16();
        out->leading = in->read_s16();
    }
    // The variable name is read in every case; the initial text is read only with has_text.
    in->read_string(out->variable_name);
    if (out->has_text) in->read_string(out->initial_text);
}

void read_csm_text_settings(swf_stream* in, swf_csm_text_settings* out) {
    *out = swf_csm_text_settings();
    // The bit fields, 2 of flash type, 3 of grid fit and 3 reserved, fill one byte before the two
    // 32-bit values.
    out->use_flashtype = in->read_uint(flashtype_bits) != 0;
    out->grid_fit = static_cast<uint8_t>(in->read_uint(grid_fit_bits));
    in->read_uint(csm_reserved_bits);
    // A stored 0x00018000 gives 1.5.
    out->thickness = static_cast<float>(in->read_s32()) * fixed_16_16;
    out->sharpness = static_cast<float>(in->read_s32()) * fixed_16_16;
    in->read_u8();  // reserved
}

}  // namespace flash
