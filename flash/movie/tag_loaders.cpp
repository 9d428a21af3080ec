/*
 * Maps each tag type to a loader function in one process-wide table guarded by a mutex, and runs
 * the per-tag loop that movies and sprites use to fill their definitions. register_tag_loaders
 * must run before read_tag_loop can find anything, since an empty table makes every tag unknown;
 * clear_tag_loaders empties the table and lets the next registration refill it. The loop looks up
 * each loader under the lock but calls it after the lock is released, so a loader may itself call
 * register_tag_loader or get_tag_loader. The small loaders here turn their records into calls on
 * the definition or into execute tags.
 */
#include "flash/movie/tag_loaders.h"

#include <mutex>
#include <vector>

#include "flash/base/hash.h"
#include "flash/base/log.h"
#include "flash/movie/asset_loaders.h"
#include "flash/movie/bitmap_loaders.h"
#include "flash/movie/button.h"
#include "flash/movie/morph_def.h"
#include "flash/movie/shape_def.h"
#include "flash/movie/frame_tags.h"
#include "flash/movie/movie_definition.h"
#include "flash/movie/movie_root.h"
#include "flash/movie/player.h"
#include "flash/movie/sound_handler.h"
#include "flash/movie/sprite_definition.h"
#include "flash/movie/text.h"
#include "flash/runtime/avm2/abc_def.h"
#include "flash/swf/control_records.h"
#include "flash/swf/swf_stream.h"

namespace flash {

namespace {

// Fonts are not loaded: the host draws text itself.
constexpr int font_tags[] = {TAG_DEFINE_FONT,      TAG_DEFINE_FONT_INFO,        TAG_DEFINE_FONT2,
                               TAG_DEFINE_FONT_INFO2, TAG_DEFINE_FONT_ALIGN_ZONES, TAG_DEFINE_FONT3};
// Bytes per hex row in dump_tag_body; the text buffer holds one row plus its terminator.
constexpr int dump_row_bytes = 16;
// Bytes from printable_first through printable_last, inclusive, appear as themselves in the dump;
// all others appear as a dot.
constexpr int printable_first = 32;
constexpr int printable_last = 127;
// Scales the root's background alpha to a byte and rounds by truncating after adding
// alpha_rounding: an alpha of 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, stored as 255.
constexpr float alpha_byte_max = 255.0f;
constexpr float alpha_rounding = 0.5f;

// Guards g_registered and g_loaders; every public registry function takes this lock.
std::mutex g_registry_lock;
// Set by the first register_tag_loaders call and reset by clear_tag_loaders, so the table is
// filled once per registration cycle.
bool g_registered = false;
hash<int, tag_loader> g_loaders;

// Registered for tags whose bodies are ignored; the body is left unread for read_tag_loop to
// close.
void null_loader(swf_stream*, int, movie_definition_sub*) {}

// The record becomes an execute tag handed to the definition with add_execute_tag, so the colour
// takes effect when the tag executes, not while loading.
void set_background_color_loader(swf_stream* in, int, movie_definition_sub* m) {
    swf_set_background_color record;
    read_set_background_color(in, &record);
    set_background_color* tag = new set_background_color;
    tag->set(record);
    m->add_execute_tag(tag);
}

void frame_label_loader(swf_stream* in, int, movie_definition_sub* m) {
    swf_frame_label record;
    read_frame_label(in, &record);
    m->add_frame_name(record.label.c_str());
}

// The record is read only to consume it and the settings are dropped; tag_type is passed on
// because both debugger tag types share this loader.
void debugger_loader(swf_stream* in, int tag_type, movie_definition_sub*) {
    swf_enable_debugger record;
    read_enable_debugger(in, tag_type, &record);
}

// The record is read and discarded.
void set_tab_index_loader(swf_stream* in, int, movie_definition_sub*) {
    swf_set_tab_index record;
    read_set_tab_index(in, &record);
}

// Only the AS3 flag is honoured; when it is clear, set_as3 is not called and the definition keeps
// whatever it already holds.
void file_attributes_loader(swf_stream* in, int, movie_definition_sub* m) {
    swf_file_attributes record;
    read_file_attributes(in, &record);
    if (record.flags & file_attribute_as3) m->set_as3(true);
}

void symbol_class_loader(swf_stream* in, int, movie_definition_sub* m) {
    swf_symbol_class record;
    read_symbol_class(in, &record);
    for (const swf_symbol_class_entry& entry : record.entries) {
        if (get_verbose_parse()) {
            log_msg("  symbol_class_loader: charid = %d class = '%s'\n", entry.character_id, entry.class_name.c_str());
        }
        m->set_symbol_class(entry.character_id, entry.class_name);
    }
}

// The ActionScript 3 block of the movie; a block the reader refuses (logged there) is not kept.
void do_abc_loader(swf_stream* in, int, movie_definition_sub* m) {
    swf_do_abc_head head;
    read_do_abc_head(in, &head);
    if (get_verbose_parse()) log_msg("\n doABC tag loader, abc_name = '%s'\n", head.name.c_str());
    smart_ptr<abc_def> abc(new abc_def);
    // Checked after the head is read: if the name already ran past the tag, no ABC bytes remain
    // and nothing is stored.
    if (in->has_overrun()) {
        log_error("error: do_abc_loader(): the tag ends before its ABC block\n");
        return;
    }
    // A failed read leaves the movie without this block, because the abc object is never handed to
    // the definition.
    if (!abc->read(in, m->get_player())) return;
    m->set_abc(head.name, abc.get_ptr());
}

// Scenes are added before frame labels, each group in record order, with the frame numbers the
// record gives.
void define_scene_loader(swf_stream* in, int, movie_definition_sub* m) {
    if (get_verbose_parse()) log_msg("\n  define_scene_loader\n");
    swf_scene_and_frame_labels record;
    read_scene_and_frame_labels(in, &record);
    for (const swf_numbered_name& scene : record.scenes) {
        if (get_verbose_parse()) log_msg("  scene #%d, name='%s'\n", scene.number, scene.name.c_str());
        m->add_scene(scene.number, scene.name);
    }
    for (const swf_numbered_name& label : record.frame_labels) {
        if (get_verbose_parse()) log_msg("  frame #%d, label='%s'\n", label.number, label.name.c_str());
        m->add_frame_label(label.number, label.name);
    }
}

// The body is not read; the tag loop skips it, as it does for the font tags.
void define_font_name_loader(swf_stream*, int, movie_definition_sub*) {
    if (get_verbose_parse()) log_msg("\n  define_font_name\n");
}

// Wrappers that give the action readers the tag_loader signature.
void action_loader(swf_stream* in, int tag_type, movie_definition_sub* m) {
    do_action_loader(in, tag_type, m);
}

void init_action_loader(swf_stream* in, int tag_type, movie_definition_sub* m) {
    do_init_action_loader(in, tag_type, m);
}

// The rest of an unknown tag as hex rows with their printable characters.
void dump_tag_body(swf_stream* in) {
    // Example: a 20-byte body prints one full row of 16 hex bytes followed by its text column,
    // then 4 hex bytes and a newline with no text column for the partial row.
    std::vector<uint8_t> body;
    read_tag_rest(in, &body);
    int in_row = 0;
    char text[dump_row_bytes + 1];
    for (const uint8_t b : body) {
        log_msg("%02X", b);
        // in_row goes back to 0 on reaching 16, so it never passes the buffer end; text[16] is
        // kept for the terminator.
        text[in_row++] = (b >= printable_first && b <= printable_last) ? static_cast<char>(b) : '.';
        if (in_row == dump_row_bytes) {
            text[in_row] = 0;
            log_msg("    %s\n", text);
            in_row = 0;
        } else {
            log_msg(" ");
        }
    }
    if (in_row > 0) log_msg("\n");
}

// Each entry maps one type to one loader; several types share a loader, which tells them apart by
// tag_type.
void fill_registry() {
    struct registration {
        int type;
        tag_loader loader;
    };
    static const registration table[] = {
        {TAG_END, null_loader},
        {TAG_PLACE_OBJECT, place_object_loader},
        {TAG_PLACE_OBJECT2, place_object_loader},
        {TAG_PLACE_OBJECT3, place_object_loader},
        {TAG_REMOVE_OBJECT, remove_object_loader},
        {TAG_REMOVE_OBJECT2, remove_object_loader},
        {TAG_SET_BACKGROUND_COLOR, set_background_color_loader},
        {TAG_DEFINE_SHAPE, shape_loader},
        {TAG_DEFINE_SHAPE2, shape_loader},
        {TAG_DEFINE_SHAPE3, shape_loader},
        {TAG_DEFINE_SHAPE4, shape_loader},
        {TAG_DEFINE_MORPH_SHAPE, morph_loader},
        {TAG_DEFINE_MORPH_SHAPE2, morph_loader},
        {TAG_DEFINE_BITS, define_bits_jpeg_loader},
        {TAG_JPEG_TABLES, jpeg_tables_loader},
        {TAG_DEFINE_BITS_LOSSLESS, define_bits_lossless_loader},
        {TAG_DEFINE_BITS_LOSSLESS2, define_bits_lossless_loader},
        {TAG_DEFINE_BITS_JPEG2, define_bits_jpeg2_loader},
        {TAG_DEFINE_BITS_JPEG3, define_bits_jpeg3_loader},
        {TAG_DO_ACTION, action_loader},
        {TAG_SOUND_STREAM_HEAD, sound_stream_head_loader},
        {TAG_SOUND_STREAM_HEAD2, sound_stream_head_loader},
        {TAG_SOUND_STREAM_BLOCK, sound_stream_block_loader},
        {TAG_PROTECT, null_loader},
        {TAG_DEFINE_SPRITE, sprite_loader},
        {TAG_FRAME_LABEL, frame_label_loader},
        {TAG_EXPORT_ASSETS, export_loader},
        {TAG_IMPORT_ASSETS, import_loader},
        {TAG_ENABLE_DEBUGGER, debugger_loader},
        {TAG_ENABLE_DEBUGGER2, debugger_loader},
        {TAG_DO_INIT_ACTION, init_action_loader},
        {TAG_SET_TAB_INDEX, set_tab_index_loader},
        {TAG_FILE_ATTRIBUTES, file_attributes_loader},
        {TAG_SYMBOL_CLASS, symbol_class_loader},
        {TAG_DO_ABC, do_abc_loader},
        {TAG_METADATA, metadata_loader},
        {TAG_DEFINE_SCENE_AND_FRAME_LABEL_DATA, define_scene_loader},
        {TAG_DEFINE_FONT_NAME, define_font_name_loader},
        {TAG_DEFINE_BUTTON, button_character_loader},
        {TAG_DEFINE_BUTTON2, button_character_loader},
        {TAG_DEFINE_BUTTON_SOUND, button_character_loader},
        {TAG_DEFINE_SOUND, define_sound_loader},
        {TAG_START_SOUND, start_sound_loader},
        {TAG_DEFINE_TEXT, define_text_loader},
        {TAG_DEFINE_TEXT2, define_text_loader},
        {TAG_DEFINE_EDIT_TEXT, define_edit_text_loader},
        {TAG_CSM_TEXT_SETTINGS, csm_text_settings_loader},
    };
    // Font tags are set after the table, so if a type were in both lists, null_loader would win.
    for (const registration& r : table) g_loaders.set(r.type, r.loader);
    for (int type : font_tags) g_loaders.set(type, null_loader);
}

}  // namespace

// The flag is set and the table filled under one lock, so a concurrent caller waits and returns
// only after the table is complete.
void register_tag_loaders() {
    std::lock_guard<std::mutex> lock(g_registry_lock);
    if (g_registered) return;
    g_registered = true;
    fill_registry();
}

// Adds or replaces one type's loader. If this runs before the first register_tag_loaders, that
// later fill overwrites any type that is also in the built-in table.
void register_tag_loader(int type, tag_loader loader) {
    std::lock_guard<std::mutex> lock(g_registry_lock);
    g_loaders.set(type, loader);
}

// With out null this only tests presence; out is left untouched when the type is missing.
bool get_tag_loader(int type, tag_loader* out) {
    std::lock_guard<std::mutex> lock(g_registry_lock);
    tag_loader loader = nullptr;
    if (!g_loaders.get(type, &loader)) return false;
    if (out) *out = loader;
    return true;
}

// Resetting g_registered lets a later register_tag_loaders refill the table; loaders added through
// register_tag_loader are gone until added again.
void clear_tag_loaders() {
    std::lock_guard<std::mutex> lock(g_registry_lock);
    g_loaders.clear();
    g_registered = false;
}

int read_tag_loop(swf_stream* in, movie_definition_sub* m, int end, bool in_sprite) {
    // Checked before each tag, so the break flag stops loading between tags.
    while (in->get_position() < end && !m->get_break_loading()) {
        // Overrun is cleared for each tag so that an overrun from the previous tag cannot reach
        // checks in the next loader, such as the one in do_abc_loader.
        in->clear_overrun();
        const int type = in->open_tag();
        if (type == swf_stream::bad_tag) break;
        // ShowFrame has no table entry; it only advances the frame being loaded.
        if (type == TAG_SHOW_FRAME) {
            if (get_verbose_parse()) log_msg(in_sprite ? "  show_frame (sprite)\n" : "  show_frame\n");
            m->next_loading_frame();
        } else if (in_sprite && type == TAG_DEFINE_SPRITE) {
            // A sprite may not define sprites; refusing it also bounds the nesting.
            log_error("error: DefineSprite inside a sprite at %d; skipped\n", in->get_position());
        } else {
            tag_loader loader = nullptr;
            if (get_tag_loader(type, &loader)) {
                loader(in, type, m);
            } else {
                log_msg("*** no tag loader for type %d\n", type);
                // Bodies are dumped only in the movie's own loop, never in a sprite's.
                if (get_verbose_parse() && !in_sprite) dump_tag_body(in);
            }
        }
        // The end is taken before close_tag; a different position after closing means the data ran
        // out inside the tag, so the loop stops rather than read a bad next header.
        const int tag_end = in->get_tag_end_position();
        in->close_tag();
        if (in->get_position() != tag_end) {
            log_error("error: the data ends inside tag type %d (at %d, tag end %d); stopping\n", type,
                      in->get_position(), tag_end);
            break;
        }
        // Only the movie loop checks this; in a sprite, End is just closed and the loop goes on
        // until end or the break flag.
        if (type == TAG_END && !in_sprite && in->get_position() != end) {
            log_msg("warning: hit stream-end tag, but not at the end of the file yet; stopping for safety\n");
            break;
        }
    }
    // Callers can compare this with end to see how far loading got.
    return in->get_position();
}

// A null target, or one without a root, leaves the background unchanged; the colour's alpha is
// replaced by the root's background alpha.
void set_background_color::execute(character* target) {
    root* r = target ? target->get_root() : nullptr;
    if (!r) return;
    rgba color = m_color;
    color.m_a = static_cast<uint8_t>(r->get_background_alpha() * alpha_byte_max + alpha_rounding);
    r->set_background_color(color);
}

// Only the colour matters here, because execute overwrites whatever alpha m_color holds.
void set_background_color::set(const swf_set_background_color& record) {
    m_color.set(record.color);
    if (get_verbose_parse()) log_msg("  set_background_color: (%d %d %d)\n", m_color.m_r, m_color.m_g, m_color.m_b);
}

}  // namespace flash
