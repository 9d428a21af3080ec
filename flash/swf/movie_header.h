#pragma once
// The head of a SWF file: the signature, version and length in its first eight bytes, which are
// never compressed, and after them, in the stream a "CWS" file inflates, the frame rectangle,
// the frame rate and the frame count.
#include <cstdint>

#include "flash/swf/geometry_records.h"

namespace flash {

class swf_stream;

// The signatures are the low 24 bits of the first little-endian word; the version its top byte.
constexpr uint32_t swf_signature_fws = 0x535746;
constexpr uint32_t swf_signature_cws = 0x535743;
// Bytes of signature, version and length before the compressed part of a "CWS" file.
constexpr int swf_file_head_size = 8;

struct swf_file_head {
    uint32_t signature = 0;
    int version = 0;
    uint32_t file_length = 0;  // the whole file's, head included, as the file states it
    bool compressed() const { return signature == swf_signature_cws; }
};

// Decodes the eight head bytes; false when they start neither a plain nor a compressed movie.
bool decode_file_head(const uint8_t (&bytes)[swf_file_head_size], swf_file_head* out);

struct swf_frame_head {
    swf_rect frame_rect;
    float frame_rate = 0.0f;  // frames a second (8.8 fixed point in the file)
    uint16_t frame_count = 0;
};

// Reads the frame head; the stream's overrun flag tells whether it was cut short.
void read_frame_head(swf_stream* in, swf_frame_head* out);

}  // namespace flash
