/*
 * Reports whether a window can be opened by checking three environment variables, and returns a
 * message telling how to run without one.
 */
#include "platform/display.h"

#include <cstdlib>

namespace platform {
namespace {

// A variable set to an empty string counts as unset.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

std::optional<std::string> missingDisplay() {
    if (isSet("SDL_VIDEODRIVER") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY")) return std::nullopt;
    return std::string("no display: DISPLAY and WAYLAND_DISPLAY are not set and SDL_VIDEODRIVER names no driver; "
                       "SDL_VIDEODRIVER=offscreen runs the game without a window");
}

}  // namespace platform
