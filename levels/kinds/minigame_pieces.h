#pragma once
// What the piece minigames (the puzzle and the rotator) share: the numbered piece with its home
// matrix, the description's piece count and its bound, turning and raising a piece's clip, the
// press test and the skip button.
#include <string>

#include "core/attr_tree.h"
#include "flash/api/values.h"
#include "levels/base/base_element.h"

class BaseLevel;
class BaseRender;

namespace levels {

// A piece named by its minigame's prefix and its number (from 1), bound to the clip of that name.
class MinigamePiece : public BaseElement {
public:
    MinigamePiece(int kind, const char* namePrefix, int number);

    // Takes the clip; the first time also shows it and keeps its matrix as the home matrix.
    void bind(flash::character* ch);
    const flash::matrix& homeMatrix() const { return m_home; }

protected:
    // What a kind keeps besides the home matrix at the first bind.
    virtual void onFirstBind(flash::character*) {}
    // The clip back at its home matrix, once it was bound.
    void restoreHome();

private:
    flash::matrix m_home;
    bool m_bound = false;
};

// No minigame needs more pieces; a description claiming more is refused before anything is
// made per piece.
constexpr int kMaxPieces = 256;
constexpr float kHalfPi = 1.5707963f;
constexpr float kTwoPi = 6.2831853f;

// The highest k (1 to min(claimed, kMaxPieces)) for which the level's movie holds the clip
// `prefix` followed by k; 0 when none.
int highestNumberedClip(BaseLevel* level, const std::string& prefix, int claimed);
// The description's "PiecesNumber" when the level can play that many pieces: at least one, within
// the bound and the clips the movie holds; else 0 (logged as `where` + the reason).
int readPiecesNumber(BaseLevel* level, const Attr::AttributePtr& description, const char* where,
                     const std::string& prefix);
// The clip's rotation becomes `angle` (radians) with its current scales; its translation stays.
void setClipRotation(flash::character* ch, float angle);
// The clip gets this scale on both axes with its current rotation.
void setClipScale(flash::character* ch, float scale);
// Moves the clip to the top of its parent's display list (drawn over its siblings).
void raiseClip(flash::character* ch);
// True while a modal screen holds the game the level is shown in (presses on it are ignored then).
bool gameBusy(const BaseRender& level);
// Shows or hides the heads-up panel's skip button (its flag 64).
void setSkipButtonShown(bool shown);

}  // namespace levels
