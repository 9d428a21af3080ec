// The control records from hand-made bytes: symbol classes and scene lists up to a cut entry
// (variable-length numbers of several bytes), the debugger's extra field, the heads of DoABC and
// DefineSprite, the background colour, a definition's id with its ERROR when cut, and an
// unknown tag's bytes up to a cut file.
#include "flash/swf/control_records.h"

#include <gtest/gtest.h>

#include "flash/base/log.h"
#include "swf_bytes.h"
#include "swf_fixture.h"
#include "tests/support/engine_log.h"

namespace {

using namespace swftest;

TEST(ControlRecords, SymbolClassesUpToTheOneCutByTheTag) {
    // The body holds two entries, each a u16 id followed by a class name, and the first has id 0.
    const bytes whole = u16(2) + u16(0) + text("Main") + u16(4) + text("Door");
    {
        stream_over s(whole + bytes{marker});
        flash::swf_symbol_class c;
        flash::read_symbol_class(&s.in, &c);
        ASSERT_EQ(c.entries.size(), 2u);
        EXPECT_STREQ(c.entries[0].class_name.c_str(), "Main");
        EXPECT_EQ(c.entries[1].character_id, 4);
        EXPECT_EQ(s.in.read_u8(), marker);
    }
    // The first nine bytes hold the count and the first entry but not all of the second, so count
    // keeps its claimed 2 while only one entry is read.
    stream_over s(bytes(whole.begin(), whole.begin() + 9));
    flash::swf_symbol_class c;
    flash::read_symbol_class(&s.in, &c);
    EXPECT_EQ(c.count, 2);
    EXPECT_EQ(c.entries.size(), 1u);
}

TEST(ControlRecords, ScenesAndFrameLabelsWithWideNumbers) {
    // Scene at frame 0 "A"; labels at frame 300 (0xAC 0x02) "go" and 0 "end".
    const bytes body = bytes{1, 0} + text("A") + bytes{2, 0xAC, 0x02} + text("go") + bytes{0} + text("end");
    {
        // The scene count 1 and offset 0 are one-byte numbers; for 0xAC 0x02 the low seven bits
        // give 0x2C (44), the high bit asks for another byte, and its 2 adds 2 × 128, so the total
        // is 300.
        stream_over s(body + bytes{marker});
        flash::swf_scene_and_frame_labels r;
        flash::read_scene_and_frame_labels(&s.in, &r);
        ASSERT_EQ(r.scenes.size(), 1u);
        EXPECT_STREQ(r.scenes[0].name.c_str(), "A");
        ASSERT_EQ(r.frame_labels.size(), 2u);
        EXPECT_EQ(r.frame_labels[0].number, 300);
        EXPECT_STREQ(r.frame_labels[1].name.c_str(), "end");
        EXPECT_EQ(s.in.read_u8(), marker);
    }
    // A scene list claiming more entries than the tag holds leaves no labels.
    stream_over s(bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0} + text("A"));
    // The count's first four bytes set their continuation bits, filling the low 28 bits, and 0x0F
    // fills the top four, so all 32 bits are set; the reader gets one scene in and then runs out
    // of data.
    flash::swf_scene_and_frame_labels r;
    flash::read_scene_and_frame_labels(&s.in, &r);
    EXPECT_EQ(r.scenes.size(), 1u);
    EXPECT_TRUE(r.frame_labels.empty());
    EXPECT_TRUE(s.in.has_overrun());
}

TEST(ControlRecords, SmallControlTags) {
    {
        // EnableDebugger2 puts a u16 reserved field before the digest, while the plain tag below
        // has only the digest.
        stream_over s(u16(0xBEEF) + text("digest") + bytes{marker});
        flash::swf_enable_debugger d;
        flash::read_enable_debugger(&s.in, flash::TAG_ENABLE_DEBUGGER2, &d);
        EXPECT_EQ(d.reserved, 0xBEEF);
        EXPECT_STREQ(d.password_digest.c_str(), "digest");
        EXPECT_EQ(s.in.read_u8(), marker);
    }
    {
        stream_over s(text("digest") + bytes{marker});
        flash::swf_enable_debugger d;
        flash::read_enable_debugger(&s.in, flash::TAG_ENABLE_DEBUGGER, &d);
        EXPECT_STREQ(d.password_digest.c_str(), "digest");
        EXPECT_EQ(s.in.read_u8(), marker);
    }
    {
        // DoABC's head is a u32 of flags and a name; the marker stands where the bytecode would
        // begin, which shows the head read stops there.
        stream_over s(u32(0x10) + text("frame1") + bytes{marker});
        flash::swf_do_abc_head h;
        flash::read_do_abc_head(&s.in, &h);
        EXPECT_EQ(h.flags, 0x10u);
        EXPECT_STREQ(h.name.c_str(), "frame1");
        EXPECT_EQ(s.in.read_u8(), marker);
    }
    {
        stream_over s(u16(17) + u16(3) + bytes{marker});
        flash::swf_define_sprite_head h;
        flash::read_define_sprite_head(&s.in, &h);
        EXPECT_EQ(h.character_id, 17);
        EXPECT_EQ(h.frame_count, 3);
        EXPECT_EQ(s.in.read_u8(), marker);
    }
    {
        // Three bytes are read as RGB and alpha is set to 255 without taking a fourth byte, which
        // is why the marker comes next.
        stream_over s(bytes{10, 20, 30, marker});
        flash::swf_set_background_color c;
        flash::read_set_background_color(&s.in, &c);
        EXPECT_EQ(c.color.r, 10);
        EXPECT_EQ(c.color.b, 30);
        EXPECT_EQ(c.color.a, 255);
        EXPECT_EQ(s.in.read_u8(), marker);
    }
    {
        // Both records are read from one stream: depth 2 and tab index 9 as u16s, then the
        // attributes take only the single byte 0x09, since the marker follows it.
        stream_over s(u16(2) + u16(9) + bytes{0x09, marker});
        flash::swf_set_tab_index t;
        flash::read_set_tab_index(&s.in, &t);
        flash::swf_file_attributes a;
        flash::read_file_attributes(&s.in, &a);
        EXPECT_EQ(t.depth, 2);
        EXPECT_EQ(t.tab_index, 9);
        EXPECT_TRUE(a.flags & flash::file_attribute_as3);
        EXPECT_EQ(s.in.read_u8(), marker);
    }
}

// read_defined_id returns true and logs the id when both bytes are present, and returns false with
// an error naming the tag when they are not.
TEST(ControlRecords, DefinedIdLoggedOrRefused) {
    testsupport::engine_log log;
    flash::set_verbose_parse(true);
    int id = -1;
    stream_over whole(u16(33));
    EXPECT_TRUE(flash::read_defined_id(&whole.in, flash::TAG_DEFINE_SHAPE, "shape_loader", &id));
    EXPECT_EQ(id, 33);
    // One byte cannot hold the u16 id.
    stream_over cut(bytes{1});
    EXPECT_FALSE(flash::read_defined_id(&cut.in, flash::TAG_DEFINE_SHAPE, "shape_loader", &id));
    flash::set_verbose_parse(false);
    EXPECT_EQ(log.messages(), "  shape_loader: id = 33\n");
    // The 2 in the error line is the TAG_DEFINE_SHAPE value passed in above.
    EXPECT_EQ(log.errors(), "error: shape_loader: tag 2 ends before its character id\n");
}

TEST(ControlRecords, TagRestUpToACutFile) {
    // A tag of 6 bytes in a file holding 4 of them.
    bytes data = {0x86, 0x01, 1, 2, 3, 4};
    // The file is a memory buffer over all six bytes, two of them the tag header, so the tag's
    // body runs past the end of the data.
    flash::bx_file file(flash::memory_buffer, static_cast<int>(data.size()), data.data());
    flash::swf_stream in(&file);
    // Read little-endian, the header is 0x0186, which splits into 6 in its upper ten bits and 6 in
    // its lower six, so the short header's code and length are both 6.
    ASSERT_EQ(in.open_tag(), 6);
    std::vector<uint8_t> rest;
    flash::read_tag_rest(&in, &rest);
    EXPECT_EQ(rest, (bytes{1, 2, 3, 4, 0}));
}

}  // namespace
