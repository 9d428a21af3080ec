#pragma once
// The heads of the bitmap tags as records: DefineBits (6), DefineBitsJPEG2 (21),
// DefineBitsJPEG3 (35) and DefineBitsLossless/2 (20, 36). Their pixel data stays in the stream
// for the image readers.
#include <cstdint>

#include "flash/swf/tag_codes.h"

namespace flash {

class swf_stream;

struct swf_bitmap_head {
    int tag_type = TAG_DEFINE_BITS;
    uint16_t character_id = 0;
    // DefineBitsJPEG3: the bytes of JPEG data before the alpha plane (as declared, unchecked).
    uint32_t jpeg_size = 0;
    // DefineBitsLossless/2: the pixel format and the size in pixels.
    uint8_t format = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

// Reads the head of tag 6, 20, 21, 35 or 36, leaving the stream on its image data. With the
// verbose parse flag the JPEG2/3 ids (with the data position) and the lossless heads are logged.
void read_bitmap_head(swf_stream* in, int tag_type, swf_bitmap_head* out);

}  // namespace flash
