/*
 * Writes the screenshots requested since the last frame as BMP files taken from the back buffer.
 * They go into the screenshots folder, named by tick count, and the last name written is kept.
 */
#include "app/screenshots.h"

#include <algorithm>

#include "core/log_stream.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graphics/d3dx9.h"

namespace {

constexpr const char* kScreenshotFolder = ".\\screenshots";
constexpr const char* kScreenshotBase = ".\\screenshots\\screenshot_";
constexpr const char* kScreenshotExtension = ".bmp";
// Names tried for one tick count before a screenshot gives up.
constexpr int kMaxScreenshotSuffix = 1000;
// Print screen presses kept for the next frame; more in one frame are dropped.
constexpr int kMaxScreenshotsPerFrame = 8;

}  // namespace

void Screenshots::writeRequested(IDirect3DDevice9* device) {
    // Presses beyond eight in one frame are dropped, and the count restarts at zero either way.
    const int count = std::min(m_requested, kMaxScreenshotsPerFrame);
    m_requested = 0;
    for (int shot = 0; shot < count; ++shot) {
        // A folder that cannot be made is only warned about, and the save is still tried.
        if (!platform::createDirectory(kScreenshotFolder))
            Tov::LogLine("WARNING") << "Application::saveScreenshot" << ": cannot make the folder " << kScreenshotFolder;
        IDirect3DSurface9* surface = nullptr;
        // Without a back buffer, the frame's remaining shots are dropped.
        if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface)) || !surface) return;
        const std::string base = kScreenshotBase + std::to_string(platform::monotonicMs());
        std::string name = base + kScreenshotExtension;
        // If "screenshot_5000.bmp" exists, the name "screenshot_50000.bmp" is tried next, then
        // "screenshot_50001.bmp", and so on.
        for (int n = 0; platform::fileExists(name) && n <= kMaxScreenshotSuffix; ++n)
            name = base + std::to_string(n) + kScreenshotExtension;
        if (platform::fileExists(name)) {
            Tov::LogLine("ERROR") << "Application::saveScreenshot" << ": no free name for " << base;
        } else if (FAILED(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr))) {
            Tov::LogLine("ERROR") << "Application::saveScreenshot" << ": cannot write " << name;
        } else {
            m_lastName = name;
        }
        surface->Release();
    }
}
