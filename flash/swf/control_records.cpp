/*
 * Reads control tags and definition-tag heads from an swf_stream into plain records. Most readers
 * take fields in file order with no checks. The list readers stop at their declared count or at
 * the first overrun and drop an entry that was cut. read_defined_id is the one reader that reports
 * an overrun, through its return value and the error log. read_tag_rest copies whatever is left of
 * the current tag.
 */
#include "flash/swf/control_records.h"

#include "flash/base/log.h"
#include "flash/swf/swf_stream.h"

namespace flash {

namespace {

// A count, then that many pairs of a number and a string.
void read_numbered_names(swf_stream* in, std::vector<swf_numbered_name>* out) {
    // This count is a variable-length number, unlike the 16-bit counts of the other lists here.
    const uint32_t count = in->read_vu32();
    for (uint32_t i = 0; i < count && !in->has_overrun(); ++i) {
        swf_numbered_name entry;
        entry.number = static_cast<int>(in->read_vu32());
        in->read_string(entry.name);
        // Checking after both fields means an entry cut inside its name is dropped.
        if (in->has_overrun()) break;
        out->push_back(std::move(entry));
    }
}

}  // namespace

bool read_defined_id(swf_stream* in, int tag_type, const char* loader_name, int* id) {
    *id = in->read_u16();
    // The id is written even when the tag is too short, so callers go by the return value.
    if (in->has_overrun()) {
        log_error("error: %s: tag %d ends before its character id\n", loader_name, tag_type);
        return false;
    }
    if (get_verbose_parse()) log_msg("  %s: id = %d\n", loader_name, *id);
    return true;
}

uint16_t read_character_id(swf_stream* in) { return in->read_u16(); }

// The colour is read as RGB, so its alpha is 255.
void read_set_background_color(swf_stream* in, swf_set_background_color* out) { read_rgb(in, &out->color); }

void read_frame_label(swf_stream* in, swf_frame_label* out) {
    *out = swf_frame_label();
    in->read_string(out->label);
}

void read_enable_debugger(swf_stream* in, int tag_type, swf_enable_debugger* out) {
    *out = swf_enable_debugger();
    // Only EnableDebugger2 has the 16-bit field before the digest.
    if (tag_type == TAG_ENABLE_DEBUGGER2) out->reserved = in->read_u16();
    in->read_string(out->password_digest);
}

void read_set_tab_index(swf_stream* in, swf_set_tab_index* out) {
    out->depth = in->read_u16();
    out->tab_index = in->read_u16();
}

void read_file_attributes(swf_stream* in, swf_file_attributes* out) { out->flags = in->read_u8(); }

void read_symbol_class(swf_stream* in, swf_symbol_class* out) {
    *out = swf_symbol_class();
    out->count = in->read_u16();
    // Like read_symbols: count keeps the declared value, and an entry cut by the tag's end is not
    // kept.
    for (int i = 0; i < out->count && !in->has_overrun(); ++i) {
        swf_symbol_class_entry entry;
        entry.character_id = in->read_u16();
        in->read_string(entry.class_name);
        if (in->has_overrun()) break;
        out->entries.push_back(std::move(entry));
    }
}

void read_metadata(swf_stream* in, swf_metadata* out) {
    *out = swf_metadata();
    in->read_string(out->text);
}

void read_do_abc_head(swf_stream* in, swf_do_abc_head* out) {
    *out = swf_do_abc_head();
    out->flags = in->read_u32();
    in->read_string(out->name);
}

void read_scene_and_frame_labels(swf_stream* in, swf_scene_and_frame_labels* out) {
    *out = swf_scene_and_frame_labels();
    // Scenes come first in the tag. Once the scene list overruns, the label loop sees the overrun
    // and adds nothing.
    read_numbered_names(in, &out->scenes);
    read_numbered_names(in, &out->frame_labels);
}

void read_define_sprite_head(swf_stream* in, swf_define_sprite_head* out) {
    out->character_id = in->read_u16();
    out->frame_count = in->read_u16();
}

void read_tag_rest(swf_stream* in, std::vector<uint8_t>* out) {
    // The vector is cleared first. Each byte is pushed before the loop checks again, so the byte
    // of the read that finds a cut is still stored.
    out->clear();
    while (in->get_position() < in->get_tag_end_position() && !in->has_overrun()) out->push_back(in->read_u8());
}

}  // namespace flash
