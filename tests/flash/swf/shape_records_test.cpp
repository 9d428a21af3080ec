// The shape records from bodies the test writer makes: DefineShape4's head, the outline of
// moves, style indices, the three straight-edge forms and curves walked back to the points
// written, a new style group with its index widths, and the ends: the end record, the edge and
// style limits, and a body cut short.
#include "flash/swf/shape_records.h"

#include <gtest/gtest.h>

#include "flash/swf/tag_codes.h"
#include "swf_bytes.h"
#include "swf_fixture.h"
#include "tools/swfwriter/shape.h"

namespace {

using namespace swftest;

// A DefineShape body after its id.
bytes shape_body(const swf::Shape& shape, int tag) {
    const bytes body = swf::define_shape_body(1, shape, static_cast<uint16_t>(tag));
    return bytes(body.begin() + 2, body.end());
}

struct walked {
    flash::swf_shape_head head;
    flash::swf_style_group styles;
    std::vector<flash::swf_shape_record> records;
    flash::swf_shape_end end = flash::swf_shape_end::reading;
    int fill_bits = 0;
    int position = 0;
};

walked walk(const bytes& body, int tag, int max_edges = no_limit, int style_room = no_limit) {
    stream_over s(body);
    walked w;
    flash::read_shape_head(&s.in, tag, &w.head);
    flash::read_style_group(&s.in, tag, style_room, &w.styles);
    flash::swf_shape_record_reader reader(&s.in, tag, max_edges, style_room - w.styles.style_count());
    reader.read_index_bits();
    flash::swf_shape_record record;
    while (reader.next(&record)) {
        w.records.push_back(record);
        w.fill_bits = reader.fill_bits();
    }
    w.end = reader.end();
    w.position = s.in.get_position();
    return w;
}

swf::Shape sample_shape() {
    swf::Shape shape;
    shape.fills = {swf::FillStyle::solid({255, 0, 0, 255})};
    shape.lines = {swf::LineStyle::solid(20, {0, 0, 0, 255})};
    shape.path.move_to(100, 200)
        .fill1(1)
        .line(1)
        .line_to(300, 200)
        .line_to(300, 500)
        .line_to(100, 400)
        .curve_to(50, 300, 100, 200)
        .new_styles({swf::FillStyle::solid({1, 1, 1, 255}), swf::FillStyle::solid({2, 2, 2, 255}),
                     swf::FillStyle::solid({3, 3, 3, 255})},
                    {})
        .fill0(3)
        .move_to(-7, 0)
        .line_to(10, 10);
    return shape;
}

TEST(ShapeRecords, TheOutlineWalksBackToThePointsWritten) {
    const bytes body = shape_body(sample_shape(), flash::TAG_DEFINE_SHAPE3);
    const walked w = walk(body, flash::TAG_DEFINE_SHAPE3);
    ASSERT_EQ(w.end, flash::swf_shape_end::end_record);
    EXPECT_EQ(w.position, static_cast<int>(body.size()));
    ASSERT_EQ(w.styles.fills.styles.size(), 1u);
    ASSERT_EQ(w.styles.lines.styles.size(), 1u);

    std::vector<std::pair<int, int>> anchors;
    std::vector<std::pair<int, int>> moves;
    int x = 0;
    int y = 0;
    int curves = 0;
    std::vector<int> fill0;
    std::vector<int> fill1;
    std::vector<int> lines;
    int groups = 0;
    for (const flash::swf_shape_record& r : w.records) {
        if (r.kind == flash::swf_shape_record::style_change) {
            if (r.has_move_to) {
                x = r.move_x;
                y = r.move_y;
                moves.emplace_back(x, y);
            }
            if (r.has_fill0) fill0.push_back(static_cast<int>(r.fill0));
            if (r.has_fill1) fill1.push_back(static_cast<int>(r.fill1));
            if (r.has_line) lines.push_back(static_cast<int>(r.line));
            if (r.has_new_styles) {
                ++groups;
                EXPECT_EQ(r.new_styles.fills.styles.size(), 3u);
                EXPECT_EQ(r.new_styles.fills.styles[2].color.b, 3);
            }
            continue;
        }
        if (r.kind == flash::swf_shape_record::curved_edge) {
            ++curves;
            EXPECT_EQ(x + r.control_dx, 50);
            EXPECT_EQ(y + r.control_dy, 300);
            x += r.control_dx;
            y += r.control_dy;
        }
        x += r.anchor_dx;
        y += r.anchor_dy;
        anchors.emplace_back(x, y);
    }
    const std::vector<std::pair<int, int>> want_anchors = {
        {300, 200}, {300, 500}, {100, 400}, {100, 200}, {10, 10}};
    const std::vector<std::pair<int, int>> want_moves = {{100, 200}, {-7, 0}};
    EXPECT_EQ(anchors, want_anchors);
    EXPECT_EQ(moves, want_moves);
    EXPECT_EQ(curves, 1);
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(fill1, std::vector<int>{1});
    EXPECT_EQ(lines, std::vector<int>{1});
    // Index 3 needs two bits: the widths were read again after the new group.
    EXPECT_EQ(fill0, std::vector<int>{3});
    EXPECT_EQ(w.fill_bits, 2);
}

TEST(ShapeRecords, DefineShape4HeadHasTheEdgeBoundAndStrokeFlags) {
    swf::Shape shape = swf::filled_rect(10, 20, 30, 40, {1, 2, 3, 255});
    shape.bounds = swf::Rect{-5, 45, 15, 65};
    shape.edge_bounds = swf::Rect{10, 40, 20, 60};
    shape.stroke_flags = 0x02;
    const walked w = walk(shape_body(shape, flash::TAG_DEFINE_SHAPE4), flash::TAG_DEFINE_SHAPE4);
    EXPECT_EQ(w.head.bound.x_min, -5);
    EXPECT_EQ(w.head.bound.y_max, 65);
    EXPECT_EQ(w.head.edge_bound.x_max, 40);
    EXPECT_EQ(w.head.edge_bound.y_min, 20);
    EXPECT_TRUE(w.head.uses_nonscaling_strokes);
    EXPECT_FALSE(w.head.uses_scaling_strokes);
    EXPECT_EQ(w.end, flash::swf_shape_end::end_record);
}

TEST(ShapeRecords, LimitsAndACutBodyEndTheRecords) {
    const bytes body = shape_body(sample_shape(), flash::TAG_DEFINE_SHAPE3);
    // Four edges come before the new group of three styles, one after.
    struct Case {
        int max_edges;
        int style_room;
        flash::swf_shape_end end;
        int edges;
        bool last_over_room;
    };
    const Case cases[] = {
        {4, no_limit, flash::swf_shape_end::too_many_edges, 4, false},
        {5, no_limit, flash::swf_shape_end::end_record, 5, false},
        // The first group takes two of the room; the new one does not fit in the rest.
        {no_limit, 4, flash::swf_shape_end::too_many_styles, 4, true},
        {no_limit, 5, flash::swf_shape_end::end_record, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "edges " << c.max_edges << " room " << c.style_room);
        const walked w = walk(body, flash::TAG_DEFINE_SHAPE3, c.max_edges, c.style_room);
        EXPECT_EQ(w.end, c.end);
        int edges = 0;
        for (const flash::swf_shape_record& r : w.records)
            edges += r.kind != flash::swf_shape_record::style_change;
        EXPECT_EQ(edges, c.edges);
        ASSERT_FALSE(w.records.empty());
        EXPECT_EQ(w.records.back().new_styles.over_room(), c.last_over_room);
    }

    // Each group takes its share of the room: two groups of two do not fit in three.
    swf::Shape twice;
    twice.path.move_to(0, 0)
        .new_styles(std::vector<swf::FillStyle>(2), {})
        .line_to(5, 5)
        .new_styles(std::vector<swf::FillStyle>(2), {})
        .line_to(9, 9);
    for (int room : {3, 4}) {
        const walked w =
            walk(shape_body(twice, flash::TAG_DEFINE_SHAPE), flash::TAG_DEFINE_SHAPE, no_limit, room);
        EXPECT_EQ(w.end, room < 4 ? flash::swf_shape_end::too_many_styles : flash::swf_shape_end::end_record);
    }

    // Cut inside the records: the records stop at the tag's end, and so does the stream.
    const bytes cut(body.begin(), body.end() - 3);
    const walked w = walk(cut, flash::TAG_DEFINE_SHAPE3);
    EXPECT_EQ(w.end, flash::swf_shape_end::past_tag_end);
    EXPECT_EQ(w.position, static_cast<int>(cut.size()));
    EXPECT_LE(w.records.size(), cut.size() * 8);
}

}  // namespace
