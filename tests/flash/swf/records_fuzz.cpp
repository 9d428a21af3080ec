// The fuzz entry: arbitrary bytes read as the body of a display-list, button, shape, morph-shape,
// text, asset, sound-head, control or bitmap-head tag, without a player. The first byte picks the
// record (and the movie version), the rest is the tag's body. Every read must stay inside the
// body, and what comes back must be bounded by it. The gtest below runs the entry over bodies the
// test writer makes, their cuts and byte changes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "flash/base/bx_file.h"
#include "flash/base/log.h"
#include "flash/swf/asset_records.h"
#include "flash/swf/bitmap_records.h"
#include "flash/swf/button_records.h"
#include "flash/swf/control_records.h"
#include "flash/swf/display_list_records.h"
#include "flash/swf/morph_records.h"
#include "flash/swf/shape_records.h"
#include "flash/swf/swf_stream.h"
#include "flash/swf/text_records.h"
#include "tests/support/fuzz_target.h"

namespace swftest {

namespace {

// Registered as the log callback for each run, so the warnings readers emit about broken bodies
// print nothing; both arguments are ignored.
void quiet_log(bool, const char*) {}

// Caps the body the entry reads: a 70,000-byte input gives a body of 65,536 bytes, and the rest is
// never seen.
constexpr size_t max_input = 1 << 16;
// An action list cut by the tag's end reads zeros for at most one payload.
constexpr size_t max_zero_padding = 0x10000;

// One choice the first input byte can make: the tag type that selects the reader, the movie
// version handed to the place-object reader, and a sound format for stream blocks.
struct record_kind {
    int tag_type;
    int version;
    // Only one entry sets this; kind_of matches on it too, so the two stream-block entries get
    // separate kind bytes.
    int sound_format = 0;  // a stream block's, from its head
};
// Indexed by the first byte modulo the 36 entries, so 37 picks entry 1 (PlaceObject2 at version 5)
// and 255 picks entry 3. Keep the order: seeds() below writes kind bytes 0 to 14 as literals for
// the first fifteen entries.
constexpr record_kind kinds[] = {
    {flash::TAG_PLACE_OBJECT, 4},   {flash::TAG_PLACE_OBJECT2, 5},  {flash::TAG_PLACE_OBJECT2, 8},
    {flash::TAG_PLACE_OBJECT3, 8},  {flash::TAG_REMOVE_OBJECT, 8},  {flash::TAG_REMOVE_OBJECT2, 8},
    {flash::TAG_DEFINE_BUTTON, 8},  {flash::TAG_DEFINE_BUTTON2, 8}, {flash::TAG_DEFINE_BUTTON_SOUND, 8},
    // The shape tags.
    {flash::TAG_DEFINE_SHAPE, 8},   {flash::TAG_DEFINE_SHAPE2, 8},  {flash::TAG_DEFINE_SHAPE3, 8},
    {flash::TAG_DEFINE_SHAPE4, 8},  {flash::TAG_DEFINE_MORPH_SHAPE, 8}, {flash::TAG_DEFINE_MORPH_SHAPE2, 8},
    // Texts, assets and sounds, control tags, bitmap heads; TAG_PROTECT stands for a tag nobody
    // reads, whose rest is dumped.
    {flash::TAG_DEFINE_TEXT, 8}, {flash::TAG_DEFINE_TEXT2, 8}, {flash::TAG_DEFINE_EDIT_TEXT, 8},
    {flash::TAG_CSM_TEXT_SETTINGS, 8}, {flash::TAG_EXPORT_ASSETS, 8}, {flash::TAG_IMPORT_ASSETS, 8},
    {flash::TAG_SOUND_STREAM_HEAD, 8}, {flash::TAG_SOUND_STREAM_BLOCK, 8},
    {flash::TAG_SOUND_STREAM_BLOCK, 8, flash::swf_sound_format_mp3}, {flash::TAG_DEFINE_SOUND, 8},
    {flash::TAG_SYMBOL_CLASS, 9}, {flash::TAG_DEFINE_SCENE_AND_FRAME_LABEL_DATA, 9},
    {flash::TAG_ENABLE_DEBUGGER2, 8}, {flash::TAG_DO_ABC, 9}, {flash::TAG_DEFINE_SPRITE, 8},
    {flash::TAG_FRAME_LABEL, 8}, {flash::TAG_METADATA, 8}, {flash::TAG_SET_BACKGROUND_COLOR, 8},
    {flash::TAG_DEFINE_BITS_JPEG3, 8}, {flash::TAG_DEFINE_BITS_LOSSLESS2, 8}, {flash::TAG_PROTECT, 8},
};

// The shapes' limits as the engine sets them: what a record may make it hold.
constexpr int max_edges = 1 << 18;
// The whole style room one shape gets: read_style_group takes all of it, and the outline's later
// groups share what the first group leaves.
constexpr int max_styles = 1 << 14;
// A count past the tag keeps the one style the end cuts.
constexpr size_t cut_style = 1;
// Bound on the gradient records a shape-tag fill may hold after reading, whatever count the body
// claims.
constexpr size_t max_gradients = 15;
// The morph fills' bound, checked per fill together with the body size.
constexpr size_t max_morph_gradients = 255;

// Aborts instead of using a gtest assertion, so a broken bound is a crash under the fuzzer and
// also fails the gtest run below, which has no other check inside the entry.
void require(bool condition) {
    if (!condition) std::abort();
}

// A count read from the body can claim far more styles than its bytes hold. The vector may keep at
// most one more than the body's bytes, and never more than the count itself: a 10-byte body
// claiming 1000 styles may leave at most 11.
template <typename style>
void require_bounded(const flash::swf_style_array<style>& array, size_t bound) {
    require(array.styles.size() <= bound + cut_style && static_cast<int>(array.styles.size()) <= array.count);
}

// Gradients of a shape-tag fill; morph fills have their own overload further down.
void require_bounded(const flash::swf_fill_style& fill) { require(fill.gradients.size() <= max_gradients); }

// Checks both arrays against the body, then every fill, including the fill each line style
// carries.
void require_bounded(const flash::swf_style_group& group, size_t bound) {
    require_bounded(group.fills, bound);
    require_bounded(group.lines, bound);
    for (const flash::swf_fill_style& fill : group.fills.styles) require_bounded(fill);
    for (const flash::swf_line_style& line : group.lines.styles) require_bounded(line.fill);
}

// One SHAPE: every record takes bits of the body, and the limits hold.
void read_outline(flash::swf_stream* in, int tag_type, int style_room, size_t bound) {
    // The reader stops by itself at max_edges edges or when new groups need more than style_room.
    flash::swf_shape_record_reader reader(in, tag_type, max_edges, style_room);
    // Reads the fill and line index widths that sit between the style group and the first record;
    // next() is only called after this.
    reader.read_index_bits();
    flash::swf_shape_record record;
    size_t records = 0;
    size_t edges = 0;
    // next() returns false once the reader has stopped for any reason; the reason is read from
    // end() after the loop.
    while (reader.next(&record)) {
        ++records;
        // Every record that is not a style change is counted as an edge, straight or curved.
        if (record.kind != flash::swf_shape_record::style_change) ++edges;
        if (record.has_new_styles) require_bounded(record.new_styles, bound);
        // Each record takes at least one bit of the body, so a 4-byte body can give at most 32
        // records; the edge count must also stay within the limit handed to the reader.
        require(records <= bound * 8 && edges <= static_cast<size_t>(max_edges));
    }
    // Leaving the loop must come with a reason: the end record, a limit, or the tag's end.
    require(reader.end() != flash::swf_shape_end::reading);
}

// Reads a DefineShape body after its id: the head, the first style group, then the outline.
void read_shape(flash::swf_stream* in, int tag_type, size_t bound) {
    flash::swf_shape_head head;
    // The head's layout depends on tag_type, so the stream's position after it differs between the
    // shape tags.
    flash::read_shape_head(in, tag_type, &head);
    flash::swf_style_group styles;
    flash::read_style_group(in, tag_type, max_styles, &styles);
    require_bounded(styles, bound);
    // A first group over the room ends the shape with no outline. Otherwise the outline gets the
    // room left over: a group of 3 fills and 1 line leaves 16384 − 4 = 16380.
    if (!styles.over_room()) read_outline(in, tag_type, max_styles - styles.style_count(), bound);
}

// Gradient records take bytes, so a fill can hold no more of them than the body has bytes, and
// never more than 255.
void require_bounded(const flash::swf_morph_fill_style& fill, size_t bound) {
    require(fill.gradients.size() <= max_morph_gradients && fill.gradients.size() <= bound);
}

// Reads the head and both style arrays in one call, then the start and end outlines.
void read_morph(flash::swf_stream* in, int tag_type, size_t bound) {
    flash::swf_define_morph_shape m;
    flash::read_define_morph_shape(in, tag_type, max_styles, &m);
    // As with shapes, each array may keep one style beyond the body's bytes, the one the end cuts.
    require(m.fills.size() <= bound + cut_style && m.lines.size() <= bound + cut_style);
    // The two arrays together must fit the room passed to the reader.
    require(static_cast<int>(m.fills.size() + m.lines.size()) <= max_styles);
    for (const flash::swf_morph_fill_style& fill : m.fills) require_bounded(fill, bound);
    for (const flash::swf_morph_line_style& line : m.lines) require_bounded(line.fill, bound);
    // A count over the limit ends the tag here, with no outline read.
    if (m.fills_over_limit || m.lines_over_limit) return;
    // Both outlines get the same room; the start outline's new groups do not shrink the end
    // outline's room.
    const int room = max_styles - static_cast<int>(m.fills.size() + m.lines.size());
    read_outline(in, tag_type, room, bound);
    // Drops the bits left in the current byte, so the end outline starts at a byte boundary.
    in->align();
    read_outline(in, tag_type, room, bound);
}

// Texts, assets and sounds, control tags, bitmap heads: false for a kind not among them.
bool fuzz_asset_record(const record_kind& kind, flash::swf_stream* in, size_t bound) {
    switch (kind.tag_type) {
    case flash::TAG_DEFINE_TEXT:
    case flash::TAG_DEFINE_TEXT2: {
        flash::swf_define_text t;
        // Only the stream-position check after the switch applies to the text records.
        flash::read_define_text(in, kind.tag_type, &t);
        break;
    }
    case flash::TAG_DEFINE_EDIT_TEXT: {
        flash::swf_define_edit_text t;
        flash::read_define_edit_text(in, &t);
        // Each string's bytes come from the body, so their total cannot exceed it.
        require(static_cast<size_t>(t.variable_name.size() + t.initial_text.size()) <= bound);
        break;
    }
    case flash::TAG_CSM_TEXT_SETTINGS: {
        flash::swf_csm_text_settings c;
        flash::read_csm_text_settings(in, &c);
        break;
    }
    case flash::TAG_EXPORT_ASSETS: {
        flash::swf_export_assets e;
        flash::read_export_assets(in, &e);
        // The symbol list may not outgrow either the body or the count it was read under.
        require(e.symbols.size() <= bound && e.symbols.size() <= e.count);
        break;
    }
    case flash::TAG_IMPORT_ASSETS: {
        flash::swf_import_assets i;
        flash::read_import_assets(in, &i);
        require(i.symbols.size() <= bound && i.symbols.size() <= i.count);
        break;
    }
    case flash::TAG_SOUND_STREAM_HEAD: {
        flash::swf_sound_stream_head h;
        flash::read_sound_stream_head(in, &h);
        break;
    }
    case flash::TAG_SOUND_STREAM_BLOCK: {
        flash::swf_sound_stream_block b;
        flash::read_sound_stream_block(in, kind.sound_format, true, &b);
        // The block's data is copied from the body, so it cannot be longer than the body.
        require(b.data.size() <= bound);
        break;
    }
    case flash::TAG_DEFINE_SOUND: {
        flash::swf_define_sound_head h;
        flash::read_define_sound_head(in, &h);
        break;
    }
    case flash::TAG_SYMBOL_CLASS: {
        flash::swf_symbol_class c;
        flash::read_symbol_class(in, &c);
        require(c.entries.size() <= bound);
        break;
    }
    case flash::TAG_DEFINE_SCENE_AND_FRAME_LABEL_DATA: {
        flash::swf_scene_and_frame_labels r;
        flash::read_scene_and_frame_labels(in, &r);
        // Scenes and frame labels are checked together because both lists are read from the same
        // body.
        require(r.scenes.size() + r.frame_labels.size() <= bound);
        break;
    }
    case flash::TAG_ENABLE_DEBUGGER2: {
        flash::swf_enable_debugger d;
        // This reader also takes the tag type, here always TAG_ENABLE_DEBUGGER2.
        flash::read_enable_debugger(in, kind.tag_type, &d);
        break;
    }
    case flash::TAG_DO_ABC: {
        flash::swf_do_abc_head h;
        flash::read_do_abc_head(in, &h);
        break;
    }
    case flash::TAG_DEFINE_SPRITE: {
        flash::swf_define_sprite_head h;
        flash::read_define_sprite_head(in, &h);
        break;
    }
    case flash::TAG_FRAME_LABEL: {
        flash::swf_frame_label l;
        flash::read_frame_label(in, &l);
        break;
    }
    case flash::TAG_METADATA: {
        flash::swf_metadata m;
        flash::read_metadata(in, &m);
        break;
    }
    case flash::TAG_SET_BACKGROUND_COLOR: {
        flash::swf_set_background_color c;
        flash::read_set_background_color(in, &c);
        break;
    }
    case flash::TAG_DEFINE_BITS_JPEG3:
    case flash::TAG_DEFINE_BITS_LOSSLESS2: {
        flash::swf_bitmap_head h;
        flash::read_bitmap_head(in, kind.tag_type, &h);
        break;
    }
    case flash::TAG_PROTECT: {
        std::vector<uint8_t> rest;
        // Collects whatever the body still holds, which for this kind is the whole body.
        flash::read_tag_rest(in, &rest);
        require(rest.size() <= bound);
        break;
    }
    // Tag types handled in the entry's switch never reach this function.
    default:
        return false;
    }
    return true;
}

}  // namespace

// Kept outside the anonymous namespace so the gtest part below can name it; both the modulo and
// kind_of use it.
constexpr int record_kind_count = static_cast<int>(sizeof kinds / sizeof kinds[0]);

// Empty input reads nothing. A single byte picks a kind and hands its reader an empty body.
void fuzz_record_bytes(const uint8_t* data, size_t size) {
    if (size == 0) return;
    // Any byte value picks an entry, because the index wraps around the table.
    const record_kind kind = kinds[data[0] % record_kind_count];
    // The body is everything after the kind byte, up to max_input.
    const int body_size = static_cast<int>(size - 1 > max_input ? max_input : size - 1);
    // The previous callback is saved before quiet_log goes in, so the callback a caller had is
    // back after the run.
    const flash::log_callback previous = flash::get_log_callback();
    flash::register_log_callback(quiet_log);
    {
        // Reads body_size bytes starting just after the kind byte.
        flash::bx_file file(flash::memory_buffer, body_size, const_cast<uint8_t*>(data + 1));
        flash::swf_stream in(&file);
        // Marks the tag's end at the body's end, which is where the readers' past-the-end handling
        // stops them.
        in.set_stream_end(body_size);
        // Every size bound below is the body's byte count.
        const size_t bound = static_cast<size_t>(body_size);
        switch (kind.tag_type) {
        case flash::TAG_PLACE_OBJECT:
        case flash::TAG_PLACE_OBJECT2:
        case flash::TAG_PLACE_OBJECT3: {
            flash::swf_place_object p;
            // The version picks the clip-action event layout among the PlaceObject2 entries, which
            // appear at version 5 and at version 8.
            flash::read_place_object(&in, kind.tag_type, kind.version, &p);
            size_t action_bytes = 0;
            for (const flash::swf_clip_action& a : p.clip_actions) action_bytes += a.actions.size();
            // Both the number of clip actions and their summed action bytes must stay within the
            // body.
            require(p.clip_actions.size() <= bound && action_bytes <= bound);
            require(static_cast<size_t>(p.name.size()) <= bound);
            break;
        }
        case flash::TAG_REMOVE_OBJECT:
        case flash::TAG_REMOVE_OBJECT2: {
            flash::swf_remove_object r;
            flash::read_remove_object(&in, kind.tag_type, &r);
            break;
        }
        case flash::TAG_DEFINE_BUTTON:
        case flash::TAG_DEFINE_BUTTON2: {
            flash::swf_define_button b;
            flash::read_define_button(&in, kind.tag_type, &b);
            size_t action_bytes = 0;
            for (const flash::swf_button_action& a : b.actions) action_bytes += a.actions.size();
            // The action count may exceed the body's bytes by one.
            require(b.records.size() <= bound && b.actions.size() <= bound + 1);
            // The padding from a cut list is allowed on top: a 10-byte body may report up to 10 +
            // 65536 action bytes.
            require(action_bytes <= bound + max_zero_padding);
            break;
        }
        case flash::TAG_DEFINE_SHAPE:
        case flash::TAG_DEFINE_SHAPE2:
        case flash::TAG_DEFINE_SHAPE3:
        case flash::TAG_DEFINE_SHAPE4:
            read_shape(&in, kind.tag_type, bound);
            break;
        case flash::TAG_DEFINE_MORPH_SHAPE:
        case flash::TAG_DEFINE_MORPH_SHAPE2:
            read_morph(&in, kind.tag_type, bound);
            break;
        case flash::TAG_DEFINE_BUTTON_SOUND: {
            flash::swf_button_sounds sounds;
            flash::read_button_sounds(&in, &sounds);
            for (const flash::swf_button_sound& s : sounds.entries) {
                // Each sound's envelope points come from the body, so there cannot be more of them
                // than it has bytes.
                require(static_cast<size_t>(s.info.m_envelopes.size()) <= bound);
            }
            break;
        }
        default:
            // Everything else goes to fuzz_asset_record; a false from it aborts.
            require(fuzz_asset_record(kind, &in, bound));
            break;
        }
        // Whatever the reader did, the stream must end inside the body, never past its end.
        require(in.get_position() >= 0 && in.get_position() <= body_size);
    }
    // Restored only on a normal return; a failed require aborts before it.
    flash::register_log_callback(previous);
}

}  // namespace swftest

// Exposes the entry to the fuzz harness; the expression names data and size, which the macro's
// target provides.
TOV_FUZZ_TARGET(swftest::fuzz_record_bytes(data, size))

#ifndef TOV_FUZZ_MAIN
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "swf_bytes.h"
#include "tools/swfwriter/bitmaps.h"
#include "tools/swfwriter/buttons.h"
#include "tools/swfwriter/edit_text.h"
#include "tools/swfwriter/place_object.h"
#include "tools/swfwriter/shape.h"
#include "tools/swfwriter/sounds.h"
#include "tools/swfwriter/tag_codes.h"
#include "tools/swfwriter/tag_writer.h"

namespace {

using bytes = std::vector<uint8_t>;

// The entry's input: the kind byte, then the body.
bytes input(int kind, const bytes& body, size_t skip = 0) {
    // The kind byte first, then the body minus its first skip bytes; a skip of 2 drops the 16-bit
    // id the writer puts first.
    bytes out = {static_cast<uint8_t>(kind)};
    // skip must not exceed the body's size.
    out.insert(out.end(), body.begin() + static_cast<long>(skip), body.end());
    return out;
}

// A shape with a style of each kind the tag has, edges of each form and a second style group.
swf::Shape seed_shape(uint16_t tag) {
    // Two gradient records, used by every gradient fill in the seed.
    const std::vector<swf::GradientRecord> ramp = {{0, {255, 0, 0, 128}}, {255, {0, 0, 255, 255}}};
    swf::Shape shape;
    shape.fills = {swf::FillStyle::solid({1, 2, 3, 4}),
                   swf::FillStyle::linear(swf::Matrix::scaling(0.5, 0.5), ramp),
                   swf::FillStyle::bitmap(3, swf::Matrix::translation(5, 5))};
    swf::LineStyle line = swf::LineStyle::solid(40, {9, 9, 9, 255});
    // Only DefineShape4 gets the focal fill, the miter join, and a line style that carries its own
    // radial fill.
    if (tag == swf::tag_define_shape4) {
        shape.fills.push_back(swf::FillStyle::focal(swf::Matrix(), ramp, 0.25));
        line.join = swf::join_miter;
        swf::LineStyle filled = line;
        filled.fill = swf::FillStyle::radial(swf::Matrix(), ramp);
        shape.lines.push_back(filled);
    }
    shape.lines.push_back(line);
    // Style indices count from 1 within the current group, so fill1(2) names the linear fill.
    shape.path.move_to(0, 0).fill1(2).line(1).line_to(400, 0).line_to(400, 300);
    shape.path.line_to(0, 200).curve_to(-50, 100, 0, 0);
    // After the new group, fill0(1) names that group's single fill rather than the first group's
    // solid fill.
    shape.path.new_styles({swf::FillStyle::solid({7, 7, 7, 255})}, {line}).fill0(1).rect(10, 10, 50, 50);
    return shape;
}

// Three fill pairs and two line styles, the second line taking the radial pair as its fill.
swf::MorphShape seed_morph() {
    const std::vector<swf::GradientRecord> ramp = {{0, {255, 0, 0, 128}}, {255, {0, 0, 255, 255}}};
    swf::MorphShape m;
    const swf::FillStyle radial = swf::FillStyle::radial(swf::Matrix(), ramp);
    const swf::FillStyle bitmap = swf::FillStyle::bitmap(3, swf::Matrix());
    m.fills = {swf::MorphFillStyle{swf::FillStyle::solid({1, 2, 3, 4}), swf::FillStyle::solid({5, 6, 7, 8})},
               swf::MorphFillStyle{radial, radial}, swf::MorphFillStyle{bitmap, bitmap}};
    swf::MorphLineStyle line;
    line.style.join = swf::join_miter;
    swf::MorphLineStyle filled;
    filled.fill = m.fills[1];
    m.lines = {line, filled};
    // The end outline below repeats this order of line, curve, line with other points.
    m.start.move_to(0, 0).fill1(1).line(1).line_to(100, 0).curve_to(150, 50, 100, 100).line_to(0, 0);
    m.end.move_to(0, 0).line_to(200, 0).curve_to(250, 80, 200, 200).line_to(0, 0);
    return m;
}

// Well-formed bodies of each kind, by the test writer (button bodies without their id).
std::vector<bytes> seeds() {
    // One two-byte action list is shared by every clip and button action.
    const bytes stop_end = {0x07, 0x00};
    // Sets every optional PlaceObject2 field, so the reader walks each flagged branch.
    swf::PlaceObject full = swf::PlaceObject::place(3, 9);
    full.matrix = swf::Matrix::translation(100, -60);
    full.cxform = swf::CxForm();
    full.ratio = 7;
    full.name = "door";
    full.clip_depth = 4;
    full.clip_actions = swf::clip_actions({swf::clip_action(swf::event_load | swf::event_press, stop_end),
                                           swf::clip_action(swf::event_key_press, stop_end, 65)});
    // Adds a filter and a blend mode, which only the PlaceObject3 body carries.
    swf::PlaceObject third = full;
    third.filters = std::vector<swf::Filter>{swf::blur_filter(2, 2, 1)};
    third.blend_mode = 3;
    swf::PlaceObject1 first;
    first.character_id = 2;
    first.depth = 1;
    first.cxform = swf::CxForm();
    swf::ButtonRecord child;
    child.character_id = 4;
    child.filters = std::vector<swf::Filter>{swf::blur_filter(1, 1, 1)};
    child.blend_mode = 2;
    swf::Button2 button;
    button.records = {child, child};
    button.actions = {{swf::cond_press, stop_end}, {swf::cond_key_press(13), stop_end}};
    // Four state slots: slot 1 has loops and two envelope points, slot 2 a stop flag, and the
    // other two keep their defaults.
    std::array<swf::ButtonSound, 4> sounds{};
    sounds[1].sound_id = 7;
    sounds[1].info.loops = 3;
    sounds[1].info.envelope = std::vector<swf::EnvelopePoint>{{}, {}};
    sounds[2].sound_id = 8;
    sounds[2].info.stop = true;
    // Kind bytes 0 to 14 here match the first fifteen entries of kinds one for one.
    return {
        input(0, swf::place_object_body(first)),
        input(1, swf::place_object2_body(full, 5)),
        input(2, swf::place_object2_body(full, 8)),
        input(3, swf::place_object3_body(third, 8)),
        input(4, swf::remove_object_body(5, 9)),
        input(5, swf::remove_object2_body(9)),
        input(6, swf::define_button_body(1, {child}, stop_end), 2),
        input(7, swf::define_button2_body(1, button), 2),
        input(8, swf::define_button_sound_body(1, sounds), 2),
        // The shape tags (bodies without their id).
        input(9, swf::define_shape_body(1, seed_shape(swf::tag_define_shape), swf::tag_define_shape), 2),
        input(10, swf::define_shape_body(1, seed_shape(swf::tag_define_shape2), swf::tag_define_shape2), 2),
        input(11, swf::define_shape_body(1, seed_shape(swf::tag_define_shape3), swf::tag_define_shape3), 2),
        input(12, swf::define_shape_body(1, seed_shape(swf::tag_define_shape4), swf::tag_define_shape4), 2),
        input(13, swf::define_morph_shape_body(1, seed_morph(), swf::tag_define_morph_shape), 2),
        input(14, swf::define_morph_shape_body(1, seed_morph(), swf::tag_define_morph_shape2), 2),
    };
}

// The entry's kind byte for a tag type (and a stream block's sound format).
int kind_of(int tag_type, int sound_format = 0) {
    // Returns the first index whose tag type and sound format both match.
    for (int k = 0; k < swftest::record_kind_count; ++k) {
        if (swftest::kinds[k].tag_type == tag_type && swftest::kinds[k].sound_format == sound_format) return k;
    }
    // Records a failure but still returns 0, so the seed list is built and the test goes on.
    ADD_FAILURE() << "no fuzz kind for tag " << tag_type;
    return 0;
}

// The body of the one tag a writer holds.
bytes only_tag_body(const swf::TagWriter& w) {
    // Only the first tag in the writer is taken, and its body runs to the end of the buffer.
    const bytes& all = w.bytes();
    constexpr uint16_t long_length = 0x3F;
    // The low six bits of the record header's first byte hold the short length; all six set means
    // a 32-bit length follows, so the header is 6 bytes instead of 2.
    const size_t header = (all[0] & long_length) == long_length ? 6 : 2;
    return bytes(all.begin() + static_cast<long>(header), all.end());
}

// The text's bytes followed by a single zero byte.
bytes with_terminator(const char* text) {
    bytes out(text, text + std::char_traits<char>::length(text));
    out.push_back(0);
    return out;
}

// Well-formed bodies of the text, asset, sound-head, control and bitmap-head tags, by the test
// writer or by hand.
std::vector<bytes> asset_seeds() {
    using swftest::operator+;
    // The text body is written by hand after the id: rect, matrix, two width bytes, then raw
    // record bytes.
    swf::BitWriter text;
    text.u16(9);
    swf::write_rect(text, {0, 100, 0, 100});
    swf::write_matrix(text, swf::Matrix::translation(20, 40));
    text.u8(4);
    text.u8(4);
    for (uint8_t b : {0x8F, 1, 0, 1, 2, 3, 4, 0, 5, 0, 240, 0, 0x01, 0x55, 0}) text.u8(b);
    const bytes text_body = text.take();
    swf::EditText field;
    field.bounds = {0, 2000, 0, 400};
    field.font_id = 1;
    field.color = swf::Rgba{1, 2, 3, 4};
    field.max_length = 6;
    field.layout = swf::TextLayout{swf::align_center, 1, 2, 3, 4};
    field.variable_name = "v";
    field.initial_text = "hello";
    const bytes csm = {0x48, 0, 0, 1, 0, 0, 0, 2, 0, 0};
    swf::TagWriter exports(8);
    exports.export_assets({{1, "door"}, {2, "key"}});
    swf::TagWriter imports(8);
    imports.import_assets("lib.swf", {{30, "Panel"}, {31, "Dial"}});
    swf::TagWriter classes(9);
    classes.symbol_class({{0, "Main"}, {4, "Door"}});
    swf::StreamHead head;
    head.format = swf::sound_mp3;
    head.sample_count = 1152;
    head.latency_seek = 7;
    swf::Sound sound;
    sound.sample_count = 2;
    sound.data = {1, 2, 3, 4};
    // Built by hand from counts, terminated strings and raw bytes.
    const bytes scenes = bytes{1, 0} + with_terminator("A") + bytes{2, 0xAC, 0x02} + with_terminator("go") +
                         bytes{0} + with_terminator("end");
    const bytes lossless =
        swf::define_bits_lossless_body(3, swf::Image::filled(2, 2, swf::Rgba{9, 8, 7, 6}), swf::lossless_argb, true);
    // These seeds look their kind byte up with kind_of, so they do not depend on where the entries
    // sit in kinds.
    return {
        input(kind_of(flash::TAG_DEFINE_TEXT), text_body),
        input(kind_of(flash::TAG_DEFINE_TEXT2), text_body),
        input(kind_of(flash::TAG_DEFINE_EDIT_TEXT), swf::define_edit_text_body(2, field)),
        input(kind_of(flash::TAG_CSM_TEXT_SETTINGS), csm),
        input(kind_of(flash::TAG_EXPORT_ASSETS), only_tag_body(exports)),
        input(kind_of(flash::TAG_IMPORT_ASSETS), only_tag_body(imports)),
        input(kind_of(flash::TAG_SOUND_STREAM_HEAD), swf::sound_stream_head_body(head)),
        input(kind_of(flash::TAG_SOUND_STREAM_BLOCK), {1, 2, 3, 4, 5}),
        input(kind_of(flash::TAG_SOUND_STREAM_BLOCK, flash::swf_sound_format_mp3), {0x80, 4, 0, 0, 1, 2, 3}),
        input(kind_of(flash::TAG_DEFINE_SOUND), swf::define_sound_body(6, sound)),
        input(kind_of(flash::TAG_SYMBOL_CLASS), only_tag_body(classes)),
        input(kind_of(flash::TAG_DEFINE_SCENE_AND_FRAME_LABEL_DATA), scenes),
        input(kind_of(flash::TAG_ENABLE_DEBUGGER2), bytes{0, 0} + with_terminator("digest")),
        input(kind_of(flash::TAG_DO_ABC), bytes{1, 0, 0, 0} + with_terminator("frame1") + bytes{16, 0, 46, 0}),
        input(kind_of(flash::TAG_DEFINE_SPRITE), {17, 0, 3, 0, 1, 0}),
        input(kind_of(flash::TAG_FRAME_LABEL), with_terminator("start")),
        input(kind_of(flash::TAG_METADATA), with_terminator("<rdf/>")),
        input(kind_of(flash::TAG_SET_BACKGROUND_COLOR), {10, 20, 30}),
        input(kind_of(flash::TAG_DEFINE_BITS_JPEG3), swf::define_bits_jpeg3_body(5, {0xFF, 0xD8, 0xFF, 0xD9}, {1, 2})),
        input(kind_of(flash::TAG_DEFINE_BITS_LOSSLESS2), lossless),
        input(kind_of(flash::TAG_PROTECT), {1, 2, 3}),
    };
}

// Fifteen seeds from seeds() plus twenty-one from asset_seeds(): one for each of the 36 kinds.
std::vector<bytes> all_seeds() {
    std::vector<bytes> all = seeds();
    for (bytes& seed : asset_seeds()) all.push_back(std::move(seed));
    return all;
}

// With RECORDS_FUZZ_SEED_DIR set the seeds are written there for the fuzzer.
TEST(RecordsFuzzEntry, RunsCleanOverCutsAndChangesOfItsSeeds) {
    // A fixed seed gives the same byte changes on every run, so a failing change can be found
    // again.
    std::mt19937 random(2037);
    size_t runs = 0;
    int index = 0;
    for (const bytes& seed : all_seeds()) {
        // Files are named record0, record1 and so on across all seeds; a file that fails to open
        // is skipped without error.
        if (const char* dir = std::getenv("RECORDS_FUZZ_SEED_DIR")) {
            const std::string path = std::string(dir) + "/record" + std::to_string(index++);
            if (FILE* out = std::fopen(path.c_str(), "wb")) {
                std::fwrite(seed.data(), 1, seed.size(), out);
                std::fclose(out);
            }
        }
        // Runs every prefix length from 0 (nothing read) through 1 (an empty body) up to the whole
        // seed.
        for (size_t cut = 0; cut <= seed.size(); ++cut, ++runs) swftest::fuzz_record_bytes(seed.data(), cut);
        // 200 rounds per seed, each changing one to four bytes of a fresh copy.
        for (int round = 0; round < 200; ++round, ++runs) {
            bytes changed = seed;
            const int flips = 1 + static_cast<int>(random() % 4);
            // Picks positions from 1 upward, so the kind byte never changes; each seed needs at
            // least one body byte, since the modulo is taken by size minus one.
            for (int i = 0; i < flips; ++i) changed[1 + random() % (changed.size() - 1)] = static_cast<uint8_t>(random());
            swftest::fuzz_record_bytes(changed.data(), changed.size());
        }
    }
    // Each seed adds 200 rounds and size+1 cuts. The 36 seeds give 7200 rounds plus their cuts,
    // which stays above this bound.
    EXPECT_GT(runs, static_cast<size_t>(swftest::record_kind_count) * 200u);
}

}  // namespace
#endif
