#pragma once
// The engine's values the game holds and passes without driving a movie: the counted and weak
// pointers (smart_ptr, weak_ptr), the small string (bx_string), the geometry in twips (point,
// rect, matrix, cxform, rgba; twips_per_pixel, pixels_per_twip) and the numeric guards
// (finite_or_zero, finite_assign, iclamp, ftrunc). A header that only names the engine's objects
// includes this one; the calls on them are in clips.h and text_fields.h.
#include "flash/base/bx_string.h"
#include "flash/base/numeric.h"
#include "flash/base/smart_ptr.h"
#include "flash/shape/geometry.h"

namespace flash {

class character;
class edit_text_character;
class player;
class root;
class sprite_instance;

}  // namespace flash
