#pragma once
// What the engine callbacks keep and where tests plug into them: the effect each character runs
// (the effect callback starts and stops it through the current level, which owns the effects it
// starts), and the font lookup of the text callback, which tests may replace with a recording
// font.
#include <cstdint>
#include <functional>
#include <string>

namespace flash {
class character;
}

namespace app {

// The effect the character runs, as the effect callback keeps it (empty when none).
std::string runningEffectName(flash::character* ch);
void forgetRunningEffects();

// A font as the text callback uses it.
class TextFont {
public:
    virtual ~TextFont() = default;
    // The line height: the value the font reports for its first glyph.
    virtual int lineHeight() const = 0;
    virtual int textWidth(const std::u16string& text) const = 0;
    virtual void draw(float x, float y, uint32_t argb, const std::u16string& text, float outlineWidth,
                      uint32_t outlineArgb) = 0;
};
// The font of a name, or null; by default the font manager's fonts.
using TextFontLookup = std::function<TextFont*(const std::string& name)>;
// An empty function restores the font manager's lookup.
void setTextFontLookup(TextFontLookup lookup);

}  // namespace app
