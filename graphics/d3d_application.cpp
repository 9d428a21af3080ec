/*
 * Sets up Direct3D 9 for a window or a full-screen display and keeps the device alive through
 * resets, mode toggles and failures. Create makes the Direct3D object, enumerates adapters, makes
 * or adopts a window, picks a windowed and a full-screen setting, and builds the device. The
 * chosen pair in m_d3dSettings feeds buildPresentParameters, which Initialize3DEnvironment,
 * Reset3DEnvironment and changeResolution use to create or reset the device. Device objects follow
 * the order init, restore, then invalidate, delete, tracked by two flags. Failures reach the user
 * through showError, and file-wide state lets the enumeration callback find the frame.
 */
#include "graphics/d3d_application.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/log_stream.h"
#include "graphics/d3d_device.h"
#include "graphics/device_cursor.h"

namespace {

// Set once a fatal box has been shown; showError then shows nothing more, so a cascade of failures
// yields at most one fatal box.
bool g_fatalShown = false;
// Every constructor overwrites this, so with several frames the newest one answers the callback.
CD3DApplication* g_frame = nullptr;  // where the confirm-device callback finds the frame

// Style for a window this class makes: there is no thick frame or maximize box, so the user can't
// resize it.
constexpr DWORD kWindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Maps the enumeration's vertex-processing choice to CreateDevice behavior flags; an unknown value
// gives 0, which sets no vertex-processing flag at all.
DWORD behaviorFlagsOf(int vertexProcessingType) {
    switch (vertexProcessingType) {
        case SOFTWARE_VP: return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        case MIXED_VP: return D3DCREATE_MIXED_VERTEXPROCESSING;
        case HARDWARE_VP: return D3DCREATE_HARDWARE_VERTEXPROCESSING;
        case PURE_HARDWARE_VP: return D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
        default: return 0;
    }
}

// Picks the message-box text for a code; any code not listed, success included, gets the generic
// text. D3DAPPERR_MEDIANOTFOUND and E_FILE_NOT_FOUND share one text.
const char* errorText(HRESULT hr) {
    switch (hr) {
        case D3DAPPERR_NODIRECT3D:
            return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is "
                   "correctly installed on your\nsystem.  Also make sure that this program\nwas compiled with header "
                   "files that match\nthe installed DirectX DLLs.";
        case D3DAPPERR_NOCOMPATIBLEDEVICES: return "Could not find any compatible Direct3D\ndevices.";
        case D3DAPPERR_NOWINDOWABLEDEVICES:
            return "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
                   "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
        case D3DAPPERR_NOHARDWAREDEVICE: return "No hardware-accelerated Direct3D devices\nwere found.";
        case D3DAPPERR_HALNOTCOMPATIBLE:
            return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
        case D3DAPPERR_NOWINDOWEDHAL:
            return "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running "
                   "to see a\nlist of available devices and modes.";
        case D3DAPPERR_NODESKTOPHAL:
            return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
                   "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes.";
        case D3DAPPERR_NOHALTHISMODE:
            return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator "
                   "with the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of "
                   "available devices and modes.";
        case D3DAPPERR_NONZEROREFCOUNT:
            return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
        case D3DAPPERR_MEDIANOTFOUND:
        case E_FILE_NOT_FOUND: return "Could not load required media.";
        case D3DAPPERR_RESETFAILED: return "Could not reset the Direct3D device.";
        case D3DAPPERR_NULLREFDEVICE:
            return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
                   "only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
                   "full\nreference device.\n";
        case E_OUTOFMEMORY: return "Not enough memory.";
        case D3DERR_OUTOFVIDEOMEMORY: return "Not enough video memory.";
        default: return "Generic application error. Enable\ndebug output for detailed information.";
    }
}

// Names the four CreateDevice failures the log tells apart; any other code gives an empty name,
// leaving only the numbers in the log line.
const char* deviceErrorName(HRESULT hr) {
    if (hr == D3DERR_DEVICELOST) return "D3DERR_DEVICELOST";
    if (hr == D3DERR_INVALIDCALL) return "D3DERR_INVALIDCALL";
    if (hr == D3DERR_NOTAVAILABLE) return "D3DERR_NOTAVAILABLE";
    if (hr == D3DERR_OUTOFVIDEOMEMORY) return "D3DERR_OUTOFVIDEOMEMORY";
    return "";
}

// Releases and nulls the pointer, so a second call on the same pointer does nothing; the
// destructor relies on this after failCreate has released m_pD3D.
template <class T>
void safeRelease(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

// Enumeration callback: passes a candidate's caps and the behavior flags of its vertex-processing
// type to the frame's checkDeviceCaps. With no frame registered, every candidate is rejected.
bool ConfirmDeviceHelper(D3DCAPS9* caps, VertexProcessingType vertexProcessingType, D3DFORMAT format) {
    if (!g_frame) return false;
    return SUCCEEDED(g_frame->checkDeviceCaps(caps, behaviorFlagsOf(vertexProcessingType), format));
}

// The fatal flag is file-wide, not per frame, so these static accessors reach the same flag that
// showError sets.
bool CD3DApplication::fatalErrorShown() { return g_fatalShown; }
void CD3DApplication::setFatalErrorShown(bool shown) { g_fatalShown = shown; }

CD3DApplication::CD3DApplication() { g_frame = this; }

CD3DApplication::~CD3DApplication() {
    // A failed Create has released these already; each object is released once.
    safeRelease(m_pd3dDevice);
    safeRelease(m_pD3D);
    // Clears the callback target only if it is still this frame, so destroying an older frame
    // leaves a newer one hooked up.
    if (g_frame == this) g_frame = nullptr;
}

// The base check accepts every device; CMyD3DApplication overrides it to record shader support.
HRESULT CD3DApplication::checkDeviceCaps(D3DCAPS9*, DWORD, D3DFORMAT) { return S_OK; }

// The order is required: enumeration needs m_pD3D, the setting choice needs the enumeration, and
// Initialize3DEnvironment needs both the window and the settings. Each failure after Direct3D
// exists goes through failCreate.
HRESULT CD3DApplication::Create(HINSTANCE instance, WNDPROC windowProc) {
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    // The desktop size is kept for the full-screen aspect ratio computed in
    // Initialize3DEnvironment.
    m_desktopWidth = desktop.right - desktop.left;
    m_desktopHeight = desktop.bottom - desktop.top;

    m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_pD3D) {
        Tov::LogLine("MESSAGE") << "CD3DApplication::Create" << " m_pD3D == NULL";
        // Nothing else exists yet, so there is nothing to release before the fatal box.
        return showError(D3DAPPERR_NODIRECT3D, MSGERR_APPMUSTEXIT);
    }

    // Every later set-up failure is logged, gives up Direct3D and ends the run with a fatal box.
    auto failCreate = [this](const char* what, HRESULT result) {
        Tov::LogLine("MESSAGE") << "CD3DApplication::Create" << what;
        safeRelease(m_pD3D);
        return showError(result, MSGERR_APPMUSTEXIT);
    };
    m_d3dEnumeration.SetD3D(m_pD3D);
    m_d3dEnumeration.ConfirmDeviceCallback = ConfirmDeviceHelper;
    HRESULT hr = m_d3dEnumeration.Enumerate();
    if (FAILED(hr)) return failCreate(" FAILED(hr = m_d3dEnumeration.Enumerate())", hr);

    // A caller may set m_hWnd before Create; only when it hasn't is a window class registered and
    // a window made here.
    if (!m_hWnd) {
        WNDCLASSA wc{0, windowProc, 0, 0, instance, LoadIconA(instance, 101), LoadCursorA(nullptr, IDC_ARROW),
                     GetStockObject(BLACK_BRUSH), nullptr, "D3D Window"};
        RegisterClassA(&wc);
        m_dwWindowStyle = kWindowedStyle;
        RECT rc{0, 0, m_dwCreationWidth, m_dwCreationHeight};
        // AdjustWindowRect grows the wanted client size into the outer size that has room for the
        // caption and borders.
        AdjustWindowRect(&rc, m_dwWindowStyle, FALSE);
        int w = rc.right - rc.left, h = rc.bottom - rc.top;
        // Centers the outer rect on the primary screen: on a 1920-wide screen, a 1030-wide window
        // gets x = 960 - 515 = 445.
        int x = GetSystemMetrics(SM_CXSCREEN) / 2 - w / 2;
        int y = GetSystemMetrics(SM_CYSCREEN) / 2 - h / 2;
        m_hWnd = CreateWindowExA(WS_EX_APPWINDOW, "D3D Window", m_strWindowTitle, m_dwWindowStyle, x, y, w, h, nullptr,
                                 nullptr, instance, nullptr);
        // Only a window made here is marked as owned, so the game destructor destroys it and
        // leaves an adopted window alone.
        m_bOwnWindow = m_hWnd != nullptr;
    }
    // CreateDevice takes the focus window; without one given, the device window serves.
    if (!m_hWndFocus) m_hWndFocus = m_hWnd;
    // The style is read back, so an adopted window's own style is the one applyWindowStyle
    // restores when returning to a window.
    m_dwWindowStyle = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
    // The bounds feed placeWindowAtBounds, and the client rect sizes the windowed back buffer.
    GetWindowRect(m_hWnd, &m_rcWindowBounds);
    GetClientRect(m_hWnd, &m_rcWindowClient);

    hr = ChooseInitialD3DSettings();
    if (FAILED(hr)) return failCreate(" FAILED(hr = ChooseInitialD3DSettings())", hr);
    hr = OneTimeSceneInit();
    if (FAILED(hr)) return failCreate(" FAILED(hr = OneTimeSceneInit())", hr);
    hr = Initialize3DEnvironment();
    if (FAILED(hr)) return failCreate(" FAILED(hr = Initialize3DEnvironment())", hr);
    // The reported size is the back buffer's, which follows every create and reset.
    m_width = static_cast<int>(m_d3dsdBackBuffer.Width);
    m_height = static_cast<int>(m_d3dsdBackBuffer.Height);
    // This overwrites the ratio that Initialize3DEnvironment set, so after Create the ratio
    // follows the back buffer even in full screen; a zero height gives 1.
    m_fAspectRatio = m_height ? static_cast<float>(m_width) / static_cast<float>(m_height) : 1.0f;
    return S_OK;
}

// Full screen is tried at the main size, then at the fallback size, then as the desktop mode with
// a main-size back buffer; the || stops at the first one that works. The windowed search always
// runs and sets IsWindowed to true when it succeeds.
HRESULT CD3DApplication::ChooseInitialD3DSettings() {
    bool fullScreen = findFullScreenSetting(kFullScreenWidth, kFullScreenHeight) ||
                      findFullScreenSetting(kFallbackFullScreenWidth, kFallbackFullScreenHeight) ||
                      findDesktopFullScreenSetting(kFullScreenWidth, kFullScreenHeight);
    bool windowed = findWindowedSetting(false);
    // Full screen wins only when it was asked for or when no windowed setting exists. For example,
    // a windowed start with both settings found stays windowed.
    if (m_bStartFullscreen && fullScreen) m_d3dSettings.IsWindowed = false;
    if (!windowed && fullScreen) m_d3dSettings.IsWindowed = false;
    if (!fullScreen && !windowed) return D3DAPPERR_NOCOMPATIBLEDEVICES;
    return S_OK;
}

// Fills one side, windowed or full screen, from the chosen adapter, device and combo. The depth
// format is the combo's first one and stays unchanged when the app uses no depth buffer or the
// list is empty. Multisampling takes the first listed type at quality 0, so the combo must list at
// least one type.
void CD3DApplication::takeSetting(D3DModeSettings& side, D3DAdapterInfo* adapter, D3DDeviceInfo* device,
                                  D3DDeviceCombo* combo, const D3DDISPLAYMODE& mode,
                                  VertexProcessingType vertexProcessing, UINT presentInterval) {
    side.pAdapterInfo = adapter;
    side.pDeviceInfo = device;
    side.pDeviceCombo = combo;
    side.DisplayMode = mode;
    if (m_d3dEnumeration.AppUsesDepthBuffer && combo->depthStencilFormats.count())
        side.DepthStencilBufferFormat = *static_cast<D3DFORMAT*>(combo->depthStencilFormats.at(0));
    side.MultisampleType = *static_cast<D3DMULTISAMPLE_TYPE*>(combo->multiSampleTypes.at(0));
    side.MultisampleQuality = 0;
    side.vertexProcessingType = vertexProcessing;
    side.PresentInterval = presentInterval;
}

// Scans every combo for a windowed one whose adapter format equals adapter 0's desktop format. A
// HAL combo replaces a non-HAL best. A HAL combo whose back buffer format equals its adapter
// format is taken at once and ends the scan. Otherwise the first match stays. With
// requireReference, only REF devices are looked at.
bool CD3DApplication::findWindowedSetting(bool requireReference) {
    D3DDISPLAYMODE desktop{};
    m_pD3D->GetAdapterDisplayMode(0, &desktop);
    D3DAdapterInfo* bestAdapter = nullptr;
    D3DDeviceInfo* bestDevice = nullptr;
    D3DDeviceCombo* bestCombo = nullptr;
    ArrayList& adapters = m_d3dEnumeration.m_pAdapterInfoList;
    for (UINT a = 0; a < adapters.count(); ++a) {
        auto* adapter = static_cast<D3DAdapterInfo*>(adapters.at(a));
        for (UINT d = 0; d < adapter->deviceInfos.count(); ++d) {
            auto* device = static_cast<D3DDeviceInfo*>(adapter->deviceInfos.at(d));
            if (requireReference && device->DevType != D3DDEVTYPE_REF) continue;
            for (UINT c = 0; c < device->deviceCombos.count(); ++c) {
                auto* combo = static_cast<D3DDeviceCombo*>(device->deviceCombos.at(c));
                if (!combo->IsWindowed || combo->AdapterFormat != desktop.Format) continue;
                bool halMatch = combo->DevType == D3DDEVTYPE_HAL && combo->BackBufferFormat == combo->AdapterFormat;
                if (!bestCombo || (bestCombo->DevType != D3DDEVTYPE_HAL && combo->DevType == D3DDEVTYPE_HAL) ||
                    halMatch) {
                    bestAdapter = adapter;
                    bestDevice = device;
                    bestCombo = combo;
                    // The goto leaves all three loops at once.
                    if (halMatch) goto found;
                }
            }
        }
    }
found:
    if (!bestCombo) return false;
    // The windowed side always gets HARDWARE_VP, and the combo's first present interval or 0 when
    // none is listed.
    takeSetting(m_d3dSettings.Windowed_Settings, bestAdapter, bestDevice, bestCombo, desktop, HARDWARE_VP,
                bestCombo->presentIntervals.count() ? *static_cast<UINT*>(bestCombo->presentIntervals.at(0)) : 0);
    m_d3dSettings.IsWindowed = true;
    return true;
}

// Ranks the non-windowed combos, each against its own adapter's desktop mode. A candidate replaces
// the best when there is none, when it is HAL and the best is not, when it is HAL on the desktop
// format and the best was not, or when it is HAL on the desktop format with an equal back buffer
// format and the desktop already has the asked size.
bool CD3DApplication::chooseFullScreenCombo(UINT width, UINT height, FullScreenCombo& choice) {
    D3DAdapterInfo* bestAdapter = nullptr;
    D3DDeviceInfo* bestDevice = nullptr;
    D3DDeviceCombo* bestCombo = nullptr;
    D3DDISPLAYMODE bestDesktop{};
    ArrayList& adapters = m_d3dEnumeration.m_pAdapterInfoList;
    for (UINT a = 0; a < adapters.count(); ++a) {
        auto* adapter = static_cast<D3DAdapterInfo*>(adapters.at(a));
        D3DDISPLAYMODE desktop{};
        m_pD3D->GetAdapterDisplayMode(static_cast<UINT>(adapter->AdapterOrdinal), &desktop);
        for (UINT d = 0; d < adapter->deviceInfos.count(); ++d) {
            auto* device = static_cast<D3DDeviceInfo*>(adapter->deviceInfos.at(d));
            for (UINT c = 0; c < device->deviceCombos.count(); ++c) {
                auto* combo = static_cast<D3DDeviceCombo*>(device->deviceCombos.at(c));
                if (combo->IsWindowed) continue;
                bool hal = combo->DevType == D3DDEVTYPE_HAL;
                bool adapterMatchesDesktop = combo->AdapterFormat == desktop.Format;
                bool take = !bestCombo || (bestCombo->DevType != D3DDEVTYPE_HAL && hal) ||
                            (hal && bestCombo->AdapterFormat != bestDesktop.Format && adapterMatchesDesktop) ||
                            (hal && adapterMatchesDesktop && combo->BackBufferFormat == combo->AdapterFormat &&
                             desktop.Width == width && desktop.Height == height);
                if (!take) continue;
                bestAdapter = adapter;
                bestDevice = device;
                bestCombo = combo;
                bestDesktop = desktop;
                // A HAL combo on the desktop format with an equal back buffer format ends the
                // search whatever the desktop size; for example, X8R8G8B8 for desktop, adapter and
                // back buffer.
                if (hal && adapterMatchesDesktop && combo->BackBufferFormat == combo->AdapterFormat) goto found;
            }
        }
    }
found:
    if (!bestCombo) return false;
    // The choice holds pointers into the enumeration's lists, not copies.
    choice = FullScreenCombo{bestAdapter, bestDevice, bestCombo, bestDesktop};
    return true;
}

// Keeps the chosen adapter's modes that have the combo's adapter format and exactly the asked
// size, and takes the highest refresh rate; on a tie the first one stays. From 1024×768 at 60 and
// at 85, it takes 85. It fails when the size isn't listed, so the caller can try the next size.
bool CD3DApplication::findFullScreenSetting(UINT width, UINT height) {
    FullScreenCombo choice;
    if (!chooseFullScreenCombo(width, height, choice)) return false;
    D3DDISPLAYMODE best{};
    bool haveMode = false;
    for (UINT m = 0; m < choice.adapter->displayModes.count(); ++m) {
        auto* mode = static_cast<D3DDISPLAYMODE*>(choice.adapter->displayModes.at(m));
        if (mode->Format != choice.combo->AdapterFormat || mode->Width != width || mode->Height != height) continue;
        if (!haveMode || mode->RefreshRate > best.RefreshRate) {
            best = *mode;
            haveMode = true;
        }
    }
    if (!haveMode) return false;
    takeFullScreenSetting(choice, best);
    return true;
}

bool CD3DApplication::findDesktopFullScreenSetting(UINT width, UINT height) {
    FullScreenCombo choice;
    if (!chooseFullScreenCombo(width, height, choice)) return false;
    const D3DDISPLAYMODE& desktop = choice.desktop;
    // Rejects an unknown desktop size, or a desktop format that the combo's adapter format doesn't
    // match.
    if (desktop.Width == 0 || desktop.Height == 0 || desktop.Format != choice.combo->AdapterFormat) return false;
    // The back buffer keeps the picture's size: the device covers the desktop with it.
    takeFullScreenSetting(choice, D3DDISPLAYMODE{width, height, desktop.RefreshRate, desktop.Format});
    return true;
}

// Full screen takes the combo's first vertex-processing type and immediate presentation, then
// marks the settings as full screen.
void CD3DApplication::takeFullScreenSetting(const FullScreenCombo& choice, const D3DDISPLAYMODE& mode) {
    takeSetting(m_d3dSettings.Fullscreen_Settings, choice.adapter, choice.device, choice.combo, mode,
                *static_cast<VertexProcessingType*>(choice.combo->vertexProcessingTypes.at(0)),
                D3DPRESENT_INTERVAL_IMMEDIATE);
    m_d3dSettings.IsWindowed = false;
}

// Builds m_d3dpp from the current side. The sizes follow m_bWindowed, not IsWindowed, so callers
// set both alike first. Windowed uses the saved client rect with refresh 0: a client rect of
// 0,0,1024,768 gives a 1024×768 buffer. Full screen uses the side's display mode and its refresh
// rate.
void CD3DApplication::buildPresentParameters() {
    D3DModeSettings& side = m_d3dSettings.current();
    // Zeroes every field first, so fields that aren't set below, such as Flags without a depth
    // buffer, are 0.
    m_d3dpp = D3DPRESENT_PARAMETERS{};
    m_d3dpp.Windowed = m_d3dSettings.IsWindowed;
    m_d3dpp.BackBufferCount = 1;
    m_d3dpp.MultiSampleType = side.MultisampleType;
    m_d3dpp.MultiSampleQuality = side.MultisampleQuality;
    m_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_d3dpp.hDeviceWindow = m_hWnd;
    m_d3dpp.EnableAutoDepthStencil = m_d3dEnumeration.AppUsesDepthBuffer;
    if (m_d3dEnumeration.AppUsesDepthBuffer) {
        m_d3dpp.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
        m_d3dpp.AutoDepthStencilFormat = side.DepthStencilBufferFormat;
    }
    // A side without a combo falls back to X8R8G8B8 for the back buffer.
    D3DFORMAT backBufferFormat = side.pDeviceCombo ? side.pDeviceCombo->BackBufferFormat : D3DFMT_X8R8G8B8;
    if (m_bWindowed) {
        m_d3dpp.BackBufferWidth = static_cast<UINT>(m_rcWindowClient.right - m_rcWindowClient.left);
        m_d3dpp.BackBufferHeight = static_cast<UINT>(m_rcWindowClient.bottom - m_rcWindowClient.top);
        m_d3dpp.BackBufferFormat = backBufferFormat;
        m_d3dpp.FullScreen_RefreshRateInHz = 0;
    } else {
        m_d3dpp.BackBufferWidth = side.DisplayMode.Width;
        m_d3dpp.BackBufferHeight = side.DisplayMode.Height;
        m_d3dpp.BackBufferFormat = backBufferFormat;
        m_d3dpp.FullScreen_RefreshRateInHz = side.DisplayMode.RefreshRate;
    }
    m_d3dpp.PresentationInterval = side.PresentInterval;
}

// Puts the window back at its saved outer rect, drops topmost and shows it; this is used after a
// return to the window style.
void CD3DApplication::placeWindowAtBounds() {
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, m_rcWindowBounds.left, m_rcWindowBounds.top,
                 m_rcWindowBounds.right - m_rcWindowBounds.left, m_rcWindowBounds.bottom - m_rcWindowBounds.top,
                 SWP_SHOWWINDOW);
}

// Acts only in full screen, with the option on and a device present. A failed cursor image is
// logged, and the cursor is shown anyway.
void CD3DApplication::showDeviceCursor() {
    if (!m_bShowCursorWhenFullscreen || m_bWindowed || !m_pd3dDevice) return;
    const HRESULT hr = graphics::setDeviceCursor(m_pd3dDevice, graphics::arrowCursorPictures());
    if (FAILED(hr))
        Tov::LogLine("WARNING") << "CD3DApplication::showDeviceCursor" << ": no device cursor, hr = " << hr;
    m_pd3dDevice->ShowCursor(TRUE);
}

// With the option off, this does nothing at all. In full screen it confines the cursor to the
// client rect; in a window it frees the cursor.
void CD3DApplication::clipCursor() {
    if (!m_bClipCursorWhenFullscreen) return;
    if (!m_bWindowed) {
        RECT rc;
        GetClientRect(m_hWnd, &rc);
        ClipCursor(&rc);
    } else {
        ClipCursor(nullptr);
    }
}

// Creates the device from the current side. Then it records the description and back buffer, sets
// up the cursor, and runs InitDeviceObjects then RestoreDeviceObjects, each failure undoing what
// came before. A full-screen D3DERR_NOTAVAILABLE retries in a window. Other failures on a HAL
// device retry on a windowed reference device when one exists. Any other code is returned.
HRESULT CD3DApplication::Initialize3DEnvironment() {
    D3DAdapterInfo* adapterInfo = m_d3dSettings.PAdapterInfo();
    D3DDeviceInfo* deviceInfo = m_d3dSettings.PDeviceInfo();
    if (!adapterInfo || !deviceInfo) return D3DAPPERR_NOCOMPATIBLEDEVICES;
    // m_bWindowed follows the settings here, so the window style and the present parameters agree.
    m_bWindowed = m_d3dSettings.IsWindowed;
    applyWindowStyle();
    buildPresentParameters();

    // A null reference device only warns: creation still goes on, though nothing will be drawn.
    if (deviceInfo->Caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE) {
        Tov::LogLine("MESSAGE") << "CD3DApplication::Initialize3DEnvironment"
                                << " pDeviceInfo->Caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE";
        showError(D3DAPPERR_NULLREFDEVICE, MSG_NONE);
    }
    DWORD flags = behaviorFlagsOf(m_d3dSettings.current().vertexProcessingType);
    // A device with no vertex-processing caps gets software processing, whatever the setting says.
    if (deviceInfo->Caps.VertexProcessingCaps == 0) flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    flags |= D3DCREATE_MULTITHREADED;

    HRESULT hr = m_pD3D->CreateDevice(static_cast<UINT>(m_d3dSettings.AdapterOrdinal()), deviceInfo->DevType,
                                      m_hWndFocus, flags, &m_d3dpp, &m_pd3dDevice);
    if (SUCCEEDED(hr)) {
        // The style has just changed, so the saved window rect is put back.
        if (m_bWindowed) placeWindowAtBounds();
        m_pd3dDevice->GetDeviceCaps(&m_d3dCaps);
        // The device description (deviceStats): device type, vertex processing and adapter name.
        std::string stats = deviceInfo->DevType == D3DDEVTYPE_REF   ? "REF"
                            : deviceInfo->DevType == D3DDEVTYPE_HAL ? "HAL"
                            : deviceInfo->DevType == D3DDEVTYPE_SW  ? "SW"
                                                                    : "";
        bool hal = deviceInfo->DevType == D3DDEVTYPE_HAL;
        if ((flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (flags & D3DCREATE_PUREDEVICE))
            stats += hal ? " (pure hw vp)" : " (simulated pure hw vp)";
        else if (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
            stats += hal ? " (hw vp)" : " (simulated hw vp)";
        else if (flags & D3DCREATE_MIXED_VERTEXPROCESSING)
            stats += hal ? " (mixed vp)" : " (simulated mixed vp)";
        else if (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
            stats += " (sw vp)";
        if (hal) stats += std::string(": ") + adapterInfo->AdapterIdentifier.Description;
        // The text is cut to fit the buffer.
        std::snprintf(m_strDeviceStats, sizeof m_strDeviceStats, "%s", stats.c_str());

        IDirect3DSurface9* back = nullptr;
        // The description is updated only if the back buffer is obtained; otherwise the last one
        // stays.
        if (SUCCEEDED(m_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
            back->GetDesc(&m_d3dsdBackBuffer);
            back->Release();
        }
        showDeviceCursor();
        clipCursor();

        hr = InitDeviceObjects();
        if (FAILED(hr)) {
            Tov::LogLine("MESSAGE") << "CD3DApplication::Initialize3DEnvironment"
                                    << " FAILED(InitDeviceObjects()): hr = " << hr;
            // m_bDeviceObjectsInited is still false here, so Cleanup3DEnvironment releases the
            // device without deleting a second time.
            DeleteDeviceObjects();
            Cleanup3DEnvironment();
        } else {
            // Set before the restore, so that when the restore fails the cleanup below still
            // deletes the objects.
            m_bDeviceObjectsInited = true;
            hr = RestoreDeviceObjects();
            if (FAILED(hr)) {
                Tov::LogLine("MESSAGE") << "CD3DApplication::Initialize3DEnvironment"
                                        << " FAILED(RestoreDeviceObjects()): hr = " << hr;
                InvalidateDeviceObjects();
                Cleanup3DEnvironment();
            } else {
                m_bDeviceObjectsRestored = true;
                m_width = static_cast<int>(m_d3dsdBackBuffer.Width);
                m_height = static_cast<int>(m_d3dsdBackBuffer.Height);
                // Windowed, the ratio is the back buffer's, for example 1024/768 ≈ 1.33. In full
                // screen it is the desktop's, for example 1920/1080 ≈ 1.78. A zero divisor becomes
                // 1.
                m_fAspectRatio = m_bWindowed ? static_cast<float>(m_width) / static_cast<float>(m_height ? m_height : 1)
                                             : static_cast<float>(m_desktopWidth) /
                                                   static_cast<float>(m_desktopHeight ? m_desktopHeight : 1);
                return S_OK;
            }
        }
    } else {
        Tov::LogLine("MESSAGE") << "CD3DApplication::Initialize3DEnvironment" << "m_pD3D->CreateDevice: "
                                << deviceErrorName(hr) << ", m_d3dSettings.AdapterOrdinal(): "
                                << m_d3dSettings.AdapterOrdinal() << ", pDeviceInfo->DevType: " << deviceInfo->DevType
                                << " behaviorFlags: " << flags;
        if (!m_hWndFocus) Tov::LogLine("MESSAGE") << "CD3DApplication::Initialize3DEnvironment" << "!!!!!!! !m_hWndFocus !!!!!!!!";
    }

    // This needs a windowed setting; the retry runs with IsWindowed set to true, so it can't take
    // this branch again.
    if (hr == D3DERR_NOTAVAILABLE && !m_bWindowed && m_d3dSettings.Windowed_Settings.pDeviceInfo) {
        // The display refused full screen: the game goes on in its window.
        Tov::LogLine("ERROR") << "CD3DApplication::Initialize3DEnvironment" << ": full screen refused, windowed";
        m_d3dSettings.IsWindowed = true;
        m_bWindowed = true;
        applyWindowStyle();
        placeWindowAtBounds();
        return Initialize3DEnvironment();
    }
    // Media errors are never retried. findWindowedSetting(true) overwrites the windowed side with
    // a REF device and sets IsWindowed, so the retry's device isn't HAL and this branch can't
    // repeat.
    if (hr != D3DAPPERR_MEDIANOTFOUND && hr != E_FILE_NOT_FOUND &&
        deviceInfo->DevType == D3DDEVTYPE_HAL && findWindowedSetting(true)) {
        // Fall back to a windowed reference device.
        m_bWindowed = true;
        applyWindowStyle();
        placeWindowAtBounds();
        showError(hr, MSGWARN_SWITCHEDTOREF);
        return Initialize3DEnvironment();
    }
    return hr;
}

// Resets the existing device with m_d3dpp, which the caller must rebuild first. Restored objects
// are invalidated before the Reset, as D3D9 requires for default-pool resources. On success it
// rereads the back buffer, sets up the cursor and restores the objects. On failure the restored
// flag stays false, so later calls don't invalidate twice.
HRESULT CD3DApplication::Reset3DEnvironment() {
    if (!m_pd3dDevice) return D3DERR_INVALIDCALL;
    if (m_bDeviceObjectsRestored) {
        m_bDeviceObjectsRestored = false;
        InvalidateDeviceObjects();
    }
    HRESULT hr = m_pd3dDevice->Reset(&m_d3dpp);
    if (FAILED(hr)) {
        Tov::LogLine("ERROR") << "Can't reset device";
        return hr;
    }
    IDirect3DSurface9* back = nullptr;
    if (SUCCEEDED(m_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        back->GetDesc(&m_d3dsdBackBuffer);
        back->Release();
    }
    m_width = static_cast<int>(m_d3dsdBackBuffer.Width);
    m_height = static_cast<int>(m_d3dsdBackBuffer.Height);
    showDeviceCursor();
    clipCursor();
    hr = RestoreDeviceObjects();
    if (FAILED(hr)) {
        InvalidateDeviceObjects();
        return hr;
    }
    m_bDeviceObjectsRestored = true;
    return S_OK;
}

// Toggles between window and full screen. When the target side was never found, it returns
// D3DERR_NOTAVAILABLE before changing anything. On the same adapter and device type it resets the
// device; otherwise it tears the device down and creates it again.
HRESULT CD3DApplication::changeResolution() {
    if (m_bWindowed && !m_d3dSettings.Fullscreen_Settings.pDeviceInfo) {
        // Nothing to switch to: stay in the window.
        Tov::LogLine("ERROR") << "CD3DApplication::changeResolution" << ": no full-screen setting exists";
        return D3DERR_NOTAVAILABLE;
    }
    if (!m_bWindowed && !m_d3dSettings.Windowed_Settings.pDeviceInfo) {
        Tov::LogLine("ERROR") << "CD3DApplication::changeResolution" << ": no windowed setting exists";
        return D3DERR_NOTAVAILABLE;
    }
    // Copied before IsWindowed flips, because current() then points at the other side.
    D3DDISPLAYMODE kept = m_d3dSettings.current().DisplayMode;
    if (m_bWindowed) {
        // Leaving the window saves its rects, so placeWindowAtBounds and a later windowed back
        // buffer use them.
        GetWindowRect(m_hWnd, &m_rcWindowBounds);
        GetClientRect(m_hWnd, &m_rcWindowClient);
    }
    m_bWindowed = !m_bWindowed;
    Tov::LogLine("WARNING") << "CD3DApplication::changeResolution" << " " << -1 << " " << -1 << " " << "true";
    // The windowed size here goes only into the side's display mode; the windowed back buffer
    // itself follows the client rect.
    UINT width = m_bWindowed ? 1024 : m_d3dSettings.Fullscreen_Settings.DisplayMode.Width;
    UINT height = m_bWindowed ? 768 : m_d3dSettings.Fullscreen_Settings.DisplayMode.Height;
    Tov::LogLine("WARNING") << "CD3DApplication::changeResolution" << " " << width << " " << height << " " << -1 << " "
                            << "true";
    // Read before IsWindowed flips, so both values describe the side being left.
    int oldOrdinal = m_d3dSettings.AdapterOrdinal();
    D3DDEVTYPE oldType = m_d3dSettings.DevType();
    m_d3dSettings.IsWindowed = m_bWindowed;
    D3DDISPLAYMODE& mode = m_d3dSettings.current().DisplayMode;
    // The new side keeps the refresh rate and format of the side being left.
    mode = D3DDISPLAYMODE{width, height, kept.RefreshRate, kept.Format};
    applyWindowStyle();

    HRESULT hr;
    if (oldOrdinal == m_d3dSettings.AdapterOrdinal() && oldType == m_d3dSettings.DevType()) {
        buildPresentParameters();
        hr = Reset3DEnvironment();
    } else {
        Cleanup3DEnvironment();
        hr = Initialize3DEnvironment();
    }
    // backToWindow resets the device in a window; the caller still gets D3DERR_NOTAVAILABLE, so it
    // knows the switch failed.
    if (hr == D3DERR_NOTAVAILABLE && !m_bWindowed && backToWindow()) {
        // The display refused full screen and the device works on in the window: nothing is lost,
        // the player is shown the window and the setting says so.
        Tov::LogLine("ERROR") << "CD3DApplication::changeResolution" << ": full screen refused, windowed";
        return D3DERR_NOTAVAILABLE;
    }
    if (FAILED(hr)) {
        // Other failures become D3DAPPERR_RESETFAILED, unless video memory ran out; the window
        // style comes back and a fatal box ends the run.
        if (hr != D3DERR_OUTOFVIDEOMEMORY) hr = D3DAPPERR_RESETFAILED;
        if (!m_bWindowed) {
            m_bWindowed = true;
            m_d3dSettings.IsWindowed = true;
            applyWindowStyle();
            placeWindowAtBounds();
        }
        return showError(hr, MSGERR_APPMUSTEXIT);
    }
    if (m_bWindowed) placeWindowAtBounds();
    return S_OK;
}

// Forces the window flags, style and present parameters, then resets the existing device. It
// returns false when the reset fails, and the window then isn't repositioned.
bool CD3DApplication::backToWindow() {
    m_bWindowed = true;
    m_d3dSettings.IsWindowed = true;
    applyWindowStyle();
    buildPresentParameters();
    if (FAILED(Reset3DEnvironment())) return false;
    placeWindowAtBounds();
    return true;
}

// A non-null m_hMenu means a menu is held detached. Full screen detaches the window's menu into
// it, and a window puts it back, so repeated calls neither lose the menu nor attach it twice. With
// no window, this does nothing.
HRESULT CD3DApplication::applyWindowStyle() {
    if (!m_hWnd) return S_OK;
    if (m_bWindowed) {
        SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(m_dwWindowStyle));
        if (m_hMenu) {
            SetMenu(m_hWnd, m_hMenu);
            m_hMenu = nullptr;
        }
    } else {
        // Full screen drops the caption and borders for a visible popup.
        SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
        if (!m_hMenu) {
            m_hMenu = GetMenu(m_hWnd);
            SetMenu(m_hWnd, nullptr);
        }
    }
    return S_OK;
}

// Undoes the set-up in reverse: invalidate if restored, delete if inited, then release. Each flag
// is cleared before its call, so a second cleanup skips that step.
void CD3DApplication::Cleanup3DEnvironment() {
    if (!m_pd3dDevice) return;
    if (m_bDeviceObjectsRestored) {
        m_bDeviceObjectsRestored = false;
        Tov::LogLine("WARNING") << "CD3DApplication::Cleanup3DEnvironment" << " InvalidateDeviceObjects";
        InvalidateDeviceObjects();
    }
    if (m_bDeviceObjectsInited) {
        m_bDeviceObjectsInited = false;
        Tov::LogLine("WARNING") << "CD3DApplication::Cleanup3DEnvironment" << " DeleteDeviceObjects";
        DeleteDeviceObjects();
    }
    Tov::LogLine("WARNING") << "CD3DApplication::Cleanup3DEnvironment" << " m_pd3dDevice->Release";
    // When references remain, m_bDeviceOutlived records it and the pointer is dropped anyway; the
    // game destructor then leaves the window standing.
    if (m_pd3dDevice->Release() > 0) {
        Tov::LogLine("ERROR") << "D3DDevice not released!!!";
        m_bDeviceOutlived = true;
    }
    m_pd3dDevice = nullptr;
}

// Returns hr unchanged, so callers can return showError(...). After a fatal box, nothing more is
// shown.
HRESULT CD3DApplication::showError(HRESULT hr, APPMSGTYPE type) {
    if (g_fatalShown) return hr;
    std::string text = errorText(hr);
    if (type == MSGERR_APPMUSTEXIT) {
        g_fatalShown = true;
        text += "\n\nThis sample will now exit.";
        MessageBoxA(nullptr, text.c_str(), m_strWindowTitle, MB_ICONERROR);
        // Sends WM_CLOSE straight to the window procedure once the fatal box closes.
        if (m_hWnd) SendMessageA(m_hWnd, WM_CLOSE, 0, 0);
    } else if (type == MSGWARN_SWITCHEDTOREF) {
        text += "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D "
                "feature set, but runs very slowly.";
        MessageBoxA(nullptr, text.c_str(), m_strWindowTitle, MB_ICONWARNING);
    } else {
        MessageBoxA(nullptr, text.c_str(), m_strWindowTitle, MB_ICONWARNING);
    }
    return hr;
}

// ---- the game's frame ----

CMyD3DApplication::CMyD3DApplication(bool startFullScreen) {
    // The creation size and the enumeration's full-screen minimum both use the main full-screen
    // size; combos must offer at least 24 depth bits and 8 stencil bits.
    m_dwCreationWidth = kFullScreenWidth;
    m_dwCreationHeight = kFullScreenHeight;
    m_d3dEnumeration.AppMinFullscreenWidth = kFullScreenWidth;
    m_d3dEnumeration.AppMinFullscreenHeight = kFullScreenHeight;
    m_d3dEnumeration.AppFallbackFullscreenWidth = kFallbackFullScreenWidth;
    m_d3dEnumeration.AppFallbackFullscreenHeight = kFallbackFullScreenHeight;
    m_strWindowTitle = "Orlimand";
    m_d3dEnumeration.AppUsesDepthBuffer = true;
    m_d3dEnumeration.AppMinDepthBits = 24;
    m_d3dEnumeration.AppMinStencilBits = 8;
    m_bStartFullscreen = startFullScreen;
    // Stays false until checkDeviceCaps sees a device.
    m_bShaders = false;
}

CMyD3DApplication::~CMyD3DApplication() {
    // Order: the device and its objects, then FinalCleanup, then the window, then Direct3D. The
    // base destructor then finds both pointers null and releases nothing again.
    Tov::LogLine("WARNING") << "CMyD3DApplication::~CMyD3DApplication" << " Cleanup3DEnvironment";
    Cleanup3DEnvironment();
    Tov::LogLine("WARNING") << "CMyD3DApplication::~CMyD3DApplication" << " FinalCleanup";
    FinalCleanup();
    // On this platform the frame's own window goes with it, unless a device that outlived its
    // release still draws into it.
    if (m_bOwnWindow && m_hWnd && !m_bDeviceOutlived) DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    m_hWndFocus = nullptr;
    Tov::LogLine("WARNING") << "CMyD3DApplication::~CMyD3DApplication" << " m_pD3D";
    if (m_pD3D) m_pD3D->Release();
    m_pD3D = nullptr;
}

HRESULT CMyD3DApplication::checkDeviceCaps(D3DCAPS9* caps, DWORD, D3DFORMAT) {
    // Rewritten on every confirm call, so it holds the result for the last candidate checked;
    // every device is still accepted.
    m_bShaders = caps && caps->PixelShaderVersion >= 0xFFFF0200u;
    return S_OK;
}

HRESULT CMyD3DApplication::OneTimeSceneInit() {
    // Sends WM_PAINT directly, so the window draws before the device exists.
    if (m_hWnd) SendMessageA(m_hWnd, WM_PAINT, 0, 0);
    return S_OK;
}

HRESULT CMyD3DApplication::InitDeviceObjects() {
    CD3DDevice::resetWorldTransform(m_pd3dDevice);
    return S_OK;
}

HRESULT CMyD3DApplication::RestoreDeviceObjects() {
    // RestoreDeviceObjects runs after every create and every successful reset, so the transform is
    // set again each time.
    CD3DDevice::resetWorldTransform(m_pd3dDevice);
    return S_OK;
}

// Unbinds texture stages 0 to 7 and clears the device cached in CD3DDevice; this runs before every
// Reset and release of restored objects.
HRESULT CMyD3DApplication::InvalidateDeviceObjects() {
    if (m_pd3dDevice)
        for (DWORD stage = 0; stage < 8; ++stage) m_pd3dDevice->SetTexture(stage, nullptr);
    CD3DDevice::setCacheDevice(nullptr);
    return S_OK;
}

HRESULT CMyD3DApplication::DeleteDeviceObjects() {
    // Unbinds the same eight stages; the cached device is left as it is.
    if (m_pd3dDevice)
        for (DWORD stage = 0; stage < 8; ++stage) m_pd3dDevice->SetTexture(stage, nullptr);
    return S_OK;
}
