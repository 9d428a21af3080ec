/*
 * Loaders for the bitmap tags. Each reads the bitmap head, then stores an empty bitmap when the
 * movie's create-bitmaps flag is nonzero, or decodes JPEG or lossless pixels. Decoded images go to
 * the render handler as a bitmap_info, which is wrapped in a bitmap_character and added under the
 * tag's id. A JPEG tables tag installs a shared reader on the movie, and later DefineBits tags
 * decode through it. make_bitmap takes ownership of each decoded image and deletes it once the
 * handler has built its bitmap.
 */
#include "flash/movie/bitmap_loaders.h"

#include <memory>
#include <new>
#include <type_traits>

#include "flash/base/bx_file.h"
#include "flash/base/log.h"
#include "flash/movie/bitmap_character.h"
#include "flash/movie/movie_definition.h"
#include "flash/movie/tag_loaders.h"
#include "flash/render/bitmap_info.h"
#include "flash/render/jpeg_input.h"
#include "flash/render/lossless.h"
#include "flash/swf/bitmap_records.h"
#include "flash/swf/inflate_wrapper.h"
#include "flash/swf/swf_stream.h"

namespace flash {

namespace {

const bx_string& owner_name(swf_stream* in) {
    // The function returns a reference, so the empty name must outlive each call; a static serves
    // streams that have no input.
    static const bx_string none;
    return in->get_input() ? in->get_input()->get_name() : none;
}

// A bitmap without pixels: the handler's empty one (which may be null), or a placeholder.
bitmap_info* empty_bitmap(const bx_string& owner) {
    render_handler* handler = get_render_handler();
    return handler ? handler->create_bitmap_info_empty(owner) : render::create_bogus_bitmap_info();
}

// The texture of a decoded image (deleted here); an empty bitmap when decoding failed.
template <class image_type>
bitmap_info* make_bitmap(image_type* img, const bx_string& owner) {
    // The image is deleted on every return path, so the handler sees its pixels only during the
    // create call.
    std::unique_ptr<image_type> held(img);
    if (!img) return empty_bitmap(owner);
    render_handler* handler = get_render_handler();
    // With no handler the result is a placeholder rather than null.
    if (!handler) return render::create_bogus_bitmap_info();
    // The choice is made at compile time: rgba images go to the rgba create call, every other type
    // to the rgb one.
    if constexpr (std::is_same_v<image_type, image::rgba>) {
        return handler->create_bitmap_info_rgba(img, owner);
    } else {
        return handler->create_bitmap_info_rgb(img, owner);
    }
}

}  // namespace

// Takes ownership of img and deletes it like the loaders do.
bitmap_info* make_bitmap_info(image::rgb* img, const bx_string& owner) { return make_bitmap(img, owner); }

namespace {

void store_bitmap(movie_definition_sub* m, int id, bitmap_info* bi) {
    smart_ptr<bitmap_info> held(bi);
    smart_ptr<bitmap_character> ch(new bitmap_character(m, bi));
    m->add_bitmap_character_def(id, ch.get_ptr());
}

// With the no-bitmaps flag the tag's data is left for close_tag to skip.
bool skip_pixels(swf_stream* in, movie_definition_sub* m, int id) {
    // A zero flag decodes pixels. Any other value stores an empty bitmap and returns true, so the
    // caller stops before reading pixel data.
    if (m->get_create_bitmaps() == 0) return false;
    store_bitmap(m, id, empty_bitmap(owner_name(in)));
    return true;
}

// The alpha plane after a DefineBitsJPEG3's colour data; none leaves every alpha at 255.
bool read_jpeg3_alpha(swf_stream* in, image::rgba* img) {
    // With no bytes left before the tag end there is no alpha plane, and the decoded image is kept
    // as it is.
    if (in->get_tag_end_position() <= in->get_position()) return true;
    // The count is computed in 64 bits so large sizes don't overflow int; 70000 by 70000 is 4.9e9,
    // past INT_MAX.
    const int64_t count = static_cast<int64_t>(img->m_width) * img->m_height;
    // The nothrow form makes a failed allocation log and return false instead of throwing.
    std::unique_ptr<uint8_t[]> alpha(new (std::nothrow) uint8_t[static_cast<size_t>(count)]);
    if (!alpha) {
        log_error("error: define_bits_jpeg3_loader: no memory for %lld alpha bytes\n",
                  static_cast<long long>(count));
        return false;
    }
    if (!inflate_wrapper(in, alpha.get(), count)) return false;
    for (int y = 0; y < img->m_height; ++y) {
        uint8_t* pixel = img->row(y);
        // The alpha plane is row-major with exactly width bytes per row and goes into the fourth
        // byte of each pixel. In a 10-wide image, pixel (2,1) takes a[12].
        const uint8_t* a = alpha.get() + static_cast<int64_t>(img->m_width) * y;
        for (int x = 0; x < img->m_width; ++x, pixel += image::rgba::bytes_per_pixel) pixel[3] = a[x];
    }
    return true;
}

}  // namespace

void jpeg_tables_loader(swf_stream* in, int, movie_definition_sub* m) {
    const int end = in->get_tag_end_position();
    // A tag with bytes creates a reader over them up to the tag end. An empty tag sets the reader
    // to null, so later DefineBits tags take the jpeg2 path.
    m->set_jpeg_loader(end - in->get_position() > 0 ? jpeg::create_tables_reader(in, end) : nullptr);
}

void define_bits_jpeg_loader(swf_stream* in, int tag_type, movie_definition_sub* m) {
    swf_bitmap_head head;
    read_bitmap_head(in, tag_type, &head);
    const int id = head.character_id;
    if (skip_pixels(in, m, id)) return;
    const int end = in->get_tag_end_position();
    image::rgb* img = nullptr;
    if (jpeg::input* tables = m->get_jpeg_loader()) {
        // The shared reader is given this tag's end before it decodes.
        tables->discard_buffered_input(end);
        img = jpeg::read_rgb(tables);
    } else {
        img = jpeg::read_swf_jpeg2(in, end);
    }
    store_bitmap(m, id, make_bitmap(img, owner_name(in)));
}

void define_bits_jpeg2_loader(swf_stream* in, int tag_type, movie_definition_sub* m) {
    swf_bitmap_head head;
    read_bitmap_head(in, tag_type, &head);
    const int id = head.character_id;
    if (skip_pixels(in, m, id)) return;
    store_bitmap(m, id, make_bitmap(jpeg::read_swf_jpeg2(in, in->get_tag_end_position()), owner_name(in)));
}

void define_bits_jpeg3_loader(swf_stream* in, int tag_type, movie_definition_sub* m) {
    swf_bitmap_head head;
    read_bitmap_head(in, tag_type, &head);
    const int id = head.character_id;
    const uint32_t jpeg_size = head.jpeg_size;
    if (skip_pixels(in, m, id)) return;
    const int end = in->get_tag_end_position();
    // The alpha data starts jpeg_size bytes past the end of the head. The sum is 64-bit so a large
    // uint32 size cannot wrap. For example, position 20, size 500 and end 400 clamp to 400, so no
    // alpha is read and the image stays opaque.
    int64_t alpha_position = static_cast<int64_t>(in->get_position()) + jpeg_size;
    if (alpha_position > end) {
        log_error("error: define_bits_jpeg3_loader: JPEG size %u runs past the tag end; no alpha read\n",
                  jpeg_size);
        alpha_position = end;
    }
    image::rgba* img = jpeg::read_swf_jpeg3(in, static_cast<int>(alpha_position));
    if (img) {
        // The stream is moved to the alpha start however much the JPEG decoder consumed.
        in->set_position(static_cast<int>(alpha_position));
        // If the alpha plane fails, the whole image is dropped and an empty bitmap is stored under
        // the id.
        if (!read_jpeg3_alpha(in, img)) {
            delete img;
            img = nullptr;
        }
    }
    store_bitmap(m, id, make_bitmap(img, owner_name(in)));
}

void define_bits_lossless_loader(swf_stream* in, int tag_type, movie_definition_sub* m) {
    swf_bitmap_head head;
    read_bitmap_head(in, tag_type, &head);
    const int id = head.character_id;
    const int fmt = head.format;
    const int width = head.width;
    const int height = head.height;
    if (skip_pixels(in, m, id)) return;
    const bx_string& owner = owner_name(in);
    // The plain lossless tag yields rgb, and any other tag type reaching this loader yields rgba.
    if (tag_type == TAG_DEFINE_BITS_LOSSLESS) {
        store_bitmap(m, id, make_bitmap(lossless::read_rgb(in, fmt, width, height), owner));
    } else {
        store_bitmap(m, id, make_bitmap(lossless::read_rgba(in, fmt, width, height), owner));
    }
}

}  // namespace flash
