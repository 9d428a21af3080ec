#pragma once
// The text fields as the game styles and reads them (`edit_text_character`): the text and the
// cursor, the focus flag, typing, the font name, colour, size, alignment and vertical placement,
// the outline and the host's text scale; and the switches of their definition
// (`edit_text_character_def`: bounds, word wrap, lines, input or read-only, password, maximum
// length) that every field of it shares. The engine draws no glyphs: the host's text-drawing
// callback (host.h) draws a shown field with the game's fonts.
#include "flash/api/clips.h"
#include "flash/movie/edit_text_character.h"
#include "flash/movie/text.h"
