/*
 * Reads the head of a bitmap definition tag into a record and leaves the stream on the image data
 * for the image readers. The character id comes first for every tag type. What follows it depends
 * on the type: a declared JPEG size, a lossless format with dimensions, or nothing.
 */
#include "flash/swf/bitmap_records.h"

#include "flash/base/log.h"
#include "flash/swf/swf_stream.h"

namespace flash {

void read_bitmap_head(swf_stream* in, int tag_type, swf_bitmap_head* out) {
    *out = swf_bitmap_head();
    out->tag_type = tag_type;
    out->character_id = in->read_u16();
    // DefineBits, and any type not listed, stops after the id.
    switch (tag_type) {
    case TAG_DEFINE_BITS_JPEG2:
        if (get_verbose_parse()) {
            log_msg("  define_bits_jpeg2_loader: charid = %d pos = 0x%x\n", out->character_id, in->get_position());
        }
        break;
    case TAG_DEFINE_BITS_JPEG3:
        if (get_verbose_parse()) {
            log_msg("  define_bits_jpeg3_loader: charid = %d pos = 0x%x\n", out->character_id, in->get_position());
        }
        // Only JPEG3 has this size. The position logged above is the one before it.
        out->jpeg_size = in->read_u32();
        break;
    case TAG_DEFINE_BITS_LOSSLESS:
    case TAG_DEFINE_BITS_LOSSLESS2:
        // Lossless heads hold a format byte, then the width and the height in pixels.
        out->format = in->read_u8();
        out->width = in->read_u16();
        out->height = in->read_u16();
        if (get_verbose_parse()) {
            log_msg("  defbitslossless2: tag_type = %d, id = %d, fmt = %d, w = %d, h = %d\n", tag_type,
                    out->character_id, out->format, out->width, out->height);
        }
        break;
    default:
        break;
    }
}

}  // namespace flash
