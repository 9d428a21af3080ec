// The asset records from hand-made and test-writer bytes: exported and imported symbols up to a
// cut one, the stream-sound heads and blocks with and without their MP3 fields (and a block whose
// data nobody takes), and DefineSound's settings.
#include "flash/swf/asset_records.h"

#include <gtest/gtest.h>

#include "swf_bytes.h"
#include "swf_fixture.h"
#include "tools/swfwriter/sounds.h"

namespace {

using namespace swftest;

TEST(AssetRecords, ExportedSymbolsUpToTheOneCutByTheTag) {
    // The count 3 leads three entries of a u16 id and a name; the later bodies are cut from this
    // one, so its layout fixes where each cut lands.
    const bytes whole = u16(3) + u16(7) + text("door") + u16(8) + text("key") + u16(9) + text("lamp");
    {
        // The marker after the records checks that the reader takes exactly the three entries and
        // leaves the stream on the next byte.
        stream_over s(whole + bytes{marker});
        flash::swf_export_assets e;
        flash::read_export_assets(&s.in, &e);
        EXPECT_EQ(e.count, 3);
        ASSERT_EQ(e.symbols.size(), 3u);
        EXPECT_EQ(e.symbols[1].character_id, 8);
        EXPECT_STREQ(e.symbols[2].name.c_str(), "lamp");
        EXPECT_EQ(s.in.read_u8(), marker);
    }
    // The third symbol cut inside its id; a count far past the entries stops at their end too.
    for (const bytes& body : {bytes(whole.begin(), whole.end() - 6), u16(60000) + u16(7) + text("door")}) {
        // The cut body still holds the first two entries whole and the 60000 body only the first,
        // which is why the check allows up to two symbols and tests only symbols[0].
        stream_over s(body);
        flash::swf_export_assets e;
        flash::read_export_assets(&s.in, &e);
        EXPECT_LE(e.symbols.size(), 2u);
        EXPECT_EQ(e.symbols[0].character_id, 7);
        // Ending exactly at the body's size shows that the reader stops at the data's end instead
        // of going on to fill the rest of the claimed count.
        EXPECT_EQ(s.in.get_position(), static_cast<int>(body.size()));
    }
}

TEST(AssetRecords, ImportedSymbolsWithTheirUrl) {
    // Unlike the export list, the import body opens with the source URL string, and only then come
    // the count and the id-name pairs.
    stream_over s(text("lib.swf") + u16(2) + u16(30) + text("Panel") + u16(31) + text("Dial") + bytes{marker});
    flash::swf_import_assets i;
    flash::read_import_assets(&s.in, &i);
    EXPECT_STREQ(i.url.c_str(), "lib.swf");
    EXPECT_EQ(i.count, 2);
    ASSERT_EQ(i.symbols.size(), 2u);
    EXPECT_EQ(i.symbols[0].character_id, 30);
    EXPECT_STREQ(i.symbols[1].name.c_str(), "Dial");
    EXPECT_EQ(s.in.read_u8(), marker);
}

TEST(AssetRecords, StreamHeadsReadTheLatencySeekOnlyForMp3) {
    struct head_case {
        uint8_t format;
        bool with_seek;
    };
    // Only the MP3 case writes a latency seek; the ADPCM and raw cases check that the reader
    // neither reads nor invents that field.
    for (const head_case c : {head_case{swf::sound_mp3, true}, head_case{swf::sound_adpcm, false},
                              head_case{swf::sound_little_endian_raw, false}}) {
        swf::StreamHead h;
        h.format = c.format;
        h.rate = swf::rate_11025;
        h.sixteen_bit = true;
        h.stereo = true;
        h.sample_count = 1152;
        if (c.with_seek) h.latency_seek = 0x1234;
        // The marker right after the writer's head fails the test if the reader takes two seek
        // bytes for a non-MP3 format, or skips them for MP3.
        stream_over s(swf::sound_stream_head_body(h) + bytes{marker});
        flash::swf_sound_stream_head head;
        flash::read_sound_stream_head(&s.in, &head);
        EXPECT_EQ(head.format, c.format);
        EXPECT_EQ(head.rate_code, swf::rate_11025);
        EXPECT_TRUE(head.sixteen_bits && head.stereo);
        EXPECT_EQ(head.sample_count, 1152);
        EXPECT_EQ(head.latency_seek, c.with_seek ? 0x1234 : 0);
        EXPECT_EQ(s.in.read_u8(), marker);
    }
}

TEST(AssetRecords, StreamBlocksKeepTheRestOfTheirTag) {
    {
        // An MP3 block's head is a u16 sample count and a u16 seek, and every byte after them is
        // taken as data.
        stream_over s(u16(576) + u16(0xFFF0) + bytes{1, 2, 3});
        flash::swf_sound_stream_block b;
        flash::read_sound_stream_block(&s.in, flash::swf_sound_format_mp3, true, &b);
        EXPECT_EQ(b.sample_count, 576);
        // Read as a signed 16-bit value, 0xFFF0 would be -16, so this check requires the seek to
        // come back as its unsigned value.
        EXPECT_EQ(b.seek, 0xFFF0);
        EXPECT_EQ(b.data, (bytes{1, 2, 3}));
    }
    {
        stream_over s(u16(576) + u16(0xFFF0) + bytes{marker, 2, 3});
        flash::swf_sound_stream_block b;
        // With false the reader still parses the MP3 head but leaves the data in the stream, so
        // the marker is the next byte read.
        flash::read_sound_stream_block(&s.in, flash::swf_sound_format_mp3, false, &b);
        EXPECT_EQ(b.seek, 0xFFF0);
        EXPECT_TRUE(b.data.empty());
        EXPECT_EQ(s.in.read_u8(), marker);
    }
    {
        stream_over s(bytes{9, 8, 7, 6});
        flash::swf_sound_stream_block b;
        // A non-MP3 block has no head fields, so all four bytes become data.
        flash::read_sound_stream_block(&s.in, swf::sound_adpcm, true, &b);
        EXPECT_EQ(b.data, (bytes{9, 8, 7, 6}));
    }
    // An MP3 block cut inside its head has no data.
    stream_over s(bytes{1, 2, 3});
    flash::swf_sound_stream_block b;
    flash::read_sound_stream_block(&s.in, flash::swf_sound_format_mp3, true, &b);
    EXPECT_TRUE(b.data.empty());
    EXPECT_TRUE(s.in.has_overrun());
}

TEST(AssetRecords, DefineSoundSettingsBeforeTheData) {
    swf::Sound sound;
    sound.format = swf::sound_adpcm;
    sound.rate = swf::rate_44100;
    sound.sixteen_bit = false;
    sound.stereo = true;
    // A value with a different byte in each position checks that all four bytes of the 32-bit
    // count are read, and in the right order.
    sound.sample_count = 0x01020304;
    // The data is only the marker, so reading it next shows that the head stops where the sound
    // data begins.
    sound.data = {marker};
    stream_over s(swf::define_sound_body(12, sound));
    flash::swf_define_sound_head h;
    flash::read_define_sound_head(&s.in, &h);
    EXPECT_EQ(h.character_id, 12);
    EXPECT_EQ(h.format, swf::sound_adpcm);
    EXPECT_EQ(h.rate_code, swf::rate_44100);
    EXPECT_FALSE(h.sixteen_bits);
    EXPECT_TRUE(h.stereo);
    EXPECT_EQ(h.sample_count, 0x01020304u);
    EXPECT_EQ(s.in.read_u8(), marker);
}

}  // namespace
