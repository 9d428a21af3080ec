/*
 * Loads one SWF file into a movie definition. read() checks the file header and wraps a compressed
 * body in an inflater. It then reads the frame header, sizes one tag list per frame and runs the
 * tag loop, which fills the tables through the add_ methods, and finally releases the files. After
 * loading, lookups go by character id or by case-insensitive name. The definition owns the frame
 * tags and init actions and deletes them when it is destroyed, and create_instance builds a root
 * whose top-level clip comes from it.
 */
#include "flash/movie/movie_def_impl.h"

#include <cmath>

#include "flash/base/bx_file.h"
#include "flash/base/log.h"
#include "flash/movie/movie_root.h"
#include "flash/movie/player.h"
#include "flash/movie/sprite_instance.h"
#include "flash/movie/tag_loaders.h"
#include "flash/render/jpeg_input.h"
#include "flash/runtime/action_tags.h"
#include "flash/runtime/as_environment.h"
#include "flash/runtime/avm2/as_3_function.h"
#include "flash/runtime/character.h"
#include "flash/swf/movie_header.h"
#include "flash/swf/swf_stream.h"
#include "flash/swf/zlib_inflater.h"

namespace flash {

namespace {

// Every tag of every frame is deleted before the outer list is emptied, so no pointer to a freed
// tag is left behind.
void delete_tags(array<array<execute_tag*>>& frames) {
    for (array<execute_tag*>& frame : frames) {
        for (execute_tag* tag : frame) delete tag;
    }
    frames.clear();
}

}  // namespace

movie_def_impl::movie_def_impl(player* owner, bool no_bitmaps) : m_player(owner), m_no_bitmaps(no_bitmaps ? 1 : 0) {}

movie_def_impl::~movie_def_impl() {
    set_break_loading(true);
    delete_tags(m_playlist);
    delete_tags(m_init_actions);
    release_files();
}

void movie_def_impl::release_files() {
    // The tables reader reads through the stream: it goes first.
    set_jpeg_loader(nullptr);
    // The stream reads from the inflater or the origin file, and the inflater reads from the
    // origin file, so each one is deleted before what it reads. Nulling each pointer lets a later
    // call delete nothing twice.
    delete m_stream;
    m_stream = nullptr;
    delete m_zlib_file;
    m_zlib_file = nullptr;
    delete m_origin_file;
    m_origin_file = nullptr;
}

bool movie_def_impl::read(bx_file* in) {
    // The file is taken over before any check, so every failure path below frees it through
    // release_files.
    m_origin_file = in;
    if (!in) return false;
    // For an uncompressed file the movie ends at this position plus the declared length; for
    // example, start 0 and length 5000 give 5000.
    const int start = in->get_position();
    uint8_t header[swf_file_head_size];
    if (in->read_bytes(header, swf_file_head_size) != swf_file_head_size) {
        log_error("flash::movie_def_impl::read() -- file is too short for a SWF header!\n");
        release_files();
        return false;
    }
    swf_file_head head;
    const bool is_movie = decode_file_head(header, &head);
    m_version = head.version;
    if (!is_movie) {
        log_error("flash::movie_def_impl::read() -- file does not start with a SWF header!\n");
        release_files();
        return false;
    }
    const uint32_t file_length = head.file_length;
    if (get_verbose_parse()) log_msg("version = %d, file_length = %d\n", m_version, static_cast<int>(file_length));
    // A length beyond what a position can hold is cut to the largest one.
    const int64_t max_end = 0x7FFFFFFF;
    int64_t file_end = static_cast<int64_t>(start) + file_length;
    bx_file* input = in;
    if (head.compressed()) {
        if (get_verbose_parse()) log_msg("file is compressed.\n");
        m_zlib_file = make_inflater(in);
        m_zlib_file->set_name(in->get_name().c_str());
        input = m_zlib_file;
        // The inflated stream's positions start after the header, so its end is the declared
        // length less the header size.
        file_end = static_cast<int64_t>(file_length) - swf_file_head_size;
    }
    // The end is clamped into 0 to 0x7FFFFFFF, so a declared length shorter than the header gives
    // 0 rather than a negative end.
    m_file_end = static_cast<int>(file_end > max_end ? max_end : (file_end < 0 ? 0 : file_end));
    m_stream = new swf_stream(input);
    // Reads past m_file_end are flagged as an overrun, which is checked below.
    m_stream->set_stream_end(m_file_end);

    swf_frame_head frame_head;
    read_frame_head(m_stream, &frame_head);
    m_frame_rect.set(frame_head.frame_rect);
    m_frame_rate = frame_head.frame_rate;
    if (m_stream->has_overrun()) {
        log_error("flash::movie_def_impl::read() -- the SWF header is cut short!\n");
        release_files();
        return false;
    }
    // A movie that gives no rate plays at the default one rather than never advancing.
    if (!(m_frame_rate > 0.0f)) m_frame_rate = default_frame_rate;
    // set_frame_count raises 0 or a negative count to 1, so even an empty header gets one frame's
    // tag lists.
    set_frame_count(frame_head.frame_count);
    if (!m_playlist.resize(m_frame_count) || !m_init_actions.resize(m_frame_count)) {
        log_error("flash::movie_def_impl::read() -- no memory for %d frames\n", m_frame_count);
        // The frame count is reset so that nothing indexes the lists that failed to grow.
        m_frame_count = 0;
        release_files();
        return false;
    }
    if (get_verbose_parse()) {
        m_frame_rect.print();
        log_msg("frame rate = %f, frames = %d\n", m_frame_rate, m_frame_count);
    }
    // read() succeeds even if the tag loop stops early; the length it reached is kept as
    // m_loaded_length.
    read_tags();
    return true;
}

void movie_def_impl::set_frame_count(int count) { m_frame_count = count < 1 ? 1 : count; }

void movie_def_impl::read_tags() {
    m_loaded_length = read_tag_loop(m_stream, this, m_file_end, false);
    // The file, stream, inflater and JPEG tables reader are all released once the tags are read.
    release_files();
}

float movie_def_impl::get_width_pixels() const {
    // A partial pixel counts as a whole one, because the twips span is rounded up.
    return std::ceil((m_frame_rect.m_x_max - m_frame_rect.m_x_min) / twips_per_pixel);
}

float movie_def_impl::get_height_pixels() const {
    return std::ceil((m_frame_rect.m_y_max - m_frame_rect.m_y_min) / twips_per_pixel);
}

const array<execute_tag*>* movie_def_impl::get_playlist(int frame) const {
    // A frame outside the list gives null rather than an empty list.
    if (frame < 0 || frame >= m_playlist.size()) return nullptr;
    return &m_playlist[frame];
}

const array<execute_tag*>* movie_def_impl::get_init_actions(int frame) const {
    if (frame < 0 || frame >= m_init_actions.size()) return nullptr;
    return &m_init_actions[frame];
}

character_def* movie_def_impl::get_character_def(int id) const {
    // Read without copying the counted pointer: other threads may look while nothing changes.
    const auto it = m_characters.find(id);
    return it.is_end() ? nullptr : it.get_value().get_ptr();
}

character_def* movie_def_impl::get_exported_resource(const bx_string& symbol) const {
    // Exports are matched without regard to case.
    const auto it = m_exports.find(bx_stringi(symbol.c_str()));
    return it.is_end() ? nullptr : it.get_value().get_ptr();
}

bool movie_def_impl::get_frame_label(int, bx_string*) const {
    // Only sprite definitions name their frames this way; a whole movie answers labels by name.
    return false;
}

bitmap_info* movie_def_impl::get_bitmap_info(int i) const {
    return i >= 0 && i < m_bitmap_list.size() ? m_bitmap_list[i].get_ptr() : nullptr;
}

bool movie_def_impl::get_labeled_frame(const char* label, int* frame) const {
    int found = 0;
    if (!m_named_frames.get(bx_stringi(label), &found)) return false;
    // A null frame pointer still lets the caller test whether the label exists.
    if (frame) *frame = found;
    return true;
}

void movie_def_impl::add_character(int id, character_def* def) {
    if (!def) return;
    // A definition that already has an id keeps it; only a negative id is replaced by this one.
    if (def->get_id() < 0) def->set_id(id);
    m_characters.add(id, def);
}

void movie_def_impl::add_execute_tag(execute_tag* tag) {
    // A tag is stored in the list of the frame now being loaded, but only when accept_frame_tag
    // allows it for a list of that size.
    if (accept_frame_tag(tag, m_playlist.size(), "movie_def_impl")) m_playlist[get_loading_frame()].push_back(tag);
}

// The sprite id is not used: every init action goes into the current frame's list.
void movie_def_impl::add_init_action(int, execute_tag* tag) {
    if (accept_frame_tag(tag, m_init_actions.size(), "movie_def_impl")) {
        m_init_actions[get_loading_frame()].push_back(tag);
    }
}

void movie_def_impl::add_frame_name(const char* label) {
    // A label past the last frame is logged and dropped, because no frame exists to hold it.
    if (get_loading_frame() >= m_frame_count) {
        log_error("error: frame label '%s' after the last of %d frames; dropped\n", label, m_frame_count);
        return;
    }
    m_named_frames.set(bx_stringi(label), get_loading_frame());
}

void movie_def_impl::export_resource(const bx_string& symbol, character_def* resource) {
    m_exports.set(bx_stringi(symbol.c_str()), resource);
}

void movie_def_impl::add_import(const bx_string& source_url, int id, const bx_string& symbol) {
    import_info info;
    info.m_source_url = source_url;
    info.m_character_id = id;
    info.m_symbol = symbol;
    m_imports.push_back(info);
}

bool movie_def_impl::in_import_table(int id) const {
    // This is a linear scan over every import, in import order.
    for (const import_info& info : m_imports) {
        if (info.m_character_id == id) return true;
    }
    return false;
}

void movie_def_impl::set_symbol_class(int id, const bx_string& class_name) { m_symbol_classes.add(id, class_name); }

void movie_def_impl::add_scene(int offset, const bx_string& name) { m_scenes.add(offset, name); }

void movie_def_impl::set_abc(const bx_string& name, abc_def* abc) {
    m_abc_name = name;
    m_abc = abc;
}

void movie_def_impl::run_as3_entry(character* root_movie) const {
    as_3_function* entry = m_abc ? m_abc->get_class_constructor("") : nullptr;
    if (!entry) return;
    as_environment env(m_player);
    call_method(as_value(entry), &env, as_value(root_movie), 0, env.get_top_index());
}

as_3_function* movie_def_impl::get_class_constructor(character* instance) const {
    if (!instance || !m_abc) return nullptr;
    // set_class runs before the null check, so a class name that fails to resolve leaves the
    // instance linked to null.
    const int id = instance->get_id() == -1 ? 0 : instance->get_id();
    bx_string class_name;
    if (!m_symbol_classes.get(id, &class_name)) return nullptr;
    instance_info* info = m_abc->resolve_qualified_name(class_name);
    instance->set_class(info);
    if (!info) return nullptr;
    // The class's own traits only; its base classes' are not bound here.
    m_abc->bind_instance_traits(instance, info, false);
    return m_abc->get_method(info->iinit);
}

void movie_def_impl::add_frame_label(int frame, const bx_string& label) { m_scene_frame_labels.add(frame, label); }

void movie_def_impl::set_jpeg_loader(jpeg::input* reader) {
    // Setting the same reader again must not delete it; otherwise the old reader, which the
    // definition owns, is deleted.
    if (reader == m_jpeg_in) return;
    delete m_jpeg_in;
    m_jpeg_in = reader;
}

void movie_def_impl::add_bitmap_character_def(int id, bitmap_character* ch) {
    if (!ch) return;
    m_bitmap_characters.add(id, ch);
    // A bitmap character also adds its bitmap info to the list that is kept alive with the movie.
    add_bitmap_info(ch->get_bitmap_info());
}

bitmap_character* movie_def_impl::get_bitmap_character_def(int id) const {
    const auto it = m_bitmap_characters.find(id);
    return it.is_end() ? nullptr : it.get_value().get_ptr();
}

void movie_def_impl::add_bitmap_info(bitmap_info* bi) {
    if (bi) m_bitmap_list.push_back(bi);
}

void movie_def_impl::add_sound_sample(int id, sound_sample* sample) {
    if (!sample) return;
    // As with add_character, only a negative id is replaced.
    if (sample->get_id() < 0) sample->set_id(id);
    m_sound_samples.add(id, sample);
}

sound_sample* movie_def_impl::get_sound_sample(int id) const {
    const auto it = m_sound_samples.find(id);
    return it.is_end() ? nullptr : it.get_value().get_ptr();
}

smart_ptr<root> movie_def_impl::create_instance() {
    // The root exists first because the top-level clip is created with it, and the clip is then
    // set as the root's movie.
    smart_ptr<root> r(new root(m_player, this));
    smart_ptr<sprite_instance> clip(sprite_instance::create_top_level(m_player, this, r.get_ptr()));
    r->set_root_movie(clip.get_ptr());
    return r;
}

}  // namespace flash
