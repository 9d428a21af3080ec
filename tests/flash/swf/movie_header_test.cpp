// The file head from hand-made bytes: the signatures a movie may start with and those it may
// not, the version and length, and the frame head after it, whole and cut short.
#include "flash/swf/movie_header.h"

#include <gtest/gtest.h>

#include "swf_bytes.h"
#include "swf_fixture.h"

namespace {

using namespace swftest;

TEST(MovieHeader, TheSignatureDecidesAndTheVersionAndLengthFollowIt) {
    struct Case {
        const char* name;
        uint8_t head[flash::swf_file_head_size];
        bool movie;
        bool compressed;
        int version;
        uint32_t length;
    };
    const Case cases[] = {
        {"plain", {'F', 'W', 'S', 8, 0x2C, 0x01, 0, 0}, true, false, 8, 300},
        {"compressed", {'C', 'W', 'S', 10, 0, 0, 1, 0}, true, true, 10, 0x10000},
        {"a length past any position", {'F', 'W', 'S', 6, 0xFF, 0xFF, 0xFF, 0xFF}, true, false, 6, 0xFFFFFFFFu},
        {"a later format", {'Z', 'W', 'S', 13, 8, 0, 0, 0}, false, false, 13, 8},
        {"letters turned round", {'S', 'W', 'F', 8, 8, 0, 0, 0}, false, false, 8, 8},
        {"nothing", {0, 0, 0, 0, 0, 0, 0, 0}, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flash::swf_file_head head;
        EXPECT_EQ(flash::decode_file_head(c.head, &head), c.movie);
        EXPECT_EQ(head.compressed(), c.compressed);
        EXPECT_EQ(head.version, c.version);
        EXPECT_EQ(head.file_length, c.length);
    }
}

TEST(MovieHeader, TheFrameHeadReadsItsRectangleRateAndCountOrOverruns) {
    // A RECT of 8-bit fields (0, 100, 0, 50 twips), 24.5 frames a second, 3 frames.
    const bytes rect = {0x40, 0x03, 0x20, 0x01, 0x90};
    const bytes whole = rect + bytes{0x80, 24} + u16(3);
    {
        stream_over s(whole + bytes{marker});
        flash::swf_frame_head head;
        flash::read_frame_head(&s.in, &head);
        EXPECT_EQ(head.frame_rect.x_max, 100);
        EXPECT_EQ(head.frame_rect.y_max, 50);
        EXPECT_FLOAT_EQ(head.frame_rate, 24.5f);
        EXPECT_EQ(head.frame_count, 3);
        EXPECT_FALSE(s.in.has_overrun());
        EXPECT_EQ(s.in.read_u8(), marker);
    }
    stream_over cut(bytes(whole.begin(), whole.end() - 1));
    flash::swf_frame_head head;
    flash::read_frame_head(&cut.in, &head);
    EXPECT_TRUE(cut.in.has_overrun());
}

}  // namespace
