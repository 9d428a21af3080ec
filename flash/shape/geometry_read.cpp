// The geometry and colour values from their SWF records.
#include "flash/shape/geometry.h"
#include "flash/swf/geometry_records.h"
#include "flash/swf/swf_stream.h"

namespace flash {

namespace {

// MATRIX scale and rotate-skew terms are fixed point over 65536, so a stored 65536 becomes a
// factor of 1.0 and 32768 becomes 0.5.
constexpr double matrix_fixed_scale = 65536.0;
constexpr double cxform_rgb_scale = 255.0;
// CXFORMWITHALPHA multipliers are divided by 256 and plain CXFORM multipliers by 255, so a stored
// 256 (with alpha) or 255 (without) both become 1.0.
constexpr double cxform_rgba_scale = 256.0;

}  // namespace

void rect::set(const swf_rect& record) {
    // Bounds stay in twips as stored; no pixel conversion happens here.
    m_x_min = static_cast<float>(record.x_min);
    m_x_max = static_cast<float>(record.x_max);
    m_y_min = static_cast<float>(record.y_min);
    m_y_max = static_cast<float>(record.y_max);
}

void rect::read(swf_stream* in) {
    swf_rect record;
    read_rect(in, &record);
    set(record);
}

void matrix::set(const swf_matrix& record) {
    // Reset first, so a record without scale keeps factors of 1 and one without rotate keeps zero
    // skew.
    set_identity();
    if (record.has_scale) {
        m_[0][0] = finite_or_zero(record.scale_x / matrix_fixed_scale);
        m_[1][1] = finite_or_zero(record.scale_y / matrix_fixed_scale);
    }
    if (record.has_rotate) {
        // rotate_skew0 goes to row 1, column 0 and rotate_skew1 to row 0, column 1.
        m_[1][0] = finite_or_zero(record.rotate_skew0 / matrix_fixed_scale);
        m_[0][1] = finite_or_zero(record.rotate_skew1 / matrix_fixed_scale);
    }
    // Translation is whole twips, not fixed point, so it is not divided.
    m_[0][2] = finite_or_zero(static_cast<double>(record.translate_x));
    m_[1][2] = finite_or_zero(static_cast<double>(record.translate_y));
}

void matrix::read(swf_stream* in) {
    swf_matrix record;
    read_matrix(in, &record);
    set(record);
}

void cxform::set(const swf_cxform& record) {
    set_identity();
    // CXFORM multipliers are taken over 255, those with alpha over 256.
    const double mult_scale = record.channels == swf_cxform::max_channels ? cxform_rgba_scale : cxform_rgb_scale;
    if (record.has_mult) {
        // Only the record's channels are written; for an RGB-only record, alpha keeps its identity
        // multiplier 1 and addend 0.
        for (int k = 0; k < record.channels; ++k) m_[k][0] = finite_or_zero(record.mult[k] / mult_scale);
    }
    if (record.has_add) {
        for (int k = 0; k < record.channels; ++k) m_[k][1] = finite_or_zero(static_cast<double>(record.add[k]));
    }
}

void cxform::read_rgb(swf_stream* in) {
    swf_cxform record;
    read_cxform(in, false, &record);
    set(record);
}

void cxform::read_rgba(swf_stream* in) {
    swf_cxform record;
    read_cxform(in, true, &record);
    set(record);
}

void rgba::set(const swf_rgba& record) {
    m_r = record.r;
    m_g = record.g;
    m_b = record.b;
    m_a = record.a;
}

void rgba::read(swf_stream* in, int tag_type) {
    swf_rgba record;
    read_tag_colour(in, tag_type, &record);
    set(record);
}

void rgba::read_rgb(swf_stream* in) {
    swf_rgba record;
    flash::read_rgb(in, &record);
    set(record);
}

void rgba::read_rgba(swf_stream* in) {
    swf_rgba record;
    flash::read_rgba(in, &record);
    set(record);
}

}  // namespace flash
