/*
 * Reads the bit-packed MATRIX, CXFORM and RECT records and the byte colour records from an
 * swf_stream into plain structs. Each bit-packed reader aligns to a byte, reads a small field
 * giving the width of the signed fields that follow, then reads those fields. read_matrix and
 * read_cxform reset their output first, so absent terms stay 0. read_tag_colour picks RGB or RGBA
 * by the tag code.
 */
#include "flash/swf/geometry_records.h"

#include "flash/swf/swf_stream.h"
#include "flash/swf/tag_codes.h"

namespace flash {

namespace {

// These are the widths of the fields that give each record's field size: 5 bits for MATRIX and
// RECT, 4 for CXFORM.
constexpr int matrix_bits_field = 5;
constexpr int cxform_bits_field = 4;
constexpr int rect_bits_field = 5;

}  // namespace

void read_matrix(swf_stream* in, swf_matrix* out) {
    *out = swf_matrix();
    in->align();
    out->has_scale = in->read_bool();
    // Scale and rotate each have their own width field and are read only when flagged.
    if (out->has_scale) {
        const int bits = static_cast<int>(in->read_uint(matrix_bits_field));
        out->scale_x = in->read_sint(bits);
        out->scale_y = in->read_sint(bits);
    }
    out->has_rotate = in->read_bool();
    if (out->has_rotate) {
        const int bits = static_cast<int>(in->read_uint(matrix_bits_field));
        out->rotate_skew0 = in->read_sint(bits);
        out->rotate_skew1 = in->read_sint(bits);
    }
    // The translation always has a width field. A width of 0 means no translation terms, and both
    // stay 0.
    const int bits = static_cast<int>(in->read_uint(matrix_bits_field));
    if (bits > 0) {
        out->translate_x = in->read_sint(bits);
        out->translate_y = in->read_sint(bits);
    }
}

void read_cxform(swf_stream* in, bool with_alpha, swf_cxform* out) {
    *out = swf_cxform();
    // Four channels with alpha, three without.
    out->channels = with_alpha ? swf_cxform::max_channels : swf_cxform::max_channels - 1;
    in->align();
    out->has_add = in->read_bool();
    out->has_mult = in->read_bool();
    // One width serves both the multipliers and the addends and is read whatever the flags say.
    // Multipliers are read before addends, even though the add flag comes first.
    const int bits = static_cast<int>(in->read_uint(cxform_bits_field));
    if (out->has_mult) {
        for (int k = 0; k < out->channels; ++k) out->mult[k] = in->read_sint(bits);
    }
    if (out->has_add) {
        for (int k = 0; k < out->channels; ++k) out->add[k] = in->read_sint(bits);
    }
}

void read_rect(swf_stream* in, swf_rect* out) {
    in->align();
    const int bits = static_cast<int>(in->read_uint(rect_bits_field));
    out->x_min = in->read_sint(bits);
    out->x_max = in->read_sint(bits);
    out->y_min = in->read_sint(bits);
    out->y_max = in->read_sint(bits);
}

void read_rgb(swf_stream* in, swf_rgba* out) {
    out->r = in->read_u8();
    out->g = in->read_u8();
    out->b = in->read_u8();
    // RGB has no alpha byte, so the colour is set opaque; read_rgba overwrites it.
    out->a = 255;
}

void read_rgba(swf_stream* in, swf_rgba* out) {
    read_rgb(in, out);
    out->a = in->read_u8();
}

void read_tag_colour(swf_stream* in, int tag_type, swf_rgba* out) {
    // Codes up to last_rgb_colour_tag take RGB, and later ones take RGBA.
    if (tag_type <= last_rgb_colour_tag) {
        read_rgb(in, out);
    } else {
        read_rgba(in, out);
    }
}

}  // namespace flash
