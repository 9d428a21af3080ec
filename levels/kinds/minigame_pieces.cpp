/*
 * Implements the helpers shared by the piece minigames. MinigamePiece remembers its clip's matrix
 * from the first bind as home, so restoreHome can put it back after any number of rebinds.
 * readPiecesNumber checks the description's piece count against kMaxPieces and against the
 * numbered clips the movie holds, using highestNumberedClip. The rest are null-tolerant clip
 * tweaks (rotation, scale, raising) plus the modal-screen test and the skip button switch.
 */
#include "levels/kinds/minigame_pieces.h"

#include <algorithm>
#include <cmath>

#include "app/base_render.h"
#include "app/drawable_host.h"
#include "core/attr_access.h"
#include "core/log_stream.h"
#include "flash/api/clips.h"
#include "levels/base/base_level.h"
#include "screens/main_panel.h"

namespace levels {

MinigamePiece::MinigamePiece(int kind, const char* namePrefix, int number)
    : BaseElement(kind, namePrefix + std::to_string(number), "") {}

void MinigamePiece::bind(flash::character* ch) {
    if (!ch) return;
    // The home matrix and onFirstBind come only from the first clip bound; later binds, as on a
    // restart, just swap the clip.
    if (!m_bound) {
        ch->set_visible(true);
        m_home = ch->get_matrix();
        onFirstBind(ch);
        m_bound = true;
    }
    setCharacter(ch);
}

void MinigamePiece::restoreHome() {
    if (flash::character* ch = getCharacter(); ch && m_bound) ch->set_matrix(m_home);
}

int highestNumberedClip(BaseLevel* level, const std::string& prefix, int claimed) {
    if (!level) return 0;
    // Searches downward from the claimed count and stops at the first clip found. For example,
    // with claimed 12 and clips up to "piece10", it returns 10 without looking at lower numbers.
    for (int k = std::min(claimed, kMaxPieces); k >= 1; --k)
        if (level->findCharacter(prefix + std::to_string(k), true)) return k;
    return 0;
}

int readPiecesNumber(BaseLevel* level, const Attr::AttributePtr& description, const char* where,
                     const std::string& prefix) {
    const int claimed = Attr::scalarValueOr(Attr::findAttribute(description, "PiecesNumber"), int32_t{0});
    if (claimed <= 0) {
        Tov::LogLine("ERROR") << where << " PiecesNumber <= 0";
        return 0;
    }
    if (claimed > kMaxPieces) {
        Tov::LogLine("ERROR") << where << " PiecesNumber " << claimed << " is above " << kMaxPieces;
        return 0;
    }
    const int held = highestNumberedClip(level, prefix, claimed);
    // For example, 12 claimed with 10 clips is refused, naming the last clip found.
    if (claimed > held) {
        Tov::LogLine("ERROR") << where << " PiecesNumber " << claimed << " is above the piece clips of the movie ("
                              << prefix << held << " is the last)";
        return 0;
    }
    return claimed;
}

void setClipRotation(flash::character* ch, float angle) {
    if (!ch) return;
    flash::matrix m = ch->get_matrix();
    // Only the rotation is replaced; the x and y scales are read back and kept.
    m.set_scale_rotation(m.get_x_scale(), m.get_y_scale(), flash::finite_or_zero(angle));
    ch->set_matrix(m);
}

void setClipScale(flash::character* ch, float scale) {
    if (!ch) return;
    flash::matrix m = ch->get_matrix();
    m.set_scale_rotation(flash::finite_or_zero(scale), flash::finite_or_zero(scale), m.get_rotation());
    ch->set_matrix(m);
}

void raiseClip(flash::character* ch) {
    if (!ch) return;
    flash::character* parent = ch->get_parent();
    flash::display_list* list = parent ? parent->get_display_list() : nullptr;
    if (!list) return;
    const int top = list->get_next_highest_depth();
    // Already on top: moving it would only leave a gap below it.
    if (ch->get_depth() + 1 >= top) return;
    list->set_character_depth(ch, top);
}

bool gameBusy(const BaseRender& level) {
    const DrawableHost* drawables = level.host();
    return drawables && drawables->modalPanel() != nullptr;
}

void setSkipButtonShown(bool shown) {
    // Does nothing when there is no panel instance.
    if (MainPanel* panel = MainPanel::instance()) panel->setFlag(MainPanel::kSkipShown, shown);
}

}  // namespace levels
