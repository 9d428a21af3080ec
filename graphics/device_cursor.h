#pragma once
// The device cursor shown over a full-screen picture: made from a window cursor's pictures, with
// the small mark drawn into its top-left corner.
#include <cstdint>
#include <vector>

#include "platform/graphics/d3d9.h"

namespace graphics {

// A window cursor's pictures as 32-bit pixels, top row first. A monochrome cursor has no colour
// picture: its mask is twice as high and holds the mask over the colour.
struct CursorPictures {
    int width = 0;
    int maskHeight = 0;
    std::vector<uint32_t> colour;  // width x maskHeight pixels, or empty
    std::vector<uint32_t> mask;    // width x maskHeight pixels
    int hotX = 0, hotY = 0;
};

// The mark's size in the top-left corner, and its rows (bit 15 - x of a row marks column x).
constexpr int kCursorMarkWidth = 12;
constexpr int kCursorMarkHeight = 5;
constexpr uint16_t kCursorMarkRows[kCursorMarkHeight] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
constexpr uint32_t kCursorMarkColour = 0xFF808080u;

// The cursor's A8R8G8B8 pixels (width x height, top row first): where the mask is 0 the colour,
// opaque; elsewhere transparent; the mark ORed in. Empty when the pictures do not hold together.
std::vector<uint32_t> deviceCursorPixels(const CursorPictures& pictures, int* height);
// The window's cursor: the arrow, as a monochrome 32 x 32 cursor with its hot spot at the tip (the
// system's arrow has no pictures to read here).
CursorPictures arrowCursorPictures();
// Makes the cursor the device's (a scratch surface handed to SetCursorProperties).
HRESULT setDeviceCursor(IDirect3DDevice9* device, const CursorPictures& pictures);

}  // namespace graphics
