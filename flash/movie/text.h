#pragma once
// Text definitions: static text (DefineText, DefineText2), read and skipped, drawing nothing; the
// definition of a text field (DefineEditText, or made at run time); and the CSMTextSettings
// values that both keep, each made of its record (flash/swf/text_records.h). The engine lays out
// no glyphs: the host draws a field's text.
#include "flash/base/bx_string.h"
#include "flash/movie/character_def.h"
#include "flash/shape/geometry.h"

namespace flash {

class movie_definition_sub;
class swf_stream;
struct swf_csm_text_settings;
struct swf_define_edit_text;
struct swf_define_text;

// The CSMTextSettings values; nothing reads them beyond the verbose log.
struct csm_text_settings {
    bool m_use_flashtype = false;
    int m_grid_fit = 0;
    float m_thickness = 0.0f;
    float m_sharpness = 0.0f;

    // Logged under the verbose parse flag.
    void set(const swf_csm_text_settings& record);
};

class text_character_def : public character_def {
public:
    bool is(int class_id) const override { return class_id == TEXT_CHARACTER_DEF || character_def::is(class_id); }

    // The bounds and matrix; the text records are not kept.
    void set(const swf_define_text& record);
    rect get_bound() const override { return m_rect; }

    rect m_rect;
    matrix m_matrix;
    csm_text_settings m_csm;
};

// Text alignment values of a field.
enum edit_text_alignment { ALIGN_LEFT = 0, ALIGN_RIGHT = 1, ALIGN_CENTER = 2, ALIGN_JUSTIFY = 3 };

class edit_text_character_def : public character_def {
public:
    // A field made by a script or the host: width by height pixels from the origin.
    edit_text_character_def(int width_pixels, int height_pixels);
    edit_text_character_def() = default;

    bool is(int class_id) const override { return class_id == EDIT_TEXT_CHARACTER_DEF || character_def::is(class_id); }

    void set(const swf_define_edit_text& record);
    rect get_bound() const override { return m_rect; }
    void set_bound(const rect& bound) { m_rect = bound; }
    character* create_character_instance(engine_instance* player, character* parent, int id) override;

    // What the tag gave; the switches a field's scripts and the host may turn are shared by
    // every field of the definition.
    // The bound variable's name; a field parses it when it is made.
    const bx_string& get_default_name() const { return m_default_name; }
    void set_default_name(const bx_string& name) { m_default_name = name; }
    const bx_string& get_default_text() const { return m_default_text; }
    void set_default_text(const bx_string& text) { m_default_text = text; }
    bool get_word_wrap() const { return m_word_wrap; }
    void set_word_wrap(bool on) { m_word_wrap = on; }
    bool get_multiline() const { return m_multiline; }
    void set_multiline(bool on) { m_multiline = on; }
    bool get_password() const { return m_password; }
    void set_password(bool on) { m_password = on; }
    bool get_readonly() const { return m_readonly; }
    void set_readonly(bool on) { m_readonly = on; }
    bool get_border() const { return m_border; }
    void set_border(bool on) { m_border = on; }
    bool get_html() const { return m_html; }
    void set_html(bool on) { m_html = on; }
    bool get_auto_size() const { return m_auto_size; }
    bool get_no_select() const { return m_no_select; }
    bool get_use_outlines() const { return m_use_outlines; }
    int get_font_id() const { return m_font_id; }
    float get_text_height() const { return m_text_height; }
    const rgba& get_color() const { return m_color; }
    // In bytes; 0: no limit.
    int get_max_length() const { return m_max_length; }
    void set_max_length(int length) { m_max_length = length; }
    int get_alignment() const { return m_alignment; }
    float get_left_margin() const { return m_left_margin; }
    float get_right_margin() const { return m_right_margin; }
    float get_indent() const { return m_indent; }
    float get_leading() const { return m_leading; }
    const csm_text_settings& get_csm() const { return m_csm; }
    void set_csm(const swf_csm_text_settings& record) { m_csm.set(record); }

    // 12 pixels.
    static constexpr float default_text_height = 240.0f;

private:
    rect m_rect;
    bx_string m_default_name;
    bool m_word_wrap = false;
    bool m_multiline = false;
    bool m_password = false;
    bool m_readonly = false;
    bool m_auto_size = false;
    bool m_no_select = false;
    bool m_border = false;
    bool m_html = false;
    bool m_use_outlines = false;
    int m_font_id = -1;
    float m_text_height = default_text_height;
    rgba m_color{0, 0, 0, 255};
    int m_max_length = 0;
    int m_alignment = ALIGN_LEFT;
    float m_left_margin = 0.0f;
    float m_right_margin = 0.0f;
    float m_indent = 0.0f;
    float m_leading = 0.0f;
    bx_string m_default_text;
    csm_text_settings m_csm;
};

// DefineText and DefineText2 (11, 33), DefineEditText (37) and CSMTextSettings (74).
void define_text_loader(swf_stream* in, int tag_type, movie_definition_sub* m);
void define_edit_text_loader(swf_stream* in, int tag_type, movie_definition_sub* m);
void csm_text_settings_loader(swf_stream* in, int tag_type, movie_definition_sub* m);

}  // namespace flash
