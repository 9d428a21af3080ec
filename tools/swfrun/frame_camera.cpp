/*
 * Takes headless pictures of a movie's frames through Direct3D 9. open makes a small window and
 * device and installs the render handler, resize gives the back buffer the stage's size plus one
 * extra row and column, and take clears, draws and saves one frame. The handler lets go of its
 * device around each Reset so its textures survive the change of size. save reads the whole render
 * target and copies the stage's rectangle from (1, 1), matching the game's final composition.
 * Without a device, take still runs the root's display calls, but save then fails.
 */
#include "frame_camera.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "flash/render/d3d/render_handler_d3d.h"
#include "platform/graphics/gfx_control.h"
#include "platform/graphics/window.h"

namespace swfrun {

namespace {

// The device starts this small; the movie's size follows once it is read.
constexpr UINT first_side = 16;
// resize refuses any stage side above this, so the back buffer is at most 4097 pixels a side once
// the extra row and column are added.
constexpr int largest_side = 4096;
// The game's final quad shows target pixel (x + 1, y + 1) at (x, y).
constexpr int composition_shift = 1;

// The size check comes first so the compare's start cannot wrap below zero: "a.bmp" compares from
// index 1 and matches ".bmp", while "bmp" fails at once.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Teardown runs in reverse order of open. The global handler pointer is cleared first so nothing
// draws through a handler being destroyed, and the handler goes before the device it uses. Every
// step checks for null, so a partial open is torn down as far as it got.
frame_camera::~frame_camera() {
    flash::set_render_handler(nullptr);
    m_handler.reset();
    if (m_device) m_device->Release();
    if (m_d3d) m_d3d->Release();
    if (m_window) DestroyWindow(m_window);
}

bool frame_camera::open() {
    // The overwrite flag 0 keeps any driver the environment already names.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    HWND window = CreateWindowExA(0, "swfrun", "swfrun", WS_VISIBLE, 0, 0, static_cast<int>(first_side),
                                  static_cast<int>(first_side), nullptr, nullptr, nullptr, nullptr);
    // The window is stored before the check so the destructor destroys it even when Direct3D
    // cannot be created.
    m_window = window;
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!window || !m_d3d) {
        std::fprintf(stderr, "swfrun: no headless window for --shot\n");
        return false;
    }
    // A 16 by 16 placeholder; resize replaces it with the stage's size once the movie is read.
    m_params.BackBufferWidth = first_side;
    m_params.BackBufferHeight = first_side;
    m_params.BackBufferFormat = D3DFMT_X8R8G8B8;
    m_params.BackBufferCount = 1;
    m_params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_params.hDeviceWindow = window;
    m_params.Windowed = TRUE;
    m_params.EnableAutoDepthStencil = TRUE;
    m_params.AutoDepthStencilFormat = D3DFMT_D24S8;
    m_params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // The call gets a copy, so whatever Direct3D writes back into its parameters leaves m_params
    // as set here for resize to edit.
    D3DPRESENT_PARAMETERS params = m_params;
    if (m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                            &m_device) != D3D_OK) {
        std::fprintf(stderr, "swfrun: no headless device for --shot\n");
        return false;
    }
    m_handler.reset(flash::create_render_handler_d3d(m_device));
    flash::set_render_handler(m_handler.get());
    // open succeeds only when the handler was made; a device alone is not enough.
    return m_handler != nullptr;
}

bool frame_camera::resize(int width, int height) {
    if (!m_device || width <= 0 || height <= 0 || width > largest_side || height > largest_side) {
        std::fprintf(stderr, "swfrun: cannot take a picture of %dx%d pixels\n", width, height);
        return false;
    }
    m_width = width;
    m_height = height;
    // A 550 by 400 stage gets a 551 by 401 back buffer, whose pixel (1, 1) becomes the picture's
    // (0, 0).
    m_params.BackBufferWidth = static_cast<UINT>(width + composition_shift);
    m_params.BackBufferHeight = static_cast<UINT>(height + composition_shift);
    // The handler is given its device back whether or not Reset worked, so it is never left
    // released.
    flash::release_render_handler_d3d(m_handler.get());
    D3DPRESENT_PARAMETERS params = m_params;
    const bool reset = m_device->Reset(&params) == D3D_OK;
    flash::reset_render_handler_d3d(m_device, m_handler.get());
    if (!reset) std::fprintf(stderr, "swfrun: the device cannot take the movie's size\n");
    return reset;
}

bool frame_camera::take(flash::root* root, const std::string& path) {
    if (m_device) {
        // The stage's background clear covers the stage's own rectangle of the target; the extra
        // row and column get the same colour (over black, as a translucent background shows).
        const flash::rgba& bg = root->get_background_color();
        // Premultiplies by alpha: red 200 at alpha 128 gives 200 * 128 / 255 = 100. The product is
        // at most 65025, so int holds it.
        auto over_black = [&](uint8_t c) { return static_cast<int>(c * bg.m_a / 255); };
        // The clear comes before begin_display and covers the whole back buffer, extra row and
        // column included.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET,
                        D3DCOLOR_ARGB(255, over_black(bg.m_r), over_black(bg.m_g), over_black(bg.m_b)), 1.0f, 0);
    }
    root->begin_display();
    if (m_device) {
        // The handler clips to the stage's viewport; the stage's last row and column lie beyond it
        // in the wider target.
        const D3DVIEWPORT9 whole{0, 0, m_params.BackBufferWidth, m_params.BackBufferHeight, 0.0f, 1.0f};
        // Set after begin_display, this is the viewport in force while display draws.
        m_device->SetViewport(&whole);
    }
    root->display();
    root->end_display();
    return save(path);
}

bool frame_camera::save(const std::string& path) {
    platform::gfx::Image target;
    // The target must be at least one pixel wider and higher than the stage, or the copy from (1,
    // 1) would read past its rows.
    if (!m_device || !platform::gfx::readRenderTarget(m_device, nullptr, target) ||
        target.width < m_width + composition_shift || target.height < m_height + composition_shift) {
        std::fprintf(stderr, "swfrun: the frame cannot be read back\n");
        return false;
    }
    platform::gfx::Image picture;
    picture.width = m_width;
    picture.height = m_height;
    constexpr size_t bytes_per_pixel = 4;
    const size_t row = static_cast<size_t>(m_width) * bytes_per_pixel;
    picture.pixels.resize(row * static_cast<size_t>(m_height));
    for (int y = 0; y < m_height; ++y) {
        // With a 551-pixel target row, y = 0 starts at ((1 * 551) + 1) * 4 = 2208 bytes and copies
        // 550 * 4 = 2200 bytes.
        const size_t from = (static_cast<size_t>(y + composition_shift) * static_cast<size_t>(target.width) +
                             composition_shift) * bytes_per_pixel;
        std::copy_n(target.pixels.begin() + static_cast<std::ptrdiff_t>(from), row,
                    picture.pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
    }
    // The suffix test is case-sensitive, so a ".BMP" name gets a PNG.
    const bool saved = ends_with(path, ".bmp") ? platform::gfx::saveBmp24(path, picture)
                                               : platform::gfx::savePng(path, picture, false);
    if (!saved) std::fprintf(stderr, "swfrun: cannot write '%s'\n", path.c_str());
    return saved;
}

}  // namespace swfrun
