#pragma once
// Pictures of a movie's frames for `swfrun --shot`: a headless window and device with the
// Direct3D render handler installed before the movie loads (its bitmaps become textures then),
// sized to the movie once its size is known, and the drawn frame saved as a PNG (".bmp" names
// give a 24-bit bitmap).
//
// The picture is the frame as the game shows it. The game draws its movies into a render target
// and presents that with a final quad one and a half pixels up and left (d_rX, d_rY), which under
// Direct3D's pixel centres shows target pixel (x + 1, y + 1) at (x, y): the half pixel the render
// handler adds to every mesh comes out even, and a fill from stage pixel 0 to 50 covers pixels 0 to
// 49. The camera does the same with a back buffer one pixel wider and higher than the stage, read
// back from (1, 1).
#include <memory>
#include <string>

#include "flash/movie/movie_root.h"
#include "flash/render/bitmap_info.h"
#include "platform/graphics/d3d9.h"

namespace swfrun {

class frame_camera {
public:
    frame_camera() = default;
    ~frame_camera();
    frame_camera(const frame_camera&) = delete;
    frame_camera& operator=(const frame_camera&) = delete;

    // Opens the device and installs the handler; false (with the reason on standard error) when
    // no headless device can be made.
    [[nodiscard]] bool open();
    // Gives the back buffer the movie's size: the handler lets its device go, the device resets
    // and the handler takes it back, its textures kept.
    [[nodiscard]] bool resize(int width, int height);
    // Draws the root's current frame and writes its picture.
    [[nodiscard]] bool take(flash::root* root, const std::string& path);

private:
    // Reads the last presented frame back, from the composition's offset, and writes it.
    [[nodiscard]] bool save(const std::string& path);

    HWND m_window = nullptr;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    std::unique_ptr<flash::render_handler> m_handler;
    D3DPRESENT_PARAMETERS m_params{};
    int m_width = 0, m_height = 0;  // the stage's, without the composition's extra row and column
};

}  // namespace swfrun
