#include "platform/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/environment.h"

namespace {

// A display is there to try when a video driver is chosen or an X or Wayland display is named;
// empty values name nothing.
TEST(Display, MissingOnlyWithoutADriverAndWithoutADisplay) {
    struct Case {
        const char* driver;
        const char* x11;
        const char* wayland;
        bool missing;
    };
    const std::vector<Case> cases = {
        {"", "", "", true},
        {"", ":0", "", false},
        {"", "", "wayland-0", false},
        {"offscreen", "", "", false},
        {"x11", ":7", "", false},
    };
    for (const Case& c : cases) {
        testsupport::ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
        testsupport::ScopedEnv x11("DISPLAY", c.x11);
        testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        const std::optional<std::string> missing = platform::missingDisplay();
        EXPECT_EQ(missing.has_value(), c.missing) << c.driver << "|" << c.x11 << "|" << c.wayland;
        if (missing) {
            EXPECT_EQ(missing->rfind("no display: ", 0), 0u) << *missing;
        }
    }
}

}  // namespace
