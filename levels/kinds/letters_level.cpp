/*
 * Runs the letter-swapping word minigame. initInternal checks the two words and makes one
 * LetterElement per start-word letter; restart binds each letter to a free clip and records the
 * row's slot matrices on the first start; handleEvent turns two presses into a swap of list
 * positions plus two flights; update moves the flights each frame and, once the row spells the
 * final word with no letter moving, completes the level or hands completion to the script hook.
 * skip and forceWin take the same path to completion.
 */
#include "levels/kinds/letters_level.h"

#include <algorithm>
#include <cmath>

#include "app/game_timers.h"
#include "core/attr_access.h"
#include "core/log_stream.h"
#include "flash/api/clips.h"
#include "levels/base/level_sound.h"
#include "levels/kinds/minigame_pieces.h"
#include "levels/services/level_manager.h"
#include "script/script_core.h"
#include "script/script_function.h"

namespace {

// Prefixes the log lines of the word checks below.
constexpr const char* kInitInternal = "LettersLevel::initInternal";
constexpr const char* kSelectSound = "page_select";
constexpr const char* kSlideSound = "page_slide";
constexpr const char* kPartsPlaced = "_on_parts_placed";
// A letter's clip name is the letter followed by this, so the letter 'a' looks for "a_letter",
// then "a_letter_1" and on.
constexpr const char* kClipSuffix = "_letter";
// A letter that occurs several times has clips named with "_1" to "_8" added.
constexpr int kMaxRepeatedClips = 8;
// Below this distance the flight direction is left unchanged rather than dividing by a near-zero
// length.
constexpr float kMinDirection = 1e-6f;

// Registers the factory that makes this level for its kind, so the level manager can build it from
// a description.
const levels::LevelKindRegistration s_kind(levels::kLevelLetters, [](BaseLevel* parent) -> BaseLevel* {
    return new LettersLevel(parent);
});

// Each byte is cast to unsigned char first, since a plain char may be signed and a multibyte byte
// would compare as negative.
bool isAscii(const std::string& word) {
    return std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Yields 0 for 0, so a letter already at the target's x is not pushed either way.
float sign(float value) { return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f; }

}  // namespace

// m_direction follows flyStraight: only straight flights need the unit direction that startFlight
// works out.
LetterElement::LetterElement(char letter, bool flyStraight)
    : BaseElement(app::kElementLetter, std::string(1, letter) + kClipSuffix, ""),
      m_letter(letter),
      m_straight(flyStraight),
      m_direction(flyStraight) {}

// Raises the clip first so the flying letter is drawn over the rest of the row while it passes.
void LetterElement::startFlight(const flash::matrix& target, bool upper) {
    m_target = target;
    m_upper = upper;
    m_state = kRising;
    flash::character* ch = getCharacter();
    levels::raiseClip(ch);
    if (m_direction && ch) {
        const flash::matrix& m = ch->get_matrix();
        // The vector runs from the target to the current place. When the two coincide the
        // direction is not refreshed, but fly's within-a-step check then lands the letter on its
        // first frame anyway.
        const float dx = m.m_[0][2] - target.m_[0][2], dy = m.m_[1][2] - target.m_[1][2];
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > kMinDirection) {
            m_dir[0] = dx / length;
            m_dir[1] = dy / length;
            m_dir[2] = 0.0f;
        }
    }
}

// Puts the letter exactly on the target and starts the settle countdown of kSettleTime seconds in
// the given state.
void LetterElement::arrive(flash::character* ch, flash::matrix& m, int settleState) {
    m_settle = kSettleTime;
    m_state = settleState;
    ch->set_matrix(m);
}

// The scale goes back to 1 only after the countdown has run out, so the selected scale stays
// visible for about a tenth of a second after landing.
void LetterElement::settle(float dt) {
    if (m_settle <= 0.0f) {
        levels::setClipScale(getCharacter(), 1.0f);
        m_state = kIdle;
    } else {
        m_settle -= dt;
    }
}

// Works on a copy of the matrix and writes it back with set_matrix, because x and y are references
// into that copy.
void LetterElement::fly(float dt) {
    flash::character* ch = getCharacter();
    if (m_state == kIdle) return;
    if (!ch) {
        m_state = kIdle;
        return;
    }
    flash::matrix m = ch->get_matrix();
    float& x = m.m_[0][2];
    float& y = m.m_[1][2];
    const float tx = m_target.m_[0][2], ty = m_target.m_[1][2];
    // A straight flight has two states: kRising moves along m_dir and kAcross only settles.
    if (m_straight) {
        if (m_state == kRising) {
            // Within a step the letter lands, so that no frame moves it more than one step.
            if (std::fabs(tx - x) <= kStep && std::fabs(ty - y) <= kStep) {
                x = tx;
                y = ty;
                arrive(ch, m, kAcross);
                return;
            }
            // The direction points from the target to where the letter set out.
            x -= m_dir[0] * kStep;
            y -= m_dir[1] * kStep;
            ch->set_matrix(m);
        } else {
            // Here the state is kAcross, set by arrive: the settle phase of a straight flight.
            settle(dt);
        }
        return;
    }
    // The three-leg path: leave the row vertically, cross horizontally, come back vertically, then
    // settle.
    switch (m_state) {
        case kRising:
            // The upper letter moves by -kStep (up on screen, y growing downward) and the other
            // moves down.
            y += m_upper ? -kStep : kStep;
            // It leaves the row once it is a full clip height away from the target's y, so the two
            // swapping letters cannot overlap as they cross. For example, a 600-twip-high clip
            // needs two steps of 300.
            if (std::fabs(y - ty) >= ch->get_height()) m_state = kAcross;
            break;
        case kAcross:
            if (std::fabs(tx - x) <= kStep) {
                x = tx;
                m_state = kReturning;
            } else {
                // Steps of kStep toward tx; the last partial step is replaced by snapping to tx
                // above.
                x += sign(tx - x) * kStep;
            }
            break;
        case kReturning:
            if (std::fabs(ty - y) <= kStep) {
                y = ty;
                arrive(ch, m, kSettling);
                return;
            }
            // Heads back toward the row, the opposite way to the rising leg.
            y += m_upper ? kStep : -kStep;
            break;
        default: settle(dt); return;
    }
    ch->set_matrix(m);
}

LettersLevel::LettersLevel(BaseLevel* parent) : BaseLevel(parent) { m_levelKind = levels::kLevelLetters; }

LettersLevel::~LettersLevel() = default;

// Indexes the level's element list, whose order is the row's current order, because handleEvent
// swaps its entries.
LetterElement* LettersLevel::letterAt(int index) const {
    if (index < 0 || index >= m_wordLength || index >= static_cast<int>(m_elements.size())) return nullptr;
    BaseElement* element = m_elements[static_cast<size_t>(index)];
    return element->getKind() == app::kElementLetter ? static_cast<LetterElement*>(element) : nullptr;
}

// The latch is cleared so the new description can complete once.
bool LettersLevel::initInternal(const Attr::AttributePtr& description) {
    m_placedLatch = false;
    m_finalWord = Attr::stringValueOr(Attr::findAttribute(description, "FinalWord"), std::string());
    m_startWord = Attr::stringValueOr(Attr::findAttribute(description, "StartWord"), std::string());
    m_endMsg = Attr::stringValueOr(Attr::findAttribute(description, "EndMsg"), std::string());
    const bool straight = Attr::boolValueOr(Attr::findAttribute(description, "FlyStraight"), false);
    Attr::boolValueOr(Attr::findAttribute(description, "FlyDiag"), false);  // read; changes nothing
    // The words must have the same non-zero length, because letter i of the row is compared with
    // m_finalWord[i].
    if (m_finalWord.empty() || m_startWord.size() != m_finalWord.size()) {
        Tov::LogLine("ERROR") << kInitInternal << " FinalWord \"" << m_finalWord << "\" and StartWord \""
                              << m_startWord << "\" must be of one length, not 0";
        return false;
    }
    if (m_finalWord.size() > kMaxWordLength) {
        Tov::LogLine("ERROR") << kInitInternal << " FinalWord of " << m_finalWord.size() << " letters is above "
                              << kMaxWordLength;
        return false;
    }
    // Clip names take one byte per letter: a character of several bytes has no clip.
    if (!isAscii(m_finalWord) || !isAscii(m_startWord)) {
        Tov::LogLine("ERROR") << kInitInternal << " FinalWord and StartWord must be ASCII";
        return false;
    }
    // Sorted letters are compared to prove the start word is an anagram of the final word. For
    // example, "tac" and "cat" both sort to "act", while "tac" and "cab" do not.
    std::string sortedFinal = m_finalWord, sortedStart = m_startWord;
    std::sort(sortedFinal.begin(), sortedFinal.end());
    std::sort(sortedStart.begin(), sortedStart.end());
    if (sortedFinal != sortedStart) {
        Tov::LogLine("ERROR") << kInitInternal << " StartWord \"" << m_startWord
                              << "\" is no reordering of FinalWord \"" << m_finalWord << "\": it can never be spelled";
        return false;
    }
    m_wordLength = static_cast<int>(m_finalWord.size());
    for (char letter : m_startWord) addElement(new LetterElement(letter, straight));
    // Keeps the letters just added in start-word order, which restart copies back into the list.
    m_startOrder.assign(m_elements.begin(), m_elements.begin() + m_wordLength);
    return true;
}

flash::character* LettersLevel::findLetterClip(LetterElement* letter, const std::vector<flash::character*>& taken) {
    // A clip is usable when this pass has not taken it yet and it is either unowned or owned by an
    // element of this level.
    const auto free = [&taken, this](flash::character* ch) {
        if (!ch || std::find(taken.begin(), taken.end(), ch) != taken.end()) return false;
        BaseElement* owner = ClipOwner::elementOf(ch);
        // A clip of another element of this level, not yet taken in this pass, is free again.
        return !owner || owner->getLevel() == this;
    };
    // The plain name is tried first, then "_1" to "_8", so a letter that appears twice gets two
    // different clips.
    flash::character* ch = findCharacter(letter->getName(), true);
    if (free(ch)) return ch;
    for (int k = 1; k <= kMaxRepeatedClips; ++k) {
        flash::character* candidate = findCharacter(letter->getName() + "_" + std::to_string(k), true);
        if (free(candidate)) return candidate;
    }
    return nullptr;
}

void LettersLevel::restart() {
    m_forcedWin = false;
    m_completed = false;
    // A restarted or replayed level must be able to complete again.
    m_placedLatch = false;
    m_selected = nullptr;
    // The row as the start word spells it: the letters in their first order, each clip back in
    // the place the first start found it.
    std::copy(m_startOrder.begin(), m_startOrder.end(), m_elements.begin());
    std::vector<flash::character*> taken;
    for (int i = 0; i < m_wordLength; ++i) {
        LetterElement* letter = letterAt(i);
        if (!letter) continue;
        letter->stop();
        // findLetterClip is handed over as the way to find the clip, with `taken` collecting the
        // clips already bound in this pass.
        flash::character* ch = clipAtStart(letter, [&] { return findLetterClip(letter, taken); });
        // The slots are the row's places as the first start found them, one per letter.
        const bool firstStart = m_slots.size() < static_cast<size_t>(m_wordLength);
        if (!ch) {
            // An empty matrix keeps one slot per letter even without a clip, so slot i stays the
            // place of row position i.
            if (firstStart) m_slots.emplace_back();
            Tov::LogLine("WARNING") << "LettersLevel::restart" << " not find element " << letter->getName()
                                    << " in " << getName() << ": that letter cannot be pressed";
            continue;
        }
        taken.push_back(ch);
        // Sets the level's event callback on the clip so its presses reach handleEvent; update
        // removes it again once the word is spelled.
        ch->set_event_callback(&BaseLevel::levelEventCallback);
        letter->setCharacter(ch);
        ch->goto_frame(0);
        if (firstStart) m_slots.push_back(ch->get_matrix());
    }
    // Only a top-level game shows the skip button.
    if (!m_parent) levels::setSkipButtonShown(true);
}

bool LettersLevel::allPlaced() const {
    // An empty word is never spelled, so a level that failed initInternal does not complete.
    if (m_wordLength == 0) return false;
    for (int i = 0; i < m_wordLength; ++i) {
        const LetterElement* letter = letterAt(i);
        if (!letter || letter->letter() != m_finalWord[static_cast<size_t>(i)] || !letter->idle()) return false;
    }
    return true;
}

bool LettersLevel::callPartsPlaced() {
    // Without a script state, or when the hook is not defined, the caller completes the level
    // itself. The hook's return value is ignored.
    if (!currentScriptState()) return false;
    script::Function<int> hook;
    hook.bind((getName() + kPartsPlaced).c_str());
    if (!hook.isBound()) return false;
    int result = 0;
    hook.call(result);
    return true;
}

void LettersLevel::update(float dt) {
    BaseLevel::update(dt);
    if (isRetired()) return;
    // Once complete, letters stop moving and presses no longer count.
    if (isComplete()) return;
    for (int i = 0; i < m_wordLength; ++i)
        if (LetterElement* letter = letterAt(i)) letter->fly(dt);
    // The latch makes the check below run once per start, even when the hook leaves the level
    // incomplete.
    if (m_placedLatch || !allPlaced()) return;
    m_placedLatch = true;
    // Dropping the event callbacks ends any further presses on the finished row.
    for (int i = 0; i < m_wordLength; ++i)
        if (LetterElement* letter = letterAt(i); letter && letter->getCharacter())
            letter->getCharacter()->set_event_callback(nullptr);
    // When the hook exists, completing is left to the script.
    if (!callPartsPlaced()) m_completed = true;
}

bool LettersLevel::isComplete() { return m_completed || m_forcedWin; }

bool LettersLevel::handleEvent(flash::character* ch, int eventCode) {
    // A retired level (deleted by a script of the event) stops here.
    if (BaseLevel::handleEvent(ch, eventCode) || isRetired()) return true;
    // Only presses count, and not while a modal screen is open or after completion.
    if (eventCode != flash::HOST_EVENT_PRESS || levels::gameBusy(*this) || isComplete()) return false;
    BaseElement* owner = ClipOwner::elementOf(ch);
    if (!owner || owner->getLevel() != this || owner->getKind() != app::kElementLetter) return false;
    auto* clicked = static_cast<LetterElement*>(owner);
    // A pressed letter that is still flying is swallowed without selecting it.
    if (!clicked->idle()) return true;
    // m_selected is weak, so a selected clip that has since gone counts as no selection.
    flash::character* selectedClip = m_selected.get_ptr();
    BaseElement* selectedOwner = selectedClip ? ClipOwner::elementOf(selectedClip) : nullptr;
    auto* selected = selectedOwner && selectedOwner->getLevel() == this &&
                             selectedOwner->getKind() == app::kElementLetter
                         ? static_cast<LetterElement*>(selectedOwner)
                         : nullptr;
    if (!selected) {
        levels::setClipScale(ch, kSelectedScale);
        m_selected = ch;
        levels::playSound(kSelectSound, false);
        return true;
    }
    // A second press on the selected letter deselects it.
    if (selected == clicked) {
        levels::setClipScale(ch, 1.0f);
        m_selected = nullptr;
        return true;
    }
    if (!selected->idle()) return true;
    auto a = std::find(m_elements.begin(), m_elements.end(), clicked);
    auto b = std::find(m_elements.begin(), m_elements.end(), selected);
    if (a == m_elements.end() || b == m_elements.end()) return true;
    // The list is swapped at once, so allPlaced sees the new order while the flights are still
    // under way; it waits only until both letters are idle.
    std::iter_swap(a, b);
    levels::setClipScale(clicked->getCharacter(), kSelectedScale);
    levels::setClipScale(selected->getCharacter(), kSelectedScale);
    // The matrices are copied before either flight starts, since each letter flies to the other's
    // current place.
    const flash::matrix clickedAt = clicked->getCharacter()->get_matrix();
    const flash::matrix selectedAt = selected->getCharacter()->get_matrix();
    clicked->startFlight(selectedAt, true);
    selected->startFlight(clickedAt, false);
    m_selected = nullptr;
    levels::playSound(kSlideSound, false);
    return true;
}

// Puts every letter on its place in the final word at once, in list order.
bool LettersLevel::skip() {
    for (int i = 0; i < m_wordLength; ++i) {
        LetterElement* letter = letterAt(i);
        if (!letter) continue;
        // Taken before stop(), which clears the flight state.
        const bool wasFlying = !letter->idle();
        letter->stop();
        flash::character* ch = letter->getCharacter();
        if (!ch) continue;
        if (letter->letter() == m_finalWord[static_cast<size_t>(i)]) {
            // Already on its place in the row: a flight under way ends there, not in mid-air.
            if (wasFlying) ch->set_matrix(letter->target());
            continue;
        }
        // Repeated letters all land on the place of that letter's last occurrence.
        const size_t slot = m_finalWord.rfind(letter->letter());
        // rfind gives npos for a letter not in the final word, which fails this bound, and the
        // slot check also covers a restart that never recorded slots.
        if (slot < m_slots.size()) ch->set_matrix(m_slots[slot]);
    }
    if (flash::character* selectedClip = m_selected.get_ptr()) levels::setClipScale(selectedClip, 1.0f);
    m_selected = nullptr;
    levels::playSound(kSlideSound, false);
    levels::setSkipButtonShown(false);
    // A minigame inside another level completes at once; a top-level one waits kSkipDelay seconds
    // and then calls forceWin through onSkipTimer.
    if (m_parent) {
        m_completed = true;
    } else if (GameTimerManager* timers = GameTimerManager::instance()) {
        timers->start(this, &LettersLevel::onSkipTimer, nullptr, kSkipDelay);
    }
    return true;
}

// Like update, this defers to the script hook when there is one and wins by force only when there
// is none.
void LettersLevel::forceWin() {
    if (!callPartsPlaced()) m_forcedWin = true;
}
