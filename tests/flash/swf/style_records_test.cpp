// The fill and line style records from bytes the test writer makes: every fill type with its
// colours by tag version, LINESTYLE and LINESTYLE2 (miter limit, fill in place of the colour),
// the count escape of each array, counts over the room and counts past the tag's end.
#include "flash/swf/style_records.h"

#include <gtest/gtest.h>

#include "flash/swf/tag_codes.h"
#include "swf_bytes.h"
#include "swf_fixture.h"
#include "tools/swfwriter/styles.h"
#include "tools/swfwriter/tag_codes.h"

namespace {

using namespace swftest;

// Written after every array the tests build; reading it back as the next byte shows that the
// reader took exactly the array's bytes, no fewer and no more.
constexpr uint8_t after_marker = 0xAB;

// Encodes the array the way the given tag lays it out, so one list of styles can be checked
// against every tag version, then appends the marker.
bytes fills_bytes(const std::vector<swf::FillStyle>& fills, int tag) {
    swf::BitWriter w;
    swf::write_fill_styles(w, fills, static_cast<uint16_t>(tag));
    w.u8(after_marker);
    return w.take();
}

bytes lines_bytes(const std::vector<swf::LineStyle>& lines, int tag) {
    swf::BitWriter w;
    swf::write_line_styles(w, lines, static_cast<uint16_t>(tag));
    w.u8(after_marker);
    return w.take();
}

// Checks all four channels; callers pass 255 as the alpha where the tag stores only RGB and the
// reader fills it in.
void expect_colour(const flash::swf_rgba& c, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

TEST(StyleRecords, EveryFillTypeWithItsColoursByTagVersion) {
    const std::vector<swf::GradientRecord> two = {{0, {10, 20, 30, 40}}, {255, {50, 60, 70, 80}}};
    for (int tag : {flash::TAG_DEFINE_SHAPE2, flash::TAG_DEFINE_SHAPE3, flash::TAG_DEFINE_SHAPE4}) {
        SCOPED_TRACE(tag);
        // DefineShape2 colours carry no alpha, so the reader gives them 255; the later tags read
        // the written alpha.
        const bool alpha = tag > flash::TAG_DEFINE_SHAPE2;
        std::vector<swf::FillStyle> fills = {
            swf::FillStyle::solid({1, 2, 3, 4}),
            swf::FillStyle::radial(swf::Matrix::translation(-40, 90), two),
            swf::FillStyle::bitmap(9, swf::Matrix::translation(7, 8), swf::fill_clipped_bitmap_hard)};
        fills[1].gradient_modes = 0x0F;  // spread and interpolation bits are not part of the count
        // Focal gradients come in DefineShape4 only.
        if (tag == flash::TAG_DEFINE_SHAPE4) fills.push_back(swf::FillStyle::focal(swf::Matrix(), two, -0.5));
        // The third argument is the room: 100 is far above the three or four styles here, so no
        // array is cut off as over the room.
        stream_over s(fills_bytes(fills, tag));
        flash::swf_fill_style_array read;
        flash::read_fill_style_array(&s.in, tag, 100, &read);
        ASSERT_EQ(read.styles.size(), fills.size());

        EXPECT_EQ(read.styles[0].type, flash::fill_solid);
        expect_colour(read.styles[0].color, 1, 2, 3, alpha ? 4 : 255);

        const flash::swf_fill_style& radial = read.styles[1];
        EXPECT_EQ(radial.type, flash::fill_radial_gradient);
        EXPECT_EQ(radial.matrix.translate_x, -40);
        EXPECT_EQ(radial.matrix.translate_y, 90);
        ASSERT_EQ(radial.gradients.size(), 2u);
        EXPECT_EQ(radial.gradients[1].ratio, 255);
        expect_colour(radial.gradients[1].color, 50, 60, 70, alpha ? 80 : 255);

        const flash::swf_fill_style& bitmap = read.styles[2];
        EXPECT_EQ(bitmap.type, flash::fill_clipped_bitmap_hard);
        EXPECT_EQ(bitmap.bitmap_id, 9);
        EXPECT_EQ(bitmap.matrix.translate_y, 8);

        if (tag == flash::TAG_DEFINE_SHAPE4) {
            const flash::swf_fill_style& focal = read.styles[3];
            EXPECT_EQ(focal.type, flash::fill_focal_gradient);
            ASSERT_EQ(focal.gradients.size(), 2u);
            expect_colour(focal.gradients[0].color, 10, 20, 30, 40);
            EXPECT_EQ(focal.focal_point, -128);  // -0.5 in 8.8
        }
        // Shows that the gradient records, the bitmap matrix and the focal point were all
        // consumed.
        EXPECT_EQ(s.in.read_u8(), after_marker);
    }
}

TEST(StyleRecords, AnUnknownFillTypeIsItsTypeByteAlone) {
    // Count 2; the first style's type byte 0x20 is unknown and has no body; the second is type
    // 0x00, solid, with RGB 7, 8, 9 and no alpha in DefineShape, so its alpha reads as 255.
    stream_over s(bytes{2, 0x20, 0x00, 7, 8, 9, after_marker});
    flash::swf_fill_style_array read;
    flash::read_fill_style_array(&s.in, flash::TAG_DEFINE_SHAPE, 100, &read);
    ASSERT_EQ(read.styles.size(), 2u);
    EXPECT_EQ(read.styles[0].type, 0x20);
    expect_colour(read.styles[1].color, 7, 8, 9, 255);
    EXPECT_EQ(s.in.read_u8(), after_marker);
}

TEST(StyleRecords, LineStylesAndLineStyle2WithMiterAndFill) {
    swf::LineStyle plain = swf::LineStyle::solid(60, {1, 2, 3, 4});
    swf::LineStyle mitred = plain;
    mitred.join = swf::join_miter;
    mitred.miter_limit = 2.5;
    mitred.start_cap = swf::cap_square;
    mitred.end_cap = swf::cap_none;
    mitred.no_vscale = true;
    mitred.no_close = true;
    swf::LineStyle filled = plain;
    filled.fill = swf::FillStyle::linear(swf::Matrix(), {{0, {9, 9, 9, 9}}});

    // Plain LINESTYLE is a width and a colour; only DefineShape3 stores the alpha byte.
    for (int tag : {flash::TAG_DEFINE_SHAPE, flash::TAG_DEFINE_SHAPE3}) {
        stream_over s(lines_bytes({plain}, tag));
        flash::swf_line_style_array read;
        flash::read_line_style_array(&s.in, tag, 100, &read);
        ASSERT_EQ(read.styles.size(), 1u);
        EXPECT_EQ(read.styles[0].width, 60);
        expect_colour(read.styles[0].color, 1, 2, 3, tag == flash::TAG_DEFINE_SHAPE3 ? 4 : 255);
        EXPECT_EQ(s.in.read_u8(), after_marker);
    }

    // LINESTYLE2 appears only in DefineShape4, where the flags, caps, join, miter factor and fill
    // are read.
    stream_over s(lines_bytes({mitred, filled}, flash::TAG_DEFINE_SHAPE4));
    flash::swf_line_style_array read;
    flash::read_line_style_array(&s.in, flash::TAG_DEFINE_SHAPE4, 100, &read);
    ASSERT_EQ(read.styles.size(), 2u);
    const flash::swf_line_style& m = read.styles[0];
    EXPECT_EQ(m.join_style, flash::swf_join_miter);
    // 2.5 as an 8.8 value: 2 × 256 + 128 = 640 = 0x0280; it is present only because the join is
    // miter.
    EXPECT_EQ(m.miter_limit_factor, 0x0280);
    EXPECT_EQ(m.start_cap_style, swf::cap_square);
    EXPECT_EQ(m.end_cap_style, swf::cap_none);
    EXPECT_TRUE(m.no_vscale && m.no_close);
    EXPECT_FALSE(m.no_hscale || m.pixel_hinting || m.has_fill);
    expect_colour(m.color, 1, 2, 3, 4);
    const flash::swf_line_style& f = read.styles[1];
    // This style's fill takes the place of its colour, so a whole fill style record is read inside
    // the line style.
    EXPECT_TRUE(f.has_fill);
    // This style copies plain, whose join is never set to miter here, so no factor is read and it
    // stays 0.
    EXPECT_EQ(f.miter_limit_factor, 0);
    EXPECT_EQ(f.fill.type, flash::fill_linear_gradient);
    ASSERT_EQ(f.fill.gradients.size(), 1u);
    expect_colour(f.fill.gradients[0].color, 9, 9, 9, 9);
    EXPECT_EQ(s.in.read_u8(), after_marker);
}

TEST(StyleRecords, CountEscapesByTag) {
    // 0xFF is a count of 255 in DefineShape's fill array; a 16-bit count follows it later on,
    // and in every line array.
    struct Case {
        // Whether the case writes a line array rather than a fill array.
        bool lines;
        int tag;
        // Whether the written count needs the 0xFF escape and a 16-bit count, and whether the
        // reader should report it.
        bool extended;
    };
    // Cases in order: 255 fills in DefineShape give a plain count of 255; 300 fills in
    // DefineShape2 need the escape; both line cases write 300 styles and escape, even in
    // DefineShape.
    for (const Case c :
         {Case{false, flash::TAG_DEFINE_SHAPE, false}, Case{false, flash::TAG_DEFINE_SHAPE2, true},
          Case{true, flash::TAG_DEFINE_SHAPE, true}, Case{true, flash::TAG_DEFINE_SHAPE3, true}}) {
        SCOPED_TRACE(testing::Message() << "lines " << c.lines << " tag " << c.tag);
        // Default-constructed styles are enough, because only the counts and the bytes consumed
        // are checked.
        stream_over s(c.lines ? lines_bytes(std::vector<swf::LineStyle>(300), c.tag)
                              : fills_bytes(std::vector<swf::FillStyle>(c.extended ? 300 : 255), c.tag));
        flash::swf_fill_style_array fills;
        flash::swf_line_style_array lines;
        if (c.lines) {
            // The room of 1000 is above 300, so every written style is read.
            flash::read_line_style_array(&s.in, c.tag, 1000, &lines);
        } else {
            flash::read_fill_style_array(&s.in, c.tag, 1000, &fills);
        }
        const size_t count = c.lines ? lines.styles.size() : fills.styles.size();
        EXPECT_EQ(c.lines ? lines.extended : fills.extended, c.extended);
        EXPECT_EQ(count, c.extended ? 300u : 255u);
        EXPECT_EQ(s.in.read_u8(), after_marker);
    }
}

TEST(StyleRecords, ACountOverTheRoomOrPastTheTagReadsNoMoreThanThereIs) {
    // Over the room: only the count is read.
    stream_over over(fills_bytes(std::vector<swf::FillStyle>(5), flash::TAG_DEFINE_SHAPE3));
    flash::swf_fill_style_array fills;
    flash::read_fill_style_array(&over.in, flash::TAG_DEFINE_SHAPE3, 4, &fills);
    EXPECT_TRUE(fills.over_room);
    EXPECT_EQ(fills.count, 5);
    EXPECT_TRUE(fills.styles.empty());
    // Five fits in one count byte, so the reader stops at position 1 and reads no style bodies.
    EXPECT_EQ(over.in.get_position(), 1);

    // The group's lines have what the fills left.
    swf::BitWriter w;
    swf::write_fill_styles(w, std::vector<swf::FillStyle>(3), swf::tag_define_shape3);
    swf::write_line_styles(w, std::vector<swf::LineStyle>(2), swf::tag_define_shape3);
    const bytes group = w.take();
    // The group holds 3 fills and 2 lines, 5 in all; with room 4 the fills fit and the lines
    // exceed the 1 left, so only the 3 fills count; with room 5 all 5 are read.
    for (int room : {4, 5}) {
        stream_over s(group);
        flash::swf_style_group read;
        flash::read_style_group(&s.in, flash::TAG_DEFINE_SHAPE3, room, &read);
        EXPECT_EQ(read.over_room(), room < 5);
        EXPECT_EQ(read.style_count(), room < 5 ? 3 : 5);
    }

    // 65535 line styles claimed in 8 bytes: one whole style, then the one the end cuts (read as
    // zeros past it), and no more.
    stream_over cut(bytes{0xFF} + u16(0xFFFF) + u16(20) + bytes{1, 2, 3});
    // Bytes: 0xFF escape, count 0xFFFF, then one DefineShape line style (width 20, RGB 1, 2, 3)
    // that uses up the last five bytes; the second style is read past the end.
    flash::swf_line_style_array lines;
    // A room of 65536 is above the claimed count, so only the end of the data limits the read.
    flash::read_line_style_array(&cut.in, flash::TAG_DEFINE_SHAPE, 1 << 16, &lines);
    EXPECT_EQ(lines.count, 0xFFFF);
    ASSERT_EQ(lines.styles.size(), 2u);
    EXPECT_EQ(lines.styles[1].width, 0);
    // The overrun flag is what tells a caller that the count claimed more than the bytes held.
    EXPECT_TRUE(cut.in.has_overrun());
}

}  // namespace
