/*
 * Runs the rotator level. Each numbered piece is an element with a small state machine (idle,
 * growing, turning, shrinking) that the level's update advances through step. A press on a piece's
 * clip starts a quarter turn only when that piece is idle. update counts the pieces whose step
 * reports them upright and idle, and the level completes when that count reaches the piece count
 * or a win is forced. restart binds each piece to its clip, sends it home and gives it a random
 * start turn.
 */
#include "levels/kinds/rotator_level.h"

#include "core/log_stream.h"
#include "core/random_tables.h"
#include "flash/api/clips.h"
#include "levels/kinds/minigame_pieces.h"
#include "levels/services/level_manager.h"

namespace {

constexpr const char* kInitInternal = "RotatorLevel::initInternal";

const levels::LevelKindRegistration s_kind(levels::kLevelRotator, [](BaseLevel* parent) -> BaseLevel* {
    return new RotatorLevel(parent);
});

}  // namespace

RotatorPart::RotatorPart(int number) : MinigamePiece(app::kElementRotatorPiece, kNamePrefix, number) {}

void RotatorPart::randomStartTurn() {
    if (m_state != kIdle) return;
    // Only a quarter or a half turn: a piece never starts upright, nor one press from it.
    const float angle = static_cast<float>((randomInt() & 1) + 1) * levels::kHalfPi;
    m_target = angle;
    m_angle = angle >= levels::kTwoPi ? 0.0f : angle;
    levels::setClipRotation(getCharacter(), m_angle);
}

bool RotatorPart::turnByClick() {
    if (m_state != kIdle) return false;
    m_state = kGrowing;
    // Example: from 3π/2 the target is 2π, which the wrap in step turns into 0.
    m_target = m_angle + levels::kHalfPi;
    levels::raiseClip(getCharacter());
    return true;
}

bool RotatorPart::step(float dt) {
    // A pause freezes the piece without applying its matrix and reports it as not done.
    if (m_pause > 0.0f) {
        m_pause -= dt;
        return false;
    }
    switch (m_state) {
        case kIdle: return m_angle == 0.0f || !getCharacter();
        case kGrowing:
            // Growing from 1.0 to 1.2 at 4 per second takes about 0.05 s, followed by a 0.05 s
            // pause.
            m_scale += kGrowRate * dt;
            if (m_scale >= kGrownScale) {
                m_state = kTurning;
                m_pause = kPause;
            }
            break;
        case kTurning:
            m_angle += kTurnRate * dt;
            // On reaching a full turn, both angle and target become 0, so the next test ends the
            // turn exactly upright.
            if (m_angle >= levels::kTwoPi) m_target = m_angle = 0.0f;
            // A quarter turn at 15 radians per second lasts about 0.1 s; any overshoot is clamped
            // to the target.
            if (m_angle >= m_target) {
                m_angle = m_target;
                m_state = kShrinking;
                m_pause = kPause;
            }
            break;
        case kShrinking:
            m_scale -= kGrowRate * dt;
            if (m_scale <= 1.0f) {
                m_scale = 1.0f;
                m_state = kIdle;
            }
            break;
        default: m_state = kIdle; break;
    }
    apply();
    return m_state == kIdle && (m_angle == 0.0f || !getCharacter());
}

void RotatorPart::apply() {
    flash::character* ch = getCharacter();
    if (!ch) return;
    flash::matrix m = ch->get_matrix();
    m.set_scale_rotation(flash::finite_or_zero(m_scale), flash::finite_or_zero(m_scale), flash::finite_or_zero(m_angle));
    ch->set_matrix(m);
}

void RotatorPart::goHome() {
    m_angle = m_target = 0.0f;
    m_state = kIdle;
    m_pause = 0.0f;
    m_scale = 1.0f;
    restoreHome();
}

RotatorLevel::RotatorLevel(BaseLevel* parent) : BaseLevel(parent) { m_levelKind = levels::kLevelRotator; }

RotatorLevel::~RotatorLevel() = default;

RotatorPart* RotatorLevel::piece(int index) const {
    if (index < 0 || index >= m_pieceCount || index >= static_cast<int>(m_elements.size())) return nullptr;
    BaseElement* element = m_elements[static_cast<size_t>(index)];
    // Unlike the jigsaw's lookup, only the kind is checked here, not the owning level.
    return element->getKind() == app::kElementRotatorPiece ? static_cast<RotatorPart*>(element) : nullptr;
}

bool RotatorLevel::initInternal(const Attr::AttributePtr& description) {
    const int claimed = levels::readPiecesNumber(this, description, kInitInternal, RotatorPart::kNamePrefix);
    // No pieces fails setup; otherwise restart runs here, so the level is ready without a separate
    // call.
    if (claimed == 0) return false;
    for (int number = 1; number <= claimed; ++number) addElement(new RotatorPart(number));
    m_pieceCount = claimed;
    restart();
    return true;
}

void RotatorLevel::restart() {
    m_forcedWin = false;
    m_completed = false;
    m_upright = 0;
    for (int i = 0; i < pieceCount(); ++i) {
        RotatorPart* part = piece(i);
        if (!part) continue;
        // Back where the first start found it (a raised piece at its own depth again).
        flash::character* ch = clipAtStart(part, [&] { return findCharacter(part->getName(), true); });
        if (!ch) {
            // Counted upright, so that the other pieces still win the level.
            Tov::LogLine("WARNING") << "RotatorLevel::restart" << " not find element " << part->getName();
            continue;
        }
        ch->set_event_callback(&BaseLevel::levelEventCallback);
        part->bind(ch);
        // A piece turning when the level restarts stops, so that it takes its new start turn.
        part->goHome();
        part->randomStartTurn();
    }
}

void RotatorLevel::update(float dt) {
    BaseLevel::update(dt);
    if (isRetired()) return;
    int upright = 0;
    for (int i = 0; i < pieceCount(); ++i)
        if (RotatorPart* part = piece(i); !part || part->step(dt)) ++upright;
    m_upright = upright;
    // Once set, m_completed stays true until restart clears it.
    if (m_forcedWin || m_upright == pieceCount()) m_completed = true;
}

bool RotatorLevel::isComplete() { return m_completed; }

bool RotatorLevel::handleEvent(flash::character* ch, int eventCode) {
    // A retired level (deleted by a script of the event) stops here.
    if (BaseLevel::handleEvent(ch, eventCode) || isRetired()) return true;
    // Presses after completion are refused, so a finished picture cannot be turned again.
    if (levels::gameBusy(*this) || eventCode != flash::HOST_EVENT_PRESS || isComplete()) return false;
    BaseElement* owner = ClipOwner::elementOf(ch);
    if (!owner || owner->getLevel() != this || owner->getKind() != app::kElementRotatorPiece) return false;
    // The result of turnByClick is ignored: a press on a busy piece is still reported as handled.
    static_cast<RotatorPart*>(owner)->turnByClick();
    return true;
}

void RotatorLevel::forceWin() {
    m_forcedWin = true;
    m_upright = pieceCount();
    for (int i = 0; i < pieceCount(); ++i)
        if (RotatorPart* part = piece(i)) part->goHome();
}
