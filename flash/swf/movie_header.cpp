/*
 * Decodes the eight-byte file head from a fixed array and reads the frame head from a stream, in
 * the file's order: rectangle, 8.8 rate, 16-bit count.
 */
#include "flash/swf/movie_header.h"

#include "flash/swf/swf_stream.h"

namespace flash {

namespace {

constexpr uint32_t signature_mask = 0x00FFFFFF;
constexpr int version_shift = 24;

uint32_t little_endian_word(const uint8_t* bytes) {
    // The top byte is widened to unsigned before its shift, so a byte of 0x80 or more cannot shift
    // into an int's sign bit.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

bool decode_file_head(const uint8_t (&bytes)[swf_file_head_size], swf_file_head* out) {
    const uint32_t word = little_endian_word(bytes);
    out->signature = word & signature_mask;
    // Bytes 46 57 53 0A give the word 0x0A535746, so the signature is 0x535746 and the version is
    // 10.
    out->version = static_cast<int>(word >> version_shift);
    out->file_length = little_endian_word(bytes + 4);
    return out->signature == swf_signature_fws || out->signature == swf_signature_cws;
}

void read_frame_head(swf_stream* in, swf_frame_head* out) {
    read_rect(in, &out->frame_rect);
    out->frame_rate = in->read_fixed8();
    out->frame_count = in->read_u16();
}

}  // namespace flash
