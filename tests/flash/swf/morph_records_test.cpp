// The morph-shape records from bodies the test writer makes: both tags' heads, paired fills of
// each type (a gradient count is its whole byte), MORPHLINESTYLE2 with a miter limit or a fill,
// the two outlines after the head, style counts over the limit and counts past the tag's end.
#include "flash/swf/morph_records.h"

#include <gtest/gtest.h>

#include "flash/swf/shape_records.h"
#include "flash/swf/tag_codes.h"
#include "swf_bytes.h"
#include "swf_fixture.h"
#include "tools/swfwriter/shape.h"

namespace {

using namespace swftest;

// A DefineMorphShape body after its id.
bytes morph_body(const swf::MorphShape& morph, int tag) {
    // The writer emits the character id 1 first; read_define_morph_shape starts after the id, so
    // the body drops those two bytes.
    const bytes body = swf::define_morph_shape_body(1, morph, static_cast<uint16_t>(tag));
    return bytes(body.begin() + 2, body.end());
}

swf::MorphFillStyle paired(swf::FillStyle start, swf::FillStyle end) {
    return swf::MorphFillStyle{start, end};
}

// Four paired fills and two lines cover each fill type and both line variants, and each outline
// has two edges for count_edges to find.
swf::MorphShape sample_morph() {
    swf::MorphShape m;
    // Only this flag bit is set, and the first test reads it back as scaling strokes without
    // non-scaling ones.
    m.stroke_flags = 0x01;
    std::vector<swf::GradientRecord> eighteen(18);
    // The ratios run 0, 10, …, 170; eighteen records would read as 2 from a four-bit count (18 &
    // 15), so getting all eighteen back shows the whole byte is used.
    for (size_t i = 0; i < eighteen.size(); ++i) eighteen[i] = {static_cast<uint8_t>(i * 10), {1, 2, 3, 4}};
    // The focal points 0.5 and -1 come back below as 128 and -256, each value scaled by 256.
    m.fills = {paired(swf::FillStyle::solid({1, 2, 3, 4}), swf::FillStyle::solid({5, 6, 7, 8})),
               paired(swf::FillStyle::linear(swf::Matrix::translation(11, 0), eighteen),
                      swf::FillStyle::linear(swf::Matrix::translation(22, 0), eighteen)),
               paired(swf::FillStyle::focal(swf::Matrix(), {{0, {}}}, 0.5),
                      swf::FillStyle::focal(swf::Matrix(), {{0, {}}}, -1)),
               paired(swf::FillStyle::bitmap(12, swf::Matrix::translation(0, 3)),
                      swf::FillStyle::bitmap(12, swf::Matrix::translation(0, 4)))};
    swf::MorphLineStyle mitred;
    mitred.start_width = 40;
    mitred.end_width = 80;
    mitred.start_color = {9, 8, 7, 6};
    mitred.end_color = {5, 4, 3, 2};
    mitred.style.join = swf::join_miter;
    // This reads back as miter_limit_factor 0x0180, that is 1.5 × 256 = 384.
    mitred.style.miter_limit = 1.5;
    swf::MorphLineStyle filled;
    // This second line has a fill instead of colours; the DefineMorphShape test removes the fill
    // and sets a start colour.
    filled.fill = paired(swf::FillStyle::solid({1, 1, 1, 1}), swf::FillStyle::solid({2, 2, 2, 2}));
    m.lines = {mitred, filled};
    // The start outline has a style change and then two line edges; the end outline's two edges
    // take its bound to 200.
    m.start.move_to(0, 0).fill1(1).line_to(100, 0).line_to(100, 100);
    m.end.move_to(0, 0).line_to(200, 0).line_to(200, 200);
    return m;
}

// Reads one outline from the stream's current position: first the index-bit byte, then records
// until the reader stops. It counts every record that is not a style change and returns -1 unless
// an end record closed the outline.
int count_edges(flash::swf_stream* in, int tag) {
    flash::swf_shape_record_reader reader(in, tag, no_limit, no_limit);
    reader.read_index_bits();
    flash::swf_shape_record record;
    int edges = 0;
    while (reader.next(&record)) edges += record.kind != flash::swf_shape_record::style_change;
    return reader.end() == flash::swf_shape_end::end_record ? edges : -1;
}

TEST(MorphRecords, BothEndsOfEveryStyleThenTheTwoOutlines) {
    const int tag = flash::TAG_DEFINE_MORPH_SHAPE2;
    const bytes body = morph_body(sample_morph(), tag);
    stream_over s(body);
    flash::swf_define_morph_shape m;
    flash::read_define_morph_shape(&s.in, tag, no_limit, &m);
    EXPECT_EQ(m.end_bound.x_max, 200);
    EXPECT_EQ(m.start_edge_bound.y_max, 100);
    // The 0x01 stroke flags from sample_morph set only the scaling flag.
    EXPECT_TRUE(m.uses_scaling_strokes);
    EXPECT_FALSE(m.uses_nonscaling_strokes);
    ASSERT_EQ(m.fills.size(), 4u);
    ASSERT_EQ(m.lines.size(), 2u);

    EXPECT_EQ(m.fills[0].start_color.a, 4);
    EXPECT_EQ(m.fills[0].end_color.r, 5);
    // Eighteen records: the count byte has no mode bits here.
    const flash::swf_morph_fill_style& linear = m.fills[1];
    EXPECT_EQ(linear.gradient_count, 18);
    ASSERT_EQ(linear.gradients.size(), 18u);
    EXPECT_EQ(linear.gradients[17].end.ratio, 170);
    EXPECT_EQ(linear.start_matrix.translate_x, 11);
    EXPECT_EQ(linear.end_matrix.translate_x, 22);
    EXPECT_EQ(m.fills[2].start_focal_point, 128);
    EXPECT_EQ(m.fills[2].end_focal_point, -256);
    EXPECT_EQ(m.fills[3].bitmap_id, 12);
    EXPECT_EQ(m.fills[3].end_matrix.translate_y, 4);

    EXPECT_EQ(m.lines[0].start_width, 40);
    EXPECT_EQ(m.lines[0].end_width, 80);
    EXPECT_EQ(m.lines[0].miter_limit_factor, 0x0180);
    EXPECT_EQ(m.lines[0].start_color.r, 9);
    EXPECT_EQ(m.lines[0].end_color.a, 2);
    EXPECT_TRUE(m.lines[1].has_fill);
    EXPECT_EQ(m.lines[1].fill.end_color.g, 2);

    // The stream stands at the start outline; the offset counts from its own end to the end
    // outline's.
    stream_over head(body);
    // A second stream over the same body walks the head by hand (four rects, the flags byte and
    // the u32 offset) to find where the offset field ends.
    flash::swf_rect bound;
    for (int i = 0; i < 4; ++i) flash::read_rect(&head.in, &bound);
    head.in.read_u8();
    head.in.read_u32();
    const int offset_end = head.in.get_position();
    EXPECT_EQ(count_edges(&s.in, tag), 2);
    // Outline records are bit-packed, so the end outline begins at the next whole byte after the
    // start outline's end record.
    s.in.align();
    EXPECT_EQ(s.in.get_position(), offset_end + static_cast<int>(m.end_edges_offset));
    EXPECT_EQ(count_edges(&s.in, tag), 2);
    // The end outline runs to the last byte of the body.
    EXPECT_EQ(s.in.get_position(), static_cast<int>(body.size()));
}

TEST(MorphRecords, DefineMorphShapeLinesHaveColoursOnly) {
    swf::MorphShape morph = sample_morph();
    // DefineMorphShape lines carry only widths and colours, so the fill is dropped and a start
    // colour is given; the first line's miter join must then read back as factor 0.
    morph.lines[1].fill.reset();
    morph.lines[1].start_color = {7, 7, 7, 7};
    const bytes body = morph_body(morph, flash::TAG_DEFINE_MORPH_SHAPE);
    stream_over s(body);
    flash::swf_define_morph_shape m;
    flash::read_define_morph_shape(&s.in, flash::TAG_DEFINE_MORPH_SHAPE, no_limit, &m);
    ASSERT_EQ(m.lines.size(), 2u);
    EXPECT_EQ(m.lines[0].miter_limit_factor, 0);
    EXPECT_FALSE(m.lines[1].has_fill);
    EXPECT_EQ(m.lines[1].start_color.r, 7);
    EXPECT_EQ(count_edges(&s.in, flash::TAG_DEFINE_MORPH_SHAPE), 2);
}

TEST(MorphRecords, CountsOverTheLimitOrPastTheTagReadNoMoreThanThereIs) {
    const int tag = flash::TAG_DEFINE_MORPH_SHAPE;
    const bytes body = morph_body(sample_morph(), tag);
    struct Case {
        int max_styles;
        bool fills_over;
        bool lines_over;
        size_t fills;
    };
    // Four fills and two lines; the lines' limit counts the fills too.
    for (const Case c : {Case{3, true, false, 0}, Case{5, false, true, 4}, Case{6, false, false, 4}}) {
        SCOPED_TRACE(c.max_styles);
        stream_over s(body);
        flash::swf_define_morph_shape m;
        flash::read_define_morph_shape(&s.in, tag, c.max_styles, &m);
        EXPECT_EQ(m.fills_over_limit, c.fills_over);
        EXPECT_EQ(m.lines_over_limit, c.lines_over);
        EXPECT_EQ(m.fills.size(), c.fills);
        // The lines stay empty whenever either list went over the limit.
        EXPECT_EQ(m.lines.size(), c.fills_over || c.lines_over ? 0u : 2u);
    }

    // 65535 fills claimed by a head of a few bytes: one style, cut, and no more.
    const bytes cut = bytes{0x00, 0x00} + u32(0) + bytes{0xFF} + u16(0xFFFF) + bytes{0x00, 1, 2, 3};
    // Two one-byte empty bounds and a zero offset come before the fill count 0xFF, which escapes
    // to the u16 0xFFFF that follows; the solid type 0x00 then has only three colour bytes.
    stream_over s(cut);
    flash::swf_define_morph_shape m;
    flash::read_define_morph_shape(&s.in, tag, no_limit, &m);
    EXPECT_EQ(m.fill_count, 0xFFFF);
    // The cut style is kept as the one entry, and reading stops there instead of attempting the
    // rest of the count.
    EXPECT_EQ(m.fills.size(), 1u);
    EXPECT_TRUE(m.lines.empty());
    // The reader consumes the whole cut body and nothing beyond it.
    EXPECT_EQ(s.in.get_position(), static_cast<int>(cut.size()));
}

}  // namespace
