/*
 * Checks the host data a character carries for its embedding program: callbacks, an owner pointer,
 * loop settings, a play name, button mouse state, a disabled flag and per-slot sound and effect
 * names. A fresh character must read back no data, and whatever is set must read back unchanged.
 * Sound slots indexed outside 0 to SOUND_SLOT_COUNT − 1 must be ignored when written and read as
 * empty names.
 */
#include "flash/runtime/character.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/support/stub_engine.h"

using flash::character;
using flash::smart_ptr;

namespace {

class CharacterHostData : public ::testing::Test {
protected:
    // Declared before ch so the engine exists when the character is built against it.
    smart_ptr<testsupport::stub_engine> engine{new testsupport::stub_engine};
    smart_ptr<character> ch{new character(engine.get_ptr())};
};

// These functions do nothing; the tests only compare their addresses with what the getters return.
void stopped(character*) {}
void clicked(character*, int) {}

TEST_F(CharacterHostData, ANewCharacterCarriesNoHostData) {
    EXPECT_EQ(ch->get_event_callback(), nullptr);
    EXPECT_EQ(ch->get_event_index(), 0);
    EXPECT_EQ(ch->get_stop_callback(), nullptr);
    EXPECT_EQ(ch->get_owner(), nullptr);
    // A new character's loop count is -1 and its loop delay 0, unlike the zero or empty defaults
    // of the other fields.
    EXPECT_EQ(ch->get_loop_count(), -1);
    EXPECT_EQ(ch->get_loop_delay(), 0.0f);
    EXPECT_STREQ(ch->get_play_name().c_str(), "");
    EXPECT_FALSE(ch->get_named_clips());
    EXPECT_EQ(ch->get_button_mouse_state(), flash::MOUSE_UP_STATE);
    EXPECT_FALSE(ch->get_disabled());
    for (int slot = 0; slot < flash::SOUND_SLOT_COUNT; ++slot) {
        EXPECT_STREQ(ch->get_slot_sound(slot).c_str(), "") << slot;
        EXPECT_STREQ(ch->get_slot_effect(slot).c_str(), "") << slot;
    }
}

TEST_F(CharacterHostData, WhatTheHostSetsIsWhatItReads) {
    int owner = 0;
    ch->set_event_callback(clicked);
    ch->set_event_index(2);
    ch->set_stop_callback(stopped);
    ch->set_owner(&owner);
    ch->set_loop_count(3);
    ch->set_loop_delay(1.5f);
    ch->set_play_name("idle");
    ch->set_named_clips(true);
    ch->set_button_mouse_state(flash::MOUSE_OVER_STATE);
    ch->set_disabled(true);
    EXPECT_EQ(ch->get_event_callback(), &clicked);
    EXPECT_EQ(ch->get_event_index(), 2);
    EXPECT_EQ(ch->get_stop_callback(), &stopped);
    EXPECT_EQ(ch->get_owner(), &owner);
    EXPECT_EQ(ch->get_loop_count(), 3);
    EXPECT_EQ(ch->get_loop_delay(), 1.5f);
    EXPECT_STREQ(ch->get_play_name().c_str(), "idle");
    EXPECT_TRUE(ch->get_named_clips());
    EXPECT_EQ(ch->get_button_mouse_state(), flash::MOUSE_OVER_STATE);
    EXPECT_TRUE(ch->get_disabled());
}

TEST_F(CharacterHostData, ASlotOutsideTheTableIsIgnoredAndReadsNoName) {
    struct Case {
        int slot;
        bool inTable;
    };
    // In-table slots are given by name; -1, SOUND_SLOT_COUNT and the int extremes are all out of
    // range.
    const Case cases[] = {{flash::SOUND_ROLL_OVER, true},  {flash::SOUND_DRAG_OUT, true}, {-1, false},
                          {flash::SOUND_SLOT_COUNT, false}, {INT_MIN, false},             {INT_MAX, false}};
    for (const Case& c : cases) {
        // A fresh character per case keeps names from an earlier case out of the count below.
        smart_ptr<character> fresh(new character(engine.get_ptr()));
        fresh->set_slot_sound(c.slot, "click");
        fresh->set_slot_effect(c.slot, "sparks");
        EXPECT_STREQ(fresh->get_slot_sound(c.slot).c_str(), c.inTable ? "click" : "") << c.slot;
        EXPECT_STREQ(fresh->get_slot_effect(c.slot).c_str(), c.inTable ? "sparks" : "") << c.slot;
        // Only that slot took the names.
        int named = 0;
        // Counts slots that hold both a sound and an effect name: 1 for an in-table case, 0
        // otherwise.
        for (int slot = 0; slot < flash::SOUND_SLOT_COUNT; ++slot)
            named += fresh->get_slot_sound(slot).length() > 0 && fresh->get_slot_effect(slot).length() > 0;
        EXPECT_EQ(named, c.inTable ? 1 : 0) << c.slot;
    }
}

}  // namespace
