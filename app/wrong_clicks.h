#pragma once
// The wrong-click penalty: a click that hit nothing counts when it follows the previous one soon
// enough (`d_penaltyTimer`), and `d_penaltyClickCount` of them in a row explain the rule once per
// profile, later bring the cursor's penalty.
#include "core/timer.h"

class WrongClicks {
public:
    // One click that hit nothing. The application counts none while a modal panel holds the game.
    void add();
    // Saves and zeroes the count and restarts its timer (a level starts, a panel opens).
    void reset();
    // Undoes the last reset.
    void restore() { m_count = m_saved; }
    int count() const { return m_count; }

private:
    int m_count = 0, m_saved = 0;
    CTimer m_timer;
};
