#pragma once
// The demo room played through the game's input, in the order of the demo's play-through
// (demo/playthrough.input) with shorter pauses: each step an input script of its own, the last one
// winning the room.
namespace leveltest {

inline const char* const kRoomSteps[] = {
    "+2 click @cup_1\n+2 click @cup_2\n",
    "+2 click @book\n+2 click @clock\n",
    "+2 click 480 350\n+2 click 480 350\n+2 click 480 350\n+5 click @msg_button_ok\n",
    "+3 click @mp_hint_btn\n",
    "+3 key Escape\n+3 click @continue_btn\n+3 click @candle\n",
    "+3 click @key\n",
    "+10 click @key\n",
    "+3 move 780 440\n+3 click 780 440\n",
    "+3 click @vase_1\n",
    "+3 click @door\nwait \"closeup_ON_ENTER\" max 30\n",
    "+20 click 462 254\nwait \"Start level win effect: closeup\" max 30\n",
    "+40 click @bird\n",
};

// Indexes of kRoomSteps.
enum RoomStep : int {
    kRoomCups = 0,
    kRoomVasePicked = 8,
    kRoomDoorOpened = 9,
};

}  // namespace leveltest
