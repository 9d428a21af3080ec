// Text fields: what DefineEditText and DefineText give, the variable binding, typing on character
// boundaries, focus, members, setTextFormat, the border box and the host's drawing callback.
#include <gtest/gtest.h>

#include "flash/movie/edit_text_character.h"
#include "flash/movie/text.h"
#include "flash/runtime/as_environment.h"
#include "flash/runtime/as_function.h"
#include "flash/runtime/event_id.h"
#include "flash/runtime/method_call.h"
#include "flash/movie/host_callbacks.h"
#include "movie_fixture.h"
#include "recording_render_handler.h"
#include "tools/swfwriter/movie_writer.h"

namespace {

using movietest::movie_fixture;
using flash::edit_text_character;
using flash::edit_text_character_def;

// Both the field and the static text are written under this id, and each lookup uses it.
constexpr uint16_t text_id = 3;

// 10..110 by 20..220 twips, with fractions that drawing truncates.
flash::rect movietest_box() {
    // Fractions are chosen so the border test shows that drawing truncates: 10.4 becomes 10, 110.9
    // becomes 110, 220.5 becomes 220.
    flash::rect r;
    r.m_x_min = 10.4f;
    r.m_x_max = 110.9f;
    r.m_y_min = 20.0f;
    r.m_y_max = 220.5f;
    return r;
}

// Writes a one-frame movie holding only the field and loads it through the fixture; returns null
// if loading fails, the id is missing or the definition there is no edit text, which each test
// asserts against.
edit_text_character_def* read_edit_text(movie_fixture& f, const swf::EditText& t) {
    swf::MovieWriter m(8);
    m.define_edit_text(t, text_id);
    m.show_frame();
    m.end();
    flash::movie_def_impl* def = f.load("t.swf", m.finish_fws());
    flash::character_def* c = def ? def->get_character_def(text_id) : nullptr;
    return c && c->is(flash::character_def::EDIT_TEXT_CHARACTER_DEF) ? static_cast<edit_text_character_def*>(c) : nullptr;
}

// Four inputs: nothing optional, everything set, only the initial text, only the layout. Absent
// fields give font -1, height 240, opaque black, no maximum, alignment 0 and empty names; center
// reads as 2, justify as 3, and text and layout decode independently of each other.
TEST(EditTextReading, EveryOptionalFieldDecodes) {
    swf::EditText plain;
    plain.bounds = {-20, 2000, 10, 400};
    swf::EditText full = plain;
    full.word_wrap = full.multiline = full.password = full.read_only = true;
    full.auto_size = full.no_select = full.border = full.html = full.use_outlines = true;
    full.font_id = 12;
    full.font_height = 360;
    full.color = swf::Rgba{10, 20, 30, 40};
    full.max_length = 9;
    full.layout = swf::TextLayout{swf::align_center, 11, 12, -13, -14};
    full.variable_name = "score";
    // Non-ASCII UTF-8 in the initial text must survive unchanged.
    full.initial_text = "héllo";
    swf::EditText only_text = plain;
    only_text.initial_text = "x";
    swf::EditText only_layout = plain;
    only_layout.layout = swf::TextLayout{swf::align_justify, 1, 2, 3, 4};

    movie_fixture f;
    const edit_text_character_def* d = read_edit_text(f, plain);
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->get_bound().m_x_min, -20);
    EXPECT_FLOAT_EQ(d->get_bound().m_x_max, 2000);
    EXPECT_FLOAT_EQ(d->get_bound().m_y_max, 400);
    EXPECT_FALSE(d->get_word_wrap() || d->get_multiline() || d->get_password() || d->get_readonly() || d->get_auto_size() ||
                 d->get_no_select() || d->get_border() || d->get_html() || d->get_use_outlines());
    EXPECT_EQ(d->get_font_id(), -1);
    EXPECT_FLOAT_EQ(d->get_text_height(), 240);
    EXPECT_TRUE(d->get_color() == flash::rgba(0, 0, 0, 255));
    EXPECT_EQ(d->get_max_length(), 0);
    EXPECT_EQ(d->get_alignment(), 0);
    EXPECT_STREQ(d->get_default_name().c_str(), "");
    EXPECT_STREQ(d->get_default_text().c_str(), "");

    movie_fixture g;
    d = read_edit_text(g, full);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->get_word_wrap() && d->get_multiline() && d->get_password() && d->get_readonly() && d->get_auto_size() &&
                d->get_no_select() && d->get_border() && d->get_html() && d->get_use_outlines());
    EXPECT_EQ(d->get_font_id(), 12);
    EXPECT_FLOAT_EQ(d->get_text_height(), 360);
    EXPECT_TRUE(d->get_color() == flash::rgba(10, 20, 30, 40));
    EXPECT_EQ(d->get_max_length(), 9);
    EXPECT_EQ(d->get_alignment(), 2);
    EXPECT_FLOAT_EQ(d->get_left_margin(), 11);
    EXPECT_FLOAT_EQ(d->get_right_margin(), 12);
    EXPECT_FLOAT_EQ(d->get_indent(), -13);
    EXPECT_FLOAT_EQ(d->get_leading(), -14);
    EXPECT_STREQ(d->get_default_name().c_str(), "score");
    EXPECT_STREQ(d->get_default_text().c_str(), "héllo");

    movie_fixture h;
    d = read_edit_text(h, only_text);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->get_default_text().c_str(), "x");
    EXPECT_EQ(d->get_alignment(), 0);

    movie_fixture k;
    d = read_edit_text(k, only_layout);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->get_alignment(), 3);
    EXPECT_FLOAT_EQ(d->get_leading(), 4);
    EXPECT_STREQ(d->get_default_text().c_str(), "");
}

// The tag is built byte by byte so the reader walks a style record and a glyph record; the
// instance then draws nothing, hits nothing at (50,50) and leaves no error in the log.
TEST(StaticText, IsReadAndSkippedAndDrawsNothing) {
    movie_fixture f;
    movietest::recording_render_handler render;
    // Bounds, identity matrix, glyph and advance bits, one style record (font, colour, offsets,
    // height), one glyph record, the end byte.
    swf::BitWriter w;
    w.u16(text_id);
    swf::write_rect(w, {0, 100, 0, 100});
    swf::write_matrix(w, {});
    w.u8(4);
    w.u8(4);
    w.u8(0x8F);
    w.u16(1);
    swf::write_rgb(w, {1, 2, 3});
    w.u16(5);
    w.u16(6);
    w.u16(240);
    w.u8(0x01);
    w.u8(0x55);
    w.u8(0);
    swf::MovieWriter m(8);
    m.tag(11, w.take());
    m.show_frame();
    m.end();
    flash::movie_def_impl* def = f.load("s.swf", m.finish_fws());
    ASSERT_NE(def, nullptr);
    flash::character_def* c = def->get_character_def(text_id);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->is(flash::character_def::TEXT_CHARACTER_DEF));
    EXPECT_FLOAT_EQ(c->get_bound().m_x_max, 100);
    flash::smart_ptr<flash::character> ch(c->create_character_instance(f.owner.get_ptr(), nullptr, text_id));
    ch->display();
    EXPECT_TRUE(render.calls.empty());
    EXPECT_EQ(ch->get_topmost_mouse_entity(50, 50), nullptr);
    EXPECT_TRUE(f.log.errors().empty()) << f.log.errors();
}

// A field over a run-time definition inside a plain parent character.
struct field_rig {
    movie_fixture f;
    flash::smart_ptr<flash::character> parent{new flash::character(f.owner.get_ptr())};
    flash::smart_ptr<edit_text_character_def> def{new edit_text_character_def(100, 20)};

    // The variable name goes on the shared definition before each instance, so it only affects
    // instances made after it.
    flash::smart_ptr<edit_text_character> make(const char* variable = "") {
        def->set_default_name(variable);
        return flash::smart_ptr<edit_text_character>(
            static_cast<edit_text_character*>(def->create_character_instance(f.owner.get_ptr(), parent.get_ptr(), 1)));
    }
    void set(const char* name, const flash::as_value& v) { parent->set_member(flash::bx_stringi(name), v); }
};

// The variable is read when the field is made, so "3" shows at once; a later change shows only
// after advance.
TEST(TextFieldBinding, ANumberShowsAsTextAfterAnAdvanceAndLaterChangesFollow) {
    field_rig rig;
    rig.set("score", flash::as_value(3));
    flash::smart_ptr<edit_text_character> field = rig.make("score");
    EXPECT_STREQ(field->get_text().c_str(), "3");
    rig.set("score", flash::as_value("abc"));
    EXPECT_STREQ(field->get_text().c_str(), "3");
    field->advance(0.1f);
    EXPECT_STREQ(field->get_text().c_str(), "abc");
    // Writing the text never writes the variable.
    field->set_text("typed");
    flash::as_value v;
    rig.parent->get_member(flash::bx_stringi("score"), &v);
    EXPECT_STREQ(v.to_string(), "abc");
}

// With no such member, advance keeps the default text; once the parent is released, a value set on
// it before is never read.
TEST(TextFieldBinding, ADeadParentOrAMissingVariableKeepsTheText) {
    field_rig rig;
    rig.def->set_default_text("start");
    flash::smart_ptr<edit_text_character> field = rig.make("missing");
    field->advance(0.1f);
    EXPECT_STREQ(field->get_text().c_str(), "start");
    rig.set("missing", flash::as_value("now"));
    rig.parent = nullptr;
    field->advance(0.1f);
    EXPECT_STREQ(field->get_text().c_str(), "start");
}

// A variable holding the field itself is skipped and the default text stays.
TEST(TextFieldBinding, SelfReferenceIsIgnoredAndMutualBindingEnds) {
    field_rig rig;
    rig.def->set_default_text("mine");
    flash::smart_ptr<edit_text_character> self = rig.make("me");
    rig.set("me", flash::as_value(static_cast<flash::as_object*>(self.get_ptr())));
    self->advance(0.1f);
    EXPECT_STREQ(self->get_text().c_str(), "mine");

    // def_b binds field b to variable a, and the rig's def binds field a to variable b, each
    // variable holding the other field; b advances first, then a.
    flash::smart_ptr<edit_text_character_def> def_b(new edit_text_character_def(10, 10));
    def_b->set_default_name("a");
    def_b->set_default_text("B");
    rig.def->set_default_text("A");
    flash::smart_ptr<edit_text_character> a = rig.make("b");
    flash::smart_ptr<edit_text_character> b(static_cast<edit_text_character*>(
        def_b->create_character_instance(rig.f.owner.get_ptr(), rig.parent.get_ptr(), 2)));
    rig.set("a", flash::as_value(static_cast<flash::as_object*>(a.get_ptr())));
    rig.set("b", flash::as_value(static_cast<flash::as_object*>(b.get_ptr())));
    b->advance(0.1f);
    a->advance(0.1f);
    // The ring is read once around and stops at the field that started it, whose text both
    // then show.
    EXPECT_STREQ(a->get_text().c_str(), "B");
    EXPECT_STREQ(b->get_text().c_str(), "B");
}

// The limit of 5 counts bytes and the cut backs up to a whole character: "ééé" is 6 bytes and
// keeps 4, "a€€" is 7 and keeps 4, "ab€" fits exactly. The cursor set to 8 beforehand ends at the
// kept text's byte length.
TEST(TextFieldText, MaximumLengthCutsOnCharacterBoundaries) {
    struct row {
        const char* text;
        const char* kept;
    };
    // "é" and "ü" are two bytes, "€" three.
    const row rows[] = {{"abcdefgh", "abcde"}, {"ééé", "éé"}, {"a€€", "a€"}, {"ab€", "ab€"}, {"abcd€", "abcd"}, {"üü", "üü"}};
    for (const row& r : rows) {
        field_rig rig;
        rig.def->set_max_length(5);
        flash::smart_ptr<edit_text_character> field = rig.make();
        field->set_cursor(8);
        field->set_text(r.text);
        EXPECT_STREQ(field->get_text().c_str(), r.kept) << r.text;
        EXPECT_EQ(field->get_cursor(), field->get_text().length()) << r.text;
    }
}

// Cursor positions are byte offsets. Letters and digits insert; '.', ' ' and '!' are dropped; 8
// deletes the whole character before the cursor and 46 the one after; 37 and 39 step one character
// back or forward and stop at the ends; 35, 33 and 40 go to the end, 36, 34 and 38 to the start. A
// cursor past the end acts as the end, a negative one as 0, and 2 inside "aé" inserts before the
// "é".
TEST(TextFieldTyping, KeysEditAsTheTableSays) {
    struct row {
        const char* start;
        int cursor;
        int key;
        const char* text;
        int cursor_after;
    };
    const row rows[] = {
        {"", 0, 'a', "a", 1},         {"", 0, '7', "7", 1},          {"", 0, 'Z', "Z", 1},
        {"", 0, '.', "", 0},          {"", 0, ' ', "", 0},           {"", 0, '!', "", 0},
        {"ab", 1, 'x', "axb", 2},     {"ab", 2, 8, "a", 1},          {"ab", 0, 8, "ab", 0},
        {"ab", 0, 46, "b", 0},        {"ab", 2, 46, "ab", 2},        {"aéb", 3, 8, "ab", 1},
        {"aéb", 1, 46, "ab", 1},      {"€", 3, 8, "", 0},            {"aé", 1, 39, "aé", 3},
        {"aé", 3, 37, "aé", 1},       {"ab", 0, 37, "ab", 0},        {"ab", 2, 39, "ab", 2},
        {"abc", 1, 35, "abc", 3},     {"abc", 1, 33, "abc", 3},      {"abc", 1, 40, "abc", 3},
        {"abc", 2, 36, "abc", 0},     {"abc", 2, 34, "abc", 0},      {"abc", 2, 38, "abc", 0},
        {"abc", 9, 8, "ab", 2},       {"aé", 2, 'x', "axé", 2},      {"ab", -3, 46, "b", 0},
        {"ab", -1, 'x', "xab", 1},
    };
    for (const row& r : rows) {
        field_rig rig;
        flash::smart_ptr<edit_text_character> field = rig.make();
        field->set_text(r.start);
        field->set_cursor(r.cursor);
        // Key presses are reported as not handled, whatever they did to the text.
        EXPECT_FALSE(field->on_event(flash::event_id(flash::event_id::KEY_PRESS, static_cast<uint8_t>(r.key))));
        EXPECT_STREQ(field->get_text().c_str(), r.text) << r.start << " key " << r.key;
        EXPECT_EQ(field->get_cursor(), r.cursor_after) << r.start << " key " << r.key;
    }
}

// The lock drops the typed 'a'; with max_chars 2 the third key is dropped; backspace still deletes
// under that limit.
TEST(TextFieldTyping, LocksAndLimitsStopInsertionButNotEditing) {
    field_rig rig;
    flash::smart_ptr<edit_text_character> field = rig.make();
    field->set_typing_locked(true);
    field->on_event(flash::event_id(flash::event_id::KEY_PRESS, uint8_t{'a'}));
    EXPECT_STREQ(field->get_text().c_str(), "");
    field->set_typing_locked(false);
    field->set_max_chars(2);
    for (char c : std::string("abc")) field->on_event(flash::event_id(flash::event_id::KEY_PRESS, uint8_t(c)));
    EXPECT_STREQ(field->get_text().c_str(), "ab");
    field->on_event(flash::event_id(flash::event_id::KEY_PRESS, uint8_t{8}));
    EXPECT_STREQ(field->get_text().c_str(), "a");
}

// Read-only refuses focus, so SETFOCUS returns false, and neither an insert nor a backspace
// changes the text.
TEST(TextFieldTyping, AReadOnlyFieldIgnoresKeysAndFocus) {
    field_rig rig;
    rig.def->set_readonly(true);
    flash::smart_ptr<edit_text_character> field = rig.make();
    field->set_text("ab");
    field->set_cursor(2);
    EXPECT_FALSE(field->on_event(flash::event_id(flash::event_id::SETFOCUS)));
    EXPECT_FALSE(field->get_has_focus());
    EXPECT_FALSE(field->on_event(flash::event_id(flash::event_id::KEY_PRESS, uint8_t{'x'})));
    EXPECT_FALSE(field->on_event(flash::event_id(flash::event_id::KEY_PRESS, uint8_t{8})));
    EXPECT_STREQ(field->get_text().c_str(), "ab");
}

// Records whether a this object was passed and how many arguments, e.g. "set this 1".
std::vector<std::string> g_focus_calls;
void on_set_focus(const flash::fn_call& fn) {
    g_focus_calls.push_back(std::string("set ") + (fn.this_object ? "this" : "null") + " " + std::to_string(fn.arg_count));
}
void on_kill_focus(const flash::fn_call&) { g_focus_calls.push_back("kill"); }

// The first SETFOCUS calls onSetFocus with the field as this and one argument and moves the cursor
// to the end, 3 for "abc"; a repeat still returns true but calls nothing. KILLFOCUS calls
// onKillFocus once, and a second one returns false.
TEST(TextFieldFocus, FocusCallsTheHandlersOnceAndPutsTheCursorAtTheEnd) {
    field_rig rig;
    flash::smart_ptr<edit_text_character> field = rig.make();
    field->set_member(flash::bx_stringi("onSetFocus"), flash::as_value(on_set_focus));
    field->set_member(flash::bx_stringi("onKillFocus"), flash::as_value(on_kill_focus));
    field->set_text("abc");
    g_focus_calls.clear();
    EXPECT_TRUE(field->on_event(flash::event_id(flash::event_id::SETFOCUS)));
    EXPECT_TRUE(field->get_has_focus());
    EXPECT_EQ(field->get_cursor(), 3);
    EXPECT_TRUE(field->on_event(flash::event_id(flash::event_id::SETFOCUS)));
    EXPECT_TRUE(field->on_event(flash::event_id(flash::event_id::KILLFOCUS)));
    EXPECT_FALSE(field->get_has_focus());
    EXPECT_FALSE(field->on_event(flash::event_id(flash::event_id::KILLFOCUS)));
    EXPECT_EQ(g_focus_calls, (std::vector<std::string>{"set this 1", "kill"}));
}

std::vector<int> g_codes;
void on_code(flash::character*, int code) { g_codes.push_back(code); }

// A read-only field accepts pointer events only once a callback is set. Press and drag-over report
// 1, release, roll-over and drag-out 4, release-outside and roll-out 5, and enter-frame reports
// nothing; on_event returns false for each.
TEST(TextFieldFocus, PointerEventsReportTheirCodesEvenWhenReadOnly) {
    field_rig rig;
    rig.def->set_readonly(true);
    flash::smart_ptr<edit_text_character> field = rig.make();
    EXPECT_FALSE(field->can_handle_mouse_event());
    field->set_event_callback(on_code);
    EXPECT_TRUE(field->can_handle_mouse_event());
    g_codes.clear();
    for (uint8_t id : {flash::event_id::PRESS, flash::event_id::DRAG_OVER, flash::event_id::RELEASE,
                       flash::event_id::ROLL_OVER, flash::event_id::DRAG_OUT, flash::event_id::RELEASE_OUTSIDE,
                       flash::event_id::ROLL_OUT, flash::event_id::ENTER_FRAME}) {
        EXPECT_FALSE(field->on_event(flash::event_id(id)));
    }
    EXPECT_EQ(g_codes, (std::vector<int>{1, 1, 4, 4, 4, 5, 5}));
}

// Any type other than "input" makes the definition read-only, as "other" shows. text stores
// numbers as strings, textColor and backgroundColor read back the numbers written, and border,
// multiline and wordWrap go to the definition, so b sees a's border. textWidth is 0 here.
TEST(TextFieldMembers, ReadAndWriteTheFieldAndItsDefinition) {
    field_rig rig;
    flash::smart_ptr<edit_text_character> a = rig.make();
    flash::smart_ptr<edit_text_character> b = rig.make();
    flash::as_value v;
    ASSERT_TRUE(a->get_member(flash::bx_stringi("type"), &v));
    EXPECT_STREQ(v.to_string(), "input");
    // "type" is the shared definition's: both instances turn read-only.
    a->set_member(flash::bx_stringi("type"), flash::as_value("dynamic"));
    b->get_member(flash::bx_stringi("type"), &v);
    EXPECT_STREQ(v.to_string(), "dynamic");
    a->set_member(flash::bx_stringi("type"), flash::as_value("other"));
    EXPECT_TRUE(rig.def->get_readonly());
    a->set_member(flash::bx_stringi("type"), flash::as_value("input"));
    EXPECT_FALSE(rig.def->get_readonly());

    a->set_member(flash::bx_stringi("text"), flash::as_value(12.5));
    EXPECT_STREQ(a->get_text().c_str(), "12.5");
    a->get_member(flash::bx_stringi("text"), &v);
    EXPECT_STREQ(v.to_string(), "12.5");
    a->set_member(flash::bx_stringi("textColor"), flash::as_value(0x102030));
    EXPECT_TRUE(a->get_color() == flash::rgba(0x10, 0x20, 0x30, 255));
    a->get_member(flash::bx_stringi("textColor"), &v);
    EXPECT_EQ(v.to_number(), 0x102030);
    a->set_member(flash::bx_stringi("backgroundColor"), flash::as_value(0xFF00FF));
    a->get_member(flash::bx_stringi("backgroundColor"), &v);
    EXPECT_EQ(v.to_number(), 0xFF00FF);
    a->set_member(flash::bx_stringi("border"), flash::as_value(true));
    EXPECT_TRUE(rig.def->get_border());
    b->get_member(flash::bx_stringi("border"), &v);
    EXPECT_TRUE(v.to_bool());
    a->set_member(flash::bx_stringi("multiline"), flash::as_value(true));
    a->set_member(flash::bx_stringi("wordWrap"), flash::as_value(true));
    EXPECT_TRUE(rig.def->get_multiline() && rig.def->get_word_wrap());
    a->get_member(flash::bx_stringi("textWidth"), &v);
    EXPECT_EQ(v.to_number(), 0);
    EXPECT_TRUE(a->is(flash::as_object::EDIT_TEXT));
    EXPECT_TRUE(a->is(flash::as_object::CHARACTER));
}

// A TextFormat stand-in: the field only asks is() and the members.
class text_format : public flash::as_object {
public:
    explicit text_format(flash::engine_instance* owner) : flash::as_object(owner) {}
    bool is(int id) const override { return id == TEXT_FORMAT || flash::as_object::is(id); }
};

// Fetches setTextFormat from the field and calls it with the field as this; ASSERT_TRUE only
// returns from this helper, so a missing method fails here without stopping the calling test.
void call_set_text_format(edit_text_character* field, const std::vector<flash::as_value>& args) {
    flash::as_value method;
    ASSERT_TRUE(field->get_member(flash::bx_stringi("setTextFormat"), &method));
    flash::call_with_args(field->get_player(), method, flash::as_value(static_cast<flash::as_object*>(field)),
                          args.data(), static_cast<int>(args.size()));
}

// Sizes in the format are pixels and land in twips at 20 a pixel: margins 2 and 4 become 40 and
// 80, indent 60, leading 100, size 18 becomes 360. 0xFF8000 gives 255,128,0 and "center" 2. The
// definition keeps 240 and 0, so only this field changes.
TEST(TextFieldFormat, SetTextFormatCopiesTheFormatIntoTheFieldOnly) {
    field_rig rig;
    flash::smart_ptr<edit_text_character> field = rig.make();
    flash::smart_ptr<text_format> format(new text_format(rig.f.owner.get_ptr()));
    format->set_member(flash::bx_stringi("leftMargin"), flash::as_value(2));
    format->set_member(flash::bx_stringi("indent"), flash::as_value(3));
    format->set_member(flash::bx_stringi("rightMargin"), flash::as_value(4));
    format->set_member(flash::bx_stringi("leading"), flash::as_value(5));
    format->set_member(flash::bx_stringi("color"), flash::as_value(0xFF8000));
    format->set_member(flash::bx_stringi("size"), flash::as_value(18));
    format->set_member(flash::bx_stringi("align"), flash::as_value("center"));
    call_set_text_format(field.get_ptr(), {flash::as_value(static_cast<flash::as_object*>(format.get_ptr()))});
    EXPECT_FLOAT_EQ(field->get_left_margin(), 40);
    EXPECT_FLOAT_EQ(field->get_indent(), 60);
    EXPECT_FLOAT_EQ(field->get_right_margin(), 80);
    EXPECT_FLOAT_EQ(field->get_leading(), 100);
    EXPECT_TRUE(field->get_color() == flash::rgba(255, 128, 0, 255));
    EXPECT_FLOAT_EQ(field->get_text_height(), 360);
    EXPECT_EQ(field->get_alignment(), 2);
    EXPECT_FLOAT_EQ(rig.def->get_text_height(), 240);
    EXPECT_FLOAT_EQ(rig.def->get_left_margin(), 0);

    // Each format holds only align: right gives 1, left 0, and "middle" leaves 3, the value
    // justify set just before.
    const std::pair<const char*, int> aligns[] = {{"right", 1}, {"justify", 3}, {"middle", 3}, {"left", 0}};
    for (const auto& [name, expected] : aligns) {
        flash::smart_ptr<text_format> only_align(new text_format(rig.f.owner.get_ptr()));
        only_align->set_member(flash::bx_stringi("align"), flash::as_value(name));
        call_set_text_format(field.get_ptr(), {flash::as_value(static_cast<flash::as_object*>(only_align.get_ptr()))});
        EXPECT_EQ(field->get_alignment(), expected) << name;
        EXPECT_FLOAT_EQ(field->get_left_margin(), 40);  // absent members are left alone
    }
}

// Two arguments, an object without TEXT_FORMAT, a number and no argument at all each leave the
// height at its default 240.
TEST(TextFieldFormat, WrongArgumentsChangeNothing) {
    field_rig rig;
    flash::smart_ptr<edit_text_character> field = rig.make();
    flash::smart_ptr<text_format> format(new text_format(rig.f.owner.get_ptr()));
    format->set_member(flash::bx_stringi("size"), flash::as_value(30));
    flash::smart_ptr<flash::as_object> plain(new flash::as_object(rig.f.owner.get_ptr()));
    plain->set_member(flash::bx_stringi("size"), flash::as_value(30));
    const flash::as_value fmt(static_cast<flash::as_object*>(format.get_ptr()));
    call_set_text_format(field.get_ptr(), {fmt, fmt});
    call_set_text_format(field.get_ptr(), {flash::as_value(static_cast<flash::as_object*>(plain.get_ptr()))});
    call_set_text_format(field.get_ptr(), {flash::as_value(30)});
    call_set_text_format(field.get_ptr(), {});
    EXPECT_FLOAT_EQ(field->get_text_height(), 240);
    // Called on something that is no field.
    flash::as_value method;
    field->get_member(flash::bx_stringi("setTextFormat"), &method);
    // The method is called with a plain object as this, and the field's height is then checked as
    // unchanged.
    flash::call_with_args(rig.f.owner.get_ptr(), method, flash::as_value(static_cast<flash::as_object*>(plain.get_ptr())),
                          {fmt});
    EXPECT_FLOAT_EQ(field->get_text_height(), 240);
}

std::vector<edit_text_character*> g_drawn;
void on_draw(edit_text_character* field) { g_drawn.push_back(field); }

// Without a border the render handler gets no calls and the draw callback runs once per field in
// display order. With the border on the shared definition, a's background colour fills the box and
// a black outline follows; a hidden field skips the callback.
TEST(TextFieldDisplay, TheBorderBoxComesFirstThenOneDrawingCallPerShownField) {
    field_rig rig;
    movietest::recording_render_handler render;
    flash::register_drawtext_callback(on_draw);
    rig.def->set_bound(movietest_box());
    flash::smart_ptr<edit_text_character> a = rig.make();
    flash::smart_ptr<edit_text_character> b = rig.make();
    g_drawn.clear();
    a->display();
    b->display();
    EXPECT_EQ(g_drawn, (std::vector<edit_text_character*>{a.get_ptr(), b.get_ptr()}));
    EXPECT_TRUE(render.calls.empty());

    rig.def->set_border(true);
    a->set_background_color(flash::rgba(1, 2, 3, 4));
    g_drawn.clear();
    a->display();
    EXPECT_EQ(g_drawn.size(), 1u);
    EXPECT_EQ(render.call_names(), "matrix\nfill_color 1,2,3,4\nmesh_strip\nline_color 0,0,0,255\nline_width\nline_strip\n");
    // Fractional bounds are truncated to 10,20..110,220; the fill strip runs top-left, top-right,
    // bottom-left, bottom-right, and the outline goes around and repeats its first corner.
    EXPECT_EQ(render.calls[2].coords, (std::vector<int32_t>{10, 20, 110, 20, 10, 220, 110, 220}));
    EXPECT_EQ(render.calls[5].coords, (std::vector<int32_t>{10, 20, 110, 20, 110, 220, 10, 220, 10, 20}));

    g_drawn.clear();
    b->set_visible(false);
    b->display();
    EXPECT_TRUE(g_drawn.empty());
    // The callback is global, so it is unhooked before g_drawn's fields are released.
    flash::register_drawtext_callback(nullptr);
}

// Bounds run 10..110 by 20..220.5 and the field is shifted 1000 in x. Both corners count as
// inside, 1111 is one past the right edge, and the unshifted 110 misses, so points are tested
// after the field's matrix.
TEST(TextFieldDisplay, TheHitTestTakesTheBoundsWithTheirEdges) {
    field_rig rig;
    flash::rect box = movietest_box();
    box.m_x_min = 10.0f;
    box.m_x_max = 110.0f;
    rig.def->set_bound(box);
    flash::smart_ptr<edit_text_character> field = rig.make();
    flash::matrix moved;
    moved.m_[0][2] = 1000;
    field->set_matrix(moved);
    EXPECT_EQ(field->get_topmost_mouse_entity(1010, 20), field.get_ptr());
    EXPECT_EQ(field->get_topmost_mouse_entity(1110, 220.5f), field.get_ptr());
    EXPECT_EQ(field->get_topmost_mouse_entity(1111, 220), nullptr);
    EXPECT_EQ(field->get_topmost_mouse_entity(110, 20), nullptr);
}


// Called with an undefined this, the global constructor makes a field with no parent, id 0, a
// zero-sized bound and empty text, and its text member still works.
TEST(TextFieldScript, TheGlobalTextFieldMakesAnEmptyFieldWithoutAParent) {
    movie_fixture f;
    flash::as_value ctor;
    ASSERT_TRUE(f.owner->get_global()->get_member(flash::bx_stringi("TextField"), &ctor));
    const flash::as_value made = flash::call_with_args(f.owner.get_ptr(), ctor, flash::as_value());
    auto* field = flash::cast_to<edit_text_character>(made.to_object());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_parent(), nullptr);
    EXPECT_EQ(field->get_id(), 0);
    EXPECT_FLOAT_EQ(field->get_definition()->get_bound().m_x_max, 0.0f);
    EXPECT_STREQ(field->get_text().c_str(), "");
    field->set_member(flash::bx_stringi("text"), flash::as_value("made"));
    EXPECT_STREQ(field->get_text().c_str(), "made");
}

}  // namespace
