// The clip functions of the level scripts: thin script entries over the native functions of
// script_functions_clips.h.
#include "levels/script/script_functions_clips.h"

#include <string>

#include "core/cvar_catalogue.h"
#include "flash/api/text_fields.h"
#include "levels/base/base_element.h"
#include "levels/base/base_level.h"
#include "script/console_sink.h"
#include "script/script_call.h"
#include "script/script_registry.h"

namespace script_functions {

namespace {

// A clip's colour multiplier is the script's byte over this (so 255 gives 0.99609375).
constexpr float kColourDivisor = 256.0f;
constexpr int kWholeRange = -1;   // the last frame of a play range
constexpr int kNoRepeat = 0;      // a play range played once
constexpr int kEndless = -1;      // a play range repeated for ever
constexpr float kNoLoopDelay = -1.0f;
// play_movie_clip_loop leaves the range alone for these (the last frame is tested against 1,
// as the game's scripts expect).
constexpr int kKeepFirst = -1;
constexpr int kKeepLast = 1;
constexpr int kMaxEventId = 255;  // event ids are bytes
const flash::rgba kWhite{255, 255, 255, 255};

// The display list of the clip's parent when that parent is a sprite.
flash::display_list* parentList(flash::character* ch) {
    // Gives null when the clip is null, has no parent, or its parent is not a sprite, so callers
    // can test one pointer before touching depths.
    flash::character* parent = ch ? ch->get_parent() : nullptr;
    return parent && parent->cast_to_sprite() ? parent->get_display_list() : nullptr;
}

}  // namespace

// Goes to frame 0 before the play state is set, so playback starts at the top. `!thisOnly` is
// passed on, so false also sets the child sprites playing. The range runs from 0 to kWholeRange,
// and set_loop gets false here where the _ex variant passes true.
void playMovieClip(const std::string& path, bool thisOnly) {
    flash::sprite_instance* clip = flash::cast_to<flash::sprite_instance>(findClip(path));
    if (!clip) return;
    clip->goto_frame(0);
    clip->set_play_state(flash::character::PLAY, !thisOnly);
    clip->setFramesForPlay(0, kWholeRange);
    clip->set_loop(kNoRepeat, false, kNoLoopDelay);
    clip->set_visible(true);
    script::consolePrint(("play_movie_clip: " + path).c_str());
}

// `first` and `last` are passed through unchecked. The clip jumps to `first` before the range is
// set, so playback starts at the range's first frame rather than wherever the clip stood.
void playMovieClipEx(const std::string& path, int first, int last) {
    flash::sprite_instance* clip = flash::cast_to<flash::sprite_instance>(findClip(path));
    if (!clip) return;
    clip->goto_frame(first);
    clip->setFramesForPlay(first, last);
    clip->set_play_state(flash::character::PLAY, false);
    clip->set_loop(kNoRepeat, true, kNoLoopDelay);
    clip->set_visible(true);
    script::consolePrint(
        ("play_movie_clip_ex: " + path + " " + std::to_string(first) + " " + std::to_string(last)).c_str());
}

// The range changes only when both tests pass. (3, 7) sets it, while (-1, 7) or (3, 1) keep the
// old range. The current frame is never moved, so the loop goes on from where the clip stands.
void playMovieClipLoop(const std::string& path, int first, int last) {
    flash::sprite_instance* clip = flash::cast_to<flash::sprite_instance>(findClip(path));
    if (!clip) return;
    if (first != kKeepFirst && last != kKeepLast) clip->setFramesForPlay(first, last);
    clip->set_play_state(flash::character::PLAY, true);
    clip->set_loop(kEndless, true, kNoLoopDelay);
    clip->set_visible(true);
}

// Any play state ordered at or below PLAY counts as playing. A missing path or a clip that is not
// a sprite answers false.
bool isMoviePlaying(const std::string& path) {
    const flash::sprite_instance* clip = flash::cast_to<flash::sprite_instance>(findClip(path));
    return clip && clip->get_play_state() <= flash::character::PLAY;
}

// A missing path or a clip that is not a sprite is ignored without any message.
void gotoFrame(const std::string& path, int frame) {
    if (flash::sprite_instance* clip = flash::cast_to<flash::sprite_instance>(findClip(path)))
        clip->goto_frame(frame);
}

// Answers -1, not 0, for a missing clip, so scripts can tell it apart from a real frame 0.
int getCurrentFrame(const std::string& path) {
    const flash::sprite_instance* clip = flash::cast_to<flash::sprite_instance>(findClip(path));
    return clip ? clip->get_current_frame() : -1;
}

int getFrameCount(const std::string& path) {
    const flash::sprite_instance* clip = flash::cast_to<flash::sprite_instance>(findClip(path));
    return clip ? clip->get_frame_count() : 0;
}

int getLabeledFrame(const std::string& path, const std::string& label) {
    const flash::sprite_instance* clip = flash::cast_to<flash::sprite_instance>(findClip(path));
    return clip ? clip->getLabeledFrame(label.c_str()) : 0;
}

// Reads the world matrix, which includes the parents' transforms, while set_clip_pos writes the
// local one. Under an offset parent, a value read here and written back moves the clip.
Vec2 getClipPos(const std::string& path) {
    flash::character* ch = findClip(path);
    if (!ch) return Vec2{};
    const flash::matrix world = ch->get_world_matrix();
    return Vec2{world.m_[0][2] * flash::pixels_per_twip, world.m_[1][2] * flash::pixels_per_twip};
}

// Width and height come in twips and are scaled by pixels_per_twip, as in get_clip_pos.
Vec2 getClipSize(const std::string& path) {
    flash::character* ch = findClip(path);
    if (!ch) return Vec2{};
    return Vec2{ch->get_width() * flash::pixels_per_twip, ch->get_height() * flash::pixels_per_twip};
}

// Looks the clip up by element name through findElementClip, not by clip path as the getters do.
// Whole pixels are turned into twips before setTranslation.
void setClipPos(const std::string& element, int x, int y) {
    if (flash::character* ch = findElementClip(element))
        setTranslation(ch, static_cast<float>(x) * flash::twips_per_pixel, static_cast<float>(y) * flash::twips_per_pixel);
}

// The current local x is already in twips, so it is kept as it is; only the new y is converted.
void setClipPosY(const std::string& element, int y) {
    if (flash::character* ch = findElementClip(element))
        setTranslation(ch, ch->get_matrix().m_[0][2], static_cast<float>(y) * flash::twips_per_pixel);
}

// Copies the target's local translation, not its world one. Two clips under different parents can
// therefore end up at different places on screen.
void setCharacterPos(const std::string& path, const std::string& targetPath) {
    flash::character* ch = findClip(path);
    flash::character* target = findClip(targetPath);
    if (!ch || !target) return;
    const flash::matrix& to = target->get_matrix();
    setTranslation(ch, to.m_[0][2], to.m_[1][2]);
}

// Builds the string with an explicit length, so the copy takes name.length() characters rather
// than stopping at a terminator.
std::optional<std::string> getCharFullName(const std::string& path) {
    flash::character* ch = findClip(path);
    if (!ch) return std::nullopt;
    const flash::bx_string& name = ch->get_path();
    return std::string(name.c_str(), static_cast<size_t>(name.length()));
}

// Sets the font and the colour before the text, so the new text is set with both in place.
void showTextAt(const std::string& text, const std::string& fieldPath) {
    auto* field = flash::cast_to<flash::edit_text_character>(findClip(fieldPath));
    if (!field) return;
    field->set_font_name(d_DialogsFont->toString());
    field->set_color(kWhite);
    field->set_text(text.c_str());
}

// Ids outside 0..kMaxEventId are turned away before sprite_sound_slot is asked. A negative slot
// means the engine keeps no effect for that id.
void setFxOnEvent(const std::string& effect, const std::string& path, int eventId) {
    if (eventId < 0 || eventId > kMaxEventId) return;
    const int slot = flash::sprite_sound_slot(eventId);
    if (slot < 0) return;
    if (flash::character* ch = findClip(path, true)) ch->set_slot_effect(slot, effect.c_str());
}

// When `a` is missing, parentList(a) is null and the function returns before a->get_parent() is
// read.
void swapDepth(const std::string& first, const std::string& second) {
    flash::character* a = findElementClip(first);
    flash::character* b = findElementClip(second);
    flash::display_list* list = parentList(a);
    if (!list || !b || b->get_parent() != a->get_parent()) return;
    const int depthA = a->get_depth();
    const int depthB = b->get_depth();
    // `a` first moves to a free depth so that `b` can take depthA without two clips sharing it.
    // For example, with a at 3, b at 5 and next highest 10: a goes to 10, b to 3, then a to 5.
    list->set_character_depth(a, list->get_next_highest_depth());
    list->set_character_depth(b, depthA);
    list->set_character_depth(a, depthB);
}

void setHighestDepth(const std::string& path) {
    flash::character* ch = findClip(path);
    // A missing clip gives a null list, so nothing moves.
    if (flash::display_list* list = parentList(ch)) list->set_character_depth(ch, list->get_next_highest_depth());
}

// Only the alpha multiplier is replaced; the other channels and all the offsets stay. The double
// is narrowed to float first, and any non-finite value becomes 0.
void setElementAlpha(const std::string& path, double alpha) {
    flash::character* ch = findClip(path);
    if (!ch) return;
    flash::cxform cx = ch->get_cxform();
    cx.m_[3][0] = ScriptBinding::finiteOrZero(static_cast<float>(alpha));
    ch->set_cxform(cx);
}

void setElementRgba(const std::string& path, rgba* colour) {
    flash::character* ch = findClip(path);
    if (!ch || !colour) return;
    flash::cxform cx = ch->get_cxform();
    const uint8_t bytes[4] = {colour->m_r, colour->m_g, colour->m_b, colour->m_a};
    // Each byte over 256 becomes a multiplier, so 128 gives 0.5. The offsets in m_[channel][1]
    // stay untouched.
    for (int channel = 0; channel < 4; ++channel) cx.m_[channel][0] = bytes[channel] / kColourDivisor;
    ch->set_cxform(cx);
}

// `colour` is both input and output. Its bytes go through the clip's colour transform and the
// results overwrite them, so the answer depends on the colour passed in.
void getElementRgba(const std::string& path, rgba* colour) {
    flash::character* ch = findClip(path);
    if (!ch || !colour) return;
    const flash::rgba out = ch->get_cxform().transform(flash::rgba(colour->m_r, colour->m_g, colour->m_b, colour->m_a));
    colour->m_r = out.m_r;
    colour->m_g = out.m_g;
    colour->m_b = out.m_b;
    colour->m_a = out.m_a;
}

namespace {

using ScriptBinding::scriptCall;

// Binds each script global to its native function through the scriptCall adapter, which converts
// the script arguments and return value. The quoted strings are the names the level scripts use.
const ScriptFunctionRegistration kFunctions[] = {
    {"play_movie_clip", scriptCall<&playMovieClip>},
    {"play_movie_clip_ex", scriptCall<&playMovieClipEx>},
    {"play_movie_clip_loop", scriptCall<&playMovieClipLoop>},
    {"is_movie_playing", scriptCall<&isMoviePlaying>},
    {"goto_frame", scriptCall<&gotoFrame>},
    {"get_current_frame", scriptCall<&getCurrentFrame>},
    {"get_frame_count", scriptCall<&getFrameCount>},
    {"get_labeled_frame", scriptCall<&getLabeledFrame>},
    {"get_clip_pos", scriptCall<&getClipPos>},
    {"get_clip_size", scriptCall<&getClipSize>},
    {"set_clip_pos", scriptCall<&setClipPos>},
    {"set_clip_pos_y", scriptCall<&setClipPosY>},
    {"set_character_pos", scriptCall<&setCharacterPos>},
    {"get_char_full_name", scriptCall<&getCharFullName>},
    {"show_text_at", scriptCall<&showTextAt>},
    {"set_fx_on_event", scriptCall<&setFxOnEvent>},
    {"swap_depth", scriptCall<&swapDepth>},
    {"set_highest_depth", scriptCall<&setHighestDepth>},
    {"set_element_alpha", scriptCall<&setElementAlpha>},
    {"set_element_rgba", scriptCall<&setElementRgba>},
    {"get_element_rgba", scriptCall<&getElementRgba>},
};

}  // namespace

}  // namespace script_functions
