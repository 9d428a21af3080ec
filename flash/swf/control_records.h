#pragma once
// The control tags and the small definition heads as records: SetBackgroundColor (9),
// FrameLabel (43), EnableDebugger/2 (58, 64), SetTabIndex (66), FileAttributes (69),
// SymbolClass (76), Metadata (77), DoABC's head (82), DefineSceneAndFrameLabelData (86) and
// DefineSprite's head (39), with the id that starts a definition tag and the bytes of a tag that
// has no reader.
#include <cstdint>
#include <vector>

#include "flash/base/bx_string.h"
#include "flash/swf/geometry_records.h"
#include "flash/swf/tag_codes.h"

namespace flash {

class swf_stream;

// Reads the character id that starts a definition tag, logged with the loader's name under
// verbose parsing; false (with an ERROR) when the tag ends before it.
bool read_defined_id(swf_stream* in, int tag_type, const char* loader_name, int* id);

// The character id that starts a definition tag, unlogged (0 when the tag ends before it).
uint16_t read_character_id(swf_stream* in);

struct swf_set_background_color {
    swf_rgba color;
};

void read_set_background_color(swf_stream* in, swf_set_background_color* out);

struct swf_frame_label {
    bx_string label;  // a named anchor's flag byte after it is not read
};

void read_frame_label(swf_stream* in, swf_frame_label* out);

struct swf_enable_debugger {
    uint16_t reserved = 0;  // EnableDebugger2 only
    bx_string password_digest;
};

void read_enable_debugger(swf_stream* in, int tag_type, swf_enable_debugger* out);

struct swf_set_tab_index {
    uint16_t depth = 0;
    uint16_t tab_index = 0;
};

void read_set_tab_index(swf_stream* in, swf_set_tab_index* out);

// The FileAttributes flag of a movie whose scripts are ActionScript 3.
constexpr uint8_t file_attribute_as3 = 0x08;

struct swf_file_attributes {
    uint8_t flags = 0;  // the first byte; the rest of the tag is not read
};

void read_file_attributes(swf_stream* in, swf_file_attributes* out);

struct swf_symbol_class_entry {
    uint16_t character_id = 0;
    bx_string class_name;
};

// Entries up to the declared count or the first one cut by the tag's end (not kept).
struct swf_symbol_class {
    uint16_t count = 0;
    std::vector<swf_symbol_class_entry> entries;
};

void read_symbol_class(swf_stream* in, swf_symbol_class* out);

struct swf_metadata {
    bx_string text;
};

void read_metadata(swf_stream* in, swf_metadata* out);

// DoABC before its ABC block, which the ActionScript 3 reader reads from the stream.
struct swf_do_abc_head {
    uint32_t flags = 0;  // not used
    bx_string name;
};

void read_do_abc_head(swf_stream* in, swf_do_abc_head* out);

// A scene's first frame and name, or a frame's number and label.
struct swf_numbered_name {
    int number = 0;
    bx_string name;
};

// Each list up to its declared count or its first entry cut by the tag's end (not kept); a cut
// scene list leaves the label list empty.
struct swf_scene_and_frame_labels {
    std::vector<swf_numbered_name> scenes;
    std::vector<swf_numbered_name> frame_labels;
};

void read_scene_and_frame_labels(swf_stream* in, swf_scene_and_frame_labels* out);

// DefineSprite before its tags, which the tag loop reads.
struct swf_define_sprite_head {
    uint16_t character_id = 0;
    uint16_t frame_count = 0;
};

void read_define_sprite_head(swf_stream* in, swf_define_sprite_head* out);

// The rest of a tag read a byte at a time, for a dump of a tag nobody reads. A file cut inside
// the tag ends it with the one 0 byte of the read that found the cut.
void read_tag_rest(swf_stream* in, std::vector<uint8_t>* out);

}  // namespace flash
