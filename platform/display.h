#pragma once
// Whether the game has a display to open its window on.
#include <optional>
#include <string>

namespace platform {

// Why no window can be opened: no video driver is chosen (SDL_VIDEODRIVER) and neither an X
// display (DISPLAY) nor a Wayland one (WAYLAND_DISPLAY) is named, so SDL would fall back to a
// driver without a window and the game would run unseen. None when there is a display to try.
std::optional<std::string> missingDisplay();

}  // namespace platform
