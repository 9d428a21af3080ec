/*
 * Provides float geometry in twips, namely points, rectangles, 2x3 affine matrices, RGBA colors
 * and color transforms, plus conversions to and from pixels. Most arithmetic is done in double and
 * narrowed through finite_or_zero, so an overflow or NaN becomes 0 instead of an infinity that
 * would spread through later transforms. matrix and cxform compose so that the argument is applied
 * first and the existing transform after it. Rectangle transforms take the bounding box of the
 * four transformed corners, which get_corner numbers around the rectangle.
 */
#include "flash/shape/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "flash/base/log.h"

namespace flash {

namespace {

// The largest finite float; any double beyond it, infinities included, cannot be narrowed to a
// finite float.
constexpr double largest_float = 3.4028235e38;
constexpr int channel_count = 4;
constexpr float channel_max = 255.0f;

}  // namespace

// NaN and out-of-range values, infinities included, become 0: 1e39 gives 0.0f, while 3e38 passes
// through.
float finite_or_zero(double value) {
    if (std::isnan(value) || value < -largest_float || value > largest_float) return 0.0f;
    return static_cast<float>(value);
}

float finite_or_zero(float value) { return finite_or_zero(static_cast<double>(value)); }

// Clamps to [0, 255] and truncates: 254.9 gives 254, -3 gives 0, and NaN gives 0.
uint8_t channel_to_byte(float value) {
    if (std::isnan(value)) return 0;
    value = std::min(value, channel_max);
    value = std::max(value, 0.0f);
    return static_cast<uint8_t>(value);
}

bool point::operator==(const point& other) const {
    // The comparison is bitwise, so 0.0 and -0.0 differ, while two NaNs with the same bits are
    // equal.
    return std::memcmp(this, &other, sizeof(point)) == 0;
}

float point::length() const {
    // The squares are summed in double, so large coordinates do not overflow before the root; (3,
    // 4) gives 5.
    return finite_or_zero(std::sqrt(static_cast<double>(m_x) * m_x + static_cast<double>(m_y) * m_y));
}

void point::twips_to_pixels() {
    m_x /= twips_per_pixel;
    m_y /= twips_per_pixel;
}

void point::pixels_to_twips() {
    m_x = finite_or_zero(static_cast<double>(m_x) * twips_per_pixel);
    m_y = finite_or_zero(static_cast<double>(m_y) * twips_per_pixel);
}

// rect

void rect::print() const {
    // Printed in pixels, not in the twips that are stored.
    log_msg("xmin = %g, ymin = %g, xmax = %g, ymax = %g\n", m_x_min / twips_per_pixel,
            m_y_min / twips_per_pixel, m_x_max / twips_per_pixel, m_y_max / twips_per_pixel);
}

bool rect::point_test(float x, float y) const {
    // Edges are inclusive.
    return x >= m_x_min && x <= m_x_max && y >= m_y_min && y <= m_y_max;
}

// The rectangles overlap unless one lies wholly beyond the other, so rectangles that only touch at
// an edge still pass.
bool rect::bound_test(const rect& r) const {
    if (m_x_min > r.m_x_max) return false;
    if (m_x_max < r.m_x_min) return false;
    if (m_y_max < r.m_y_min) return false;
    if (m_y_min > r.m_y_max) return false;
    return true;
}

void rect::set_to_point(const point& p) {
    m_x_min = m_x_max = p.m_x;
    m_y_min = m_y_max = p.m_y;
}

void rect::expand_to_point(float x, float y) {
    m_x_min = std::min(m_x_min, x);
    m_y_min = std::min(m_y_min, y);
    m_x_max = std::max(m_x_max, x);
    m_y_max = std::max(m_y_max, y);
}

void rect::expand_to_rect(const rect& r) {
    expand_to_point(r.m_x_min, r.m_y_min);
    expand_to_point(r.m_x_max, r.m_y_max);
}

// Corners go around the rectangle: 0 is (xmin, ymin), 1 is (xmax, ymin), 2 is (xmax, ymax) and 3
// is (xmin, ymax).
point rect::get_corner(int i) const {
    const float x = (i == 0 || i == 3) ? m_x_min : m_x_max;
    const float y = i < 2 ? m_y_min : m_y_max;
    return point(x, y);
}

// Any earlier contents are replaced, since the box restarts from the first transformed corner.
void rect::enclose_transformed_rect(const matrix& m, const rect& r) {
    point corner;
    m.transform(&corner, r.get_corner(0));
    set_to_point(corner);
    for (int i = 1; i < 4; ++i) {
        m.transform(&corner, r.get_corner(i));
        expand_to_point(corner);
    }
}

// t is not clamped: 0 gives a, 1 gives b, and other values extrapolate.
void rect::set_lerp(const rect& a, const rect& b, float t) {
    m_x_min = a.m_x_min + (b.m_x_min - a.m_x_min) * t;
    m_x_max = a.m_x_max + (b.m_x_max - a.m_x_max) * t;
    m_y_min = a.m_y_min + (b.m_y_min - a.m_y_min) * t;
    m_y_max = a.m_y_max + (b.m_y_max - a.m_y_max) * t;
}

void rect::twips_to_pixels() {
    m_x_min /= twips_per_pixel;
    m_x_max /= twips_per_pixel;
    m_y_min /= twips_per_pixel;
    m_y_max /= twips_per_pixel;
}

void rect::pixels_to_twips() {
    m_x_min *= twips_per_pixel;
    m_x_max *= twips_per_pixel;
    m_y_min *= twips_per_pixel;
    m_y_max *= twips_per_pixel;
}

// The result is negative when min exceeds max.
float rect::width() const { return finite_or_zero(static_cast<double>(m_x_max) - m_x_min); }

float rect::height() const { return finite_or_zero(static_cast<double>(m_y_max) - m_y_min); }

// matrix

void matrix::set_identity() { *this = matrix(); }

bool matrix::is_identity() const {
    const matrix identity;
    return std::memcmp(m_, identity.m_, sizeof m_) == 0;
}

void matrix::concatenate(const matrix& m) {
    const matrix t = *this;
    // The result is this times m, so a point is mapped by m first and then by the old matrix.
    m_[0][0] = finite_or_zero(static_cast<double>(t.m_[0][0]) * m.m_[0][0] + static_cast<double>(t.m_[0][1]) * m.m_[1][0]);
    m_[1][0] = finite_or_zero(static_cast<double>(t.m_[1][0]) * m.m_[0][0] + static_cast<double>(t.m_[1][1]) * m.m_[1][0]);
    m_[0][1] = finite_or_zero(static_cast<double>(t.m_[0][0]) * m.m_[0][1] + static_cast<double>(t.m_[0][1]) * m.m_[1][1]);
    m_[1][1] = finite_or_zero(static_cast<double>(t.m_[1][0]) * m.m_[0][1] + static_cast<double>(t.m_[1][1]) * m.m_[1][1]);
    m_[0][2] = finite_or_zero(static_cast<double>(t.m_[0][0]) * m.m_[0][2] + static_cast<double>(t.m_[0][1]) * m.m_[1][2] + t.m_[0][2]);
    m_[1][2] = finite_or_zero(static_cast<double>(t.m_[1][0]) * m.m_[0][2] + static_cast<double>(t.m_[1][1]) * m.m_[1][2] + t.m_[1][2]);
}

void matrix::concatenate_translation(float tx, float ty) {
    // This matches concatenating a pure translation, so the offset is taken in local coordinates:
    // with scale 2 and tx 10, the translation grows by 20.
    m_[0][2] = finite_or_zero(static_cast<double>(m_[0][0]) * tx + static_cast<double>(m_[0][1]) * ty + m_[0][2]);
    m_[1][2] = finite_or_zero(static_cast<double>(m_[1][0]) * tx + static_cast<double>(m_[1][1]) * ty + m_[1][2]);
}

void matrix::concatenate_scale(float s) {
    for (int row = 0; row < 2; ++row) {
        // Only the 2x2 part is scaled; the translation is left as it was.
        for (int col = 0; col < 2; ++col) m_[row][col] = finite_or_zero(static_cast<double>(m_[row][col]) * s);
    }
}

// Each coefficient, translation included, is blended linearly, so rotations are not interpolated
// by angle.
void matrix::set_lerp(const matrix& a, const matrix& b, float t) {
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            const double from = a.m_[row][col];
            m_[row][col] = finite_or_zero(from + (b.m_[row][col] - from) * t);
        }
    }
}

// Only the 2x2 part is set: column 0 is the x axis scaled by x_scale and rotated by angle, and the
// translation is kept.
void matrix::set_scale_rotation(float x_scale, float y_scale, float angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    m_[0][0] = finite_or_zero(x_scale * c);
    m_[0][1] = finite_or_zero(-y_scale * s);
    m_[1][0] = finite_or_zero(x_scale * s);
    m_[1][1] = finite_or_zero(y_scale * c);
}

void matrix::print() const {
    log_msg("| %4.4f %4.4f %4.4f |\n", m_[0][0], m_[0][1], m_[0][2] / twips_per_pixel);
    log_msg("| %4.4f %4.4f %4.4f |\n", m_[1][0], m_[1][1], m_[1][2] / twips_per_pixel);
}

void matrix::transform(point* result, const point& p) const {
    // The input is copied first, so result may be the same object as p.
    const point in = p;
    result->m_x = m_[0][0] * in.m_x + m_[0][1] * in.m_y + m_[0][2];
    result->m_y = m_[1][0] * in.m_x + m_[1][1] * in.m_y + m_[1][2];
}

void matrix::transform_vector(point* result, const point& v) const {
    const point in = v;
    // The translation column is ignored, which suits directions and offsets.
    result->m_x = m_[0][0] * in.m_x + m_[0][1] * in.m_y;
    result->m_y = m_[1][0] * in.m_x + m_[1][1] * in.m_y;
}

void matrix::transform(rect* r) const {
    point corners[4];
    // All four corners are transformed before r is overwritten, because r is both the input and
    // the output.
    for (int i = 0; i < 4; ++i) transform(&corners[i], r->get_corner(i));
    r->set_to_point(corners[0]);
    for (int i = 1; i < 4; ++i) r->expand_to_point(corners[i]);
}

void matrix::transform_by_inverse(point* result, const point& p) const {
    matrix inverse;
    inverse.set_inverse(*this);
    inverse.transform(result, p);
}

void matrix::transform_by_inverse(rect* r) const {
    matrix inverse;
    inverse.set_inverse(*this);
    inverse.transform(r);
}

void matrix::set_inverse(const matrix& m) {
    const double det = static_cast<double>(m.m_[0][0]) * m.m_[1][1] - static_cast<double>(m.m_[0][1]) * m.m_[1][0];
    // A singular matrix falls back to an identity 2x2 with the translation negated: a zero matrix
    // with offset (5, 7) gives identity with (-5, -7).
    if (det == 0.0) {
        set_identity();
        m_[0][2] = finite_or_zero(-m.m_[0][2]);
        m_[1][2] = finite_or_zero(-m.m_[1][2]);
        return;
    }
    // The inverse is the adjugate over det; a tiny det can push coefficients past float range,
    // which finite_or_zero turns into 0.
    const double inv = 1.0 / det;
    m_[0][0] = finite_or_zero(m.m_[1][1] * inv);
    m_[1][1] = finite_or_zero(m.m_[0][0] * inv);
    m_[0][1] = finite_or_zero(-m.m_[0][1] * inv);
    m_[1][0] = finite_or_zero(-m.m_[1][0] * inv);
    // The new translation is minus the just-stored inverse 2x2 applied to the old translation.
    m_[0][2] = finite_or_zero(-(static_cast<double>(m_[0][0]) * m.m_[0][2] + static_cast<double>(m_[0][1]) * m.m_[1][2]));
    m_[1][2] = finite_or_zero(-(static_cast<double>(m_[1][0]) * m.m_[0][2] + static_cast<double>(m_[1][1]) * m.m_[1][2]));
}

// Unlike set_inverse, this is computed in float.
float matrix::get_determinant() const { return m_[0][0] * m_[1][1] - m_[0][1] * m_[1][0]; }

bool matrix::does_flip() const { return get_determinant() < 0.0f; }

float matrix::get_max_scale() const {
    const float row0 = m_[0][0] * m_[0][0] + m_[0][1] * m_[0][1];
    const float row1 = m_[1][0] * m_[1][0] + m_[1][1] * m_[1][1];
    return std::sqrt(std::max(row0, row1));
}

// The x scale carries the mirror's sign, and the y scale is never negative.
float matrix::get_x_scale() const {
    const float scale = std::sqrt(m_[0][0] * m_[0][0] + m_[1][0] * m_[1][0]);
    return does_flip() ? -scale : scale;
}

float matrix::get_y_scale() const { return std::sqrt(m_[0][1] * m_[0][1] + m_[1][1] * m_[1][1]); }

float matrix::get_rotation() const {
    // A mirrored matrix measures its angle against the negated x axis: m00 = -1, m10 = 0 gives
    // rotation 0 with x scale -1.
    return does_flip() ? std::atan2(m_[1][0], -m_[0][0]) : std::atan2(m_[1][0], m_[0][0]);
}

// rgba

void rgba::set(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    m_r = r;
    m_g = g;
    m_b = b;
    m_a = a;
}

void rgba::set(double packed) {
    // Scripts hand any number: out-of-range and NaN values take their low 24 bits of 0.
    const int64_t value = std::isfinite(packed) && std::fabs(packed) < 9.0e18 ? static_cast<int64_t>(packed) : 0;
    // With a negative input, the set high bits show up in the channels: -1 gives white.
    m_r = static_cast<uint8_t>((value >> 16) & 0xFF);
    m_g = static_cast<uint8_t>((value >> 8) & 0xFF);
    m_b = static_cast<uint8_t>(value & 0xFF);
    m_a = 255;
}

void rgba::set_lerp(const rgba& a, const rgba& b, float t) {
    auto lerp = [t](uint8_t from, uint8_t to) {
        // Adding 0.5 before channel_to_byte truncates rounds to the nearest value: 0 to 255 at t =
        // 0.5 gives 128.
        return channel_to_byte(from + (static_cast<float>(to) - from) * t + 0.5f);
    };
    m_r = lerp(a.m_r, b.m_r);
    m_g = lerp(a.m_g, b.m_g);
    m_b = lerp(a.m_b, b.m_b);
    m_a = lerp(a.m_a, b.m_a);
}

// cxform

void cxform::set_identity() { *this = cxform(); }

bool cxform::is_identity() const {
    const cxform identity;
    return std::memcmp(m_, identity.m_, sizeof m_) == 0;
}

void cxform::concatenate(const cxform& c) {
    for (int k = 0; k < channel_count; ++k) {
        // Column 0 is the multiplier and column 1 the offset. The offsets must be updated before
        // the multipliers change: the new offset is the old multiplier times c's offset plus the
        // old offset, so c applies first.
        m_[k][1] = finite_or_zero(static_cast<double>(m_[k][0]) * c.m_[k][1] + m_[k][1]);
    }
    for (int k = 0; k < channel_count; ++k) m_[k][0] = finite_or_zero(static_cast<double>(m_[k][0]) * c.m_[k][0]);
}

rgba cxform::transform(const rgba in) const {
    const uint8_t channels[channel_count] = {in.m_r, in.m_g, in.m_b, in.m_a};
    uint8_t out[channel_count];
    // The channel is multiplied, the offset added, then clamped: 200 times 1.5 gives 255.
    for (int k = 0; k < channel_count; ++k) out[k] = channel_to_byte(channels[k] * m_[k][0] + m_[k][1]);
    return rgba(out[0], out[1], out[2], out[3]);
}

void cxform::clamp() {
    for (int k = 0; k < channel_count; ++k) {
        // Multipliers are clamped to [0, 1] and offsets to [-255, 255]; a NaN survives std::min
        // and std::max and is turned into 0 by finite_or_zero.
        m_[k][0] = finite_or_zero(std::max(std::min(m_[k][0], 1.0f), 0.0f));
        m_[k][1] = finite_or_zero(std::max(std::min(m_[k][1], 255.0f), -255.0f));
    }
}

void cxform::print() const {
    log_msg("    *         +\n");
    for (int k = 0; k < channel_count; ++k) log_msg("| %4.4f %4.4f|\n", m_[k][0], m_[k][1]);
}

}  // namespace flash
