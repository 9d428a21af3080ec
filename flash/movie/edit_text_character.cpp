/*
 * Runs an editable or dynamic text field on the stage: its text, its format, its focus and its
 * typing. Its text comes from its definition and can be bound to a variable on its parent. That
 * variable, found by name or dotted path, is read again when the field is built, advanced or
 * turned into a string. Focus registers the field with its root's key press listeners, and key
 * presses then edit the text in whole UTF-8 characters around a cursor. Scripts reach its
 * properties through set_member and get_member, and a setTextFormat method changes its layout
 * values.
 */
#include "flash/movie/edit_text_character.h"

#include <cstdint>
#include <new>

#include "flash/base/numeric.h"
#include "flash/movie/movie_root.h"
#include "flash/render/bitmap_info.h"
#include "flash/runtime/as_environment.h"
#include "flash/runtime/as_function.h"
#include "flash/runtime/event_id.h"
#include "flash/movie/host_callbacks.h"
#include "flash/runtime/name_tables.h"

namespace flash {

namespace {

// Key codes a focused field acts on.
constexpr int key_backspace = 8;
constexpr int key_delete = 46;
constexpr int key_page_up = 33;
constexpr int key_page_down = 34;
constexpr int key_end = 35;
constexpr int key_home = 36;
constexpr int key_left = 37;
constexpr int key_up = 38;
constexpr int key_right = 39;
constexpr int key_down = 40;

// Host event codes of the pointer events.

const char* const set_focus_handler = "onSetFocus";
const char* const kill_focus_handler = "onKillFocus";
const char* const set_text_format_name = "setTextFormat";

// Bytes of the form 10xxxxxx continue a multi-byte UTF-8 sequence.
bool is_continuation_byte(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

// The nearest character boundary at or before index.
int boundary_before(const bx_string& text, int index) {
    // For "aé" (bytes 'a', 0xC3, 0xA9), index 2 lands inside 'é' and backs up to 1; an index at or
    // past the end gives the length.
    if (index >= text.length()) return text.length();
    while (index > 0 && is_continuation_byte(text.c_str()[index])) --index;
    return index;
}

// The boundary after the character that starts at index.
int next_boundary(const bx_string& text, int index) {
    // In "aé", index 1 steps over 0xC3 and 0xA9 and gives 3.
    if (index >= text.length()) return text.length();
    ++index;
    while (index < text.length() && is_continuation_byte(text.c_str()[index])) ++index;
    return index;
}

// The boundary before the character that ends at index.
int previous_boundary(const bx_string& text, int index) {
    // In "aé", index 3 gives 1, the start of 'é'; index 0 or below gives 0.
    if (index <= 0) return 0;
    return boundary_before(text, index - 1);
}

// Only ASCII letters and digits count as typed input.
bool is_typed_character(int code) {
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

// Packs the colour as 0xRRGGBB: red 255, green 128 and blue 0 give 16744448.
int color_to_integer(const rgba& c) { return c.m_r * 65536 + c.m_g * 256 + c.m_b; }

// Calls a handler member of the field with one undefined argument, when it has one.
void call_focus_handler(edit_text_character* field, const char* name) {
    as_value handler;
    // A field with no member of that name calls nothing.
    if (!field->get_member(bx_stringi(name), &handler)) return;
    as_environment env(field->get_player());
    env.push(as_value());
    // Calls the handler with the field as this and the one pushed argument, which is then dropped.
    call_method(handler, &env, as_value(static_cast<as_object*>(field)), 1, env.get_top_index());
    env.drop(1);
}

}  // namespace

// A null definition is replaced by a default one.
edit_text_character::edit_text_character(engine_instance* player, character* parent, edit_text_character_def* def,
                                         int id)
    : character(player, parent, id), m_def(def ? def : new edit_text_character_def) {
    m_color = m_def->get_color();
    m_text_height = m_def->get_text_height();
    m_alignment = m_def->get_alignment();
    m_left_margin = m_def->get_left_margin();
    m_right_margin = m_def->get_right_margin();
    m_indent = m_def->get_indent();
    m_leading = m_def->get_leading();
    builtin_member(bx_stringi(set_text_format_name), as_value(edit_text_set_text_format));
    // The default text is set first; a bound variable found below replaces it.
    set_text_value(m_def->get_default_text());
    const bx_string& name = m_def->get_default_name();
    bx_string member;
    // A dotted name is split into a target path and a member; a plain name is read from the parent
    // itself.
    m_bound_has_path = name.length() > 0 && as_environment::parse_path(name, &m_bound_path, &member);
    m_bound_member = m_bound_has_path ? member : name;
    bx_string bound;
    if (read_bound_variable(&bound)) set_text_value(bound);
}

edit_text_character::~edit_text_character() = default;

// Setting the same text returns early and leaves the cursor where it is.
void edit_text_character::set_text_value(const bx_string& text) {
    if (text == m_text) return;
    m_text = text;
    const int max_length = m_def->get_max_length();
    // A max_length of 0 or less means no limit; the limit is counted in bytes.
    if (max_length > 0 && m_text.length() > max_length) {
        // Cut on a character boundary, so no sequence is left half.
        if (!m_text.resize(boundary_before(m_text, max_length))) m_text.clear();
    }
    // Keeps the cursor within the text when the text gets shorter.
    if (m_cursor > m_text.length()) m_cursor = m_text.length();
}

// Reads the bound variable as a string; false when there is no binding, parent or target, or
// during a nested read.
bool edit_text_character::read_bound_variable(bx_string* out) {
    character* parent = get_parent();
    if (m_bound_member.length() == 0 || !parent || m_reading_binding) return false;
    // A path that resolves to nothing reads nothing.
    as_object* target = m_bound_has_path ? parent->find_target(as_value(m_bound_path)) : parent;
    if (!target) return false;
    // A value that is a field reads that field's binding in turn: the flag ends a ring of them.
    m_reading_binding = true;
    as_value value;
    bool found = target->get_member(m_bound_member, &value);
    // A variable that holds this field itself is treated as not found.
    if (found && value.is_object() && value.to_object() == this) found = false;
    if (found) *out = value.to_bx_string();
    m_reading_binding = false;
    return found;
}

const char* edit_text_character::to_string() {
    bx_string bound;
    // Pulls the bound variable into the text whenever it differs.
    if (read_bound_variable(&bound) && bound != m_text) set_text_value(bound);
    return m_text.c_str();
}

// Each advance refreshes the text from the bound variable.
void edit_text_character::advance(float) { to_string(); }

// Fills the definition's bounds with the background colour and outlines them in black.
void edit_text_character::draw_border() {
    render_handler* handler = get_render_handler();
    if (!handler) return;
    const rect r = m_def->get_bound();
    // The bounds are truncated to integer coordinates for the render calls.
    const int32_t x0 = ftrunc(r.m_x_min);
    const int32_t x1 = ftrunc(r.m_x_max);
    const int32_t y0 = ftrunc(r.m_y_min);
    const int32_t y1 = ftrunc(r.m_y_max);
    handler->set_matrix(get_world_matrix());
    handler->fill_style_color(0, m_background_color);
    // Four corners in strip order make two triangles that cover the box.
    const int32_t box[] = {x0, y0, x1, y0, x0, y1, x1, y1};
    handler->draw_mesh_strip(box, 4);
    handler->line_style_color(rgba(0, 0, 0, 255));
    handler->line_style_width(0.0f);
    // Five points, ending at the first corner again, close the outline.
    const int32_t outline[] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
    handler->draw_line_strip(outline, 5);
}

// The text itself is drawn only by a host draw callback.
void edit_text_character::display() {
    if (!get_visible() || !get_display_enabled()) return;
    if (m_def->get_border()) draw_border();
    if (drawtext_callback draw = get_drawtext_callback()) draw(this);
    do_display_callback();
}

// Hit-tests against the definition's bounds, edges included.
character* edit_text_character::get_topmost_mouse_entity(float x, float y) {
    if (!get_visible()) return nullptr;
    point local;
    // Inverts only this field's own matrix, so x and y are in the parent's space.
    get_matrix().transform_by_inverse(&local, point(x, y));
    const rect r = m_def->get_bound();
    const bool inside = local.m_x >= r.m_x_min && local.m_x <= r.m_x_max && local.m_y >= r.m_y_min &&
                        local.m_y <= r.m_y_max;
    return inside ? this : nullptr;
}

bool edit_text_character::can_handle_mouse_event() {
    // A named field takes mouse events when named clips are on.
    if (get_named_clips() && get_name().length() > 0) return true;
    // Otherwise only a read-only field with no event callback refuses them.
    return !(m_def->get_readonly() && !get_event_callback());
}

// Runs the focus handler, then moves the cursor to the end and joins or leaves the root's key
// listeners.
void edit_text_character::set_focus(bool on) {
    // The root that shows the field, held: the focus handlers may drop it.
    character* parent = get_parent();
    smart_ptr<root> owner_root(parent ? parent->get_root() : get_root());
    // Setting the focus it already has calls no handler.
    if (on == m_has_focus) return;
    // The handler runs before m_has_focus changes, so it still sees the old state.
    call_focus_handler(this, on ? set_focus_handler : kill_focus_handler);
    m_has_focus = on;
    if (on) {
        m_cursor = m_text.length();
        if (owner_root) owner_root->get_keypress_listeners().add(this);
    } else if (owner_root) {
        owner_root->get_keypress_listeners().remove(this);
    }
}

// Edits by whole UTF-8 characters and always returns false.
bool edit_text_character::key_press(int key_code) {
    // The host may have set any cursor: bring it into the text and onto a character boundary.
    if (m_cursor < 0) m_cursor = 0;
    if (m_cursor > m_text.length()) m_cursor = m_text.length();
    m_cursor = boundary_before(m_text, m_cursor);
    // Edits go to a copy that set_text_value then applies, with its length limit.
    bx_string text = m_text;
    switch (key_code) {
        case key_backspace:
            // Backspace removes the whole character before the cursor.
            if (m_cursor > 0) {
                const int from = previous_boundary(text, m_cursor);
                text.erase(from, m_cursor - from);
                m_cursor = from;
                set_text_value(text);
            }
            break;
        case key_delete:
            // Delete removes the whole character at the cursor.
            if (m_cursor < text.length()) {
                text.erase(m_cursor, next_boundary(text, m_cursor) - m_cursor);
                set_text_value(text);
            }
            break;
        case key_page_up:
        case key_end:
        case key_down: m_cursor = m_text.length(); break;
        case key_page_down:
        case key_home:
        case key_up: m_cursor = 0; break;
        case key_left: m_cursor = previous_boundary(m_text, m_cursor); break;
        case key_right: m_cursor = next_boundary(m_text, m_cursor); break;
        default:
            // The m_max_chars limit is checked against the current length in bytes.
            if (m_max_chars > 0 && m_text.length() >= m_max_chars) break;
            // While typing is locked, or for any key that is not a letter or digit, nothing is
            // inserted.
            if (m_typing_locked || !is_typed_character(key_code)) break;
            // Inserts the key code as one byte at the cursor.
            text.insert(m_cursor, static_cast<char>(key_code));
            ++m_cursor;
            set_text_value(text);
            break;
    }
    return false;
}

// Returns true only when a focus change was handled.
bool edit_text_character::on_event(const event_id& event) {
    // The host hears every event, read-only fields included.
    notify_event_callback(this, button_host_event(event.m_id));
    // A read-only field ignores focus and key events.
    if (m_def->get_readonly()) return false;
    switch (event.m_id) {
        case event_id::SETFOCUS:
            set_focus(true);
            return true;
        case event_id::KILLFOCUS:
            // Losing a focus it does not have is not handled.
            if (!m_has_focus) return false;
            set_focus(false);
            return true;
        case event_id::KEY_PRESS: return key_press(event.m_key_code);
        default: return false;
    }
}

// Updates the field for its known properties, then stores the value as an ordinary member too.
bool edit_text_character::set_member(const bx_stringi& name, const as_value& value) {
    switch (::flash::get_standard_member(name)) {
        case M_TEXT: set_text_value(value.to_bx_string()); break;
        case M_TEXTCOLOR: m_color.set(value.to_number()); break;
        case M_BORDER: m_def->set_border(value.to_bool()); break;
        case M_MULTILINE: m_def->set_multiline(value.to_bool()); break;
        case M_WORDWRAP: m_def->set_word_wrap(value.to_bool()); break;
        // Only "input" and "dynamic" change the type; any other string leaves it unchanged.
        case M_TYPE: {
            const bx_string& type = value.to_bx_string();
            if (type == "input") m_def->set_readonly(false);
            if (type == "dynamic") m_def->set_readonly(true);
            break;
        }
        case M_BACKGROUNDCOLOR: m_background_color.set(value.to_number()); break;
        default: break;
    }
    // Watches on these names still fire.
    return character::set_member(name, value);
}

// Known properties are computed from the field; a null value pointer is written to a scratch value
// instead.
bool edit_text_character::get_member(const bx_stringi& name, as_value* value) {
    as_value scratch;
    as_value* out = value ? value : &scratch;
    switch (::flash::get_standard_member(name)) {
        case M_TEXT: out->set_string(m_text.c_str()); return true;
        // The text width is the width of the text's bounds, turned from twips into pixels.
        case M_TEXTWIDTH: out->set_double((m_text_bounds_x_max - m_text_bounds_x_min) / twips_per_pixel); return true;
        case M_TEXTCOLOR: out->set_int(color_to_integer(m_color)); return true;
        case M_BACKGROUNDCOLOR: out->set_int(color_to_integer(m_background_color)); return true;
        case M_BORDER: out->set_bool(m_def->get_border()); return true;
        case M_MULTILINE: out->set_bool(m_def->get_multiline()); return true;
        case M_WORDWRAP: out->set_bool(m_def->get_word_wrap()); return true;
        case M_TYPE: out->set_string(m_def->get_readonly() ? "dynamic" : "input"); return true;
        default: return character::get_member(name, value);
    }
}

// The script's setTextFormat: copies the properties a TextFormat object has onto the field.
void edit_text_set_text_format(const fn_call& fn) {
    edit_text_character* field = cast_to<edit_text_character>(fn.this_object);
    // Does nothing unless this is a text field and exactly one argument is given.
    if (!field || fn.arg_count != 1) return;
    as_object* format = fn.arg(0).is_object() ? fn.arg(0).to_object() : nullptr;
    if (!format || !format->is(as_object::TEXT_FORMAT)) return;
    as_value v;
    // Pixel values are scaled to twips and stored through finite_assign.
    if (format->get_member(bx_stringi("leftMargin"), &v)) finite_assign(field->m_left_margin, v.to_number() * twips_per_pixel);
    if (format->get_member(bx_stringi("indent"), &v)) finite_assign(field->m_indent, v.to_number() * twips_per_pixel);
    if (format->get_member(bx_stringi("rightMargin"), &v)) finite_assign(field->m_right_margin, v.to_number() * twips_per_pixel);
    if (format->get_member(bx_stringi("leading"), &v)) finite_assign(field->m_leading, v.to_number() * twips_per_pixel);
    if (format->get_member(bx_stringi("color"), &v)) field->m_color.set(v.to_number());
    if (format->get_member(bx_stringi("size"), &v)) finite_assign(field->m_text_height, v.to_number() * twips_per_pixel);
    // An align that is not one of the four names leaves the alignment unchanged.
    if (format->get_member(bx_stringi("align"), &v)) {
        const bx_string& align = v.to_bx_string();
        if (align == "left") field->m_alignment = ALIGN_LEFT;
        else if (align == "center") field->m_alignment = ALIGN_CENTER;
        else if (align == "right") field->m_alignment = ALIGN_RIGHT;
        else if (align == "justify") field->m_alignment = ALIGN_JUSTIFY;
    }
}

// The script constructor: builds a field with no parent and id 0 on a fresh definition.
void edit_text_ctor(const fn_call& fn) {
    smart_ptr<edit_text_character_def> def(new (std::nothrow) edit_text_character_def(0, 0));
    // A failed allocation or a call with no result slot returns without making a field.
    if (!def || !fn.result) return;
    // Allocation does not throw, so a failed field leaves the result untouched.
    smart_ptr<edit_text_character> field(new (std::nothrow) edit_text_character(fn.get_player(), nullptr, def.get_ptr(), 0));
    if (field) fn.result->set_as_object(field.get_ptr());
}

}  // namespace flash
