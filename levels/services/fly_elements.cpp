/*
 * Runs short clip animations over the level and ends each one by putting its clip into a final
 * state. AnimElement lets a clip play its own frames, TurnFlyElement swells and fades a clip in
 * place (turning it or playing it to a pause label), and ContourFlyElement slides a clip from
 * under the cursor back to its home position. FlyElementsManager holds them in a vector, calls
 * update on each per frame and destroys every one whose update returns false, so the cleanup lives
 * in the destructors. New flights are refused while the newest one reports isBlocking, unless
 * forced.
 */
#include "levels/services/fly_elements.h"

#include <cmath>

#include "app/mouse_cursor.h"
#include "core/log_stream.h"
#include "flash/api/clips.h"
#include "levels/base/base_element.h"
#include "levels/base/clip_owner.h"

namespace {

// Rows 0 and 1 of a matrix hold x and y; this column holds their translation.
constexpr int kTranslation = 2;  // the matrix column of tx and ty
// A clip needs more frames than this to pause at its label.
constexpr int kMinAnimatedFrames = 2;
constexpr int kFrameHome = 1;


void setAlpha(flash::character* clip, float alpha) {
    flash::cxform cx = clip->get_cxform();
    // Row 3, column 0 of the cxform is written as the clip's alpha multiplier; the value passes
    // through finite_or_zero first.
    cx.m_[3][0] = flash::finite_or_zero(alpha);
    clip->set_cxform(cx);
}

}  // namespace

namespace levels {

FlyElement::FlyElement(flash::character* clip) : m_clip(clip) {}

flash::sprite_instance* FlyElement::sprite() const { return flash::cast_to<flash::sprite_instance>(clip()); }

// AnimElement

AnimElement::AnimElement(flash::character* clip) : FlyElement(clip) {
    // A clip that is not a sprite is left untouched, and update then returns false on its first
    // call, so the element is dropped.
    if (flash::sprite_instance* s = sprite()) {
        s->set_play_state(flash::character::PLAY, true);
        m_lastFrame = s->get_current_frame();
    }
}

bool AnimElement::update(float) {
    flash::sprite_instance* s = sprite();
    // A stopped clip ends the element.
    if (!s || s->get_play_state() == flash::character::STOP) return false;
    const int frame = s->get_current_frame();
    // A frame lower than the last one seen means the clip wrapped to its start, e.g. a 10-frame
    // clip seen at 9 and then at 0; the element ends there rather than looping forever.
    if (frame < m_lastFrame) {
        Tov::LogLine("WARNING") << "AnimElement::update" << ": " << s->get_name().c_str()
                                << " loops; its animation ends at its wrap";
        return false;
    }
    m_lastFrame = frame;
    return true;
}

// TurnFlyElement

TurnFlyElement::TurnFlyElement(flash::character* clip, bool rotate) : FlyElement(clip), m_rotate(rotate) {
    // Taken before any change so that the destructor can restore it.
    m_saved = clip->get_matrix();
    flash::sprite_instance* s = sprite();
    if (!s) return;
    s->set_play_state(flash::character::STOP, true);
    const int label = s->getLabeledFrame(kPauseLabel);
    // The clip needs at least 3 frames and the pause label, e.g. 3 frames with the label qualifies
    // and 2 do not; then frames 0 to the label play once, and m_rotate is cleared because the
    // swell-and-turn path is no longer used.
    if (s->get_frame_count() > kMinAnimatedFrames && label >= 0) {
        m_animated = true;
        m_rotate = false;
        s->goto_frame(0);
        s->setFramesForPlay(0, label);
        playOnce(s);
    }
}

TurnFlyElement::~TurnFlyElement() {
    flash::character* c = clip();
    // Whatever the path, the clip ends hidden with its saved matrix and full alpha, and the owning
    // element's clip is hidden as well.
    c->set_visible(false);
    c->set_matrix(m_saved);
    setAlpha(c, 1.0f);
    if (BaseElement* owner = ClipOwner::elementOf(c))
        if (flash::character* ownerClip = owner->getCharacter()) ownerClip->set_visible(false);
}

void TurnFlyElement::playOnce(flash::sprite_instance* s) {
    // Clips loop by default; this one must stop at the end of its range.
    s->set_loop(0, true, 0.0f);
    s->set_play_state(flash::character::PLAY, true);
}

bool TurnFlyElement::update(float dt) {
    flash::character* c = clip();
    if (m_animated) {
        flash::sprite_instance* s = sprite();
        // Ends once the last frame (frame_count - 1) shows, e.g. frame 19 of 20; while the clip is
        // paused at its label this stays true until continueBlocking resumes it.
        return s->get_current_frame() != s->get_frame_count() - 1;
    }
    if (m_t > kDuration) return false;
    // The scale grows with or without the turn; only the turn depends on rotate.
    const float swell = std::fabs(std::sin(m_t));
    flash::matrix m = c->get_matrix();
    const float angle = m.get_rotation() + (m_rotate ? dt : 0.0f);
    m.set_scale_rotation(m_saved.get_x_scale() + swell, m_saved.get_y_scale() + swell, angle);
    c->set_matrix(m);
    setAlpha(c, 1.0f - m_t);
    m_t += dt;
    return true;
}

void TurnFlyElement::continueBlocking() {
    flash::sprite_instance* s = sprite();
    if (!m_animated || !s || s->get_play_state() != flash::character::STOP) return;
    // Acts only on an animated clip that has stopped, i.e. one paused at its label; the play range
    // is set to -1, -1 and play restarts once.
    s->setFramesForPlay(-1, -1);
    playOnce(s);
}

// ContourFlyElement

namespace {
float distanceFrom(const flash::matrix& m, const flash::matrix& home) {
    // The straight-line gap between the two translations.
    return std::hypot(m.m_[0][kTranslation] - home.m_[0][kTranslation], m.m_[1][kTranslation] - home.m_[1][kTranslation]);
}
}  // namespace

ContourFlyElement::ContourFlyElement(flash::character* clip, bool rotate) : FlyElement(clip), m_rotate(rotate) {
    m_home = clip->get_world_matrix();
    m_start = clip->get_matrix();
    // Without a cursor clip the piece starts where it belongs.
    m_cursor = m_home;
    if (MouseCursor* cursor = MouseCursor::instance())
        if (flash::character* pointer = cursor->cursorClip()) m_cursor = pointer->get_world_matrix();
    flash::matrix m = m_start;
    for (int row = 0; row < 2; ++row)
        m.m_[row][kTranslation] =
            flash::finite_or_zero(m_cursor.m_[row][kTranslation] - m_home.m_[row][kTranslation] + m_start.m_[row][kTranslation]);
    clip->set_matrix(m);
    clip->set_visible(true);
    // The starting gap that the first update must beat.
    m_lastDistance = distanceFrom(clip->get_world_matrix(), m_home);
}

ContourFlyElement::~ContourFlyElement() {
    flash::character* c = clip();
    c->set_matrix(m_start);
    c->set_visible(true);
    // The clip returns to its starting matrix, visible and on its home frame.
    c->goto_frame(kFrameHome);
}

bool ContourFlyElement::update(float dt) {
    flash::character* c = clip();
    flash::matrix m = c->get_matrix();
    if (m_rotate)
        m.set_scale_rotation(m.get_x_scale(), m.get_y_scale(), m.get_rotation() + kTurnSpeed * dt);
    for (int row = 0; row < 2; ++row) {
        // The step is a fixed share of the whole cursor-to-home offset, so each call moves the
        // clip by the same amount along a straight line.
        const float step = (m_home.m_[row][kTranslation] - m_cursor.m_[row][kTranslation]) * kStepShare;
        m.m_[row][kTranslation] = flash::finite_or_zero(m.m_[row][kTranslation] + flash::finite_or_zero(step));
    }
    c->set_matrix(m);
    const flash::matrix world = c->get_world_matrix();
    const bool arrived = std::fabs(world.m_[0][kTranslation] - m_home.m_[0][kTranslation]) <= kArrivedTwips &&
                         std::fabs(world.m_[1][kTranslation] - m_home.m_[1][kTranslation]) <= kArrivedTwips;
    // The element ends when the clip lies within kArrivedTwips on both axes, or after kMaxSteps
    // calls.
    if (arrived || ++m_steps >= kMaxSteps) return false;
    // A step that brings it no closer means it cannot get there (a scaled or turned parent).
    const float distance = distanceFrom(world, m_home);
    // Written as a negation so that a NaN distance also ends the flight.
    if (!(distance < m_lastDistance)) return false;
    m_lastDistance = distance;
    return true;
}

}  // namespace levels

// FlyElementsManager

namespace {

bool createFlyElements() {
    // The constructor registers the instance through app::setFlyElements; that registration is the
    // only place the pointer is kept.
    new FlyElementsManager();
    return true;
}

bool destroyFlyElements() {
    // Returns false when no manager exists.
    if (!FlyElementsManager::instance()) return false;
    delete FlyElementsManager::instance();
    return true;
}

// Made before the level manager, deleted first of all.
constexpr app::StartupPlace kMadeAt{app::kStepLevelManager, 10};
constexpr app::ShutdownPlace kDeletedAt{app::kShutdownFirst, 10};
const app::PartRegistration s_registration(kMadeAt, &createFlyElements, kDeletedAt, "FlyElementsManager",
                                           &destroyFlyElements);

}  // namespace

FlyElementsManager::FlyElementsManager() { app::setFlyElements(this); }

FlyElementsManager::~FlyElementsManager() {
    clear();
    // The registration is cleared only if it still points to this instance.
    if (app::flyElements() == this) app::setFlyElements(nullptr);
}

void FlyElementsManager::update(float dt) {
    // i grows only for an element that is kept; an erase shifts the next element into slot i.
    for (size_t i = 0; i < m_elements.size();) {
        if (m_elements[i]->update(dt)) {
            ++i;
            continue;
        }
        // Unlinked before its destructor runs, so the list is whole whatever that touches.
        std::unique_ptr<levels::FlyElement> done = std::move(m_elements[i]);
        // done is destroyed at the end of the loop body, after the erase.
        m_elements.erase(m_elements.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Only the most recently added element decides; earlier blocking elements are not consulted.
bool FlyElementsManager::isBusy() const { return !m_elements.empty() && m_elements.back()->isBlocking(); }

void FlyElementsManager::continueBlocking() {
    if (isBusy()) m_elements.back()->continueBlocking();
}

bool FlyElementsManager::accepts(flash::character* clip, bool force) const {
    if (!clip) {
        Tov::LogLine("WARNING") << "FlyElementsManager" << ": no clip to fly";
        return false;
    }
    // force skips the busy check but not the null-clip check.
    return force || !isBusy();
}

bool FlyElementsManager::addTurnFly(flash::character* clip, bool rotate, bool force) {
    if (!accepts(clip, force)) return false;
    m_elements.push_back(std::make_unique<levels::TurnFlyElement>(clip, rotate));
    return true;
}

bool FlyElementsManager::addContourFly(flash::character* clip, bool rotate, bool force) {
    if (!accepts(clip, force)) return false;
    m_elements.push_back(std::make_unique<levels::ContourFlyElement>(clip, rotate));
    return true;
}

bool FlyElementsManager::addAnimFly(flash::character* clip, bool force) {
    if (!accepts(clip, force)) return false;
    m_elements.push_back(std::make_unique<levels::AnimElement>(clip));
    return true;
}

void FlyElementsManager::clear() {
    // Taken out first: a destructor must never meet a half-emptied list.
    std::vector<std::unique_ptr<levels::FlyElement>> gone;
    gone.swap(m_elements);
    gone.clear();
    // gone, now empty, still has the old storage, and the swap gives that storage back to
    // m_elements.
    m_elements.swap(gone);  // keeps the capacity for the next level
}
