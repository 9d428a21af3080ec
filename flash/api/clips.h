#pragma once
// The movies as the game drives them: the engine instance (`player`: making movie roots and
// definitions), a loaded movie's `root` (advance, display, mouse and keys, its top sprite), the
// displayed objects (`character`: name, matrix, colour, visibility, bounds, the host's event and
// stop callbacks, owner, event index, play name, sound and effect slots, switch) and the clips
// (`sprite_instance`: frames, play ranges, loops, children, text fields made at run time), the
// characters a clip shows (`display_list`: depths, removal), the look-ups of a clip by instance
// name (`find_child`, `find_descendant`), casts (`cast_to`, `as_character`) and the event ids and
// the codes the engine reports to the host (`event_id`, `host_event_code`, `sprite_sound_slot`).
#include "flash/api/values.h"
#include "flash/movie/clip_lookup.h"
#include "flash/movie/display_list.h"
#include "flash/movie/host_callbacks.h"
#include "flash/movie/movie_root.h"
#include "flash/movie/player.h"
#include "flash/movie/sprite_instance.h"
#include "flash/runtime/character.h"
#include "flash/runtime/event_id.h"
