#pragma once
// Fill and line styles of the shape tags, made from their records. How a style is set on the
// render handler belongs to the drawing side; this side keeps what the file says and makes the
// small gradient textures as plain pixels. Lengths are twips.
#include <climits>
#include <cstdint>

#include "flash/base/array.h"
#include "flash/base/smart_ptr.h"
#include "flash/shape/geometry.h"
#include "flash/swf/style_records.h"
#include "flash/swf/tag_codes.h"

namespace flash {

class swf_stream;

struct gradient_record {
    uint8_t m_ratio = 0;
    rgba m_color;
};

// A gradient texture: r, g, b, a bytes per pixel, rows of width * 4 bytes.
struct gradient_pixels {
    int m_width = 0;
    int m_height = 0;
    array<uint8_t> m_data;
};

constexpr int linear_gradient_width = 256;
constexpr int radial_gradient_size = 64;

// The abstract bases of the styles. Their apply has no body: the drawing side sets a style on
// the render handler (apply_fill_style, apply_line_style), since this side draws nothing.
class base_fill_style {
public:
    virtual ~base_fill_style() = default;
    virtual void apply(int /*fill_side*/, float /*ratio*/) {}
};

class base_line_style {
public:
    virtual ~base_line_style() = default;
    virtual void apply(float /*ratio*/) {}
};

class fill_style : public base_fill_style {
public:

    // From a FILLSTYLE record. With the verbose parse flag what it takes is logged.
    void set(const swf_fill_style& record);
    // The gradient square of the file's MATRIX mapped onto this style's texture (by its type).
    void set_gradient_matrix(const matrix& file_matrix);
    // The in-between style of a morph; this style's gradient array must be sized first.
    void set_lerp(const fill_style& a, const fill_style& b, float t);

    // Only for a style with records.
    rgba sample_gradient(int ratio) const;
    // A linear or radial style with records gets its texture; anything else answers false and
    // leaves out untouched, so an unsampleable gradient never reaches the renderer.
    bool make_gradient_pixels(gradient_pixels* out) const;
    // Whether the style paints anything at all: focal gradients, unknown types and gradients
    // without records do not.
    bool is_drawable() const;
    bool is_bitmap() const { return is_bitmap_fill(m_type); }
    bool is_gradient() const { return is_gradient_fill(m_type); }

    int m_type = fill_solid;
    rgba m_color;
    // Shape twips to gradient texture pixels.
    matrix m_gradient_matrix;
    array<gradient_record> m_gradients;
    // The gradient texture (a bitmap_info of the drawing side) once made; null until then.
    gc_ptr<ref_counted> m_gradient_bitmap;
    // The bitmap character id of a bitmap fill; the movie resolves it. -1 for other types.
    int m_bitmap_id = -1;
    // Shape twips to bitmap pixels: the inverse of the file's matrix.
    matrix m_bitmap_matrix;
};

class line_style : public base_line_style {
public:

    // From a LINESTYLE or LINESTYLE2 record (a fill in place of the colour is logged as taken).
    void set(const swf_line_style& record);

    uint16_t m_width = 0;
    rgba m_color;
    fill_style m_fill_style;
    uint8_t m_start_cap_style = 0;
    uint8_t m_join_style = 0;
    bool m_has_fill = false;
    bool m_no_hscale = false;
    bool m_no_vscale = false;
    bool m_pixel_hinting = false;
    bool m_no_close = false;
    uint8_t m_end_cap_style = 0;
    // Raw 8.8 fixed point; read only for miter joins.
    uint16_t m_miter_limit_factor = 0;
};

// Append the styles of a FILLSTYLEARRAY / LINESTYLEARRAY record, its count logged with the
// verbose parse flag. A record whose count was above its room adds nothing and answers false
// (the caller's shape holds too many styles).
bool add_fill_styles(array<fill_style>* styles, const swf_fill_style_array& record);
bool add_line_styles(array<line_style>* styles, const swf_line_style_array& record);
// Read an array record with the room and append it.
bool read_fill_styles(array<fill_style>* styles, swf_stream* in, int tag_type, int room = INT_MAX);
bool read_line_styles(array<line_style>* styles, swf_stream* in, int tag_type, int room = INT_MAX);

}  // namespace flash
