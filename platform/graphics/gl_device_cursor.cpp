// The device cursor: the picture SetCursorProperties is given becomes an SDL colour cursor, the
// shape over the window while ShowCursor shows it.
#include <SDL.h>

#include <cstring>
#include <string>

#include "platform/graphics/internal/gl_device_impl.h"
#include "platform/log_sink.h"

namespace platform::gfx {

HRESULT DeviceImpl::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* image) {
    auto* surface = dynamic_cast<SurfaceImpl*>(image);
    if (!surface || surface->format() != D3DFMT_A8R8G8B8 || !surface->bits() || hotX >= surface->width() ||
        hotY >= surface->height())
        return D3DERR_INVALIDCALL;
    const int width = static_cast<int>(surface->width()), height = static_cast<int>(surface->height());
    DeviceCursor cursor;
    cursor.width = width;
    cursor.height = height;
    cursor.hotX = static_cast<int>(hotX);
    cursor.hotY = static_cast<int>(hotY);
    cursor.pixels.resize(static_cast<size_t>(width) * height);
    std::memcpy(cursor.pixels.data(), surface->bits(), cursor.pixels.size() * 4);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(cursor.pixels.data(), width, height, 32, width * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (!picture) {
        platform::log("ERROR", std::string("IDirect3DDevice9::SetCursorProperties: ") + SDL_GetError());
        return E_FAIL;
    }
    SDL_Cursor* made = SDL_CreateColorCursor(picture, cursor.hotX, cursor.hotY);
    SDL_FreeSurface(picture);
    // A video driver without cursors (the headless ones) cannot show it: the device still holds
    // the picture, as a device whose display has no cursor would.
    if (!made) platform::log("WARNING", std::string("IDirect3DDevice9::SetCursorProperties: ") + SDL_GetError());
    if (m_sdlCursor) SDL_FreeCursor(m_sdlCursor);
    m_sdlCursor = made;
    cursor.shown = m_cursorShown != FALSE;
    m_deviceCursor = std::move(cursor);
    if (m_cursorShown && m_sdlCursor) SDL_SetCursor(m_sdlCursor);
    return D3D_OK;
}

BOOL DeviceImpl::ShowCursor(BOOL show) {
    const BOOL old = m_cursorShown;
    m_cursorShown = show;
    m_deviceCursor.shown = show != FALSE;
    if (m_sdlCursor) SDL_SetCursor(show ? m_sdlCursor : SDL_GetDefaultCursor());
    return old;
}

}  // namespace platform::gfx
