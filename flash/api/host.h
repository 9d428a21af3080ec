#pragma once
// What the host sets up once and takes down at the end: the engine's callbacks (file opener, log,
// sound, effect and text drawing), the render handler the engine draws through (the Direct3D 9
// one over the game's graphics device; a frame's display begins and ends through the render
// dispatch; a level's textures are dropped by its movie's name), and the library of loaded movie
// definitions (a level removes its own movie from it; the diagnostic script functions list and clear it).
#include "flash/api/clips.h"
#include "flash/base/bx_file.h"
#include "flash/base/log.h"
#include "flash/movie/host_callbacks.h"
#include "flash/movie/movie_library.h"
#include "flash/render/d3d/render_handler_d3d.h"
#include "flash/render/render_dispatch.h"
#include "flash/render/render_handler.h"
