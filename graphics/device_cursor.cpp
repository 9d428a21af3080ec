/*
 * Builds device cursors for full-screen use. arrowCursorPictures draws the arrow as a monochrome
 * picture pair. deviceCursorPixels turns any picture pair into A8R8G8B8 pixels with the mark ORed
 * into its corner. setDeviceCursor checks and builds those pixels before it touches the device,
 * then copies them into a scratch surface and hands it over with the hot spot.
 */
#include "graphics/device_cursor.h"

#include <cstring>

namespace graphics {

namespace {
// Larger cursors are not a cursor the system hands over.
constexpr int kMaxCursorSide = 256;
constexpr uint32_t kOpaque = 0xFF000000u;

// The arrow: a triangle from the tip at the top-left corner down to its base, and a stem.
constexpr int kArrowSide = 32;
constexpr int kArrowHead = 13;  // rows of the triangle
constexpr int kStemLeft = 4, kStemRight = 6, kStemEnd = 19;
constexpr uint32_t kWhite = 0x00FFFFFFu;
// Row y of the triangle covers columns 0 to y, so row 0 holds only the tip and row 12 holds
// thirteen pixels; rows 13 to 18 hold only the three-pixel stem in columns 4 to 6.
bool insideArrow(int x, int y) {
    if (x < 0 || y < 0) return false;
    if (y < kArrowHead) return x <= y;
    return y < kStemEnd && x >= kStemLeft && x <= kStemRight;
}
}  // namespace

CursorPictures arrowCursorPictures() {
    CursorPictures arrow;
    arrow.width = kArrowSide;
    arrow.maskHeight = 2 * kArrowSide;
    // All 64 rows start at 0: the upper 32 are the mask, where 0 means drawn, and the lower 32 are
    // the colour, black until set.
    arrow.mask.assign(static_cast<size_t>(arrow.width) * arrow.maskHeight, 0);
    const size_t colourHalf = static_cast<size_t>(kArrowSide) * kArrowSide;
    for (int y = 0; y < kArrowSide; ++y) {
        for (int x = 0; x < kArrowSide; ++x) {
            const size_t at = static_cast<size_t>(y) * kArrowSide + x;
            if (!insideArrow(x, y)) {
                arrow.mask[at] = kWhite;  // the screen shows through
                continue;
            }
            // A black outline around a white arrow.
            const bool edge = !insideArrow(x - 1, y) || !insideArrow(x + 1, y) || !insideArrow(x, y - 1) ||
                              !insideArrow(x, y + 1);
            // A pixel is an edge when any of its four neighbours lies outside the arrow, so column
            // 0 of every head row and both sides of the stem come out black.
            arrow.mask[colourHalf + at] = edge ? 0 : kWhite;
        }
    }
    return arrow;
}

std::vector<uint32_t> deviceCursorPixels(const CursorPictures& pictures, int* height) {
    const int width = pictures.width;
    const bool monochrome = pictures.colour.empty();
    const int rows = monochrome ? pictures.maskHeight / 2 : pictures.maskHeight;
    // Rejects zero or negative sizes, widths above 256 and masks above 512 rows. Example: a
    // monochrome cursor 32 wide with maskHeight 64 gives 32 rows, needs 2048 mask pixels, and its
    // colour starts at pixel 1024.
    if (width <= 0 || rows <= 0 || width > kMaxCursorSide || pictures.maskHeight > 2 * kMaxCursorSide) return {};
    const size_t maskPixels = static_cast<size_t>(width) * static_cast<size_t>(pictures.maskHeight);
    if (pictures.mask.size() != maskPixels || (!monochrome && pictures.colour.size() != maskPixels)) return {};
    // A monochrome cursor's colour is the lower half of its mask.
    const uint32_t* colour = monochrome ? pictures.mask.data() + static_cast<size_t>(rows) * width : pictures.colour.data();
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            uint32_t pixel = pictures.mask[at] == 0 ? (colour[at] | kOpaque) : 0;
            // Bit 15 - x of row y marks column x, so column 0 reads a row's top bit; the mark
            // colour is ORed over whatever the cursor has there, transparent pixels included.
            if (x < kCursorMarkWidth && y < kCursorMarkHeight && (kCursorMarkRows[y] >> (15 - x) & 1))
                pixel |= kCursorMarkColour;
            pixels[at] = pixel;
        }
    }
    if (height) *height = rows;
    return pixels;
}

HRESULT setDeviceCursor(IDirect3DDevice9* device, const CursorPictures& pictures) {
    int height = 0;
    const std::vector<uint32_t> pixels = deviceCursorPixels(pictures, &height);
    if (!device || pixels.empty()) return E_FAIL;
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr = device->CreateOffscreenPlainSurface(static_cast<UINT>(pictures.width), static_cast<UINT>(height),
                                                     D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &surface, nullptr);
    if (FAILED(hr) || !surface) return FAILED(hr) ? hr : E_FAIL;
    D3DLOCKED_RECT locked{};
    hr = surface->LockRect(&locked, nullptr, 0);
    if (SUCCEEDED(hr)) {
        // Rows are copied one at a time because the locked pitch may be wider than width times 4
        // bytes.
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                        pixels.data() + static_cast<size_t>(y) * pictures.width, static_cast<size_t>(pictures.width) * 4);
        surface->UnlockRect();
        hr = device->SetCursorProperties(static_cast<UINT>(pictures.hotX), static_cast<UINT>(pictures.hotY), surface);
    }
    // The surface is released on both paths, whether the lock failed or the cursor was set; the
    // result is the lock's or SetCursorProperties's.
    surface->Release();
    return hr;
}

}  // namespace graphics
