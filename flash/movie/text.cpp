/*
 * Turns parsed text records into character definitions and registers them with the movie by
 * character id. DefineText keeps only bounds and matrix. DefineEditText copies its flags and its
 * optional font, colour, length and layout groups into a field definition, which later makes
 * edit_text_character instances. CSMTextSettings attaches to a text definition that was added
 * earlier, so it must follow that definition in the stream.
 */
#include "flash/movie/text.h"

#include <new>

#include "flash/base/log.h"
#include "flash/base/smart_ptr.h"
#include "flash/movie/edit_text_character.h"
#include "flash/movie/movie_definition.h"
#include "flash/movie/tag_loaders.h"
#include "flash/swf/control_records.h"
#include "flash/swf/text_records.h"

namespace flash {

// A plain copy of the record's four values; the first log line is printed before the copy and the
// values after it.
void csm_text_settings::set(const swf_csm_text_settings& record) {
    if (get_verbose_parse()) log_msg("reading CSMTextSetting tag\n");
    m_use_flashtype = record.use_flashtype;
    m_grid_fit = record.grid_fit;
    m_thickness = record.thickness;
    m_sharpness = record.sharpness;
    if (get_verbose_parse()) {
        log_msg("\tm_use_flashtype = %s\n", m_use_flashtype ? "true" : "false");
        log_msg("\tm_grid_fit = %d\n", m_grid_fit);
        log_msg("\tm_thickness = %f\n", m_thickness);
        log_msg("\tm_sharpness = %f\n", m_sharpness);
    }
}

void text_character_def::set(const swf_define_text& record) {
    m_rect.set(record.bounds);
    m_matrix.set(record.matrix);
}

// Example: 100 by 30 pixels gives a rect from the default-constructed origin to 100 and 30 times
// twips_per_pixel.
edit_text_character_def::edit_text_character_def(int width_pixels, int height_pixels) {
    m_rect.m_x_max = static_cast<float>(width_pixels) * twips_per_pixel;
    m_rect.m_y_max = static_cast<float>(height_pixels) * twips_per_pixel;
}

// Each optional group is copied only when its has_ flag is set, so absent groups keep their
// defaults: with no font, m_font_id stays -1 and the height stays default_text_height. The
// variable name is always copied, even when empty.
void edit_text_character_def::set(const swf_define_edit_text& record) {
    m_rect.set(record.bounds);
    m_word_wrap = record.word_wrap;
    m_multiline = record.multiline;
    m_password = record.password;
    m_readonly = record.readonly;
    m_auto_size = record.auto_size;
    m_no_select = record.no_select;
    m_border = record.border;
    m_html = record.html;
    m_use_outlines = record.use_outlines;
    if (record.has_font) {
        m_font_id = record.font_id;
        m_text_height = record.font_height;
    }
    if (record.has_color) m_color.set(record.color);
    if (record.has_max_length) m_max_length = record.max_length;
    if (record.has_layout) {
        m_alignment = record.alignment;
        m_left_margin = record.left_margin;
        m_right_margin = record.right_margin;
        m_indent = record.indent;
        m_leading = record.leading;
    }
    m_default_name = record.variable_name;
    if (record.has_text) m_default_text = record.initial_text;
    if (get_verbose_parse()) {
        log_msg("edit_text_char, varname = %s, text = %s\n", m_default_name.c_str(), m_default_text.c_str());
    }
}

character* edit_text_character_def::create_character_instance(engine_instance* player, character* parent, int id) {
    // With nothrow, allocation failure gives a null character instead of an exception, so callers
    // must handle null.
    return new (std::nothrow) edit_text_character(player, parent, this, id);
}

void define_text_loader(swf_stream* in, int tag_type, movie_definition_sub* m) {
    swf_define_text record;
    read_define_text(in, tag_type, &record);
    smart_ptr<text_character_def> def(new text_character_def);
    def->set(record);
    if (get_verbose_parse()) log_msg("text_character, id = %d\n", record.character_id);
    m->add_character(record.character_id, def.get_ptr());
}

void define_edit_text_loader(swf_stream* in, int, movie_definition_sub* m) {
    swf_define_edit_text record;
    read_define_edit_text(in, &record);
    smart_ptr<edit_text_character_def> def(new edit_text_character_def);
    if (get_verbose_parse()) log_msg("edit_text_char, id = %d\n", record.character_id);
    def->set(record);
    m->add_character(record.character_id, def.get_ptr());
}

void csm_text_settings_loader(swf_stream* in, int, movie_definition_sub* m) {
    // The id is read before the rest of the record so the target can be checked first; on a miss,
    // the remaining bytes are left for the tag loop to skip.
    const int id = read_character_id(in);
    character_def* def = m->get_character_def(id);
    // A null def, from an id that was never defined, fails both checks.
    const bool static_text = def && def->is(character_def::TEXT_CHARACTER_DEF);
    const bool edit_text = def && def->is(character_def::EDIT_TEXT_CHARACTER_DEF);
    if (!static_text && !edit_text) {
        log_error("define_font_alignzones: can't find font w/ id %d\n", id);
        return;
    }
    swf_csm_text_settings record;
    read_csm_text_settings(in, &record);
    // The is() checks above choose the cast; a field's definition goes through set_csm, while
    // static text writes its public m_csm directly.
    if (static_text) {
        static_cast<text_character_def*>(def)->m_csm.set(record);
    } else {
        static_cast<edit_text_character_def*>(def)->set_csm(record);
    }
}

}  // namespace flash
