/*
 * Reads the asset and sound tags into plain records: export and import symbol lists, stream-sound
 * heads and blocks, and DefineSound's settings. Each reader first resets its output, then takes
 * the fields in file order straight from the stream. Symbol lists stop at the declared count or at
 * the first overrun. A stream block copies the tag's remaining bytes only when the caller asks for
 * them.
 */
#include "flash/swf/asset_records.h"

#include "flash/swf/swf_stream.h"

namespace flash {

namespace {

// Format and rate are packed fields of 4 and 2 bits, read in that order and followed by the two
// flag bits.
constexpr int sound_format_bits = 4;
constexpr int sound_rate_bits = 2;

void read_symbols(swf_stream* in, int count, std::vector<swf_asset_symbol>* out) {
    // A symbol is kept only if its id and its name were both read before the tag's end, so a
    // symbol cut partway never enters the list.
    for (int i = 0; i < count && !in->has_overrun(); ++i) {
        swf_asset_symbol symbol;
        symbol.character_id = in->read_u16();
        in->read_string(symbol.name);
        if (in->has_overrun()) break;
        out->push_back(std::move(symbol));
    }
}

}  // namespace

void read_export_assets(swf_stream* in, swf_export_assets* out) {
    *out = swf_export_assets();
    // The declared count is kept as is and may exceed the number of symbols actually stored.
    out->count = in->read_u16();
    read_symbols(in, out->count, &out->symbols);
}

void read_import_assets(swf_stream* in, swf_import_assets* out) {
    *out = swf_import_assets();
    in->read_string(out->url);
    out->count = in->read_u16();
    read_symbols(in, out->count, &out->symbols);
}

void read_sound_stream_head(swf_stream* in, swf_sound_stream_head* out) {
    *out = swf_sound_stream_head();
    out->playback = in->read_u8();
    out->format = static_cast<int>(in->read_uint(sound_format_bits));
    out->rate_code = static_cast<int>(in->read_uint(sound_rate_bits));
    out->sixteen_bits = in->read_bool();
    out->stereo = in->read_bool();
    out->sample_count = in->read_u16();
    // Only MP3 heads carry the latency seek; other formats leave it 0.
    if (out->format == swf_sound_format_mp3) out->latency_seek = in->read_u16();
}

void read_sound_stream_block(swf_stream* in, int format, bool keep_data, swf_sound_stream_block* out) {
    *out = swf_sound_stream_block();
    if (format == swf_sound_format_mp3) {
        out->sample_count = in->read_u16();
        out->seek = in->read_u16();
    }
    if (!keep_data) return;
    // These are the bytes left in the tag. Zero or less, or a stream already past its end, leaves
    // data empty.
    const int size = in->get_tag_end_position() - in->get_position();
    if (size <= 0 || in->has_overrun()) return;
    // The tag's length bounds the block: it is never larger than the movie's bytes.
    out->data.resize(static_cast<size_t>(size));
    const int read = in->read_bytes(out->data.data(), size);
    // The data is shrunk to the bytes actually read, and to 0 when the read reports none or a
    // negative count.
    out->data.resize(static_cast<size_t>(read > 0 ? read : 0));
}

void read_define_sound_head(swf_stream* in, swf_define_sound_head* out) {
    *out = swf_define_sound_head();
    out->character_id = in->read_u16();
    out->format = static_cast<int>(in->read_uint(sound_format_bits));
    out->rate_code = static_cast<int>(in->read_uint(sound_rate_bits));
    out->sixteen_bits = in->read_bool();
    out->stereo = in->read_bool();
    // DefineSound's sample count is 32 bits, unlike the 16-bit count of a stream head.
    out->sample_count = in->read_u32();
}

}  // namespace flash
