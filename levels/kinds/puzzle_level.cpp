/*
 * Runs the jigsaw level. Setup checks the movie for every numbered piece clip, the picture, the
 * pieces layer and enough scatter areas, then creates one piece element per clip at the front of
 * the element list. restart binds each piece, scatters it at a random place and turn inside its
 * own area, and pre-places the piece with the largest diagonal. Presses arrive through
 * handleEvent, where the cursor's connected element is the carried piece, and each placement
 * raises m_placed. Once all pieces are placed or a win is forced, update hides the layer, plays
 * the picture and marks completion when the picture stops.
 */
#include "levels/kinds/puzzle_level.h"

#include <algorithm>

#include "app/mouse_cursor.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "core/random_tables.h"
#include "flash/api/clips.h"
#include "input/input_event.h"
#include "levels/base/level_sound.h"
#include "levels/kinds/minigame_pieces.h"
#include "levels/services/level_manager.h"

namespace {

constexpr const char* kInitInternal = "PuzzleLevel::initInternal";
constexpr const char* kTurnSound = "click1";
constexpr const char* kCollectSound = "glass_collection";
constexpr int kTurnChoices = 3;  // a random start turn is 0, 90 or 180 degrees

const levels::LevelKindRegistration s_kind(levels::kLevelPuzzle, [](BaseLevel* parent) -> BaseLevel* {
    return new PuzzleLevel(parent);
});

// Turning depends on the d_NeedRotate setting; when it is absent or false, pieces stay at angle 0.
bool mayTurn() { return d_NeedRotate && d_NeedRotate->value.b; }

}  // namespace

PuzzlePart::PuzzlePart(int number) : MinigamePiece(app::kElementPuzzlePiece, kNamePrefix, number) {}

void PuzzlePart::onFirstBind(flash::character* ch) {
    const flash::matrix world = ch->get_world_matrix();
    // The world translation is in twips; converting it here makes home comparable with the pixel
    // cursor position that the snap test receives.
    m_homeX = world.m_[0][2] * flash::pixels_per_twip;
    m_homeY = world.m_[1][2] * flash::pixels_per_twip;
    m_angle = 0.0f;
}

void PuzzlePart::setAngle(float angle) {
    m_angle = angle >= levels::kTwoPi ? 0.0f : angle;
    levels::setClipRotation(getCharacter(), m_angle);
}

void PuzzlePart::randomTurn() {
    if (!mayTurn()) return;
    setAngle(static_cast<float>(randomInt() % kTurnChoices) * levels::kHalfPi);
}

void PuzzlePart::turnStep() {
    if (!mayTurn()) return;
    // Four steps come back to exactly 0: the snap test asks for an angle of exactly 0.
    setAngle(m_angle + levels::kHalfPi >= levels::kTwoPi - 1e-3f ? levels::kTwoPi : m_angle + levels::kHalfPi);
}

void PuzzlePart::moveTo(float x, float y) { moveToTwips(x * flash::twips_per_pixel, y * flash::twips_per_pixel); }

void PuzzlePart::moveToTwips(float x, float y) {
    flash::character* ch = getCharacter();
    if (!ch) return;
    flash::matrix m = ch->get_matrix();
    // Rotation is rebuilt from m_angle with the current scales, so a move also shows any turn made
    // while the piece was carried.
    m.set_scale_rotation(m.get_x_scale(), m.get_y_scale(), m_angle);
    m.m_[0][2] = flash::finite_or_zero(x);
    m.m_[1][2] = flash::finite_or_zero(y);
    ch->set_matrix(m);
}

void PuzzlePart::goHome() {
    m_angle = 0.0f;
    restoreHome();
}

bool PuzzlePart::snap(float x, float y, bool testOnly) {
    // Any turned piece fails, however close it is.
    if (m_angle != 0.0f) return false;
    const float dx = x - m_homeX, dy = y - m_homeY;
    // Example: a cursor 18 pixels right and 24 down from home gives 324 + 576 = 900, which is not
    // above the limit, so a point exactly 30 pixels away still snaps.
    if (dx * dx + dy * dy > kSnapDistanceSquared) return false;
    if (!testOnly) goHome();
    return true;
}

PuzzleLevel::PuzzleLevel(BaseLevel* parent) : BaseLevel(parent) { m_levelKind = levels::kLevelPuzzle; }

PuzzleLevel::~PuzzleLevel() = default;

PuzzlePart* PuzzleLevel::piece(int index) const {
    // Returns null past the piece count or the list, or when the slot holds an element of another
    // kind or of another level.
    if (index < 0 || index >= m_pieceCount || index >= static_cast<int>(m_elements.size())) return nullptr;
    BaseElement* element = m_elements[static_cast<size_t>(index)];
    return element->getKind() == app::kElementPuzzlePiece && element->getLevel() == this
               ? static_cast<PuzzlePart*>(element)
               : nullptr;
}

PuzzlePart* PuzzleLevel::carriedPiece() const {
    MouseCursor* cursor = MouseCursor::instance();
    // The cursor's connected element may be any element; only a piece owned by this level counts
    // as carried.
    auto* carried = cursor ? dynamic_cast<PuzzlePart*>(cursor->connectedElement()) : nullptr;
    return carried && carried->getLevel() == this ? carried : nullptr;
}

bool PuzzleLevel::initInternal(const Attr::AttributePtr& description) {
    if (!BaseLevel::initInternal(description)) return false;
    const int claimed = levels::readPiecesNumber(this, description, kInitInternal, PuzzlePart::kNamePrefix);
    // A count of 0 fails setup, so the level is never built with no pieces.
    if (claimed == 0) return false;
    for (int number = 1; number <= claimed; ++number) {
        const std::string name = PuzzlePart::kNamePrefix + std::to_string(number);
        // A piece without a clip could never be placed.
        if (!findCharacter(name, true)) {
            Tov::LogLine("WARNING") << "not find element " << name;
            return false;
        }
    }
    // Counted before anything is made: the level's own elements come first.
    const size_t first = m_elements.size();
    for (int number = 1; number <= claimed; ++number) addElement(new PuzzlePart(number));
    // The pieces lead the list, so that index i is piece i + 1.
    std::rotate(m_elements.begin(), m_elements.begin() + static_cast<long>(first), m_elements.end());
    m_pieceCount = claimed;

    // The picture is required: it receives the snap presses and plays the closing animation.
    m_picture = findCharacter(kPicture, true);
    if (!m_picture.get_ptr()) {
        Tov::LogLine("WARNING") << "not find element " << kPicture;
        return false;
    }
    m_rotateArea = findCharacter(kRotateArea, true);
    // The rotate area is optional; without it, only the right button turns a carried piece.
    if (flash::character* rotate = m_rotateArea.get_ptr())
        rotate->set_event_callback(&BaseLevel::levelEventCallback);
    else
        Tov::LogLine("ERROR") << kInitInternal << " RotateArea not found";
    m_piecesLayer = findCharacter(kPiecesLayer, true);
    if (!m_piecesLayer.get_ptr()) {
        Tov::LogLine("WARNING") << "not find element " << kPiecesLayer;
        return false;
    }
    m_areas.clear();
    // More areas than pieces are never used.
    for (int k = 0; k < levels::kMaxPieces; ++k) {
        flash::character* area = findCharacter(kScatterArea + std::to_string(k), true);
        // Areas are numbered from 0 without gaps; the first missing number ends the search.
        if (!area) break;
        m_areas.emplace_back(area);
    }
    // Each piece needs its own area.
    if (m_areas.size() < static_cast<size_t>(claimed)) {
        Tov::LogLine("ERROR") << kInitInternal << " " << m_areas.size() << " " << kScatterArea << " clips for "
                              << claimed << " pieces";
        return false;
    }
    m_workArea = findCharacter(kWorkArea, true);
    // Without a work area, a carried piece can only leave the cursor by snapping or by a forced
    // win.
    if (flash::character* work = m_workArea.get_ptr()) work->set_event_callback(&BaseLevel::levelEventCallback);
    return true;
}

void PuzzleLevel::restart() {
    m_forcedWin = false;
    m_completed = false;
    m_placed = 0;
    // Rewinding the picture also sets m_pictureRewound, which makes the next update skip its
    // completion check.
    if (flash::character* picture = m_picture.get_ptr()) {
        picture->goto_frame(0);
        m_pictureRewound = true;
        picture->set_event_callback(&BaseLevel::levelEventCallback);
    }
    if (flash::character* layer = m_piecesLayer.get_ptr()) layer->set_visible(true);

    PuzzlePart* largest = nullptr;
    float largestDiagonal = -1.0f;
    // Only pairs of a piece and its area are scattered; a missing clip or area skips that pair.
    const int pairs = std::min(m_pieceCount, static_cast<int>(m_areas.size()));
    for (int i = 0; i < pairs; ++i) {
        PuzzlePart* part = piece(i);
        flash::character* area = m_areas[static_cast<size_t>(i)].get_ptr();
        flash::character* ch =
            part ? clipAtStart(part, [&] { return findCharacter(part->getName(), true); }) : nullptr;
        if (!ch || !area) continue;
        part->bind(ch);
        part->randomTurn();
        const flash::matrix& areaMatrix = area->get_matrix();
        const float left = areaMatrix.m_[0][2] * flash::pixels_per_twip;
        const float top = areaMatrix.m_[1][2] * flash::pixels_per_twip;
        const float right = left + area->get_width() * flash::pixels_per_twip;
        const float bottom = top + area->get_height() * flash::pixels_per_twip;
        const float r1 = randomFloat();
        const float r2 = randomFloat();
        // Example: an area spanning 100 to 300 pixels across with r2 = 0.25 puts the piece at x =
        // 150; r1 scales the height in the same way.
        part->moveTo(left + (right - left) * r2, top + (bottom - top) * r1);
        ch->set_event_callback(&BaseLevel::levelEventCallback);
        const float w = ch->get_width(), h = ch->get_height();
        // The piece with the largest squared diagonal is kept; a later piece of equal size does
        // not replace it.
        if (w * w + h * h > largestDiagonal) {
            largestDiagonal = w * w + h * h;
            largest = part;
        }
    }
    if (largest) {
        // Its clip gets no callback, so presses on it never pick it up; it starts at home and
        // counts as the first placed piece.
        if (flash::character* ch = largest->getCharacter()) ch->set_event_callback(nullptr);
        largest->goHome();
        m_placed = 1;
    }
    levels::setSkipButtonShown(true);
}

void PuzzleLevel::dropCarried() {
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->setConnectedElement(nullptr, true);
}

bool PuzzleLevel::handleEvent(flash::character* ch, int eventCode) {
    // A retired level (deleted by a script of the event) stops here.
    if (BaseLevel::handleEvent(ch, eventCode) || isRetired()) return true;
    if (eventCode != flash::HOST_EVENT_PRESS || levels::gameBusy(*this) || !ch) return false;
    MouseCursor* cursor = MouseCursor::instance();
    PuzzlePart* carried = carriedPiece();
    const float cursorX = cursor ? static_cast<float>(cursor->x()) : 0.0f;
    const float cursorY = cursor ? static_cast<float>(cursor->y()) : 0.0f;
    if (ch == m_workArea.get_ptr()) {
        if (carried) {
            dropCarried();
            // Under the cursor, in the pieces layer's own space, at whatever scale it stands.
            flash::point local;
            const flash::character* layer = m_piecesLayer.get_ptr();
            const flash::matrix world = layer ? layer->get_world_matrix() : flash::matrix();
            world.transform_by_inverse(&local, flash::point(cursorX * flash::twips_per_pixel,
                                                            cursorY * flash::twips_per_pixel));
            carried->moveToTwips(local.m_x, local.m_y);
        }
    } else if (ch == m_picture.get_ptr()) {
        // Only a test here: the count, the callback removal and goHome follow, so a piece placed
        // this way also stops taking presses.
        if (carried && carried->snap(cursorX, cursorY, true)) {
            dropCarried();
            ++m_placed;
            if (flash::character* clip = carried->getCharacter()) clip->set_event_callback(nullptr);
            carried->goHome();
        }
    } else if (ch == m_rotateArea.get_ptr()) {
        if (carried) {
            carried->turnStep();
            levels::playSound(kTurnSound, false);
        }
    } else if (!carried && cursor) {
        BaseElement* owner = ClipOwner::elementOf(ch);
        if (owner && owner->getLevel() == this && owner->getKind() == app::kElementPuzzlePiece)
            cursor->setConnectedElement(owner, false);
    }
    return true;
}

bool PuzzleLevel::onInputEvent(InputEvent* event) {
    // The right button turns the carried piece instead of putting it back.
    auto* mouse = dynamic_cast<MouseEvent*>(event);
    // Other events, and any press while the game is busy, return false and stay unhandled here.
    if (levels::gameBusy(*this) || !mouse || mouse->type != MOUSE_PRESSED || mouse->button != kRightButton) return false;
    PuzzlePart* carried = carriedPiece();
    if (!carried) return false;
    carried->turnStep();
    levels::playSound(kTurnSound, false);
    return true;
}

void PuzzleLevel::update(float) {
    // The level base's step does not run here: the level manager's poll ends the level.
    if (m_pictureRewound) {
        m_pictureRewound = false;
        return;
    }
    // Waits until every piece is placed or a win is forced, and does nothing more once the level
    // is complete.
    if (!(m_forcedWin || m_placed == m_pieceCount) || m_completed) return;
    flash::character* layer = m_piecesLayer.get_ptr();
    auto* picture = flash::cast_to<flash::sprite_instance>(m_picture.get_ptr());
    // On the first pass the visible layer is hidden and the picture plays with the collect sound;
    // later passes wait for the picture to stop.
    if (layer && layer->get_visible()) {
        layer->set_visible(false);
        if (picture) picture->set_play_state(flash::character::PLAY);
        levels::playSound(kCollectSound, false);
    } else if (!picture || picture->get_play_state() == flash::character::STOP) {
        m_completed = true;
    }
}

bool PuzzleLevel::isComplete() { return m_completed; }

void PuzzleLevel::forceWin() {
    // A carried piece goes back to the layer first, or the cursor would put it back later.
    if (carriedPiece()) dropCarried();
    m_forcedWin = true;
    // Setting the count makes the next update start the closing sequence, just as a full placement
    // would.
    m_placed = m_pieceCount;
    for (int i = 0; i < m_pieceCount; ++i)
        if (PuzzlePart* part = piece(i)) part->goHome();
}

bool PuzzleLevel::skip() {
    levels::setSkipButtonShown(false);
    forceWin();
    return true;
}
