// Making fill and line styles of their records, sampling gradients and making their texture pixels.
#include "flash/shape/styles.h"

#include <algorithm>
#include <cmath>

#include "flash/base/log.h"

namespace flash {

namespace {

// The gradient square of the file spans -16384..16384 twips; these map it onto the textures.
constexpr float linear_gradient_offset = 128.0f;
// Traced for the linear texture: the inverse file matrix takes shape twips into the gradient
// square, the 1/128 scale turns its -16384..16384 into -128..128, and the shift of 128 gives
// 0..256, the linear texture's width. Only x is shifted because the texture is one row.
constexpr float linear_gradient_scale = 1.0f / 128.0f;
constexpr float radial_gradient_offset = 32.0f;
// The radial texture works the same way: 1/512 turns -16384..16384 into -32..32, and the shift of
// 32 on both axes gives 0..64, the radial texture's size.
constexpr float radial_gradient_scale = 1.0f / 512.0f;
// The highest ratio a record's byte can hold.
constexpr int max_gradient_ratio = 255;
// Radial ratios spread a unit distance over 0..255 with rounding room.
constexpr double radial_ratio_scale = 255.5;
constexpr int bytes_per_pixel = 4;

// Writes one log line from two messages: a label, then the four channels.
void log_rgba(const rgba& c) {
    log_msg("  color: ");
    log_msg("rgba: %d %d %d %d\n", c.m_r, c.m_g, c.m_b, c.m_a);
}

}  // namespace

// m_type is stored first because is_gradient and is_bitmap read it. Each branch fills only the
// fields its type uses, and other fields keep whatever they held before.
void fill_style::set(const swf_fill_style& record) {
    m_type = record.type;
    if (get_verbose_parse()) log_msg("  fill_style read type = 0x%X\n", m_type);

    if (m_type == fill_solid) {
        m_color.set(record.color);
        if (get_verbose_parse()) log_rgba(m_color);
        return;
    }
    if (is_gradient()) {
        matrix file_matrix;
        file_matrix.set(record.matrix);
        // The gradient matrix depends on m_type, so it is built after the type is set.
        set_gradient_matrix(file_matrix);

        const int count = static_cast<int>(record.gradients.size());
        // A failed resize returns here, so no record is copied.
        if (!m_gradients.resize(count)) return;
        for (int i = 0; i < count; ++i) {
            m_gradients[i].m_ratio = record.gradients[i].ratio;
            m_gradients[i].m_color.set(record.gradients[i].color);
        }
        if (get_verbose_parse()) log_msg("  gradients: num_gradients = %d\n", count);
        // m_color takes the first record's colour so the style also has a flat colour. With no
        // records it keeps its earlier value.
        if (count > 0) m_color = m_gradients[0].m_color;
        return;
    }
    if (is_bitmap()) {
        m_bitmap_id = record.bitmap_id;
        if (get_verbose_parse()) log_msg("  bitmap_char = %d\n", m_bitmap_id);
        matrix file_matrix;
        file_matrix.set(record.matrix);
        // The matrix is stored inverted so a shape point in twips maps straight to a bitmap pixel.
        m_bitmap_matrix.set_inverse(file_matrix);
        if (get_verbose_parse()) m_bitmap_matrix.print();
    }
    // Focal gradients and unknown types paint nothing.
}

void fill_style::set_gradient_matrix(const matrix& file_matrix) {
    // The reset comes first so a second call does not stack onto the previous mapping.
    m_gradient_matrix.set_identity();
    if (m_type == fill_linear_gradient) {
        m_gradient_matrix.concatenate_translation(linear_gradient_offset, 0.0f);
        m_gradient_matrix.concatenate_scale(linear_gradient_scale);
    } else {
        m_gradient_matrix.concatenate_translation(radial_gradient_offset, radial_gradient_offset);
        m_gradient_matrix.concatenate_scale(radial_gradient_scale);
    }
    matrix inverse;
    inverse.set_inverse(file_matrix);
    // The file matrix places the gradient square in the shape, while drawing needs the way back
    // from shape twips to the square, hence the inverse.
    m_gradient_matrix.concatenate(inverse);
}

bool fill_style::is_drawable() const {
    if (m_type == fill_solid || is_bitmap()) return true;
    // A gradient with no records has nothing to sample.
    return is_gradient() && m_gradients.size() > 0;
}

// Returns the default rgba when there are no records. Below the first ratio it gives the first
// colour, and past the last record's ratio the last colour. Records are searched in stored order,
// and the first whose ratio is at least the asked one ends the search.
rgba fill_style::sample_gradient(int ratio) const {
    const int n = m_gradients.size();
    if (n == 0) return rgba();
    if (ratio < m_gradients[0].m_ratio) return m_gradients[0].m_color;
    for (int i = 1; i < n; ++i) {
        const gradient_record& lo = m_gradients[i - 1];
        const gradient_record& hi = m_gradients[i];
        if (ratio > hi.m_ratio) continue;
        const int span = hi.m_ratio - lo.m_ratio;
        // Example: records at 0 and 200 with ratio 50 give t = 50 / 200 = 0.25. Two records with
        // equal ratios give t 0, which is the lower record's colour.
        const float t = span == 0 ? 0.0f : static_cast<float>(ratio - lo.m_ratio) / static_cast<float>(span);
        rgba result;
        result.set_lerp(lo.m_color, hi.m_color, t);
        return result;
    }
    return m_gradients[n - 1].m_color;
}

bool fill_style::make_gradient_pixels(gradient_pixels* out) const {
    // Non-gradient styles and gradients without records answer false before out is touched.
    if (!is_gradient() || m_gradients.size() == 0) return false;
    const bool linear = m_type == fill_linear_gradient;
    // Linear textures are 256 by 1, one pixel per ratio; radial ones are 64 by 64.
    const int width = linear ? linear_gradient_width : radial_gradient_size;
    const int height = linear ? 1 : radial_gradient_size;
    if (!out->m_data.resize(width * height * bytes_per_pixel)) return false;
    out->m_width = width;
    out->m_height = height;
    // The centre is 31.5, halfway between the two middle pixels, so dx and dy run from -1 at the
    // first pixel to 1 at the last.
    const double centre = (radial_gradient_size - 1) * 0.5;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            int ratio = i;
            if (!linear) {
                const double dx = (i - centre) / centre;
                const double dy = (j - centre) / centre;
                // The ratio is the distance from the centre, scaled so that a distance of 1
                // reaches 255. The cap holds the corners, about 1.414 away, at 255. Example: pixel
                // (31, 31) sits about 0.0224 away, giving floor(5.74) = 5, and pixel (0, 31) sits
                // about 1.0001 away, giving 255.
                ratio = std::min(max_gradient_ratio, static_cast<int>(std::floor(std::sqrt(dx * dx + dy * dy) * radial_ratio_scale)));
            }
            const rgba c = sample_gradient(ratio);
            // Pixels are stored row by row: pixel (2, 1) of a radial texture starts at byte (1 *
            // 64 + 2) * 4 = 264.
            uint8_t* p = &out->m_data[(j * width + i) * bytes_per_pixel];
            p[0] = c.m_r;
            p[1] = c.m_g;
            p[2] = c.m_b;
            p[3] = c.m_a;
        }
    }
    return true;
}

void fill_style::set_lerp(const fill_style& a, const fill_style& b, float t) {
    // The type, the bitmap id and all the fields that are not blended come from a.
    m_type = a.m_type;
    m_color.set_lerp(a.m_color, b.m_color, t);
    // The gradient and bitmap matrices are blended as stored (shape space into the fill's space),
    // entry by entry, not rebuilt from the file's placements: the game's morphs are drawn so.
    m_gradient_matrix.set_lerp(a.m_gradient_matrix, b.m_gradient_matrix, t);
    // Only records both ends have take part.
    const int count = std::min({m_gradients.size(), a.m_gradients.size(), b.m_gradients.size()});
    // Records past count keep what they held.
    for (int i = 0; i < count; ++i) {
        const float from = a.m_gradients[i].m_ratio;
        // The ratio is blended in float and rounded by adding 0.5. The clamp keeps it in 0..255
        // before the byte cast. Example: ratios 10 and 20 at t 0.25 give 12.5 + 0.5 = 13.
        const float ratio = from + t * (b.m_gradients[i].m_ratio - from) + 0.5f;
        m_gradients[i].m_ratio = static_cast<uint8_t>(std::clamp(ratio, 0.0f, static_cast<float>(max_gradient_ratio)));
        m_gradients[i].m_color.set_lerp(a.m_gradients[i].m_color, b.m_gradients[i].m_color, t);
    }
    // The next draw makes a fresh texture for the new colours.
    m_gradient_bitmap = nullptr;
    m_bitmap_id = a.m_bitmap_id;
    m_bitmap_matrix.set_lerp(a.m_bitmap_matrix, b.m_bitmap_matrix, t);
}

void line_style::set(const swf_line_style& record) {
    m_width = record.width;
    m_start_cap_style = record.start_cap_style;
    m_join_style = record.join_style;
    m_has_fill = record.has_fill;
    m_no_hscale = record.no_hscale;
    m_no_vscale = record.no_vscale;
    m_pixel_hinting = record.pixel_hinting;
    m_no_close = record.no_close;
    m_end_cap_style = record.end_cap_style;
    m_miter_limit_factor = record.miter_limit_factor;
    // Only one of the two is set. A line with a fill keeps its earlier colour, and a line without
    // a fill keeps its earlier fill style.
    if (m_has_fill) {
        m_fill_style.set(record.fill);
    } else {
        m_color.set(record.color);
    }
}

// The vector is appended to, not cleared, so styles read before keep their indices. A record over
// its room returns false before any style is added.
bool add_fill_styles(array<fill_style>* styles, const swf_fill_style_array& record) {
    if (get_verbose_parse()) log_msg("  read_fill_styles: count = %d\n", record.count);
    if (record.over_room) return false;
    for (const swf_fill_style& style_record : record.styles) {
        fill_style style;
        // Each style is built separately, then copied into the vector.
        style.set(style_record);
        styles->push_back(style);
    }
    return true;
}

bool add_line_styles(array<line_style>* styles, const swf_line_style_array& record) {
    if (get_verbose_parse()) {
        // For an extended count the log shows the escape value first and the real count on the
        // next line.
        log_msg("  read_line_styles: count = %d\n", record.extended ? swf_extended_count_escape : record.count);
        if (record.extended) log_msg("  read_line_styles: count2 = %d\n", record.count);
    }
    if (record.over_room) return false;
    for (const swf_line_style& style_record : record.styles) {
        line_style style;
        style.set(style_record);
        styles->push_back(style);
    }
    return true;
}

// The reader fills the whole record first. Its room, INT_MAX by default, decides over_room, which
// add_fill_styles checks.
bool read_fill_styles(array<fill_style>* styles, swf_stream* in, int tag_type, int room) {
    swf_fill_style_array record;
    read_fill_style_array(in, tag_type, room, &record);
    return add_fill_styles(styles, record);
}

bool read_line_styles(array<line_style>* styles, swf_stream* in, int tag_type, int room) {
    swf_line_style_array record;
    read_line_style_array(in, tag_type, room, &record);
    return add_line_styles(styles, record);
}

}  // namespace flash
