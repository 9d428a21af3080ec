/*
 * Tag loaders that each take the stream positioned in a tag, the tag type and the movie being
 * built, and store what they read into that movie. Export binds names to the movie's characters or
 * sound samples. Import registers every declared symbol, then asks the player to load the source
 * movie and binds its exported resources under local ids. The stream-sound head creates an empty
 * sound in the streaming handler and records its id and format in the movie. Each later block
 * appends samples to that sound, so blocks before a head add nothing.
 */
#include "flash/movie/asset_loaders.h"

#include "flash/base/log.h"
#include "flash/movie/movie_def_impl.h"
#include "flash/movie/player.h"
#include "flash/movie/sound_handler.h"
#include "flash/swf/asset_records.h"
#include "flash/swf/control_records.h"
#include "flash/swf/swf_stream.h"

namespace flash {

void export_loader(swf_stream* in, int, movie_definition_sub* m) {
    swf_export_assets record;
    read_export_assets(in, &record);
    if (get_verbose_parse()) log_msg("  export: count = %d\n", record.count);
    for (const swf_asset_symbol& symbol : record.symbols) {
        if (get_verbose_parse()) log_msg("  export: id = %d, name = %s\n", symbol.character_id, symbol.name.c_str());
        character_def* resource = m->get_character_def(symbol.character_id);
        // When no character definition has this id, a sound sample with it is tried; a character
        // definition wins when both share an id.
        if (!resource) resource = m->get_sound_sample(symbol.character_id);
        if (!resource) {
            log_msg("export error: don't know how to export resource '%s'\n", symbol.name.c_str());
            continue;
        }
        m->export_resource(symbol.name, resource);
    }
}

void import_loader(swf_stream* in, int, movie_definition_sub* m) {
    swf_import_assets record;
    read_import_assets(in, &record);
    const bx_string& url = record.url;
    if (get_verbose_parse()) log_msg("  import: source_url = %s, count = %d\n", url.c_str(), record.count);
    // The entries are recorded as declared, whether or not their source can be loaded.
    array<import_info> entries;
    for (const swf_asset_symbol& symbol : record.symbols) {
        import_info entry;
        entry.m_source_url = url;
        entry.m_character_id = symbol.character_id;
        entry.m_symbol = symbol.name;
        if (get_verbose_parse()) log_msg("  import: id = %d, name = %s\n", entry.m_character_id, entry.m_symbol.c_str());
        m->add_import(url, entry.m_character_id, entry.m_symbol);
        // The entries are kept so they can be bound in a second pass once the source movie has
        // loaded.
        entries.push_back(entry);
    }
    player* owner = m->get_player();
    movie_definition_sub* source = owner ? owner->create_movie(url.c_str()) : nullptr;
    // The retry happens only when the URL as given failed and the working directory is non-empty.
    // The two strings are joined with no separator, so workdir "data/" and url "a.swf" give
    // "data/a.swf".
    if (!source && owner && owner->get_workdir()[0]) {
        bx_string relative(owner->get_workdir());
        relative += url;
        source = owner->create_movie(relative.c_str());
    }
    if (!source) {
        log_msg("can't import movie from url %s\n", url.c_str());
        return;
    }
    for (const import_info& entry : entries) {
        character_def* resource =
            source->is(character_def::MOVIE_DEF_IMPL) ? source->get_exported_resource(entry.m_symbol) : nullptr;
        if (!resource) {
            if (get_verbose_action()) {
                log_msg("import error: resource '%s' is not exported from movie '%s'\n", entry.m_symbol.c_str(),
                        url.c_str());
            }
            continue;
        }
        if (!resource->is(character_def::CHARACTER_DEF)) {
            if (get_verbose_action()) {
                log_msg("import error: resource '%s' from movie '%s' has unknown type\n", entry.m_symbol.c_str(),
                        url.c_str());
            }
            continue;
        }
        // The resource is bound under the id this movie declared, not the id it has in the source.
        m->add_character(entry.m_character_id, resource);
    }
}

void sound_stream_head_loader(swf_stream* in, int, movie_definition_sub* m) {
    swf_sound_stream_head head;
    read_sound_stream_head(in, &head);
    if (get_verbose_parse()) {
        log_msg("define stream sound: format=%d, rate=%d, 16=%d, stereo=%d, ct=%d\n", head.format, head.rate_code,
                head.sixteen_bits ? 1 : 0, head.stereo ? 1 : 0, head.sample_count);
    }
    // A truncated head registers no sound and leaves the movie's stream settings as they were.
    if (in->has_overrun()) return;
    sound_handler* handler = get_streaming_sound_handler();
    if (!handler) return;
    // The sound starts with no data; sample count, rate and channels come from the head, and
    // blocks append the samples later.
    const int id = handler->create_sound(nullptr, 0, head.sample_count, head.format, sound_rate_hz(head.rate_code),
                                         head.stereo);
    m->set_stream_sound(id, head.format);
}

void sound_stream_block_loader(swf_stream* in, int, movie_definition_sub* m) {
    // A negative id means there is no stream sound for this block to extend.
    if (m->get_stream_sound_id() < 0) return;
    // The first block records the frame then being loaded as the stream's start frame; -1 marks it
    // as still unset.
    if (m->get_stream_start_frame() == -1) m->set_stream_start_frame(m->get_loading_frame());
    sound_handler* handler = get_streaming_sound_handler();
    swf_sound_stream_block block;
    // The block is read whether or not a handler exists, and the flag tells the reader which case
    // it is in.
    read_sound_stream_block(in, m->get_stream_sound_format(), handler != nullptr, &block);
    if (handler && !block.data.empty()) {
        handler->append_sound(m->get_stream_sound_id(), block.data.data(), static_cast<int>(block.data.size()));
    }
}

void metadata_loader(swf_stream* in, int, movie_definition_sub*) {
    swf_metadata record;
    // The record is read and then dropped; nothing is stored in the movie.
    read_metadata(in, &record);
}

}  // namespace flash
