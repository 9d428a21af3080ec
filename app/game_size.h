#pragma once
// The game's own picture size in pixels: the movies' stage, the render target and the replay's
// bounds. The window may be any size; the picture is drawn at this size and scaled into it.
namespace app {

constexpr int kGameWidth = 1024;
constexpr int kGameHeight = 768;

}  // namespace app
