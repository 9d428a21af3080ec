/*
 * Looks up a clip by instance name below a parent character or below a root's movie. The search
 * covers either the parent's own children or every descendant, and both forms go through one
 * helper that needs the parent to be a sprite.
 */
#include "flash/movie/clip_lookup.h"

#include "flash/movie/movie_root.h"
#include "flash/movie/sprite_instance.h"

namespace flash {

namespace {

character* find_named(character* parent, const char* name, bool deep) {
    auto* sprite = cast_to<sprite_instance>(parent);
    // A null or empty name returns null at once, so it never matches an unnamed child.
    if (!sprite || !name || !*name) return nullptr;
    return sprite->get_character_by_name(bx_string(name), deep);
}

}  // namespace

character* find_child(character* parent, const char* name) { return find_named(parent, name, false); }

// A null root returns null before asking it for its movie.
character* find_child(const root* movie_root, const char* name) {
    return movie_root ? find_named(movie_root->get_root_movie(), name, false) : nullptr;
}

character* find_descendant(character* parent, const char* name) { return find_named(parent, name, true); }

character* find_descendant(const root* movie_root, const char* name) {
    return movie_root ? find_named(movie_root->get_root_movie(), name, true) : nullptr;
}

}  // namespace flash
