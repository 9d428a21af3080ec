/*
 * Turns DefineSound tags into samples held by the sound handler, and StartSound tags into frame
 * tags that play or stop those samples, all through one process-wide handler pointer.
 * define_sound_loader reads the head. It then either decodes ADPCM into native 16-bit samples or
 * copies the tag's remaining bytes, passes that buffer to the installed handler's create_sound,
 * frees the buffer and stores a sound_sample holding the returned id in the movie.
 * start_sound_loader finds that sample later by character id, so a DefineSound must come before
 * its StartSound. The sample's destructor and the tag's execute use the installed handler even
 * while it is disabled.
 */
#include "flash/movie/sound_handler.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#include "flash/base/log.h"
#include "flash/movie/adpcm.h"
#include "flash/movie/movie_definition.h"
#include "flash/swf/asset_records.h"
#include "flash/swf/control_records.h"
#include "flash/swf/swf_stream.h"

namespace flash {

namespace {

// Indexed by the two-bit rate code. sound_rate_hz masks the code with 3, so code 2 gives 22050 and
// a larger code wraps into the table.
constexpr int rate_table[] = {5512, 11025, 22050, 44100};
constexpr int bits_per_byte = 8;
constexpr int bytes_per_native_sample = 2;

// Null means no handler is installed. Being atomic, a load on another thread reads a pointer that
// was stored whole.
std::atomic<sound_handler*> g_sound_handler{nullptr};

int channels_of(const swf_define_sound_head& h) { return h.stereo ? 2 : 1; }

// Decodes the ADPCM data into a new buffer of native samples; null (logged) when the tag cannot
// hold the samples it declares or memory runs out.
int16_t* decode_adpcm(swf_stream* in, const swf_define_sound_head& h, int* bytes) {
    // The bits left in the tag after the head. The byte count is widened to 64 bits so that
    // multiplying it by 8 cannot overflow.
    const int64_t stream_bits = int64_t{in->get_tag_end_position() - in->get_position()} * bits_per_byte;
    const int code_bits = adpcm_read_code_bits(in);
    const int channels = channels_of(h);
    // A tag whose declared sample count needs more code bits than it carries is rejected before
    // any buffer is sized from that count.
    if (adpcm_min_stream_bits(h.sample_count, channels, code_bits) > stream_bits - 2) {
        log_error("error: define_sound_loader: sound %d declares %u samples, more than its %lld data bits hold\n",
                  h.character_id, h.sample_count, static_cast<long long>(stream_bits));
        return nullptr;
    }
    const int64_t values = int64_t{h.sample_count} * channels;
    // Native samples are 16-bit. For example, 44100 stereo samples make 88200 values and 176400
    // bytes.
    const int64_t size = values * bytes_per_native_sample;
    // The byte count is handed on as an int, so a size past INT32_MAX is refused here rather than
    // truncated.
    if (size > INT32_MAX) {
        log_error("error: define_sound_loader: sound %d is too long (%lld bytes)\n", h.character_id,
                  static_cast<long long>(size));
        return nullptr;
    }
    // At least one element is allocated, so a sound with zero samples still gets a buffer to pass
    // on and free.
    int16_t* out = new (std::nothrow) int16_t[values > 0 ? values : 1];
    if (!out) {
        log_error("error: define_sound_loader: no memory for sound %d (%lld bytes)\n", h.character_id,
                  static_cast<long long>(size));
        return nullptr;
    }
    adpcm_decode(in, code_bits, h.sample_count, h.stereo, out);
    *bytes = static_cast<int>(size);
    return out;
}

// Copies the rest of the tag; for plain sample formats the count must fit in it.
uint8_t* copy_data(swf_stream* in, const swf_define_sound_head& h, int* bytes) {
    const int size = in->get_tag_end_position() - in->get_position();
    if (h.format == sound_handler::FORMAT_RAW || h.format == sound_handler::FORMAT_UNCOMPRESSED) {
        // Only plain formats have a fixed size per sample. For example, 1000 stereo 16-bit samples
        // need 4000 bytes, so a tag with 3000 bytes left is refused; compressed formats skip this
        // check.
        const int64_t needed = int64_t{h.sample_count} * channels_of(h) * (h.sixteen_bits ? 2 : 1);
        if (needed > size) {
            log_error("error: define_sound_loader: sound %d declares %u samples, more than its %d data bytes hold\n",
                      h.character_id, h.sample_count, size);
            return nullptr;
        }
    }
    // The same one-element minimum applies, so an empty tag still yields a buffer.
    uint8_t* data = new (std::nothrow) uint8_t[size > 0 ? size : 1];
    if (!data) {
        log_error("error: define_sound_loader: no memory for sound %d (%d bytes)\n", h.character_id, size);
        return nullptr;
    }
    *bytes = in->read_bytes(data, size);
    return data;
}

}  // namespace

void set_sound_handler(sound_handler* handler) { g_sound_handler.store(handler); }

// Returns a disabled handler as null, so callers treat it as absent. get_installed_sound_handler
// returns the handler whether or not it is enabled.
sound_handler* get_sound_handler() {
    sound_handler* handler = g_sound_handler.load();
    return handler && handler->is_enabled() ? handler : nullptr;
}

sound_handler* get_installed_sound_handler() { return g_sound_handler.load(); }

// Non-null only when the installed handler streams; whether it is enabled is not checked here.
sound_handler* get_streaming_sound_handler() {
    sound_handler* handler = get_installed_sound_handler();
    return handler && handler->is_streaming() ? handler : nullptr;
}

int sound_rate_hz(int rate_code) { return rate_table[rate_code & 3]; }

sound_sample::~sound_sample() {
    // Uses the installed handler rather than get_sound_handler, so the handler's sound is deleted
    // even while the handler is disabled.
    if (sound_handler* handler = get_installed_sound_handler()) handler->delete_sound(m_sound_handler_id);
}

void start_sound_tag::set(const sound_info& info, uint16_t sound_handler_id) {
    m_handler_id = sound_handler_id;
    m_stop_playback = info.m_stop_playback;
    // Without the loops flag the loop count is 0, whatever the count field holds.
    m_loop_count = info.m_has_loops ? info.m_loop_count : 0;
    m_envelopes = info.m_envelopes;
}

void start_sound_tag::execute(character*) {
    sound_handler* handler = get_installed_sound_handler();
    if (!handler) return;
    if (m_stop_playback) {
        handler->stop_sound(m_handler_id);
    } else {
        // No character is passed in, so the sound is played by its handler id alone.
        handler->play_sound(nullptr, m_handler_id, m_loop_count);
    }
}

void define_sound_loader(swf_stream* in, int, movie_definition_sub* m) {
    swf_define_sound_head h;
    read_define_sound_head(in, &h);
    if (get_verbose_parse()) {
        log_msg("define sound: ch=%d, format=%d, rate=%d, 16=%d, stereo=%d, ct=%u\n", h.character_id, h.format,
                h.rate_code, h.sixteen_bits ? 1 : 0, h.stereo ? 1 : 0, h.sample_count);
    }
    sound_handler* handler = get_installed_sound_handler();
    // Without a handler no sample is made, so a later StartSound for this id finds nothing. A head
    // that ran past the tag is not used to size buffers.
    if (!handler || in->has_overrun()) return;

    int format = h.format;
    int bytes = 0;
    void* data = nullptr;
    if (h.format == sound_handler::FORMAT_ADPCM) {
        data = decode_adpcm(in, h, &bytes);
        // The decoded buffer holds native 16-bit samples, so the handler is given that format
        // instead of ADPCM.
        format = sound_handler::FORMAT_NATIVE16;
    } else {
        data = copy_data(in, h, &bytes);
        // 16-bit uncompressed data is passed on as native 16-bit samples; 8-bit data keeps the
        // uncompressed format.
        if (h.format == sound_handler::FORMAT_UNCOMPRESSED && h.sixteen_bits) format = sound_handler::FORMAT_NATIVE16;
    }
    if (!data) return;
    // The clamp keeps a declared count above INT32_MAX from turning negative when it becomes an
    // int.
    const int handler_id = handler->create_sound(data, bytes, static_cast<int>(std::min<uint32_t>(h.sample_count, INT32_MAX)),
                                                 format, sound_rate_hz(h.rate_code), h.stereo);
    // Each buffer is freed as the type it was allocated with: int16_t from decode_adpcm, uint8_t
    // from copy_data.
    if (h.format == sound_handler::FORMAT_ADPCM) {
        delete[] static_cast<int16_t*>(data);
    } else {
        delete[] static_cast<uint8_t*>(data);
    }
    sound_sample* sample = new (std::nothrow) sound_sample(handler_id);
    if (sample) m->add_sound_sample(h.character_id, sample);
}

void start_sound_loader(swf_stream* in, int, movie_definition_sub* m) {
    const int id = read_character_id(in);
    sound_sample* sample = m->get_sound_sample(id);
    if (!sample) {
        // The error is logged only when a handler is installed. Without one, define_sound_loader
        // makes no samples, so every lookup misses.
        if (get_installed_sound_handler()) log_error("start_sound_loader: sound_id %d is not defined\n", id);
        return;
    }
    sound_info info;
    read_sound_info(in, &info);
    start_sound_tag* tag = new start_sound_tag;
    // The handler id is narrowed to 16 bits to fit the tag's field.
    tag->set(info, static_cast<uint16_t>(sample->get_sound_handler_id()));
    if (get_verbose_parse()) {
        log_msg("start_sound tag: id=%d, stop = %d, loop ct = %d\n", id, tag->m_stop_playback ? 1 : 0,
                tag->m_loop_count);
    }
    m->add_execute_tag(tag);
}

}  // namespace flash
