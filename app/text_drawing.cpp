// The engine's text-drawing callback: the shown text of a field (translated, with a count after
// "|", with the caret), broken into at most 20 lines and drawn with the game's bitmap fonts.
#include <array>
#include <cmath>

#include "app/application.h"
#include "app/engine_hooks.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "core/string_table.h"
#include "core/string_utils.h"
#include "flash/api/text_fields.h"
#include "graphics/font.h"
#include "graphics/font_manager.h"

namespace {

constexpr int kMaxLines = 20;
constexpr int kAlignCentre = 2;

// The font manager's fonts as the callback uses them.
class ManagedFont : public app::TextFont {
public:
    Font* font = nullptr;
    int lineHeight() const override { return font->getHeight(); }
    int textWidth(const std::u16string& text) const override { return font->getTextWidth(text); }
    void draw(float x, float y, uint32_t argb, const std::u16string& text, float outlineWidth,
              uint32_t outlineArgb) override {
        font->drawText(x, y, argb, text, nullptr, outlineWidth, outlineArgb);
    }
};

app::TextFontLookup g_lookup;

app::TextFont* findFont(const std::string& name) {
    if (g_lookup) return g_lookup(name);
    static ManagedFont managed;
    managed.font = getFontByName(name);
    return managed.font ? &managed : nullptr;
}

struct LineRecord {
    float x = 0;
    float y = 0;
    std::u16string text;
};
// The line table, made once.
std::array<LineRecord, kMaxLines> g_lines;

// The callback's working texts, kept between calls: once they have grown to the fields' sizes a
// frame's text drawing allocates nothing.
struct TextScratch {
    std::string source;
    std::string fontName;
    std::u16string text;
    std::u16string count;
    std::u16string word;
    std::u16string line;
};
TextScratch g_scratch;

uint32_t packArgb(const flash::rgba& c) {
    return (static_cast<uint32_t>(c.m_a) << 24) | (static_cast<uint32_t>(c.m_r) << 16) |
           (static_cast<uint32_t>(c.m_g) << 8) | c.m_b;
}

// The shown text of a field's source into `shown`: with exactly one "|" the translated part
// before it, " x" and the part after it; otherwise the translated source; the source itself when
// that is empty.
void shownText(const std::string& source, std::u16string& shown, std::u16string& count) {
    const size_t bar = source.find('|');
    if (bar != std::string::npos && source.find('|', bar + 1) == std::string::npos) {
        const std::string_view whole(source);
        StringTable::translateInto(whole.substr(0, bar), shown);
        shown += u" x";
        utf8ToWStringInto(count, whole.substr(bar + 1));
        shown += count;
    } else {
        StringTable::translateInto(source, shown);
    }
    if (shown.empty()) utf8ToWStringInto(shown, source);
}

}  // namespace

namespace app {

void setTextFontLookup(TextFontLookup lookup) { g_lookup = std::move(lookup); }

}  // namespace app

void Application::drawText(flash::edit_text_character* field) {
    if (!field) return;
    flash::edit_text_character_def* def = field->get_definition();
    if (!def) return;
    TextScratch& scratch = g_scratch;
    const std::string& source = scratch.source.assign(field->get_text().c_str());
    std::u16string& text = scratch.text;
    shownText(source, text, scratch.count);

    if (field->get_has_focus()) {
        // The cursor is a byte index into the UTF-8 text; the caret goes before the same character.
        const size_t bytes = std::min(static_cast<size_t>(std::max(field->get_cursor(), 0)), source.size());
        const size_t at = std::min(utf8ToWString(source.substr(0, bytes)).size(), text.size());
        text.insert(at, 1, u'|');
    }

    std::string& fontName = scratch.fontName.assign(field->get_font_name().c_str());
    if (fontName.empty()) fontName.assign(field->get_def_text().c_str());
    app::TextFont* font = findFont(fontName);
    if (!font) {
        if (!fontName.empty()) Tov::LogLine("MESSAGE") << "not found font: " << fontName;
        font = findFont(v_DefaultFont->text);
        if (!font) return;
    }

    // The field's placement on the stage: its top-left corner and scale (an identity placement
    // leaves the definition's own edges), the box then scaled by the field's text scale.
    const flash::matrix world = field->get_world_matrix();
    const flash::rect bounds = def->get_bound();
    flash::point origin;
    world.transform(&origin, flash::point(bounds.m_x_min, bounds.m_y_min));
    const float textScale = std::fabs(flash::finite_or_zero(field->get_text_scale()));
    const float width =
        (bounds.m_x_max - bounds.m_x_min) * flash::pixels_per_twip * std::fabs(world.get_x_scale()) * textScale;
    const float height =
        (bounds.m_y_max - bounds.m_y_min) * flash::pixels_per_twip * std::fabs(world.get_y_scale()) * textScale;
    const int lineHeight = font->lineHeight();

    int lineCount = 0;
    // Lines are copied into the table's own strings (not moved), so that both keep their room.
    auto closeLine = [&](const std::u16string& line, size_t from, size_t length, float lineWidth, bool centre) {
        if (lineCount >= kMaxLines) return;  // the table holds 20 lines; the rest is dropped
        LineRecord& record = g_lines[static_cast<size_t>(lineCount)];
        record.x = centre ? (width - lineWidth) * 0.5f : 0.0f;
        record.y = static_cast<float>(lineCount * lineHeight);
        record.text.assign(line, from, length);
        ++lineCount;
    };
    if (field->get_line_feeds_only()) {
        size_t start = 0;
        while (lineCount < kMaxLines) {
            const size_t at = text.find(u'\n', start);
            closeLine(text, start, at == std::u16string::npos ? std::u16string::npos : at - start, 0, false);
            if (at == std::u16string::npos) break;
            start = at + 1;
        }
    } else {
        const bool centre = field->get_alignment() == kAlignCentre;
        // A definition without word wrap keeps every word on the line it began.
        const bool wraps = def->get_word_wrap();
        std::u16string& line = scratch.line;
        std::u16string& word = scratch.word;
        line.clear();
        float lineWidth = 0;
        size_t start = 0;
        // Words are split at spaces only: a line feed, a path or any word wider than the field
        // stays whole, on a line of its own when it does not fit beside the words before it.
        while (lineCount < kMaxLines) {
            const size_t at = text.find(u' ', start);
            word.assign(text, start, at == std::u16string::npos ? std::u16string::npos : at - start);
            word += u' ';
            const float wordWidth = static_cast<float>(font->textWidth(word));
            if (wraps && !line.empty() && lineWidth + wordWidth > width) {
                closeLine(line, 0, std::u16string::npos, lineWidth, centre);
                line.clear();
                lineWidth = 0;
            }
            line += word;
            lineWidth += wordWidth;
            if (at == std::u16string::npos) break;
            start = at + 1;
        }
        if (!line.empty()) closeLine(line, 0, std::u16string::npos, lineWidth, centre);
    }

    float offset;
    switch (field->get_vertical_alignment()) {
        case 0: offset = height - static_cast<float>(lineHeight); break;
        case 1: offset = 0; break;
        case 2: offset = std::trunc((height - static_cast<float>(lineCount * lineHeight) + 1.0f) * 0.5f); break;
        default: offset = height; break;
    }

    const uint32_t colour = packArgb(field->get_cxform().transform(field->get_color()));
    const uint32_t outline = packArgb(field->get_outline_color());
    const float left = origin.m_x * flash::pixels_per_twip, top = origin.m_y * flash::pixels_per_twip;
    for (int i = 0; i < lineCount; ++i) {
        const LineRecord& record = g_lines[static_cast<size_t>(i)];
        font->draw(record.x + left, record.y + top + offset, colour, record.text, field->get_outline_width(), outline);
    }
}
