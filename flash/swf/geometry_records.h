#pragma once
// The MATRIX and CXFORM records as the file stores them, before they become the engine's
// transforms (flash/shape turns them into `matrix` and `cxform`), and the RECT, RGB and RGBA
// records of the shape tags.
#include <cstdint>

namespace flash {

class swf_stream;

// Scale and rotate-skew terms are 16.16 fixed point, the translation is in twips; a record
// without scale or rotate terms leaves them absent (the identity's).
struct swf_matrix {
    bool has_scale = false;
    int32_t scale_x = 0;
    int32_t scale_y = 0;
    bool has_rotate = false;
    int32_t rotate_skew0 = 0;
    int32_t rotate_skew1 = 0;
    int32_t translate_x = 0;
    int32_t translate_y = 0;
};

// Per channel (red, green, blue, and alpha in CXFORMWITHALPHA) a multiplier and an addend, each
// present only when its flag says so.
struct swf_cxform {
    static constexpr int max_channels = 4;
    int channels = 3;
    bool has_mult = false;
    bool has_add = false;
    int32_t mult[max_channels] = {};
    int32_t add[max_channels] = {};
};

// Byte-aligned starts, then bit fields; a record cut by the tag's end reads zeros there.
void read_matrix(swf_stream* in, swf_matrix* out);
void read_cxform(swf_stream* in, bool with_alpha, swf_cxform* out);

// Twips.
struct swf_rect {
    int32_t x_min = 0;
    int32_t x_max = 0;
    int32_t y_min = 0;
    int32_t y_max = 0;
};

struct swf_rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};

// RECT: byte-aligned, a 5-bit width, then x min, x max, y min, y max as signed fields of it.
void read_rect(swf_stream* in, swf_rect* out);
// RGB (alpha 255) and RGBA: byte-aligned bytes.
void read_rgb(swf_stream* in, swf_rgba* out);
void read_rgba(swf_stream* in, swf_rgba* out);
// RGB up to the second shape tag's code, RGBA after it.
void read_tag_colour(swf_stream* in, int tag_type, swf_rgba* out);

}  // namespace flash
