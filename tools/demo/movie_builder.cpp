#include "tools/demo/movie_builder.h"

#include <algorithm>
#include <cmath>

#include "tools/demo/pixel_font.h"
#include "tools/swfwriter/movie_writer.h"
#include "tools/swfwriter/shape.h"

namespace demo {

namespace {

constexpr int kTwips = 20;
constexpr int kSwfVersion = 8;
constexpr uint8_t kActionStop = 0x07;
constexpr uint8_t kActionGotoFrame = 0x81;

swf::Rgba rgba(uint32_t argb) {
    return {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
            static_cast<uint8_t>(argb >> 24)};
}

swf::Bytes stopAction() { return {kActionStop, 0}; }
// Goes to a frame (counted from 0) and stops there, as gotoAndStop does.
swf::Bytes gotoAction(int frame) {
    return {kActionGotoFrame, 2, 0, static_cast<uint8_t>(frame), static_cast<uint8_t>(frame >> 8),
            kActionStop,      0};
}

swf::Matrix placement(const Clip& c, int x, int y) {
    return c.scaleY == 1 ? swf::Matrix::translation(x * kTwips, y * kTwips)
                         : swf::Matrix::scaling(1.0, c.scaleY, x * kTwips, y * kTwips);
}

// A defined clip: its character and where and when it stands.
struct Defined {
    uint16_t id = 0;
    const Clip* clip = nullptr;
};

uint16_t boxShape(swf::TagWriter& w, int x, int y, int width, int height, uint32_t color) {
    return w.define_shape(swf::filled_rect(x * kTwips, y * kTwips, width * kTwips, height * kTwips, rgba(color)));
}

uint16_t define(swf::MovieWriter& w, const Clip& c);

constexpr int kEllipseSteps = 24;

// The outline of one shape of art, in twips; a text gives one rectangle per run of set pixels.
void artPath(const Art& a, swf::ShapePath& path) {
    switch (a.form) {
        case Art::Form::Rect: path.rect(a.x * kTwips, a.y * kTwips, a.w * kTwips, a.h * kTwips); break;
        case Art::Form::Ellipse: {
            std::vector<swf::Point> points;
            const double cx = (a.x + a.w / 2.0) * kTwips, cy = (a.y + a.h / 2.0) * kTwips;
            for (int i = 0; i < kEllipseSteps; ++i) {
                const double t = 2 * M_PI * i / kEllipseSteps;
                points.push_back({static_cast<int32_t>(std::lround(cx + std::cos(t) * a.w * kTwips / 2.0)),
                                  static_cast<int32_t>(std::lround(cy + std::sin(t) * a.h * kTwips / 2.0))});
            }
            path.polygon(points);
            break;
        }
        case Art::Form::Polygon: {
            std::vector<swf::Point> points;
            for (const auto& [x, y] : a.points) points.push_back({x * kTwips, y * kTwips});
            long long twiceArea = 0;
            for (size_t i = 0; i < points.size(); ++i) {
                const swf::Point& p = points[i];
                const swf::Point& q = points[(i + 1) % points.size()];
                twiceArea += static_cast<long long>(p.x) * q.y - static_cast<long long>(q.x) * p.y;
            }
            if (twiceArea < 0) std::reverse(points.begin(), points.end());
            path.polygon(points);
            break;
        }
        case Art::Form::Text: {
            const int scale = a.w > 0 ? a.w : 1;
            int left = a.x;
            for (char c : a.text) {
                const std::vector<uint8_t> rows = glyphRows(static_cast<char16_t>(static_cast<unsigned char>(c)));
                for (int gy = 0; gy < kGlyphHeight; ++gy)
                    for (int gx = 0; gx < kGlyphWidth;) {
                        if (!(rows[gy] & (0x10 >> gx))) {
                            ++gx;
                            continue;
                        }
                        int run = 0;
                        while (gx + run < kGlyphWidth && (rows[gy] & (0x10 >> (gx + run)))) ++run;
                        path.rect((left + gx * scale) * kTwips, (a.y + gy * scale) * kTwips, run * scale * kTwips,
                                  scale * kTwips);
                        gx += run;
                    }
                left += (kGlyphWidth + 1) * scale;
            }
            break;
        }
    }
}

uint16_t artShape(swf::TagWriter& w, const Art& a) {
    swf::Shape s;
    if (a.fill) s.fills.push_back(swf::FillStyle::solid(rgba(a.fill)));
    if (a.outline) s.lines.push_back(swf::LineStyle::solid(kTwips, rgba(a.outline)));
    // Every outline runs the way the box's does (clockwise on the screen), the fill on the side
    // the box keeps it, and the line along it.
    if (a.fill) s.path.fill0(1);
    if (a.outline) s.path.line(1);
    artPath(a, s.path);
    // The bounds are the outline's own: a line along a clip's edge leaves the clip's size as
    // its box gives it.
    s.bounds = s.path.bounds();
    return w.define_shape(s);
}

// A clip's art on its own timeline: each shape of the art at its depth (from 2, over the box at
// 1), on the frames it shows on, so that a goto of the clip shows that frame's art.
struct ArtShapes {
    std::vector<uint16_t> ids;
    const std::vector<Art>* art = nullptr;
    uint16_t depthOf(size_t i) const { return static_cast<uint16_t>(2 + i); }
    size_t size() const { return ids.size(); }
};

ArtShapes defineArt(swf::TagWriter& w, const Clip& c) {
    ArtShapes shapes;
    shapes.art = &c.art;
    for (const Art& a : c.art) shapes.ids.push_back(artShape(w, a));
    return shapes;
}

// Frame by frame: the box at depth 1, the art over it, the children over that (from the depth after
// the art's, unless a child has its own) on the frames they stand on, labels and stop actions.
// `frames` of the timeline; `box` the shape (0 for none).
void timeline(swf::TagWriter& t, int frames, uint16_t box, const ArtShapes& art,
              const std::vector<Defined>& children, const std::vector<Label>& labels, bool stopAtStart,
              bool stopAtEnd) {
    if (box) t.place_object2(swf::PlaceObject::place(1, box));
    const auto depthOf = [&](size_t i) {
        return static_cast<uint16_t>(children[i].clip->depth ? children[i].clip->depth : 2 + art.size() + i);
    };
    const auto lastOf = [&](const Clip& c) { return c.lastFrame < 0 ? frames - 1 : c.lastFrame; };
    // Whether another clip takes the depth on frame f.
    const auto takenOn = [&](uint16_t depth, int f) {
        for (size_t i = 0; i < children.size(); ++i)
            if (depthOf(i) == depth && children[i].clip->firstFrame == f) return true;
        return false;
    };
    for (int f = 0; f < frames; ++f) {
        for (size_t i = 0; i < art.size(); ++i) {
            const Art& a = (*art.art)[i];
            if (a.frame >= 0 && a.frame + a.frameCount == f) t.remove_object2(art.depthOf(i));
        }
        for (size_t i = 0; i < art.size(); ++i) {
            const Art& a = (*art.art)[i];
            if ((a.frame < 0 && f == 0) || a.frame == f)
                t.place_object2(swf::PlaceObject::place(art.depthOf(i), art.ids[i]));
        }
        for (size_t i = 0; i < children.size(); ++i) {
            const Clip& c = *children[i].clip;
            const uint16_t depth = depthOf(i);
            if (lastOf(c) + 1 == f && !takenOn(depth, f)) t.remove_object2(depth);
        }
        for (size_t i = 0; i < children.size(); ++i) {
            const Clip& c = *children[i].clip;
            const uint16_t depth = depthOf(i);
            if (c.firstFrame != f) continue;
            // A clip that follows another at its depth replaces it.
            bool follows = false;
            for (size_t k = 0; k < children.size(); ++k)
                follows = follows || (k != i && depthOf(k) == depth && lastOf(*children[k].clip) + 1 == f);
            swf::PlaceObject p = follows ? swf::PlaceObject::replace(depth, children[i].id)
                                         : swf::PlaceObject::place(depth, children[i].id);
            if (!c.name.empty()) p.name = c.name;
            p.matrix = placement(c, c.x, c.y);
            t.place_object2(p);
        }
        for (size_t i = 0; i < children.size(); ++i) {
            const Clip& c = *children[i].clip;
            const int step = f - c.firstFrame - 1;
            if (step < 0 || step >= static_cast<int>(c.moves.size()) || f > lastOf(c)) continue;
            swf::PlaceObject p = swf::PlaceObject::move_to(depthOf(i));
            p.matrix = placement(c, c.moves[step].first, c.moves[step].second);
            t.place_object2(p);
        }
        for (const Label& l : labels)
            if (l.frame == f) t.frame_label(l.name);
        if ((stopAtStart && f == 0) || (stopAtEnd && f == frames - 1)) t.do_action(stopAction());
        t.show_frame();
    }
}

std::vector<Defined> defineAll(swf::MovieWriter& w, const std::vector<Clip>& clips) {
    std::vector<Defined> out;
    for (const Clip& c : clips) out.push_back({define(w, c), &c});
    return out;
}

uint16_t define(swf::MovieWriter& w, const Clip& c) {
    switch (c.kind) {
        case Kind::Button: {
            swf::Button2 b;
            swf::ButtonRecord r;
            r.character_id = boxShape(w, c.ox, c.oy, c.w, c.h, c.color);
            b.records.push_back(r);
            if (c.gotoOnRelease >= 0) b.actions.push_back({swf::cond_release, gotoAction(c.gotoOnRelease)});
            return w.define_button2(b);
        }
        case Kind::Text: {
            swf::EditText t;
            t.bounds = {c.ox * kTwips, (c.ox + c.w) * kTwips, c.oy * kTwips, (c.oy + c.h) * kTwips};
            t.color = rgba(c.color);
            // Read-only fields take no mouse events of their own, so they never cover a clip the
            // game wired; the game's callback makes a wired one take them.
            t.read_only = !c.input;
            t.word_wrap = t.multiline = c.wrap;
            if (!c.text.empty()) t.initial_text = c.text;
            if (!c.font.empty()) t.variable_name = c.font;
            if (c.centredText) t.layout = swf::TextLayout{swf::align_center, 0, 0, 0, 0};
            return w.define_edit_text(t);
        }
        case Kind::Sprite: break;
    }
    const ArtShapes art = defineArt(w, c);
    const uint16_t box = c.w > 0 && c.h > 0 ? boxShape(w, c.ox, c.oy, c.w, c.h, c.color) : 0;
    const std::vector<Defined> children = defineAll(w, c.children);
    swf::SpriteWriter s = w.sprite();
    timeline(s, c.frames, box, art, children, c.labels, c.stopAtStart, c.stopAtEnd);
    s.end();
    return w.define_sprite(s);
}

}  // namespace

swf::Bytes buildMovie(const Movie& movie) {
    swf::MovieWriter w(kSwfVersion);
    w.frame_rect({0, movie.width * kTwips, 0, movie.height * kTwips});
    w.frame_rate(movie.fps);
    if (movie.background) w.set_background_color(rgba(movie.background));
    const uint16_t box = movie.background ? boxShape(w, 0, 0, movie.width, movie.height, movie.background) : 0;
    const std::vector<Defined> clips = defineAll(w, movie.clips);
    timeline(w, movie.frames, box, ArtShapes{}, clips, movie.labels, false, movie.stopAtEnd);
    w.end();
    return w.finish_fws();
}

}  // namespace demo
