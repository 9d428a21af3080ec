#pragma once
// The virtual X server of the window tests: where its programs are installed, and the screen Xvfb
// keeps in its -fbdir file (XWD), read as a picture.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The program's path in the usual folders, empty when it is not installed.
std::string installedProgram(const std::string& name);

// A screen of 32-bit pixels as Xvfb keeps it: 4 bytes a pixel in the order B, G, R, unused (that
// of platform::image pictures), rows packed, top row first.
struct XScreen {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    const uint8_t* at(uint32_t x, uint32_t y) const { return pixels.data() + (size_t(y) * width + x) * 4; }
};

// False when the bytes are not a screen of 32-bit pixels, least significant byte first.
bool readXScreen(const std::string& xwd, XScreen& out);

}  // namespace testsupport
