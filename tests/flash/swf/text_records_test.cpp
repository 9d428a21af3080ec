// The text records from hand-made and test-writer bytes: a static text's first style (RGB in
// DefineText, RGBA in DefineText2) with the later records stepped over to their end byte, the
// verbose lines in reading order, every optional field of DefineEditText, CSMTextSettings after
// its id, and bodies cut short.
#include "flash/swf/text_records.h"

#include <gtest/gtest.h>

#include "flash/base/log.h"
#include "swf_bytes.h"
#include "swf_fixture.h"
#include "tests/support/engine_log.h"
#include "tools/swfwriter/edit_text.h"

namespace {

using namespace swftest;

// Bounds 0..100 on both axes in 8-bit terms: 01000 00000000 01100100 00000000 01100100.
const bytes bounds_0_100 = {0x40, 0x03, 0x20, 0x03, 0x20};

// DefineText2: id, bounds, matrix, bit counts, a style record with font 1, an RGBA colour, both
// offsets and height 240, one glyph entry, a second style record (font 0x102, height 0x178),
// the end byte. After the first style no byte before the end byte is 0.
bytes text2_body() {
    return u16(9) + bounds_0_100 + identity_matrix + bytes{4, 4} +
           bytes{0x8F} + u16(1) + bytes{1, 2, 3, 4} + u16(static_cast<uint16_t>(-5)) + u16(7) + u16(240) +
           bytes{1, 0x55} + bytes{0x88, 2, 1, 0x78, 1} + bytes{0} + bytes{marker};
}

TEST(TextRecords, DefineText2KeepsTheFirstStyleAndStepsToTheEndByte) {
    stream_over s(text2_body());
    flash::swf_define_text t;
    flash::read_define_text(&s.in, flash::TAG_DEFINE_TEXT2, &t);
    EXPECT_EQ(t.character_id, 9);
    EXPECT_EQ(t.bounds.x_max, 100);
    EXPECT_EQ(t.bounds.y_max, 100);
    EXPECT_FALSE(t.matrix.has_scale);
    EXPECT_EQ(t.glyph_bits, 4);
    ASSERT_TRUE(t.has_first_style);
    const flash::swf_text_style& style = t.first_style;
    EXPECT_TRUE(style.has_font && style.has_color && style.has_x_offset && style.has_y_offset);
    EXPECT_EQ(style.font_id, 1);
    EXPECT_EQ(style.color.r, 1);
    EXPECT_EQ(style.color.a, 4);
    EXPECT_EQ(style.x_offset, -5);
    EXPECT_EQ(style.y_offset, 7);
    EXPECT_EQ(style.text_height, 240);
    EXPECT_EQ(s.in.read_u8(), marker);
    EXPECT_FALSE(s.in.has_overrun());
}

TEST(TextRecords, DefineTextColourHasNoAlphaAndTheStyleIsLoggedInOrder) {
    const bytes body = u16(3) + bounds_0_100 + identity_matrix + bytes{4, 4} + bytes{0x84} + bytes{10, 20, 30} +
                       bytes{0} + bytes{marker};
    stream_over s(body);
    flash::swf_define_text t;
    testsupport::engine_log log;
    flash::set_verbose_parse(true);
    flash::read_define_text(&s.in, flash::TAG_DEFINE_TEXT, &t);
    flash::set_verbose_parse(false);
    EXPECT_FALSE(t.first_style.has_font);
    EXPECT_EQ(t.first_style.color.b, 30);
    EXPECT_EQ(t.first_style.color.a, 255);
    EXPECT_EQ(s.in.read_u8(), marker);
    EXPECT_EQ(log.messages(), "begin text records\n  text style change\n  has_color\nend text records\n");
}

TEST(TextRecords, StaticTextCutShortEndsAtTheTag) {
    for (size_t cut : {size_t{1}, size_t{5}, size_t{14}, size_t{22}}) {
        bytes body = text2_body();
        body.resize(cut);
        stream_over s(body);
        flash::swf_define_text t;
        flash::read_define_text(&s.in, flash::TAG_DEFINE_TEXT2, &t);
        EXPECT_TRUE(s.in.has_overrun()) << cut;
        EXPECT_EQ(s.in.get_position(), static_cast<int>(cut)) << cut;
    }
}

TEST(TextRecords, EditTextWithEveryField) {
    swf::EditText field;
    field.bounds = {0, 2000, -20, 400};
    field.word_wrap = field.multiline = field.password = field.read_only = true;
    field.auto_size = field.no_select = field.border = field.was_static = field.html = field.use_outlines = true;
    field.font_id = 5;
    field.font_height = 300;
    field.color = swf::Rgba{1, 2, 3, 4};
    field.max_length = 6;
    field.layout = swf::TextLayout{swf::align_center, 11, 12, -13, -14};
    field.variable_name = "score";
    field.initial_text = "h\xC3\xA9llo";
    stream_over s(swf::define_edit_text_body(21, field) + bytes{marker});
    flash::swf_define_edit_text t;
    flash::read_define_edit_text(&s.in, &t);
    EXPECT_EQ(t.character_id, 21);
    EXPECT_EQ(t.bounds.x_max, 2000);
    EXPECT_EQ(t.bounds.y_min, -20);
    EXPECT_TRUE(t.has_text && t.word_wrap && t.multiline && t.password && t.readonly && t.has_color);
    EXPECT_TRUE(t.has_max_length && t.has_font && t.auto_size && t.has_layout && t.no_select && t.border);
    EXPECT_TRUE(t.html && t.use_outlines);
    EXPECT_EQ(t.font_id, 5);
    EXPECT_EQ(t.font_height, 300);
    EXPECT_EQ(t.color.g, 2);
    EXPECT_EQ(t.color.a, 4);
    EXPECT_EQ(t.max_length, 6);
    EXPECT_EQ(t.alignment, swf::align_center);
    EXPECT_EQ(t.left_margin, 11);
    EXPECT_EQ(t.right_margin, 12);
    EXPECT_EQ(t.indent, -13);
    EXPECT_EQ(t.leading, -14);
    EXPECT_STREQ(t.variable_name.c_str(), "score");
    EXPECT_STREQ(t.initial_text.c_str(), "h\xC3\xA9llo");
    EXPECT_EQ(s.in.read_u8(), marker);
}

TEST(TextRecords, BareEditTextAndOneCutInItsFlags) {
    swf::EditText bare;
    bare.variable_name = "v";
    {
        stream_over s(swf::define_edit_text_body(2, bare) + bytes{marker});
        flash::swf_define_edit_text t;
        flash::read_define_edit_text(&s.in, &t);
        EXPECT_FALSE(t.has_text || t.has_font || t.has_color || t.has_layout || t.has_max_length);
        EXPECT_STREQ(t.variable_name.c_str(), "v");
        EXPECT_EQ(s.in.read_u8(), marker);
    }
    bytes cut = swf::define_edit_text_body(2, bare);
    cut.resize(4);
    stream_over s(cut);
    flash::swf_define_edit_text t;
    flash::read_define_edit_text(&s.in, &t);
    EXPECT_TRUE(s.in.has_overrun());
    EXPECT_EQ(t.variable_name.size(), 0);
}

TEST(TextRecords, TextSettingsValues) {
    // Flash type 01, grid fit 010, reserved 000, then 16.16 thickness 1.5 and sharpness -2.
    stream_over s(bytes{0x50} + u32(0x18000) + u32(static_cast<uint32_t>(-0x20000)) + bytes{0, marker});
    flash::swf_csm_text_settings c;
    flash::read_csm_text_settings(&s.in, &c);
    EXPECT_TRUE(c.use_flashtype);
    EXPECT_EQ(c.grid_fit, 2);
    EXPECT_FLOAT_EQ(c.thickness, 1.5f);
    EXPECT_FLOAT_EQ(c.sharpness, -2.0f);
    EXPECT_EQ(s.in.read_u8(), marker);
}

}  // namespace
