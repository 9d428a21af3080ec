#pragma once
// The asset tags as records: ExportAssets (56), ImportAssets (57), the stream-sound heads
// SoundStreamHead (18) and SoundStreamHead2 (45) with the blocks that follow them (19), and
// DefineSound's settings (14) before its data. (StartSound is its sound id, read_character_id,
// then a SOUNDINFO, read_sound_info.)
#include <cstdint>
#include <vector>

#include "flash/base/bx_string.h"

namespace flash {

class swf_stream;

// One exported or imported symbol.
struct swf_asset_symbol {
    uint16_t character_id = 0;
    bx_string name;
};

// Symbols up to the declared count or the first one cut by the tag's end (not kept), so the list
// is bounded by the tag's bytes.
struct swf_export_assets {
    uint16_t count = 0;
    std::vector<swf_asset_symbol> symbols;
};

struct swf_import_assets {
    bx_string url;
    uint16_t count = 0;
    std::vector<swf_asset_symbol> symbols;
};

void read_export_assets(swf_stream* in, swf_export_assets* out);
void read_import_assets(swf_stream* in, swf_import_assets* out);

// The sound format whose stream heads and blocks carry extra seek fields.
constexpr int swf_sound_format_mp3 = 2;

struct swf_sound_stream_head {
    uint8_t playback = 0;  // not used
    int format = 0;
    int rate_code = 0;
    bool sixteen_bits = false;
    bool stereo = false;
    uint16_t sample_count = 0;
    uint16_t latency_seek = 0;  // MP3 only
};

// Reads tag 18 or 45.
void read_sound_stream_head(swf_stream* in, swf_sound_stream_head* out);

struct swf_sound_stream_block {
    uint16_t sample_count = 0;  // MP3 only
    uint16_t seek = 0;          // MP3 only
    // The rest of the tag, as much of it as the file holds.
    std::vector<uint8_t> data;
};

// Reads tag 19 of a stream whose head gave format; without keep_data (no one to hand the data
// to) it stops after the MP3 fields.
void read_sound_stream_block(swf_stream* in, int format, bool keep_data, swf_sound_stream_block* out);

// DefineSound's settings, before its data (which the sound side reads or decodes).
struct swf_define_sound_head {
    uint16_t character_id = 0;
    int format = 0;
    int rate_code = 0;
    bool sixteen_bits = false;
    bool stereo = false;
    uint32_t sample_count = 0;
};

void read_define_sound_head(swf_stream* in, swf_define_sound_head* out);

}  // namespace flash
