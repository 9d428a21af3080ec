// The bitmap heads from hand-made and test-writer bytes: each tag's fields, the stream left on
// the image data, and the verbose lines with the data position.
#include "flash/swf/bitmap_records.h"

#include <gtest/gtest.h>

#include "flash/base/log.h"
#include "swf_bytes.h"
#include "swf_fixture.h"
#include "tests/support/engine_log.h"
#include "tools/swfwriter/bitmaps.h"

namespace {

using namespace swftest;

TEST(BitmapRecords, LosslessHeadsLeaveTheStreamOnThePixels) {
    const swf::Image image = swf::Image::filled(3, 2, swf::Rgba{10, 20, 30, 255});
    // Both lossless tags share the head layout, so one image body serves each tag and only the
    // alpha flag given to the writer differs.
    for (const int tag : {flash::TAG_DEFINE_BITS_LOSSLESS, flash::TAG_DEFINE_BITS_LOSSLESS2}) {
        const bool alpha = tag == flash::TAG_DEFINE_BITS_LOSSLESS2;
        const bytes body = swf::define_bits_lossless_body(44, image, swf::lossless_argb, alpha);
        stream_over s(body);
        flash::swf_bitmap_head h;
        flash::read_bitmap_head(&s.in, tag, &h);
        EXPECT_EQ(h.tag_type, tag);
        EXPECT_EQ(h.character_id, 44);
        EXPECT_EQ(h.format, swf::lossless_argb);
        EXPECT_EQ(h.width, 3);
        EXPECT_EQ(h.height, 2);
        // The head is seven bytes: the u16 id, the one-byte format, then the u16 width and the u16
        // height.
        EXPECT_EQ(s.in.get_position(), 7);
    }
}

TEST(BitmapRecords, JpegHeadsAndTheirVerboseLines) {
    struct head_case {
        int tag;
        bytes body;
        int data_position;
        uint32_t jpeg_size;
        const char* log;
    };
    // JPEG data starts after the 2-byte id, or after 6 bytes for JPEG3, whose u32 size comes
    // first; DefineBits logs nothing, and the lossless line prints the tag type as 20.
    const head_case cases[] = {
        {flash::TAG_DEFINE_BITS, u16(5) + bytes{0xFF, 0xD8}, 2, 0, ""},
        {flash::TAG_DEFINE_BITS_JPEG2, u16(6) + bytes{0xFF, 0xD8}, 2, 0,
         "  define_bits_jpeg2_loader: charid = 6 pos = 0x2\n"},
        {flash::TAG_DEFINE_BITS_JPEG3, u16(7) + u32(0x123) + bytes{0xFF, 0xD8}, 6, 0x123,
         "  define_bits_jpeg3_loader: charid = 7 pos = 0x2\n"},
        {flash::TAG_DEFINE_BITS_LOSSLESS, u16(8) + bytes{3} + u16(640) + u16(480), 7, 0,
         "  defbitslossless2: tag_type = 20, id = 8, fmt = 3, w = 640, h = 480\n"},
    };
    for (const head_case& c : cases) {
        stream_over s(c.body);
        flash::swf_bitmap_head h;
        testsupport::engine_log log;
        // Verbose parsing is on only around the read, so the captured messages hold just this
        // head's line, and later cases and tests start with it off.
        flash::set_verbose_parse(true);
        flash::read_bitmap_head(&s.in, c.tag, &h);
        flash::set_verbose_parse(false);
        EXPECT_EQ(s.in.get_position(), c.data_position) << c.tag;
        EXPECT_EQ(h.jpeg_size, c.jpeg_size) << c.tag;
        EXPECT_EQ(log.messages(), c.log) << c.tag;
        // No case may read beyond its own body.
        EXPECT_FALSE(s.in.has_overrun()) << c.tag;
    }
}

}  // namespace
