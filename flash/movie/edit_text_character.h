#pragma once
// A text field on the stage: its text (UTF-8), the format values copied from its definition, its
// binding to a script variable, focus and typing. It draws only its optional border box; the host's
// text-drawing callback draws the text from what the named calls below give.
#include "flash/base/bx_string.h"
#include "flash/base/smart_ptr.h"
#include "flash/movie/text.h"
#include "flash/runtime/character.h"
#include "flash/shape/geometry.h"

namespace flash {

class edit_text_character : public character {
public:
    static constexpr int cast_class_id = EDIT_TEXT;

    // The field takes the definition's format and default text, then its bound variable's value.
    edit_text_character(engine_instance* player, character* parent, edit_text_character_def* def, int id);
    ~edit_text_character() override;

    bool is(int class_id) const override { return class_id == EDIT_TEXT || character::is(class_id); }

    edit_text_character_def* get_definition() const { return m_def.get_ptr(); }

    // What the host calls to show a text.
    void set_text(const bx_string& text) { set_text_value(text); }
    // Sets the text, cut to the definition's maximum length on a character boundary; the
    // cursor stays within it.
    void set_text_value(const bx_string& text);
    // The bound variable's name (the host's fallback font name).
    const bx_string& get_def_text() const { return m_def->get_default_name(); }

    // Refreshes the text from the bound variable and returns it.
    const char* to_string() override;
    void advance(float dt) override;
    void display() override;
    character* get_topmost_mouse_entity(float x, float y) override;
    bool can_handle_mouse_event() override;
    bool on_event(const event_id& event) override;
    bool get_member(const bx_stringi& name, as_value* value) override;
    bool set_member(const bx_stringi& name, const as_value& value) override;

    // The host's named calls: what it reads to draw the text and sets to style it. Positions
    // and sizes are in twips.
    const bx_string& get_text() const { return m_text; }
    // A byte index into the text, on a character boundary once a key is pressed (the host may set
    // any: a key press brings it into the text first).
    int get_cursor() const { return m_cursor; }
    void set_cursor(int cursor) { m_cursor = cursor; }
    // The focus flag alone: setting it runs no focus handler and adds no key listener (the host
    // shows a caret with it). Focus events set it with both.
    bool get_has_focus() const { return m_has_focus; }
    void set_has_focus(bool on) { m_has_focus = on; }
    // The host splits the text only at line feeds.
    bool get_line_feeds_only() const { return m_line_feeds_only; }
    void set_line_feeds_only(bool on) { m_line_feeds_only = on; }
    // Typed characters are not inserted; editing keys still act.
    bool get_typing_locked() const { return m_typing_locked; }
    void set_typing_locked(bool on) { m_typing_locked = on; }
    // 0: no limit; typing stops at this many bytes.
    int get_max_chars() const { return m_max_chars; }
    void set_max_chars(int count) { m_max_chars = count; }
    const bx_string& get_font_name() const { return m_font_name; }
    // Null leaves the name as it is.
    void set_font_name(const char* name) { m_font_name = name; }
    const rgba& get_color() const { return m_color; }
    void set_color(const rgba& color) { m_color = color; }
    float get_text_height() const { return m_text_height; }
    void set_text_height(float height) { m_text_height = height; }
    // An edit_text_alignment.
    int get_alignment() const { return m_alignment; }
    void set_alignment(int alignment) { m_alignment = alignment; }
    // The host's vertical placement code; default_vertical_alignment until the host sets one.
    int get_vertical_alignment() const { return m_vertical_alignment; }
    void set_vertical_alignment(int alignment) { m_vertical_alignment = alignment; }
    float get_left_margin() const { return m_left_margin; }
    float get_right_margin() const { return m_right_margin; }
    float get_indent() const { return m_indent; }
    float get_leading() const { return m_leading; }
    const rgba& get_background_color() const { return m_background_color; }
    void set_background_color(const rgba& color) { m_background_color = color; }
    float get_outline_width() const { return m_outline_width; }
    void set_outline_width(float width) { m_outline_width = width; }
    const rgba& get_outline_color() const { return m_outline_color; }
    void set_outline_color(const rgba& color) { m_outline_color = color; }
    // The host's text scale: it multiplies the bounds the host lays the text out in, on both axes.
    float get_text_scale() const { return m_text_scale; }
    void set_text_scale(float scale) { m_text_scale = scale; }

    static constexpr int default_vertical_alignment = 2;
    // The text scale of a field laid out at its own size.
    static constexpr float own_text_scale = 1.0f;

private:
    // The bound variable's value as text; false when there is none to show.
    bool read_bound_variable(bx_string* out);
    void draw_border();
    bool key_press(int key_code);
    void set_focus(bool on);
    // A TextFormat's values go into the field's own format.
    friend void edit_text_set_text_format(const fn_call& fn);

    smart_ptr<edit_text_character_def> m_def;
    // The laid-out text's bounds ("textWidth"): the engine lays out no glyphs, so they stay 0.
    float m_text_bounds_x_min = 0.0f;
    float m_text_bounds_x_max = 0.0f;
    float m_text_bounds_y_min = 0.0f;
    float m_text_bounds_y_max = 0.0f;
    bx_string m_text;
    bool m_has_focus = false;
    bool m_line_feeds_only = false;
    bool m_typing_locked = false;
    int m_cursor = 0;
    int m_max_chars = 0;
    bx_string m_font_name;
    rgba m_color;
    float m_text_height = 0.0f;
    int m_alignment = ALIGN_LEFT;
    int m_vertical_alignment = default_vertical_alignment;
    float m_left_margin = 0.0f;
    float m_right_margin = 0.0f;
    float m_indent = 0.0f;
    float m_leading = 0.0f;
    rgba m_background_color{255, 255, 255, 255};
    float m_outline_width = 0.0f;
    rgba m_outline_color{0, 0, 0, 255};
    float m_text_scale = own_text_scale;
    // The bound variable's name split once (a path and the member), so that reading it at every
    // advance makes no copy of the name.
    bx_string m_bound_path;
    bx_stringi m_bound_member;
    bool m_bound_has_path = false;
    // Set while the binding is read: fields bound to each other end there.
    bool m_reading_binding = false;
};

// "setTextFormat" of a field: copies a TextFormat's margins, indent, leading, colour, size and
// alignment into the field (not the definition).
void edit_text_set_text_format(const fn_call& fn);

// The global "TextField": a new field of a 0 by 0 pixel definition, with no parent and id 0.
void edit_text_ctor(const fn_call& fn);

}  // namespace flash
