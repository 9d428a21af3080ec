#pragma once
// The element kinds: the number each element carries (`BaseElement::getKind`), given by the
// description group or the code that makes it, and read by the levels to decide what a press, a
// roll-over, a hint and a level's end do with it, and by the heads-up panel's task list (through
// `GameLevel::visitElements`). One name per number; where two level kinds read
// one number differently, its entry says both.

namespace app {

enum ElementKind : int {
    kElementHidden = 0,         // an object to find ("hidden")
    kElementOpenAnimation = 1,  // a close-up's opening animation ("anim_open", "anim_open_2")
    kElementNotGame = 2,        // scenery that is not part of the game ("not_game")
    kElementPuzzlePiece = 3,
    kElementRotatorPiece = 4,
    // A place of the contour level, its piece hidden until placed; the hidden-object level, which
    // has no such places, takes an element a script gave this kind as a kElementScriptObject.
    kElementContourPart = 5,
    // An object to find that stays, playing its animation ("hidden_and_staying"); the contour
    // level hints it as it does kElementHidden.
    kElementStaying = 6,
    kElementInventoryOnCursor = 7,  // an item picked up onto the cursor ("invent_on_cursor")
    kElementMinilevelDoor = 10,
    kElementLetter = 11,
    // Where a carried item is used ("invisible"); at the level's end it keeps its clip's
    // callbacks, as kElementHidden does.
    kElementUseTarget = 13,
    kElementScriptObject = 14,  // made by a script or the group "script_objects"
};

}  // namespace app
