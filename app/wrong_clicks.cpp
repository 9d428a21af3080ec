/*
 * Counts clicks that hit nothing and punishes a quick run of them: each click within
 * `d_penaltyTimer` milliseconds of the previous one adds to the count and plays a sound. Reaching
 * `d_penaltyClickCount` zeroes the count and shows a one-time message per profile, or, once that
 * was shown, starts the cursor's penalty.
 */
#include "app/wrong_clicks.h"

#include <cstdint>

#include "app/game_layers.h"
#include "app/mouse_cursor.h"
#include "app/profiles.h"
#include "audio/media_center.h"
#include "core/cvar_catalogue.h"

namespace {

constexpr const char* kWrongClickSound = "wrong_click";
constexpr const char* kOverclickText = "ids_overclick";

}  // namespace

void WrongClicks::add() {
    // Restarting on a zero count makes the first click of a run always count.
    if (m_count == 0) m_timer.restart();
    if (static_cast<int64_t>(m_timer.getElapsedMs()) < static_cast<int64_t>(d_penaltyTimer->value.i)) {
        if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance())
            media->playSound(kWrongClickSound, false, true, true);
        ++m_count;
    } else {
        // A click that comes too late ends the run without counting itself.
        m_count = 0;
    }
    m_timer.restart();
    if (m_count < d_penaltyClickCount->value.i) return;
    // With a count limit of 3, the third quick click lands here and the next run starts from zero.
    m_count = 0;
    Profiles* profiles = Profiles::instance();
    if (profiles && !profiles->anyFlag(Profiles::kWrongMsgShown)) {
        if (app::MessageBox* box = app::messageBox()) box->show(app::MessageBox::kTypeOk, kOverclickText, nullptr);
        profiles->setFlag(Profiles::kWrongMsgShown, true);
        profiles->save();
        return;
    }
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->startPenalty();
}

void WrongClicks::reset() {
    m_saved = m_count;
    m_count = 0;
    m_timer.restart();
}
