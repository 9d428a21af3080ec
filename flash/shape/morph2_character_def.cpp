// Morph shapes made of their records, and the shape in between their two ends.
#include "flash/shape/morph2_character_def.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flash/base/log.h"
#include "flash/swf/morph_records.h"

namespace flash {

namespace {

void log_morph_color(const char* which, const rgba& c) {
    log_msg("%s", which);
    log_msg("rgba: %d %d %d %d\n", c.m_r, c.m_g, c.m_b, c.m_a);
}

// A ratio from a script or a tag may be anything; outside 0..1 the in-between is no longer
// between the ends, and NaN would spread into every coordinate.
float clamp_ratio(float t) {
    // Only NaN fails t == t; std::clamp would pass a NaN through unchanged.
    if (!(t == t)) return 0.0f;
    return std::clamp(t, 0.0f, 1.0f);
}

// The difference is taken in double so b - a cannot overflow float for far-apart coordinates. For
// example, a = 0, b = 10, t = 0.25 gives 2.5.
float lerp(float a, float b, float t) { return finite_or_zero(a + t * (static_cast<double>(b) - a)); }

// Totals edges over every path; style-group separators hold no edges and add nothing.
int edge_count(const array<path>& paths) {
    int total = 0;
    for (int i = 0; i < paths.size(); ++i) total += paths[i].m_edges.size();
    return total;
}

// The end outline's edges as one sequence running across its paths.
struct end_edge_walk {
    // Held by reference, so the walk must not outlive the end shape's path array.
    const array<path>& paths;
    int path_index = 0;
    int edge_index = 0;

    // Skips ended (and empty) paths; false when no edge is left.
    bool settle() {
        // After this loop the indices name the next unread edge, and current_path() is the path
        // that holds it.
        while (path_index < paths.size() && edge_index >= paths[path_index].m_edges.size()) {
            ++path_index;
            edge_index = 0;
        }
        return path_index < paths.size();
    }
    const path& current_path() const { return paths[path_index]; }
    // Valid only after settle() returned true; it consumes the edge.
    const edge& next_edge() { return paths[path_index].m_edges[edge_index++]; }
};

void set_morph_fill_style(const swf_morph_fill_style& record, fill_style* start, fill_style* end) {
    // Both ends always share the start record's fill type.
    const int type = record.type;
    start->m_type = type;
    end->m_type = type;
    if (get_verbose_parse()) log_msg("morph fill style type = 0x%X\n", type);

    if (type == fill_solid) {
        start->m_color.set(record.start_color);
        end->m_color.set(record.end_color);
        if (get_verbose_parse()) {
            log_morph_color("morph fill style begin color: ", start->m_color);
            log_morph_color("morph fill style end color: ", end->m_color);
        }
        return;
    }
    // is_gradient() is asked of start only after its m_type was set above.
    if (start->is_gradient() || type == fill_focal_gradient) {
        const int count = record.gradient_count;
        if (get_verbose_parse()) log_msg("morph fsr: num_gradients = %d\n", count);
        // Focal gradients are read so the styles after them start in the right place, but not
        // drawn.
        if (type == fill_focal_gradient) return;
        // kept is false when either resize reports false. The stops are then not copied and
        // m_color is not taken from them, but the matrices below are still set.
        const bool kept = start->m_gradients.resize(count) && end->m_gradients.resize(count);
        const int read = static_cast<int>(record.gradients.size());
        for (int i = 0; kept && i < read; ++i) {
            start->m_gradients[i].m_ratio = record.gradients[i].start.ratio;
            start->m_gradients[i].m_color.set(record.gradients[i].start.color);
            end->m_gradients[i].m_ratio = record.gradients[i].end.ratio;
            end->m_gradients[i].m_color.set(record.gradients[i].end.color);
        }
        matrix start_matrix;
        start_matrix.set(record.start_matrix);
        matrix end_matrix;
        end_matrix.set(record.end_matrix);
        start->set_gradient_matrix(start_matrix);
        end->set_gradient_matrix(end_matrix);
        // The first stop's colour doubles as the style's plain colour.
        if (kept && count > 0) {
            start->m_color = start->m_gradients[0].m_color;
            end->m_color = end->m_gradients[0].m_color;
        }
        return;
    }
    if (start->is_bitmap()) {
        if (get_verbose_parse()) log_msg("morph fsr bitmap_char = %d\n", record.bitmap_id);
        start->m_bitmap_id = record.bitmap_id;
        end->m_bitmap_id = record.bitmap_id;
        matrix start_matrix;
        start_matrix.set(record.start_matrix);
        matrix end_matrix;
        end_matrix.set(record.end_matrix);
        // Bitmap styles hold the inverse of the record's matrix, unlike gradients, which are given
        // the matrix as read.
        start->m_bitmap_matrix.set_inverse(start_matrix);
        end->m_bitmap_matrix.set_inverse(end_matrix);
    }
    // Any other type carries nothing more.
}

void set_morph_line_style(const swf_morph_line_style& record, line_style* start, line_style* end) {
    start->m_width = record.start_width;
    end->m_width = record.end_width;
    // The nested fill is still passed through set_morph_fill_style, and its result is thrown away.
    // The line colours keep rgba's default white.
    if (record.has_fill) {
        // The stroke's fill is not drawn; lines with one stay white.
        fill_style discarded_start;
        fill_style discarded_end;
        set_morph_fill_style(record.fill, &discarded_start, &discarded_end);
        return;
    }
    start->m_color.set(record.start_color);
    end->m_color.set(record.end_color);
}

}  // namespace

morph2_character_def::morph2_character_def()
    : m_start(new end_shape), m_end(new end_shape), m_shape_ratio(std::numeric_limits<float>::quiet_NaN()) {}

morph2_character_def::~morph2_character_def() = default;

void morph2_character_def::read(swf_stream* in, int tag_type) {
    swf_define_morph_shape head;
    read_define_morph_shape(in, tag_type, max_styles, &head);
    m_start->bound().set(head.start_bound);
    m_end->bound().set(head.end_bound);
    // Only DefineMorphShape2 carries stroke flags; the other tag leaves them false.
    if (tag_type == TAG_DEFINE_MORPH_SHAPE2) {
        m_uses_nonscaling_strokes = head.uses_nonscaling_strokes;
        m_uses_scaling_strokes = head.uses_scaling_strokes;
    }
    m_end_edges_offset = head.end_edges_offset;

    // Style limits are checked before any style is stored, so a refused morph holds none.
    if (head.fills_over_limit) return refuse_styles();
    for (const swf_morph_fill_style& record : head.fills) {
        fill_style start;
        fill_style end;
        set_morph_fill_style(record, &start, &end);
        m_start->fills().push_back(start);
        m_end->fills().push_back(end);
    }
    if (head.lines_over_limit) return refuse_styles();
    for (const swf_morph_line_style& record : head.lines) {
        line_style start;
        line_style end;
        set_morph_line_style(record, &start, &end);
        m_start->lines().push_back(start);
        m_end->lines().push_back(end);
    }

    // Each outline's reader starts byte-aligned.
    m_start->read(in, tag_type, false);
    // The end outline is read only when the start stayed within its limits.
    if (!m_start->is_over_limit()) m_end->read(in, tag_type, false);
    if (m_start->is_over_limit() || m_end->is_over_limit()) {
        m_start->refuse();
        m_end->refuse();
        refuse();
        return;
    }

    // Edges are paired by their order across all paths, not path by path, so only the totals must
    // agree.
    m_edges_match = edge_count(m_start->get_paths()) == edge_count(m_end->get_paths());
    if (!m_edges_match)
        log_error("error: morph2_character_def::read(): the start shape has %d edges and the end shape %d; "
                  "drawing the start shape\n",
                  edge_count(m_start->get_paths()), edge_count(m_end->get_paths()));
    // The in-between arrays need their slots before set_ratio writes into them.
    size_in_between();
    // Bounded and hit-tested as its start shape until a ratio is displayed.
    set_ratio(0.0f);
}

void morph2_character_def::refuse_styles() {
    log_error("error: morph2_character_def::read(): the morph holds more than %d styles; it is not drawn\n", max_styles);
    m_start->refuse();
    m_end->refuse();
    refuse();
}

void morph2_character_def::size_in_between() {
    const array<fill_style>& fills = m_start->get_fill_styles();
    m_fill_styles.resize(fills.size());
    for (int i = 0; i < fills.size() && i < m_fill_styles.size(); ++i) {
        // A gradient array that cannot take its size is emptied instead.
        if (!m_fill_styles[i].m_gradients.resize(fills[i].m_gradients.size())) m_fill_styles[i].m_gradients.clear();
    }
    m_line_styles.resize(m_start->get_line_styles().size());
    const array<path>& paths = m_start->get_paths();
    m_paths.resize(paths.size());
    for (int i = 0; i < paths.size() && i < m_paths.size(); ++i) {
        if (!m_paths[i].m_edges.resize(paths[i].m_edges.size())) m_paths[i].m_edges.clear();
    }
}

void morph2_character_def::set_ratio(float ratio) {
    // Outlines that do not pair up cannot be blended: the start shape stands for every ratio.
    const float t = m_edges_match ? clamp_ratio(ratio) : 0.0f;
    // A repeated ratio leaves the arrays as they are, so repeated calls are cheap.
    if (t == m_shape_ratio) return;
    m_shape_ratio = t;

    m_bound.set_lerp(m_start->get_bound(), m_end->get_bound(), t);

    const array<fill_style>& start_fills = m_start->get_fill_styles();
    const array<fill_style>& end_fills = m_end->get_fill_styles();
    for (int i = 0; i < m_fill_styles.size() && i < start_fills.size() && i < end_fills.size(); ++i)
        m_fill_styles[i].set_lerp(start_fills[i], end_fills[i], t);

    const array<line_style>& start_lines = m_start->get_line_styles();
    const array<line_style>& end_lines = m_end->get_line_styles();
    for (int i = 0; i < m_line_styles.size() && i < start_lines.size() && i < end_lines.size(); ++i) {
        // Widths are blended in float and rounded by adding 0.5 and truncating. For example, 20 to
        // 40 at t = 0.33 gives 26.6, then 27.1, then 27.
        const float width = start_lines[i].m_width + t * (static_cast<float>(end_lines[i].m_width) - start_lines[i].m_width);
        m_line_styles[i].m_width = static_cast<uint16_t>(width + 0.5f);
        m_line_styles[i].m_color.set_lerp(start_lines[i].m_color, end_lines[i].m_color, t);
    }

    const array<path>& start_paths = m_start->get_paths();
    end_edge_walk walk{m_end->get_paths()};
    for (int i = 0; i < m_paths.size() && i < start_paths.size(); ++i) {
        const path& s = start_paths[i];
        path& p = m_paths[i];
        // The in-between outline runs the other way round, so its fill sides trade places.
        p.m_fill0 = s.m_fill1;
        p.m_fill1 = s.m_fill0;
        p.m_line = s.m_line;
        // The start path's anchor is blended with the end path that holds the next unconsumed
        // edge, skipping end paths without edges.
        const bool has_end = m_edges_match && walk.settle();
        p.m_ax = has_end ? lerp(s.m_ax, walk.current_path().m_ax, t) : s.m_ax;
        p.m_ay = has_end ? lerp(s.m_ay, walk.current_path().m_ay, t) : s.m_ay;
        for (int j = 0; j < p.m_edges.size() && j < s.m_edges.size(); ++j) {
            const edge& a = s.m_edges[j];
            // Without pairing, or once the end edges run out, the start edge is copied unchanged.
            if (!m_edges_match || !walk.settle()) {
                p.m_edges[j] = a;
                continue;
            }
            const edge& b = walk.next_edge();
            // Both the control point and the anchor move along the same ratio.
            p.m_edges[j] = edge(lerp(a.m_cx, b.m_cx, t), lerp(a.m_cy, b.m_cy, t), lerp(a.m_ax, b.m_ax, t),
                                lerp(a.m_ay, b.m_ay, t));
        }
    }
}

const mesh_set* morph2_character_def::get_ratio_mesh_set(float ratio, float error_tolerance) {
    // !(x > 0) rejects zero, negatives and NaN; isfinite rejects infinity. A refused morph gives
    // null as well.
    if (!(error_tolerance > 0.0f) || !std::isfinite(error_tolerance) || is_over_limit()) return nullptr;
    const float t = clamp_ratio(ratio);
    set_ratio(t);
    // The kept mesh is rebuilt only when the ratio changes, whatever the tolerance.
    if (!m_mesh || t != m_last_ratio) {
        m_mesh.reset();
        m_last_ratio = t;
        // The mesh set is built from this object's in-between arrays, which set_ratio(t) just
        // filled.
        m_mesh = std::make_unique<mesh_set>(this, error_tolerance);
        // After a refusal, is_over_limit() makes every later call return null before any rebuild.
        if (refuse_if_over_limit(*m_mesh)) m_mesh.reset();
    }
    return m_mesh.get();
}

}  // namespace flash
