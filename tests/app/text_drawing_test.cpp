// The engine's text callback with a recording font: the shown text, the caret, line breaking,
// alignment, vertical placement, the 20-line table and the font fallback.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/engine_hooks.h"
#include "core/cvar_catalogue.h"
#include "core/string_table.h"
#include "core/string_utils.h"
#include "flash/movie/edit_text_character.h"
#include "flash/movie/player.h"
#include "flash/movie/text.h"
#include "core/log_stream.h"
#include "tests/support/temp_dir.h"

namespace {

struct Drawn {
    float x, y;
    uint32_t argb;
    std::string text;
    float outline;
    uint32_t outlineArgb;
};

// Every character is 10 pixels wide; lines are 12 pixels high.
class RecordingFont : public app::TextFont {
public:
    std::vector<Drawn>* out;
    explicit RecordingFont(std::vector<Drawn>* sink) : out(sink) {}
    int lineHeight() const override { return 12; }
    int textWidth(const std::u16string& text) const override { return static_cast<int>(text.size()) * 10; }
    void draw(float x, float y, uint32_t argb, const std::u16string& text, float outline,
              uint32_t outlineArgb) override {
        out->push_back({x, y, argb, wstringToUtf8(text), outline, outlineArgb});
    }
};

class TextDrawing : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::vector<Drawn> drawn;
    RecordingFont font{&drawn};
    std::map<std::string, app::TextFont*> fonts{{"body", &font}};
    flash::smart_ptr<flash::player> owner{new flash::player};
    flash::smart_ptr<flash::character> parent{new flash::character(owner.get_ptr())};
    flash::smart_ptr<flash::edit_text_character_def> def{new flash::edit_text_character_def(100, 61)};
    flash::smart_ptr<flash::edit_text_character> field;

    void SetUp() override {
        Tov::LogStream::setFile((dir.path() / "text.log").string(), false);
        app::setTextFontLookup([this](const std::string& name) -> app::TextFont* {
            auto it = fonts.find(name);
            return it == fonts.end() ? nullptr : it->second;
        });
        def->set_word_wrap(true);
        field = flash::smart_ptr<flash::edit_text_character>(static_cast<flash::edit_text_character*>(
            def->create_character_instance(owner.get_ptr(), parent.get_ptr(), 1)));
        field->set_font_name("body");
        field->set_vertical_alignment(1);
    }
    void TearDown() override {
        app::setTextFontLookup(nullptr);
        field = nullptr;
        parent = nullptr;
        owner = nullptr;
    }
    std::vector<Drawn> draw(const std::string& text) {
        drawn.clear();
        field->set_text(text.c_str());
        Application::drawText(field.get_ptr());
        return drawn;
    }
    std::string log() const { return testsupport::readFile(dir.path() / "text.log"); }
};

TEST_F(TextDrawing, TheShownTextTable) {
    field->set_line_feeds_only(true);
    // No string table is loaded: a key shows itself.
    struct Case {
        const char* source;
        const char* shown;
    };
    const Case cases[] = {
        {"key|3", "key x3"},          // a key and a count
        {"a|b|c", "a|b|c"},           // two bars: the whole text as one key
        {"|7", " x7"},                // an empty key
        {"ids_missing", "ids_missing"},
        {"Grüße", "Grüße"},
    };
    for (const Case& c : cases) {
        auto lines = draw(c.source);
        ASSERT_EQ(lines.size(), 1u) << c.source;
        EXPECT_EQ(lines[0].text, c.shown) << c.source;
    }
}

TEST_F(TextDrawing, TheCaretStandsBeforeTheCursorsCharacterAlsoAfterNonAsciiText) {
    field->set_line_feeds_only(true);
    field->set_has_focus(true);
    struct Case {
        const char* text;
        int cursor;  // bytes
        const char* shown;
    };
    const Case cases[] = {
        {"abc", 0, "|abc"}, {"abc", 3, "abc|"}, {"äbc", 2, "ä|bc"}, {"日本", 3, "日|本"}, {"ab", 99, "ab|"},
    };
    for (const Case& c : cases) {
        // The cursor is set after the text, which would keep it inside: a host may set any.
        field->set_text(c.text);
        field->set_cursor(c.cursor);
        drawn.clear();
        Application::drawText(field.get_ptr());
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].text, c.shown) << c.text << " " << c.cursor;
    }
}

TEST_F(TextDrawing, WordsWrapAtTheFieldWidthAndCentreWhenAligned) {
    // 100 pixels wide: "aaaa " is 50, so two words fit a line.
    auto lines = draw("aaaa bbbb cccc");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "aaaa bbbb ");
    EXPECT_EQ(lines[1].text, "cccc ");
    EXPECT_EQ(lines[0].x, 0.0f);
    EXPECT_EQ(lines[1].y, 12.0f);

    field->set_alignment(2);
    lines = draw("aaaa bbbb cccc");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x, 0.0f);
    EXPECT_EQ(lines[1].x, 25.0f);  // (100 - 50) / 2

    // Without word wrap everything stays on one line.
    def->set_word_wrap(false);
    lines = draw("aaaa bbbb cccc");
    ASSERT_EQ(lines.size(), 1u);

    // Line mode splits at line feeds only and stays left-aligned.
    field->set_line_feeds_only(true);
    lines = draw("a b\nc");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "a b");
    EXPECT_EQ(lines[1].x, 0.0f);
}

// The two line modes and the definition's word wrap. In line mode the text is split at line
// feeds only, one line each, whatever the width. Otherwise it is split at spaces only: a line feed
// is part of its word, a line is closed before a word that would make it wider than the field, and
// a word wider than the field stands on a line of its own, whole; without word wrap every word
// stays on the first line.
TEST_F(TextDrawing, TheLineModesAndTheWordWrapTable) {
    struct Case {
        bool lineMode;
        bool wordWrap;
        const char* text;
        std::vector<std::string> lines;
    };
    // 100 pixels wide: ten characters a line, each word measured with its space.
    const Case cases[] = {
        {false, true, "aaaa bbbb cccc", {"aaaa bbbb ", "cccc "}},
        {false, true, "aa\nbb cc dd", {"aa\nbb cc ", "dd "}},
        {false, true, "a\n\nb", {"a\n\nb "}},
        {false, true, "ab abcdefghijklmno cd", {"ab ", "abcdefghijklmno ", "cd "}},
        {false, true, "abcdefghijklmnopqrstuvwxyz0123", {"abcdefghijklmnopqrstuvwxyz0123 "}},
        {false, true, "/home/player/profiles: denied", {"/home/player/profiles: ", "denied "}},
        {false, false, "aaaa bbbb cccc", {"aaaa bbbb cccc "}},
        {false, false, "ab\ncd /home/player/profiles", {"ab\ncd /home/player/profiles "}},
        {true, true, "aaaa bbbb cccc dddd", {"aaaa bbbb cccc dddd"}},
        {true, true, "a b\nc", {"a b", "c"}},
        {true, true, "a\n\nb", {"a", "", "b"}},
        {true, true, "abcdefghijklmno", {"abcdefghijklmno"}},
        {true, false, "aaaa bbbb cccc\ndd", {"aaaa bbbb cccc", "dd"}},
    };
    for (const Case& c : cases) {
        field->set_line_feeds_only(c.lineMode);
        def->set_word_wrap(c.wordWrap);
        std::vector<std::string> texts;
        for (const Drawn& line : draw(c.text)) texts.push_back(line.text);
        EXPECT_EQ(texts, c.lines) << c.text << (c.lineMode ? " in line mode" : "")
                                  << (c.wordWrap ? "" : " without wrap");
    }
}

TEST_F(TextDrawing, VerticalCodesPlaceTheLines) {
    field->set_line_feeds_only(true);
    struct Case {
        int code;
        float y;
    };
    // Height 61, two lines of 12: the centred block rounds its odd pixel down after adding one.
    const Case cases[] = {{0, 49.0f}, {1, 0.0f}, {2, 19.0f}, {3, 61.0f}, {-1, 61.0f}};
    for (const Case& c : cases) {
        field->set_vertical_alignment(c.code);
        auto lines = draw("a\nb");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].y, c.y) << c.code;
        EXPECT_EQ(lines[1].y, c.y + 12.0f) << c.code;
    }
}

TEST_F(TextDrawing, TheTextScaleSizesTheBoxTheLinesAreLaidOutIn) {
    field->set_alignment(2);
    field->set_vertical_alignment(2);
    struct Case {
        float scale;
        std::vector<std::string> lines;
        float secondX;  // the last line's centring
        float top;      // the first line's vertical offset
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The box is 100 x 61 at 1.0; "aaaa " is 50 wide, lines 12 high.
    const Case cases[] = {
        {1.0f, {"aaaa bbbb ", "cccc "}, 25.0f, 19.0f},        // (61 - 24 + 1) / 2
        {0.5f, {"aaaa ", "bbbb ", "cccc "}, 0.0f, -2.0f},     // 50 x 30.5: (30.5 - 36 + 1) / 2
        {2.0f, {"aaaa bbbb cccc "}, 25.0f, 55.0f},            // 200 x 122: (122 - 12 + 1) / 2
        {-2.0f, {"aaaa bbbb cccc "}, 25.0f, 55.0f},           // a mirrored scale is its size
        {nan, {"aaaa ", "bbbb ", "cccc "}, -25.0f, -17.0f},  // no size: a word a line
    };
    for (const Case& c : cases) {
        field->set_text_scale(c.scale);
        const auto lines = draw("aaaa bbbb cccc");
        std::vector<std::string> texts;
        for (const Drawn& line : lines) texts.push_back(line.text);
        EXPECT_EQ(texts, c.lines) << c.scale;
        if (lines.empty()) continue;
        EXPECT_EQ(lines.back().x, c.secondX) << c.scale;
        EXPECT_EQ(lines.front().y, c.top) << c.scale;
    }
}

TEST_F(TextDrawing, PlacementColourAndOutlineOfTheField) {
    field->set_line_feeds_only(true);
    flash::matrix at;
    at.m_[0][2] = 200;  // 10 pixels
    at.m_[1][2] = 400;  // 20 pixels
    field->set_matrix(at);
    field->set_color(flash::rgba(0x11, 0x22, 0x33, 0xFF));
    flash::cxform half;
    half.m_[3][0] = 0.5f;  // alpha multiplier
    field->set_cxform(half);
    field->set_outline_width(1.5f);
    field->set_outline_color(flash::rgba(1, 2, 3, 4));
    auto lines = draw("x");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].x, 10.0f);
    EXPECT_EQ(lines[0].y, 20.0f);
    EXPECT_EQ(lines[0].argb, 0x7F112233u);
    EXPECT_EQ(lines[0].outline, 1.5f);
    EXPECT_EQ(lines[0].outlineArgb, 0x04010203u);
}

TEST_F(TextDrawing, FiftyLinesAreCutToTwenty) {
    field->set_line_feeds_only(true);
    std::string text;
    for (int i = 0; i < 50; ++i) text += "line\n";
    EXPECT_EQ(draw(text).size(), 20u);
    field->set_line_feeds_only(false);
    flash::rect onePixel = def->get_bound();
    onePixel.m_x_max = 20;  // one pixel: every word on its own line
    def->set_bound(onePixel);
    std::string words;
    for (int i = 0; i < 50; ++i) words += "w ";
    EXPECT_EQ(draw(words).size(), 20u);
}

TEST_F(TextDrawing, AMissingFontFallsBackToTheDefaultFontAndBothMissingDrawNothing) {
    const std::string kept = v_DefaultFont->text;
    field->set_font_name("nosuch");
    v_DefaultFont->setString("body");
    EXPECT_EQ(draw("x").size(), 1u);
    EXPECT_NE(log().find("MESSAGE\tnot found font: nosuch"), std::string::npos) << log();
    v_DefaultFont->setString("alsomissing");
    EXPECT_TRUE(draw("x").empty());
    // An empty name takes the definition's bound-variable name, and logs nothing when empty.
    field->set_font_name("");
    def->set_default_name("body");
    EXPECT_EQ(draw("x").size(), 1u);
    v_DefaultFont->setString(kept.c_str());
}

}  // namespace
