/*
 * Declares the Direct3D 9 device that runs on an OpenGL context, together with the GL pipeline
 * state a batch is drawn with and the vertex layout batches collect. The device keeps Direct3D's
 * render, stage and sampler states in plain arrays and answers the Get calls straight from them,
 * while draws gather into m_batch; pipelineChanging flushes that batch before anything that would
 * alter how it is drawn. The current context belongs to the drawing thread in m_thread, whereas
 * the resource sets, the upload list and the dead GL names can be reached from other threads and
 * are touched only under m_mutex.
 */
#pragma once
// The GL device's class (internal to the graphics platform layer); its drawing pipeline is in
// gl_pipeline.cpp, creation, presentation and state in gl_device.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/internal/gl_device.h"
#include "platform/graphics/window.h"
#include "platform/graphics/internal/window_impl.h"
#include "platform/log_sink.h"

namespace platform::gfx {

bool textureFormatSupported(D3DFORMAT format, DWORD usage);

// Bounds m_textures and m_tss; GetTexture and GetTextureStageState reject stage 8 and above, so
// stage 7 is the last valid one.
constexpr int kStages = 8;
constexpr GLuint kUnknownName = 0xFFFFFFFFu;  // a binding the shadow state no longer knows
// Sampler states are kept for twice as many slots as texture stages; GetSamplerState accepts 0 to
// 15 even though only 8 stages can hold a texture.
constexpr int kSamplers = 16;

// Four floats, four bytes, four bytes and two floats make 32 bytes with no padding, since every
// field sits at a multiple of its alignment. The texture factor travels in each vertex, which is
// why PipelineState has no field for it.
struct BatchVertex {
    float pos[4];
    uint8_t diffuse[4];  // r, g, b, a
    uint8_t factor[4];   // r, g, b, a of the texture factor at the draw
    float uv[2];
};

// The GL pipeline state a batch is drawn with.
struct PipelineState {
    // Framebuffer 0 is GL's default framebuffer; the target size is kept alongside it because the
    // same name can stand for targets of different sizes.
    GLuint framebuffer = 0;
    int targetW = 0, targetH = 0;
    int scissor[4] = {0, 0, 0, 0};
    bool blend = false;
    GLenum src = GL_ONE, dst = GL_ZERO, equation = GL_FUNC_ADD;
    // 0xFFFFFFFF matches Direct3D's default blend factor, opaque white.
    DWORD blendColor = 0xFFFFFFFF;
    bool depthTest = false, depthWrite = true;
    GLenum depthFunc = GL_LEQUAL;
    bool stencil = false;
    GLenum stencilFunc = GL_ALWAYS;
    GLint stencilRef = 0;
    // Both masks cover all eight stencil bits by default.
    GLuint stencilMask = 0xFF, stencilWriteMask = 0xFF;
    GLenum sfail = GL_KEEP, zfail = GL_KEEP, zpass = GL_KEEP;
    // One bit per channel in Direct3D's colour-write order (red 1, green 2, blue 4, alpha 8), so
    // 0xF writes all four, as D3DRS_COLORWRITEENABLE does by default.
    DWORD colorMask = 0xF;
    GLenum cull = 0;  // 0 none, else the face GL culls
    GLuint texture = 0;
    // These match Direct3D's default sampler states, wrap addressing and point filtering.
    GLenum wrapS = GL_REPEAT, wrapT = GL_REPEAT, minFilter = GL_NEAREST, magFilter = GL_NEAREST;
    DWORD border = 0;
    int color[3] = {0, 0, 0}, alpha[3] = {0, 0, 0}, test[3] = {0, 0, 0};
};

class DeviceImpl final : public IDirect3DDevice9 {
public:
    DeviceImpl(IDirect3D9* d3d, const AdapterDesc& adapter, UINT ordinal, D3DDEVTYPE type, HWND window);
    ~DeviceImpl() override;
    HRESULT init(const D3DPRESENT_PARAMETERS& params);

    // m_refs is atomic, so when two threads release at once only one of them sees the count reach
    // zero and deletes.
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The new count is copied into a local first because the member is gone once delete this
        // has run, and the local is what is returned.
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    // m_lost is changed only through setLost; while it is set, callers are told to call Reset
    // before drawing again.
    HRESULT TestCooperativeLevel() override { return m_lost ? D3DERR_DEVICENOTRESET : D3D_OK; }
    HRESULT GetDirect3D(IDirect3D9** d3d) override {
        if (!d3d) return D3DERR_INVALIDCALL;
        *d3d = m_d3d;
        // The caller receives its own reference and must release it.
        m_d3d->AddRef();
        return D3D_OK;
    }
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override {
        if (!caps) return D3DERR_INVALIDCALL;
        *caps = m_adapter.caps;
        // The adapter's caps are copied whole, then the two fields that identify this device are
        // overwritten with the values it was created with.
        caps->DeviceType = m_type;
        caps->AdapterOrdinal = m_ordinal;
        return D3D_OK;
    }
    // The swap-chain argument is ignored. A windowed device reports the desktop mode; a
    // full-screen one builds the mode from its back-buffer parameters in D3DDISPLAYMODE's field
    // order: width, height, refresh rate, format.
    HRESULT GetDisplayMode(UINT, D3DDISPLAYMODE* mode) override {
        if (!mode) return D3DERR_INVALIDCALL;
        *mode = m_params.Windowed ? m_adapter.desktop
                                  : D3DDISPLAYMODE{m_params.BackBufferWidth, m_params.BackBufferHeight,
                                                   m_params.FullScreen_RefreshRateInHz, m_params.BackBufferFormat};
        return D3D_OK;
    }
    // The device cursor (gl_device_cursor.cpp): an SDL colour cursor made from the picture.
    HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* image) override;
    BOOL ShowCursor(BOOL show) override;
    const DeviceCursor& deviceCursor() const { return m_deviceCursor; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** out) override {
        // Only swap chain 0 with a single back buffer, index 0, exists.
        if (!out || swapChain != 0 || index != 0) return D3DERR_INVALIDCALL;
        *out = m_backBuffer;
        m_backBuffer->AddRef();
        return D3D_OK;
    }
    // A null ramp is ignored and leaves the stored ramp as it was; GetGammaRamp returns whatever
    // was stored last.
    void SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP* ramp) override {
        if (ramp) m_gamma = *ramp;
    }
    void GetGammaRamp(UINT, D3DGAMMARAMP* ramp) override {
        if (ramp) *ramp = m_gamma;
    }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** out, void*) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                               void*) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** out, void*) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* target) override;
    // m_target already holds a reference; the AddRef gives the caller one of its own.
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** target) override {
        if (!target || index != 0) return D3DERR_INVALIDCALL;
        *target = m_target;
        m_target->AddRef();
        return D3D_OK;
    }
    // Scenes only toggle a flag: a nested BeginScene or an EndScene without a BeginScene fails,
    // and nothing else here depends on the flag.
    HRESULT BeginScene() override {
        if (m_inScene) return D3DERR_INVALIDCALL;
        m_inScene = true;
        return D3D_OK;
    }
    HRESULT EndScene() override {
        if (!m_inScene) return D3DERR_INVALIDCALL;
        m_inScene = false;
        return D3D_OK;
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override {
        if (!viewport) return D3DERR_INVALIDCALL;
        *viewport = m_viewport;
        return D3D_OK;
    }
    HRESULT SetMaterial(const D3DMATERIAL9* material) override {
        if (!material) return D3DERR_INVALIDCALL;
        m_material = *material;
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
        // The range check keeps the index inside m_rs, which has D3DRS_COUNT entries.
        if (!value || state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
        *value = m_rs[state];
        return D3D_OK;
    }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override {
        if (!texture || stage >= kStages) return D3DERR_INVALIDCALL;
        *texture = m_textures[stage];
        // An empty stage returns null with D3D_OK and no reference taken.
        if (*texture) (*texture)->AddRef();
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
        if (!value || stage >= kStages || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
        *value = m_tss[stage][type];
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override {
        if (!value || sampler >= kSamplers || type >= D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
        *value = m_ss[sampler][type];
        return D3D_OK;
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override {
        // Null, meaning the fixed-function path, succeeds; any real shader object is refused.
        return shader ? D3DERR_INVALIDCALL : D3D_OK;  // only the fixed function exists
    }
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override { return shader ? D3DERR_INVALIDCALL : D3D_OK; }
    // The value is stored without any check and handed back unchanged by GetFVF.
    HRESULT SetFVF(DWORD fvf) override {
        m_fvf = fvf;
        return D3D_OK;
    }
    HRESULT GetFVF(DWORD* fvf) override {
        if (!fvf) return D3DERR_INVALIDCALL;
        *fvf = m_fvf;
        return D3D_OK;
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;

    // Layer services.
    void track(ResourceBase* r, bool defaultPool) {
        // Every tracked resource goes into m_resources, and default-pool ones into m_defaultPool
        // as well; a second insertion of the same pointer changes nothing, since both are sets.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_resources.insert(r);
        if (defaultPool) m_defaultPool.insert(r);
    }
    // Removes the resource from both sets; erasing a pointer that is not present is harmless.
    void forget(ResourceBase* r) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_resources.erase(r);
        m_defaultPool.erase(r);
    }
    void queueUpload(QueuedTexture* t) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The queued flag keeps a texture in the list at most once, so two unlocks before the list
        // is processed still lead to a single upload.
        if (!t->queued) {
            t->queued = true;
            m_uploads.push_back(t);
        }
    }
    void retireTexture(QueuedTexture* t) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The texture leaves the upload list and gives its GL names to the dead lists instead of
        // deleting them, since this can run on a thread other than the drawing thread; the lock
        // keeps this from racing queueUpload on another thread.
        if (t->queued) m_uploads.erase(std::remove(m_uploads.begin(), m_uploads.end(), t), m_uploads.end());
        t->queued = false;
        t->takeGlNames(m_deadTextures, m_deadFramebuffers);
    }
    void setLost(bool lost) { m_lost = lost; }
    DeviceStats& stats() { return m_stats; }
    bool readPixels(IDirect3DSurface9* surface, Image& out);
    bool readCubeLevel(IDirect3DCubeTexture9* cube, UINT face, UINT level, Image& out);

private:
    // Compares the calling thread with m_thread, the one thread meant to make GL calls for this
    // device.
    bool onDrawingThread() const { return std::this_thread::get_id() == m_thread; }
    // Another device's context may have become current on this thread meanwhile.
    void ensureCurrent() {
        if (SDL_GL_GetCurrentContext() != m_context) SDL_GL_MakeCurrent(m_window->sdl, m_context);
    }
    bool makeBackBuffer(UINT width, UINT height);
    // Shows the window as the parameters ask; false when full screen was asked for and refused
    // (the window then stays a window).
    [[nodiscard]] bool applyPresentation(const D3DPRESENT_PARAMETERS& params);
    [[nodiscard]] bool showFullScreen(const D3DPRESENT_PARAMETERS& params);
    void setDefaultStates();
    void processPending();
    void flush();
    PipelineState desiredState();
    void applyState(const PipelineState& want, bool force);
    bool targetOf(SurfaceImpl* s, GLuint& fbo, int& w, int& h);
    HRESULT appendDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, size_t available,
                       UINT stride, const uint8_t* indices, bool index32, UINT minIndex, UINT numVertices);
    // Draws the vertices gathered so far with the state they were added under before that state
    // changes; with an empty batch nothing happens.
    void pipelineChanging() {
        if (!m_batch.empty()) flush();
    }
    void unbindAll();

    // Starts at 1 for the reference handed to whoever creates the device.
    std::atomic<ULONG> m_refs{1};
    IDirect3D9* m_d3d;
    AdapterDesc m_adapter;
    UINT m_ordinal;
    D3DDEVTYPE m_type;
    HWND m_window;
    SDL_GLContext m_context = nullptr;
    std::thread::id m_thread;
    gl::Api m_gl;
    D3DPRESENT_PARAMETERS m_params{};
    bool m_lost = false;
    bool m_inScene = false;
    BOOL m_cursorShown = FALSE;
    DeviceCursor m_deviceCursor;
    SDL_Cursor* m_sdlCursor = nullptr;
    D3DGAMMARAMP m_gamma{};
    DeviceStats m_stats;

    // Direct3D state.
    DWORD m_rs[D3DRS_COUNT];
    // Indexed by stage, then by state type; the Get calls check both bounds before reading.
    DWORD m_tss[kStages][D3DTSS_COUNT];
    DWORD m_ss[kSamplers][D3DSAMP_COUNT];
    IDirect3DBaseTexture9* m_textures[kStages] = {};
    D3DVIEWPORT9 m_viewport{};
    D3DMATERIAL9 m_material{};
    D3DMATRIX m_world{}, m_view{}, m_projection{};
    DWORD m_fvf = 0;
    VertexBufferImpl* m_stream = nullptr;
    UINT m_streamOffset = 0, m_streamStride = 0;
    SurfaceImpl* m_backBuffer = nullptr;
    SurfaceImpl* m_target = nullptr;  // holds a reference

    // GL objects.
    GLuint m_program = 0, m_vao = 0, m_vbo = 0, m_sampler = 0, m_white = 0;
    size_t m_vboUsed = 0;  // vertices written into the streaming buffer since it was last renewed
    // -1 is GL's location for a uniform the program lacks, and GL ignores uniform calls made with
    // it.
    GLint m_uColor = -1, m_uAlpha = -1, m_uTest = -1;
    GLuint m_bbFramebuffer = 0, m_bbColor = 0, m_bbDepth = 0;
    PipelineState m_applied;
    // While false, m_applied cannot be taken as GL's actual state.
    bool m_appliedValid = false;
    std::vector<BatchVertex> m_batch;
    GLenum m_batchMode = GL_TRIANGLES;
    std::vector<BatchVertex> m_scratch;

    // Shared with other threads.
    std::mutex m_mutex;
    // Every live resource of the device; m_defaultPool is the subset Reset checks.
    std::set<ResourceBase*> m_resources;
    std::set<ResourceBase*> m_defaultPool;
    // Textures waiting for the drawing thread to send their pixels, each at most once because of
    // its queued flag.
    std::vector<QueuedTexture*> m_uploads;
    std::vector<GLuint> m_deadTextures, m_deadFramebuffers;
};

}  // namespace platform::gfx
