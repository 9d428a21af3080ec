// Shapes made of their SHAPE / SHAPEWITHSTYLE records: style groups and paths from the style
// changes and edges.
#include "flash/base/log.h"
#include "flash/shape/shape_character_def.h"
#include "flash/swf/shape_records.h"

namespace flash {

namespace {

// The path-making state that moves along the records.
struct path_builder {
    // Points at the shape's own path array; finished paths are appended to it.
    array<path>* paths;
    path current;
    float pen_x = 0.0f;
    float pen_y = 0.0f;
    int fill_base = 0;
    // Style counts before the latest new-styles group, so that group's indices land after the
    // earlier groups' styles.
    int line_base = 0;

    // Closes the current run when it has edges, so the next edge starts a new path.
    bool flush() {
        // With no edges nothing is pushed, and the current path keeps its styles and start point.
        if (current.is_empty()) return false;
        paths->push_back(current);
        current.m_edges.clear();
        return true;
    }
    void flush_at_pen() {
        // Only a path that was actually closed moves its start point to the pen; an empty one
        // keeps its start, such as a preceding move-to point.
        if (!flush()) return;
        current.m_ax = pen_x;
        current.m_ay = pen_y;
    }
    // Stored indices count from 1 within their group.
    static int style_index(uint32_t stored, int base) {
        const int index = static_cast<int>(stored);
        // A stored 2 with base 3 gives 5. A stored 0 means no style and stays 0.
        return index > 0 ? index + base : index;
    }
    void add_edge(float cx, float cy, float ax, float ay) {
        current.m_edges.push_back(edge(cx, cy, ax, ay));
        // The pen follows each edge's anchor, because the next edge's deltas are relative to it.
        pen_x = current.m_edges[current.m_edges.size() - 1].m_ax;
        pen_y = current.m_edges[current.m_edges.size() - 1].m_ay;
    }
    void add_edge(const swf_shape_record& record) {
        if (record.kind == swf_shape_record::curved_edge) {
            // The control point is relative to the pen and the anchor is relative to the control
            // point. Pen (100, 0) with deltas (10, 5) and (10, -5) gives control (110, 5) and
            // anchor (120, 0).
            const float cx = pen_x + static_cast<float>(record.control_dx);
            const float cy = pen_y + static_cast<float>(record.control_dy);
            add_edge(cx, cy, cx + static_cast<float>(record.anchor_dx), cy + static_cast<float>(record.anchor_dy));
            return;
        }
        const float ax = pen_x + static_cast<float>(record.anchor_dx);
        const float ay = pen_y + static_cast<float>(record.anchor_dy);
        // A straight edge is stored as a curve whose control point equals its anchor.
        add_edge(ax, ay, ax, ay);
    }
};

}  // namespace

void shape_character_def::read(swf_stream* in, int tag_type, bool with_style) {
    if (with_style) {
        swf_shape_head head;
        read_shape_head(in, tag_type, &head);
        m_bound.set(head.bound);
        if (tag_type == TAG_DEFINE_SHAPE4) {
            m_edge_bound.set(head.edge_bound);
            m_uses_nonscaling_strokes = head.uses_nonscaling_strokes;
            m_uses_scaling_strokes = head.uses_scaling_strokes;
        }
        swf_style_group styles;
        read_style_group(in, tag_type, style_room(), &styles);
        if (!add_styles(styles)) return;
    }

    // The reader is limited to the styles still left, so new-style groups inside the records
    // cannot push the shape past max_styles.
    swf_shape_record_reader reader(in, tag_type, max_edges, style_room());
    reader.read_index_bits();
    if (get_verbose_parse())
        log_msg("  shape_character read: nfillbits = %d, nlinebits = %d\n", reader.fill_bits(), reader.line_bits());
    path_builder r{&m_paths, path()};
    swf_shape_record record;
    while (reader.next(&record)) {
        if (record.kind != swf_shape_record::style_change) {
            r.add_edge(record);
            continue;
        }
        if (record.has_move_to) {
            // Move-to coordinates are absolute and start a fresh path at that point.
            r.flush();
            r.pen_x = static_cast<float>(record.move_x);
            r.pen_y = static_cast<float>(record.move_y);
            r.current.m_ax = r.pen_x;
            r.current.m_ay = r.pen_y;
        }
        if (record.has_fill0) {
            // A style change in mid-run closes the edges drawn under the old styles and starts a
            // new path at the pen.
            r.flush_at_pen();
            r.current.m_fill0 = path_builder::style_index(record.fill0, r.fill_base);
        }
        if (record.has_fill1) {
            r.flush_at_pen();
            r.current.m_fill1 = path_builder::style_index(record.fill1, r.fill_base);
        }
        if (record.has_line) {
            r.flush_at_pen();
            r.current.m_line = path_builder::style_index(record.line, r.line_base);
        }
        if (record.has_new_styles) {
            if (get_verbose_parse()) log_msg("  shape_character read: more fill styles\n");
            // Styles are reset to -1 only when a path was actually closed.
            if (r.flush()) {
                r.current.m_fill0 = -1;
                r.current.m_fill1 = -1;
                r.current.m_line = -1;
            }
            // An empty path marked m_new_shape separates this style group's paths from the earlier
            // ones.
            path separator;
            separator.m_new_shape = true;
            m_paths.push_back(separator);
            // Bases are taken before add_styles appends, so they count only the earlier groups.
            r.fill_base = m_fill_styles.size();
            r.line_base = m_line_styles.size();
            if (!add_styles(record.new_styles)) return;
        }
    }
    switch (reader.end()) {
    case swf_shape_end::past_tag_end:
        log_error("error: shape_character_def::read(): shape records run past the tag end\n");
        // The path in progress is kept along with the earlier ones.
        r.flush();
        return;
    case swf_shape_end::too_many_edges:
        log_error("error: shape_character_def::read(): the shape holds more than %d edges; it is not drawn\n",
                  max_edges);
        // Past the edge limit, the whole shape is dropped, including the paths already read.
        refuse();
        return;
    default:
        r.flush();
        return;
    }
}

// For example, 16384 - 100 fills - 20 lines leaves 16264.
int shape_character_def::style_room() const { return max_styles - m_fill_styles.size() - m_line_styles.size(); }

bool shape_character_def::add_styles(const swf_style_group& group) {
    if (add_fill_styles(&m_fill_styles, group.fills) && add_line_styles(&m_line_styles, group.lines)) return true;
    log_error("error: shape_character_def::read(): the shape holds more than %d styles; it is not drawn\n", max_styles);
    refuse();
    return false;
}

void shape_character_def::copy_from(const shape_character_def& other) {
    // Copying itself would drop its own cached meshes while the outline stays the same.
    if (&other == this) return;
    m_fill_styles = other.m_fill_styles;
    m_line_styles = other.m_line_styles;
    m_paths = other.m_paths;
    m_bound = other.m_bound;
    m_edge_bound = other.m_edge_bound;
    m_uses_nonscaling_strokes = other.m_uses_nonscaling_strokes;
    m_uses_scaling_strokes = other.m_uses_scaling_strokes;
    m_over_limit = other.m_over_limit;
    invalidate_cache();
}

bool shape_character_def::point_test_local(float x, float y) const {
    // The inclusive bound check rejects points outside before any path is tested.
    if (!m_bound.point_test(x, y)) return false;
    for (int i = 0; i < m_paths.size(); ++i) {
        if (m_paths[i].point_test(x, y)) return true;
    }
    return false;
}

}  // namespace flash
