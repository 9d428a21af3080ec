// The Direct3D 9 device on OpenGL 3.3 core: creation, reset, presentation, resources and state.
// The back buffer is an offscreen framebuffer that Present copies to the window, flipped, because
// our rows run top to bottom in every render target.
#include "platform/graphics/internal/gl_device_impl.h"
#include "platform/graphics/message_pump.h"

namespace platform::gfx {

namespace {

// The vertex stage passes positions straight through, with no transform, so callers hand in
// clip-space positions; it forwards both colours and the texture coordinate for the fragment stage
// to blend.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aDiffuse;
layout(location = 2) in vec4 aFactor;
layout(location = 3) in vec2 aUV;
out vec4 vDiffuse;
out vec4 vFactor;
out vec2 vUV;
void main() {
    vDiffuse = aDiffuse;
    vFactor = aFactor;
    vUV = aUV;
    gl_Position = aPos;
}
)";

// Stage 0 of the fixed-function texture blending, and the alpha test.
const char* kFragmentShader = R"(#version 330 core
in vec4 vDiffuse;
in vec4 vFactor;
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D uTex;
uniform ivec4 uColor;   // op, arg1, arg2, unused
uniform ivec4 uAlpha;   // op, arg1, arg2, unused
uniform ivec4 uTest;    // enabled, function, reference, unused
vec4 arg(int a, vec4 t) {
    int sel = a & 15;
    vec4 v = vDiffuse;
    if (sel == 2) v = t;
    else if (sel == 3) v = vFactor;
    if ((a & 16) != 0) v = vec4(1.0) - v;
    if ((a & 32) != 0) v = vec4(v.a);
    return v;
}
vec4 combine(int op, vec4 a1, vec4 a2) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return min(a1 * a2 * 2.0, vec4(1.0));
    if (op == 6) return min(a1 * a2 * 4.0, vec4(1.0));
    if (op == 7) return min(a1 + a2, vec4(1.0));
    if (op == 8) return clamp(a1 + a2 - vec4(0.5), 0.0, 1.0);
    if (op == 10) return max(a1 - a2, vec4(0.0));
    return vDiffuse;
}
bool passes(int f, int a, int r) {
    if (f == 1) return false;
    if (f == 2) return a < r;
    if (f == 3) return a == r;
    if (f == 4) return a <= r;
    if (f == 5) return a > r;
    if (f == 6) return a != r;
    if (f == 7) return a >= r;
    return true;
}
void main() {
    vec4 t = texture(uTex, vUV);
    vec4 c = vDiffuse;
    if (uColor.x != 1) {
        c.rgb = combine(uColor.x, arg(uColor.y, t), arg(uColor.z, t)).rgb;
        if (uAlpha.x != 1) c.a = combine(uAlpha.x, arg(uAlpha.y, t), arg(uAlpha.z, t)).a;
    }
    if (uTest.x != 0 && !passes(uTest.y, int(floor(c.a * 255.0 + 0.5)), uTest.z)) discard;
    fragColor = c;
}
)";

}  // namespace

// ---- creation ----

DeviceImpl::DeviceImpl(IDirect3D9* d3d, const AdapterDesc& adapter, UINT ordinal, D3DDEVTYPE type, HWND window)
    : m_d3d(d3d), m_adapter(adapter), m_ordinal(ordinal), m_type(type), m_window(window),
      m_thread(std::this_thread::get_id()) {
    // Held until the destructor releases it.
    m_d3d->AddRef();
    // Identity gamma ramp: i * 257 spreads 0..255 over the full 16-bit range, so 255 maps to 65535
    // and 128 maps to 32896.
    for (int i = 0; i < 256; ++i) m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = static_cast<WORD>(i * 257);
}

HRESULT DeviceImpl::init(const D3DPRESENT_PARAMETERS& params) {
    m_params = params;
    // The window must already carry its SDL window, since the context and every later swap go
    // through it.
    if (!m_window || !m_window->sdl) return D3DERR_INVALIDCALL;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_context = SDL_GL_CreateContext(m_window->sdl);
    if (!m_context) {
        platform::log("ERROR", std::string("IDirect3D9::CreateDevice: no OpenGL 3.3 context: ") + SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    SDL_GL_MakeCurrent(m_window->sdl, m_context);
    // The entry points can only be loaded once a context is current, so the order of these three
    // steps matters.
    if (!m_gl.load()) return D3DERR_NOTAVAILABLE;
    // The immediate interval turns vsync off; every other interval asks for one swap per refresh.
    SDL_GL_SetSwapInterval(params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

    // A failed compile is only logged and its shader still returned; the link check below is what
    // turns a bad shader into a failed device.
    auto compile = [&](GLenum kind, const char* source) -> GLuint {
        GLuint s = m_gl.glCreateShader(kind);
        m_gl.glShaderSource(s, 1, &source, nullptr);
        m_gl.glCompileShader(s);
        GLint ok = 0;
        m_gl.glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char info[1024] = {};
            m_gl.glGetShaderInfoLog(s, sizeof info - 1, nullptr, info);
            platform::log("ERROR", std::string("IDirect3D9::CreateDevice: shader: ") + info);
        }
        return s;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    m_program = m_gl.glCreateProgram();
    m_gl.glAttachShader(m_program, vs);
    m_gl.glAttachShader(m_program, fs);
    m_gl.glLinkProgram(m_program);
    // Once attached and linked, the shaders can be flagged for deletion; the program keeps what it
    // needs.
    m_gl.glDeleteShader(vs);
    m_gl.glDeleteShader(fs);
    GLint linked = 0;
    m_gl.glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked) {
        platform::log("ERROR", "IDirect3D9::CreateDevice: the drawing program does not link");
        return D3DERR_NOTAVAILABLE;
    }
    m_gl.glUseProgram(m_program);
    // The sampler reads texture unit 0, the only unit the blending uses. The three ivec4 locations
    // are cached for the state code that fills them in per batch.
    m_gl.glUniform1i(m_gl.glGetUniformLocation(m_program, "uTex"), 0);
    m_uColor = m_gl.glGetUniformLocation(m_program, "uColor");
    m_uAlpha = m_gl.glGetUniformLocation(m_program, "uAlpha");
    m_uTest = m_gl.glGetUniformLocation(m_program, "uTest");

    m_gl.glGenVertexArrays(1, &m_vao);
    m_gl.glBindVertexArray(m_vao);
    m_gl.glGenBuffers(1, &m_vbo);
    m_gl.glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // One interleaved BatchVertex per vertex. The two colours are four normalised bytes each, so
    // 255 arrives in the shader as 1.0.
    const GLsizei stride = sizeof(BatchVertex);
    m_gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, pos)));
    m_gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                               reinterpret_cast<void*>(offsetof(BatchVertex, diffuse)));
    m_gl.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                               reinterpret_cast<void*>(offsetof(BatchVertex, factor)));
    m_gl.glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, uv)));
    // Locations 0 to 3 match the layout qualifiers in kVertexShader; all four are read on every
    // draw.
    for (GLuint i = 0; i < 4; ++i) m_gl.glEnableVertexAttribArray(i);

    m_gl.glGenSamplers(1, &m_sampler);
    // A sampler object bound to unit 0 overrides the filtering and addressing set on any texture
    // bound there.
    m_gl.glBindSampler(0, m_sampler);
    m_gl.glActiveTexture(GL_TEXTURE0);
    // A stage without a texture reads opaque white.
    m_gl.glGenTextures(1, &m_white);
    m_gl.glBindTexture(GL_TEXTURE_2D, m_white);
    const uint8_t white[4] = {255, 255, 255, 255};
    m_gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // With one level only, the 1×1 texture is complete whatever minification filter is in force.
    m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    // The defaulted format is written back into m_params before makeBackBuffer runs, because
    // makeBackBuffer resizes the back-buffer surface with m_params.BackBufferFormat.
    D3DFORMAT bbFormat = params.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : params.BackBufferFormat;
    m_params.BackBufferFormat = bbFormat;
    // The surface object must exist before makeBackBuffer, which ends by resizing it.
    m_backBuffer = new SurfaceImpl(this, SurfaceImpl::Kind::BackBuffer, nullptr, 0, params.BackBufferWidth,
                                   params.BackBufferHeight, bbFormat, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET);
    if (!makeBackBuffer(params.BackBufferWidth, params.BackBufferHeight)) return D3DERR_OUTOFVIDEOMEMORY;
    if (!applyPresentation(m_params)) return D3DERR_NOTAVAILABLE;
    // The current render target always holds a reference of its own, separate from the device's
    // ownership of m_backBuffer.
    m_target = m_backBuffer;
    m_target->AddRef();
    setDefaultStates();
    // Scissoring stays on from here. Steps that must cover whole buffers (clears of new buffers,
    // blits) turn it off and back on around themselves.
    m_gl.glEnable(GL_SCISSOR_TEST);
    return D3D_OK;
}

DeviceImpl::~DeviceImpl() {
    // GL calls are only made on the drawing thread; elsewhere the GL objects and the context are
    // left in place and an error is logged.
    bool glUsable = m_context && onDrawingThread();
    // SDL puts its default cursor back when the current one goes.
    if (m_sdlCursor) SDL_FreeCursor(m_sdlCursor);
    // Bindings are released before the GL teardown, and the render-target reference goes before
    // the back buffer is deleted.
    unbindAll();
    if (m_target) m_target->Release();
    if (!glUsable && m_context)
        platform::log("ERROR", "IDirect3DDevice9::Release: the device went away off its drawing thread");
    if (glUsable) {
        SDL_GL_MakeCurrent(m_window->sdl, m_context);
        // Pending work is run before the shared objects it may use are deleted.
        processPending();
        GLuint textures[] = {m_white};
        m_gl.glDeleteTextures(1, textures);
        if (m_sampler) m_gl.glDeleteSamplers(1, &m_sampler);
        if (m_vbo) m_gl.glDeleteBuffers(1, &m_vbo);
        if (m_vao) m_gl.glDeleteVertexArrays(1, &m_vao);
        if (m_program) m_gl.glDeleteProgram(m_program);
        if (m_bbFramebuffer) m_gl.glDeleteFramebuffers(1, &m_bbFramebuffer);
        GLuint rbs[] = {m_bbColor, m_bbDepth};
        // Renderbuffer names that were never generated are zero, and GL ignores zero names in
        // delete calls.
        m_gl.glDeleteRenderbuffers(2, rbs);
        SDL_GL_MakeCurrent(m_window->sdl, nullptr);
        SDL_GL_DeleteContext(m_context);
    }
    // The device owns the back-buffer surface outright and deletes it; m_target's reference was
    // already dropped above.
    delete m_backBuffer;
    m_d3d->Release();
}

bool DeviceImpl::makeBackBuffer(UINT width, UINT height) {
    // Out-of-range sizes fail before any GL call, so the previous buffers stay intact.
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return false;
    // Names are generated once. Later calls, such as from Reset, give the same renderbuffers new
    // storage.
    if (!m_bbFramebuffer) {
        m_gl.glGenFramebuffers(1, &m_bbFramebuffer);
        m_gl.glGenRenderbuffers(1, &m_bbColor);
        m_gl.glGenRenderbuffers(1, &m_bbDepth);
    }
    m_gl.glBindRenderbuffer(GL_RENDERBUFFER, m_bbColor);
    m_gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    m_gl.glBindRenderbuffer(GL_RENDERBUFFER, m_bbDepth);
    m_gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                               static_cast<GLsizei>(height));
    m_gl.glBindFramebuffer(GL_FRAMEBUFFER, m_bbFramebuffer);
    m_gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_bbColor);
    m_gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_bbDepth);
    // An incomplete framebuffer is logged and reported through the return value, but the clear and
    // resize below still run.
    bool ok = m_gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) platform::log("ERROR", "IDirect3DDevice9: the back buffer cannot be made");
    // New buffers start black, at the far depth and with a clear stencil, as Direct3D's do.
    m_gl.glDisable(GL_SCISSOR_TEST);
    m_gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_gl.glDepthMask(GL_TRUE);
    m_gl.glStencilMask(0xFF);
    m_gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_gl.glClearDepth(1.0);
    m_gl.glClearStencil(0);
    m_gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    m_gl.glEnable(GL_SCISSOR_TEST);
    // The masks and clear values no longer match the state shadow, so the next applyState must
    // reapply everything.
    m_appliedValid = false;
    m_backBuffer->resize(width, height, m_params.BackBufferFormat);
    return ok;
}

bool DeviceImpl::applyPresentation(const D3DPRESENT_PARAMETERS& params) {
    HWND w = m_window;
    w->backBufferWidth = static_cast<int>(params.BackBufferWidth);
    w->backBufferHeight = static_cast<int>(params.BackBufferHeight);
    // Windowed presentation never tries full screen. A failed full-screen attempt falls through to
    // the windowed branch below and leaves the window un-full-screened.
    const bool shown = params.Windowed || showFullScreen(params);
    if (!shown || params.Windowed) {
        if (w->fullScreen) SDL_SetWindowFullscreen(w->sdl, 0);
        w->fullScreen = false;
        w->letterboxed = false;
    }
    settleMonitorPower(w);
    return shown;
}

bool DeviceImpl::showFullScreen(const D3DPRESENT_PARAMETERS& params) {
    HWND w = m_window;
    // The fault switch makes the full-screen path fail on demand without touching the display.
    if (faults().refuseFullScreen) {
        platform::log("ERROR", "IDirect3DDevice9: cannot go full screen: refused");
        return false;
    }
    // Switch the display mode where the display offers the size, else cover the desktop in its own
    // mode and letterbox the picture (scaled to fit, its aspect kept).
    SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, static_cast<int>(params.BackBufferWidth),
                         static_cast<int>(params.BackBufferHeight), static_cast<int>(params.FullScreen_RefreshRateInHz),
                         nullptr};
    SDL_DisplayMode got;
    int display = SDL_GetWindowDisplayIndex(w->sdl);
    // A mode switch is taken only when the closest mode has exactly the back-buffer width and
    // height. The refresh rate may differ, and a 1000×700 request answered with 1024×768 goes the
    // letterbox way instead.
    if (display >= 0 && SDL_GetClosestDisplayMode(display, &want, &got) && got.w == want.w && got.h == want.h &&
        SDL_SetWindowDisplayMode(w->sdl, &got) == 0 && SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN) == 0) {
        w->fullScreen = true;
        w->letterboxed = false;
        return true;
    }
    // Where no window manager honours the request the window covers the display by itself.
    SDL_Rect bounds;
    // The borderless resize to the display bounds runs only when the window is not already full
    // screen.
    if (!w->fullScreen && display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0) {
        SDL_SetWindowBordered(w->sdl, SDL_FALSE);
        SDL_SetWindowPosition(w->sdl, bounds.x, bounds.y);
        SDL_SetWindowSize(w->sdl, bounds.w, bounds.h);
    }
    // Desktop full screen keeps the display's own mode. Present scales the picture into a
    // letterbox instead.
    if (SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        w->fullScreen = true;
        w->letterboxed = true;
        return true;
    }
    platform::log("ERROR", std::string("IDirect3DDevice9: cannot go full screen: ") + SDL_GetError());
    return false;
}

// Every stage binding and the stream binding are released and nulled, so calling this twice is
// harmless.
void DeviceImpl::unbindAll() {
    for (auto& t : m_textures) {
        if (t) t->Release();
        t = nullptr;
    }
    if (m_stream) m_stream->Release();
    m_stream = nullptr;
}

void DeviceImpl::setDefaultStates() {
    // Every render state starts at zero; only the non-zero Direct3D 9 defaults are set below.
    std::fill(std::begin(m_rs), std::end(m_rs), 0u);
    // Depth testing defaults on only when an automatic depth-stencil buffer was asked for.
    m_rs[D3DRS_ZENABLE] = m_params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    m_rs[D3DRS_FILLMODE] = 3;
    m_rs[D3DRS_SHADEMODE] = 2;
    m_rs[D3DRS_ZWRITEENABLE] = TRUE;
    m_rs[D3DRS_LASTPIXEL] = TRUE;
    m_rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    m_rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    m_rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    m_rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    m_rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    m_rs[D3DRS_STENCILFAIL] = m_rs[D3DRS_STENCILZFAIL] = m_rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    m_rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    m_rs[D3DRS_STENCILMASK] = m_rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    m_rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    m_rs[D3DRS_LIGHTING] = TRUE;
    m_rs[D3DRS_COLORVERTEX] = TRUE;
    m_rs[D3DRS_COLORWRITEENABLE] = 0xF;
    m_rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    m_rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
    for (int s = 0; s < kStages; ++s) {
        std::fill(std::begin(m_tss[s]), std::end(m_tss[s]), 0u);
        // Only stage 0 starts enabled, and the fragment shader blends only stage 0.
        m_tss[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        m_tss[s][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        m_tss[s][D3DTSS_COLORARG2] = D3DTA_CURRENT;
        m_tss[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        m_tss[s][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        m_tss[s][D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        m_tss[s][D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);
        m_tss[s][D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    }
    for (auto& s : m_ss) {
        std::fill(std::begin(s), std::end(s), 0u);
        s[D3DSAMP_ADDRESSU] = s[D3DSAMP_ADDRESSV] = s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        s[D3DSAMP_MAGFILTER] = s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        s[D3DSAMP_MAXANISOTROPY] = 1;
    }
    // The world, view and projection matrices all start as identity.
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    m_world = m_view = m_projection = identity;
    m_material = D3DMATERIAL9{};
    m_fvf = 0;
    // Resetting also drops every texture and stream binding and points rendering back at the back
    // buffer with a whole-buffer viewport.
    unbindAll();
    if (m_target != m_backBuffer) {
        if (m_target) m_target->Release();
        m_target = m_backBuffer;
        m_target->AddRef();
    }
    m_viewport = D3DVIEWPORT9{0, 0, m_backBuffer->width(), m_backBuffer->height(), 0.0f, 1.0f};
    // The GL state is no longer known to match, so the next applyState must apply all of it.
    m_appliedValid = false;
}

// ---- state ----

HRESULT DeviceImpl::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // Calls are counted even when they are refused or change nothing.
    ++m_stats.renderStateCalls;
    if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
    // Setting an unchanged value returns early, so redundant calls never end a batch.
    if (m_rs[state] == value) return D3D_OK;
    // The texture factor rides with each vertex; everything else ends the batch.
    if (state != D3DRS_TEXTUREFACTOR) pipelineChanging();
    m_rs[state] = value;
    return D3D_OK;
}

HRESULT DeviceImpl::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    ++m_stats.stageStateCalls;
    if (stage >= kStages || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
    if (m_tss[stage][type] == value) return D3D_OK;
    // Stage-0 changes alone end the batch, because only stage 0 reaches the fragment shader. Other
    // stages are just stored.
    if (stage == 0) pipelineChanging();
    m_tss[stage][type] = value;
    return D3D_OK;
}

HRESULT DeviceImpl::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    ++m_stats.samplerStateCalls;
    if (sampler >= kSamplers || type >= D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
    if (m_ss[sampler][type] == value) return D3D_OK;
    // Only sampler 0 feeds the drawing pipeline, so only its changes end the batch.
    if (sampler == 0) pipelineChanging();
    m_ss[sampler][type] = value;
    return D3D_OK;
}

HRESULT DeviceImpl::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= kStages) return D3DERR_INVALIDCALL;
    if (m_textures[stage] == texture) return D3D_OK;
    // Only 2D textures can be bound. A refused bind leaves the previous binding untouched.
    if (texture && texture->GetType() != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
    if (stage == 0) pipelineChanging();
    // The new texture is referenced before the old one is released.
    if (texture) texture->AddRef();
    if (m_textures[stage]) m_textures[stage]->Release();
    m_textures[stage] = texture;
    return D3D_OK;
}

HRESULT DeviceImpl::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    ++m_stats.transformCalls;
    // Transform types other than world, view and projection are accepted and ignored.
    if (!matrix) return D3DERR_INVALIDCALL;
    // Only pre-transformed vertices are drawn; the transforms are kept for readers.
    if (state == D3DTS_WORLD) m_world = *matrix;
    else if (state == D3DTS_VIEW) m_view = *matrix;
    else if (state == D3DTS_PROJECTION) m_projection = *matrix;
    return D3D_OK;
}

HRESULT DeviceImpl::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    *matrix = state == D3DTS_WORLD ? m_world : state == D3DTS_VIEW ? m_view : m_projection;
    return D3D_OK;
}

HRESULT DeviceImpl::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    // The sums are taken in 64 bits so a huge X plus Width cannot wrap past the check. For
    // example, 4000000000 + 500000000 would wrap in 32 bits. The viewport must lie inside the
    // current render target.
    if (viewport->X + static_cast<uint64_t>(viewport->Width) > m_target->width() ||
        viewport->Y + static_cast<uint64_t>(viewport->Height) > m_target->height())
        return D3DERR_INVALIDCALL;
    if (std::memcmp(&m_viewport, viewport, sizeof m_viewport) == 0) return D3D_OK;
    pipelineChanging();
    m_viewport = *viewport;
    return D3D_OK;
}

HRESULT DeviceImpl::SetRenderTarget(DWORD index, IDirect3DSurface9* target) {
    if (index != 0 || !target) return D3DERR_INVALIDCALL;
    auto* s = static_cast<SurfaceImpl*>(target);
    // Only the back buffer or a level of a render-target texture can be drawn to; plain surfaces
    // are refused.
    if (s->kind() != SurfaceImpl::Kind::BackBuffer &&
        !(s->kind() == SurfaceImpl::Kind::TextureLevel && s->parent()->isRenderTarget()))
        return D3DERR_INVALIDCALL;
    if (!onDrawingThread()) return D3DERR_INVALIDCALL;
    pipelineChanging();
    s->AddRef();
    // The old target is released only after the new one is referenced.
    m_target->Release();
    m_target = s;
    // As Direct3D 9 does, a new render target resets the viewport to the whole target.
    m_viewport = D3DVIEWPORT9{0, 0, s->width(), s->height(), 0.0f, 1.0f};
    return D3D_OK;
}

HRESULT DeviceImpl::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    if (!onDrawingThread()) return D3DERR_INVALIDCALL;
    // At least one of target, depth or stencil must be asked for, and a non-zero count needs a
    // rect array.
    if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0) return D3DERR_INVALIDCALL;
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    // A lost device accepts the call and does nothing.
    if (m_lost) return D3D_OK;
    processPending();
    // Queued uploads and batched vertices must reach the target before it is cleared, or they
    // would land on top of the cleared area.
    flush();
    PipelineState want = desiredState();
    applyState(want, !m_appliedValid);
    // Clearing ignores the write masks, as Direct3D 9 does.
    m_gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_gl.glDepthMask(GL_TRUE);
    m_gl.glStencilMask(0xFF);
    // A D3DCOLOR packs ARGB with alpha in the top byte. 0x80FF0000 becomes red 1.0, green 0, blue
    // 0 and alpha 128/255 ≈ 0.502.
    m_gl.glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                      (color >> 24) / 255.0f);
    m_gl.glClearDepth(std::clamp(z, 0.0f, 1.0f));
    // Only the low 8 bits of the stencil value are used, since the buffer is 8-bit stencil.
    m_gl.glClearStencil(static_cast<GLint>(stencil & 0xFF));
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER) bits |= GL_DEPTH_BUFFER_BIT;
    if (flags & D3DCLEAR_STENCIL) bits |= GL_STENCIL_BUFFER_BIT;
    // Each rect is clipped to the viewport's scissor box, taken as x, y, width, height. With a box
    // of (0,0,640,480), the rect (600,400)–(700,500) clears a 40×80 area at (600,400), and a rect
    // wholly outside is skipped.
    const int* vp = want.scissor;
    auto clearRect = [&](int x1, int y1, int x2, int y2) {
        x1 = std::max(x1, vp[0]);
        y1 = std::max(y1, vp[1]);
        x2 = std::min(x2, vp[0] + vp[2]);
        y2 = std::min(y2, vp[1] + vp[3]);
        if (x2 <= x1 || y2 <= y1) return;
        m_gl.glScissor(x1, y1, x2 - x1, y2 - y1);
        m_gl.glClear(bits);
    };
    // With no rects, the whole viewport is cleared.
    if (count == 0) {
        clearRect(vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3]);
    } else {
        for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    // Put back what the state shadow says.
    m_applied.colorMask = 0xF;
    m_applied.depthWrite = true;
    m_applied.stencilWriteMask = 0xFF;
    m_applied.scissor[0] = -1;
    return D3D_OK;
}

HRESULT DeviceImpl::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    // Copying a surface onto itself is refused.
    if (!source || !dest || source == dest || !onDrawingThread()) return D3DERR_INVALIDCALL;
    GLuint srcFbo, dstFbo;
    int sw, sh, dw, dh;
    processPending();
    flush();
    if (!targetOf(static_cast<SurfaceImpl*>(source), srcFbo, sw, sh) ||
        !targetOf(static_cast<SurfaceImpl*>(dest), dstFbo, dw, dh))
        return D3DERR_INVALIDCALL;
    RECT s = sourceRect ? *sourceRect : RECT{0, 0, sw, sh};
    RECT d = destRect ? *destRect : RECT{0, 0, dw, dh};
    // Both rectangles must be non-empty and lie inside their surfaces. Sizes may differ, and the
    // blit then scales.
    if (s.left < 0 || s.top < 0 || s.right > sw || s.bottom > sh || s.left >= s.right || s.top >= s.bottom ||
        d.left < 0 || d.top < 0 || d.right > dw || d.bottom > dh || d.left >= d.right || d.top >= d.bottom)
        return D3DERR_INVALIDCALL;
    // On a lost device, valid calls succeed without copying.
    if (m_lost) return D3D_OK;
    // Blits are clipped by the scissor test, so it is switched off for the copy.
    m_gl.glDisable(GL_SCISSOR_TEST);
    m_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, srcFbo);
    m_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dstFbo);
    m_gl.glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, GL_COLOR_BUFFER_BIT,
                           filter >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    m_gl.glEnable(GL_SCISSOR_TEST);
    // Both framebuffer bindings were changed behind the shadow, so it is marked unknown to force a
    // rebind.
    m_applied.framebuffer = kUnknownName;
    return D3D_OK;
}

// The rectangles, override window and dirty region are ignored; the whole back buffer always goes
// to the device window.
HRESULT DeviceImpl::Present(const RECT*, const RECT*, HWND, const void*) {
    if (!onDrawingThread()) return D3DERR_INVALIDCALL;
    if (m_lost) return D3DERR_DEVICELOST;
    processPending();
    flush();
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(m_window->sdl, &ww, &wh);
    int box[4];
    int bw = static_cast<int>(m_backBuffer->width()), bh = static_cast<int>(m_backBuffer->height());
    letterbox(ww, wh, bw, bh, box);
    // Without letterboxing, the picture is stretched over the whole drawable, aspect not kept.
    if (!m_window->letterboxed) box[0] = box[1] = 0, box[2] = ww, box[3] = wh;
    m_gl.glDisable(GL_SCISSOR_TEST);
    m_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // When the box leaves bars, the window is cleared black first so the bars never show old
    // pixels.
    if (box[2] != ww || box[3] != wh) {
        m_gl.glClearColor(0, 0, 0, 1);
        m_gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_gl.glClear(GL_COLOR_BUFFER_BIT);
    }
    m_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_bbFramebuffer);
    // Our row 0 is the top; the window's row 0 is the bottom.
    m_gl.glBlitFramebuffer(0, 0, bw, bh, box[0], box[1] + box[3], box[0] + box[2], box[1], GL_COLOR_BUFFER_BIT,
                           (box[2] == bw && box[3] == bh) ? GL_NEAREST : GL_LINEAR);
    m_gl.glEnable(GL_SCISSOR_TEST);
    m_applied.framebuffer = kUnknownName;
    // The window clear may have changed the colour mask, so the shadow records the all-channels
    // mask it left behind.
    m_applied.colorMask = 0xF;
    SDL_GL_SwapWindow(m_window->sdl);
    return D3D_OK;
}

HRESULT DeviceImpl::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params || !onDrawingThread()) return D3DERR_INVALIDCALL;
    {
        // The lock guards m_defaultPool while its resources are counted.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (ResourceBase* r : m_defaultPool) {
            // The device's own bindings do not keep a resource alive; the reset drops them.
            ULONG bound = 0;
            for (auto* t : m_textures) bound += (t && dynamic_cast<ResourceBase*>(t) == r) ? 1 : 0;
            if (m_stream && static_cast<ResourceBase*>(m_stream) == r) ++bound;
            if (m_target && m_target->kind() == SurfaceImpl::Kind::TextureLevel &&
                static_cast<ResourceBase*>(m_target->parent()) == r)
                ++bound;
            // A resource referenced only by device bindings does not block the reset. Any
            // caller-held reference refuses it, and nothing has changed yet when it does.
            if (r->references() <= bound) continue;
            platform::log("ERROR", "IDirect3DDevice9::Reset: a default-pool resource is still alive: " + r->describe());
            return D3DERR_INVALIDCALL;
        }
    }
    // References the caller holds on the back buffer also keep the device from resetting; the
    // device's own and the render target binding account for two.
    ULONG own = 1 + (m_target == m_backBuffer ? 1 : 0);
    if (m_backBuffer->refCount() > own) {
        platform::log("ERROR", "IDirect3DDevice9::Reset: a default-pool resource is still alive: " +
                                   m_backBuffer->describe());
        return D3DERR_INVALIDCALL;
    }
    // An injected reset result fails the call before anything changes.
    if (FAILED(faults().resetResult)) return faults().resetResult;
    if (params->BackBufferWidth == 0 || params->BackBufferHeight == 0) return D3DERR_INVALIDCALL;
    ensureCurrent();
    // Batched vertices are dropped, not drawn; they belong to state the reset discards.
    m_batch.clear();
    D3DPRESENT_PARAMETERS p = *params;
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
    m_params = p;
    if (!makeBackBuffer(p.BackBufferWidth, p.BackBufferHeight)) return D3DERR_OUTOFVIDEOMEMORY;
    // A refused full screen leaves a working device in a window; the caller is told.
    const bool shown = applyPresentation(p);
    // The stored parameters record the window the device really ended in.
    if (!shown) m_params.Windowed = TRUE;
    SDL_GL_SetSwapInterval(p.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    setDefaultStates();
    m_inScene = false;
    // A successful reset clears the lost flag and leaves the device outside any scene.
    m_lost = false;
    return shown ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT DeviceImpl::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** out, void*) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Textures are capped at 8192 on each side, half the back-buffer limit.
    if (width == 0 || height == 0 || width > 8192 || height > 8192) return D3DERR_INVALIDCALL;
    if (!textureFormatSupported(format, usage)) return D3DERR_INVALIDCALL;
    // Render-target textures must live in the default pool.
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (pool == D3DPOOL_SCRATCH && (usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    *out = new TextureImpl(this, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT DeviceImpl::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** out, void*) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Buffers must be at least one byte and at most 256 MiB (256 << 20 = 268435456 bytes).
    if (length == 0 || length > (256u << 20)) return D3DERR_INVALIDCALL;
    *out = new VertexBufferImpl(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT DeviceImpl::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** out, void*) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // formatBytes returning zero marks a format plain surfaces cannot hold.
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || formatBytes(format) == 0)
        return D3DERR_INVALIDCALL;
    *out = new SurfaceImpl(this, SurfaceImpl::Kind::Plain, nullptr, 0, width, height, format, pool, 0);
    return D3D_OK;
}

bool DeviceImpl::readPixels(IDirect3DSurface9* surface, Image& out) {
    if (!onDrawingThread() || m_lost) return false;
    // A null surface reads the current render target.
    auto* s = surface ? static_cast<SurfaceImpl*>(surface) : m_target;
    processPending();
    flush();
    GLuint fbo;
    int w, h;
    // Surfaces with no framebuffer behind them cannot be read.
    if (!targetOf(s, fbo, w, h)) return false;
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    m_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // Pack alignment 1 makes rows tightly packed at w * 4 bytes, matching the size of the buffer
    // assigned above.
    m_gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_gl.glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, out.pixels.data());
    return true;
}

// ---- glue ----

HRESULT createDevice(IDirect3D9* d3d, const AdapterDesc& adapter, UINT ordinal, D3DDEVTYPE type, HWND window,
                     DWORD, D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** out) {
    // The device object is created first and fails in init. On failure it is released, not
    // deleted, and *out is written only on success.
    auto* device = new DeviceImpl(d3d, adapter, ordinal, type, window);
    HRESULT hr = device->init(*params);
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    *out = device;
    return D3D_OK;
}

// The dynamic_cast gives null for any device not made here. The wrappers below then do nothing or
// return empty defaults.
DeviceImpl* asDeviceImpl(IDirect3DDevice9* device) { return dynamic_cast<DeviceImpl*>(device); }
// These thin forwards let other parts of the platform call device members without seeing
// DeviceImpl.
void deviceTrack(DeviceImpl* d, ResourceBase* r, bool defaultPool) { d->track(r, defaultPool); }
void deviceForget(DeviceImpl* d, ResourceBase* r) { d->forget(r); }
void deviceQueueUpload(DeviceImpl* d, QueuedTexture* t) { d->queueUpload(t); }
void deviceRetireTexture(DeviceImpl* d, QueuedTexture* t) { d->retireTexture(t); }
void deviceAddRef(DeviceImpl* d) { d->AddRef(); }
void deviceRelease(DeviceImpl* d) { d->Release(); }
IDirect3DDevice9* deviceInterface(DeviceImpl* d) { return d; }

void setDeviceLost(IDirect3DDevice9* device, bool lost) {
    if (DeviceImpl* d = asDeviceImpl(device)) d->setLost(lost);
}

DeviceCursor deviceCursor(IDirect3DDevice9* device) {
    DeviceImpl* d = asDeviceImpl(device);
    return d ? d->deviceCursor() : DeviceCursor{};
}

DeviceStats deviceStats(IDirect3DDevice9* device) {
    DeviceImpl* d = asDeviceImpl(device);
    return d ? d->stats() : DeviceStats{};
}

void resetStats(IDirect3DDevice9* device) {
    // Assigning a default DeviceStats zeroes every counter through the reference stats() returns.
    if (DeviceImpl* d = asDeviceImpl(device)) d->stats() = DeviceStats{};
}

bool readRenderTarget(IDirect3DDevice9* device, IDirect3DSurface9* surface, Image& out) {
    DeviceImpl* d = asDeviceImpl(device);
    // A device not made here reads nothing and returns false.
    return d && d->readPixels(surface, out);
}

}  // namespace platform::gfx
