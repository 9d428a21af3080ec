#pragma once
// The host's look-ups of a clip by instance name below a parent clip or a root's movie: its own
// children only, or depth first through every child sprite. A dotted path of names is the sprite's
// `find_character_by_path`. A parent that is no sprite holds nothing, and a null or empty name
// finds nothing (not the first unnamed character).
namespace flash {

class character;
class root;

// The child of that instance name directly below the parent; null when none.
character* find_child(character* parent, const char* name);
character* find_child(const root* movie_root, const char* name);
// The first character of that instance name anywhere below the parent; null when none.
character* find_descendant(character* parent, const char* name);
character* find_descendant(const root* movie_root, const char* name);

}  // namespace flash
