// Textures, surfaces and vertex buffers: CPU copies recorded on any thread, GL objects made and
// filled on the drawing thread only.
#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/graphics/internal/gl_device.h"
#include "platform/log_sink.h"

namespace platform::gfx {

namespace {

// Only the four 32-bit formats can be render targets.
bool isRenderTargetFormat(D3DFORMAT f) {
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8B8G8R8 || f == D3DFMT_X8B8G8R8;
}

}  // namespace

// Fills in the GL internal format, upload format and type, and a swizzle that makes sampling
// return each Direct3D format's channels. It returns false for formats it cannot map.
bool glFormatOf(D3DFORMAT f, GlFormat& out) {
    const GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    auto set = [&](GLenum i, GLenum fm, GLenum t, const GLint* s) {
        out.internal = i;
        out.format = fm;
        out.type = t;
        std::copy(s, s + 4, out.swizzle);
        return true;
    };
    const GLint opaque[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
    // A8 and L8 are stored in GL's red channel. The swizzle moves it to alpha for A8, or copies it
    // to red, green and blue for L8.
    const GLint alphaOnly[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
    const GLint lum[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    const GLint lumAlpha[4] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
    switch (f) {
        case D3DFMT_A8R8G8B8: return set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, rgba);
        // X formats keep the same upload, but the swizzle forces alpha to 1 whatever the unused
        // byte holds.
        case D3DFMT_X8R8G8B8: return set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, opaque);
        case D3DFMT_A8B8G8R8: return set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        case D3DFMT_X8B8G8R8: return set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, opaque);
        case D3DFMT_A8: return set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, alphaOnly);
        case D3DFMT_L8: return set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, lum);
        case D3DFMT_A8L8: return set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, lumAlpha);
        case D3DFMT_R5G6B5: return set(GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, opaque);
        case D3DFMT_A1R5G5B5: return set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, rgba);
        case D3DFMT_X1R5G5B5: return set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, opaque);
        case D3DFMT_A4R4G4B4: return set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, rgba);
        default: return false;
    }
}

// Bytes per pixel of each format that glFormatOf maps. Other formats give 0.
UINT formatBytes(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8: return 4;
        case D3DFMT_A8L8:
        case D3DFMT_R5G6B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A4R4G4B4: return 2;
        case D3DFMT_A8:
        case D3DFMT_L8: return 1;
        default: return 0;
    }
}

bool textureFormatSupported(D3DFORMAT format, DWORD usage) {
    GlFormat g;
    if (!glFormatOf(format, g)) return false;
    return !(usage & D3DUSAGE_RENDERTARGET) || isRenderTargetFormat(format);
}

// ---- surfaces ----

SurfaceImpl::SurfaceImpl(DeviceImpl* device, Kind kind, TextureImpl* parent, UINT level, UINT width, UINT height,
                         D3DFORMAT format, D3DPOOL pool, DWORD usage)
    : m_device(device), m_kind(kind), m_parent(parent), m_level(level), m_width(width), m_height(height),
      m_format(format), m_pool(pool), m_usage(usage) {
    // Only plain surfaces own pixels and reference the device. A texture level uses its parent's
    // level storage, and the back buffer has no bits here.
    if (kind == Kind::Plain) {
        m_bits.assign(static_cast<size_t>(width) * height * formatBytes(format), 0);
        deviceAddRef(m_device);
        deviceTrack(m_device, this, pool == D3DPOOL_DEFAULT);
    }
}

SurfaceImpl::~SurfaceImpl() = default;

ULONG SurfaceImpl::AddRef() {
    // Each level's count is its texture's, so a surface got from GetSurfaceLevel keeps the texture
    // alive.
    if (m_kind == Kind::TextureLevel) return m_parent->AddRef();
    return ++m_refs;
}

ULONG SurfaceImpl::Release() {
    if (m_kind == Kind::TextureLevel) return m_parent->Release();
    ULONG left = --m_refs;
    if (left == 0) {
        // The back buffer belongs to its device, which holds the first reference.
        if (m_kind == Kind::Plain) {
            DeviceImpl* device = m_device;
            deviceForget(device, this);
            delete this;
            deviceRelease(device);
        }
    }
    return left;
}

HRESULT SurfaceImpl::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = deviceInterface(m_device);
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT SurfaceImpl::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{m_format, D3DRTYPE_SURFACE, m_usage, m_pool, D3DMULTISAMPLE_NONE, 0, m_width, m_height};
    return D3D_OK;
}

uint8_t* SurfaceImpl::bits() {
    // An empty store gives null, which callers such as LockRect treat as a surface with no pixels.
    if (m_kind == Kind::Plain) return m_bits.empty() ? nullptr : m_bits.data();
    if (m_kind == Kind::TextureLevel) {
        auto& lv = m_parent->levels()[m_level];
        return lv.bits.empty() ? nullptr : lv.bits.data();
    }
    return nullptr;
}

HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (m_kind == Kind::TextureLevel) return m_parent->LockRect(m_level, locked, rect, flags);
    uint8_t* data = bits();
    // Only one lock at a time: a second lock before UnlockRect fails.
    if (!locked || !data || m_locked) return D3DERR_INVALIDCALL;
    UINT bpp = formatBytes(m_format);
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(m_width) || rect->bottom > LONG(m_height) ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        // For example, a rect at top 2, left 3 in a 4-byte format with pitch 256 starts at 2 * 256
        // + 3 * 4 = 524 bytes.
        offset = static_cast<size_t>(rect->top) * pitch() + static_cast<size_t>(rect->left) * bpp;
    }
    locked->Pitch = static_cast<int>(pitch());
    locked->pBits = data + offset;
    m_locked = true;
    return D3D_OK;
}

HRESULT SurfaceImpl::UnlockRect() {
    if (m_kind == Kind::TextureLevel) return m_parent->UnlockRect(m_level);
    if (!m_locked) return D3DERR_INVALIDCALL;
    m_locked = false;
    return D3D_OK;
}

// Changes only the recorded size and format. Pixel storage is left as it is.
void SurfaceImpl::resize(UINT width, UINT height, D3DFORMAT format) {
    m_width = width;
    m_height = height;
    m_format = format;
}

std::string SurfaceImpl::describe() const {
    std::ostringstream s;
    s << (m_kind == Kind::BackBuffer ? "back buffer " : "surface ") << m_width << "x" << m_height << " format "
      << m_format << " pool " << m_pool;
    return s.str();
}

// ---- textures ----

TextureImpl::TextureImpl(DeviceImpl* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool)
    : m_device(device), m_usage(usage), m_format(format), m_pool(pool) {
    UINT w = width, h = height;
    UINT chain = 1;
    // The chain counts halvings of the larger side down to 1. For 256x64 it runs 256, 128, and so
    // on to 1, which is 9 levels.
    for (UINT a = std::max(w, h); a > 1; a >>= 1) ++chain;
    // 0 asks for the whole chain; more levels than the chain holds (D3DX_DEFAULT among them) would
    // only repeat 1x1 levels, so the chain is the most a texture gets.
    UINT count = levels == 0 ? chain : std::min(levels, chain);
    // A render target has one level and no CPU pixels, so LockRect and UnlockRect refuse it.
    if (isRenderTarget()) count = 1;
    for (UINT i = 0; i < count; ++i) {
        Level lv{w, h, {}};
        if (!isRenderTarget()) lv.bits.assign(static_cast<size_t>(w) * h * formatBytes(format), 0);
        m_levels.push_back(std::move(lv));
        m_surfaces.push_back(new SurfaceImpl(device, SurfaceImpl::Kind::TextureLevel, this, i, w, h, format, pool,
                                             usage));
        // Each side halves but never goes below 1. The 64 side of a 256x64 texture reaches 1 at
        // level 6 and stays there.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    m_levelLocked.assign(m_levels.size(), false);
    deviceAddRef(m_device);
    deviceTrack(m_device, this, pool == D3DPOOL_DEFAULT);
    // Nothing is queued yet: a loader fills the texture next, and the upload follows its unlock,
    // so the drawing thread never reads the pixels while the loader writes them. A texture drawn
    // before any unlock is made on the spot (see appendDraw).
}

TextureImpl::~TextureImpl() {
    // Level surfaces are deleted only here; their own Release forwards to the texture.
    for (SurfaceImpl* s : m_surfaces) delete s;
}

ULONG TextureImpl::AddRef() { return ++m_refs; }

ULONG TextureImpl::Release() {
    ULONG left = --m_refs;
    if (left == 0) {
        DeviceImpl* device = m_device;
        // The texture is retired before it is deleted, while its GL names are still readable.
        deviceRetireTexture(device, this);
        deviceForget(device, this);
        delete this;
        deviceRelease(device);
    }
    return left;
}

HRESULT TextureImpl::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = deviceInterface(m_device);
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT TextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= m_levels.size()) return D3DERR_INVALIDCALL;
    return m_surfaces[level]->GetDesc(desc);
}

HRESULT TextureImpl::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (!surface || level >= m_levels.size()) return D3DERR_INVALIDCALL;
    *surface = m_surfaces[level];
    AddRef();
    return D3D_OK;
}

HRESULT TextureImpl::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    if (!locked || level >= m_levels.size() || isRenderTarget()) return D3DERR_INVALIDCALL;
    Level& lv = m_levels[level];
    UINT bpp = formatBytes(m_format);
    size_t pitch = static_cast<size_t>(lv.width) * bpp;
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(lv.width) || rect->bottom > LONG(lv.height) ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        offset = static_cast<size_t>(rect->top) * pitch + static_cast<size_t>(rect->left) * bpp;
    }
    {
        std::lock_guard<std::mutex> lock(m_cpuMutex);
        // The locked flags are checked and set under m_cpuMutex, which upload also holds while it
        // reads them on the drawing thread.
        if (m_levelLocked[level]) return D3DERR_INVALIDCALL;
        m_levelLocked[level] = true;
    }
    locked->Pitch = static_cast<int>(pitch);
    locked->pBits = lv.bits.data() + offset;
    return D3D_OK;
}

HRESULT TextureImpl::UnlockRect(UINT level) {
    if (level >= m_levels.size() || isRenderTarget()) return D3DERR_INVALIDCALL;
    {
        std::lock_guard<std::mutex> lock(m_cpuMutex);
        if (!m_levelLocked[level]) return D3DERR_INVALIDCALL;
        m_levelLocked[level] = false;
    }
    // Queued only now, once the pixels are complete.
    markDirty();
    return D3D_OK;
}

void TextureImpl::markDirty() { deviceQueueUpload(m_device, this); }

std::string TextureImpl::describe() const {
    std::ostringstream s;
    s << "texture " << (m_levels.empty() ? 0 : m_levels[0].width) << "x" << (m_levels.empty() ? 0 : m_levels[0].height)
      << " format " << m_format << " usage 0x" << std::hex << m_usage << std::dec << " pool " << m_pool;
    return s.str();
}

// Sends the CPU levels to GL. The first call allocates every level with glTexImage2D, and later
// calls replace only the levels that have data.
void TextureImpl::upload(gl::Api& gl) {
    GlFormat f;
    if (!glFormatOf(m_format, f)) return;
    if (!m_gl) gl.glGenTextures(1, &m_gl);
    gl.glBindTexture(GL_TEXTURE_2D, m_gl);
    // Rows are tightly packed at width times bytes per pixel. An L8 row 3 wide is 3 bytes, which
    // the default 4-byte alignment would misread.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!m_storageMade) {
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // The maximum level is the level count minus one, so GL treats the chain as complete at
        // the levels this texture has.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_levels.size()) - 1);
        gl.glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    }
    // Held while GL reads the pixels, so no lock can begin meanwhile.
    std::lock_guard<std::mutex> lock(m_cpuMutex);
    // While any level is locked by a writer, no pixels are read. The first call then only
    // allocates storage, and later calls send nothing.
    bool writing = std::find(m_levelLocked.begin(), m_levelLocked.end(), true) != m_levelLocked.end();
    for (size_t i = 0; i < m_levels.size(); ++i) {
        const Level& lv = m_levels[i];
        const void* data = (lv.bits.empty() || writing) ? nullptr : lv.bits.data();
        auto w = static_cast<GLsizei>(lv.width), h = static_cast<GLsizei>(lv.height);
        if (!m_storageMade)
            gl.glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(f.internal), w, h, 0, f.format,
                            f.type, data);
        else if (data)
            gl.glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, w, h, f.format, f.type, data);
    }
    m_storageMade = true;
}

bool TextureImpl::ensureFramebuffer(gl::Api& gl, GLuint depthStencil) {
    if (m_fbo) return true;
    // The colour attachment needs the texture's storage to exist, so it is made first if needed.
    if (!m_storageMade) upload(gl);
    gl.glGenFramebuffers(1, &m_fbo);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    // Level 0 is attached, the only level a render target has.
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_gl, 0);
    if (depthStencil)
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        platform::log("ERROR", "IDirect3DDevice9::SetRenderTarget: incomplete framebuffer for " + describe());
        return false;
    }
    return true;
}

void TextureImpl::takeGlNames(std::vector<GLuint>& textures, std::vector<GLuint>& framebuffers) {
    if (m_gl) textures.push_back(m_gl);
    if (m_fbo) framebuffers.push_back(m_fbo);
    // Zeroing the names means a later upload makes a new GL texture, and a later ensureFramebuffer
    // makes a new framebuffer.
    m_gl = m_fbo = 0;
}

// ---- vertex buffers ----

VertexBufferImpl::VertexBufferImpl(DeviceImpl* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : m_device(device), m_usage(usage), m_fvf(fvf), m_pool(pool), m_bytes(length, 0) {
    deviceAddRef(m_device);
    deviceTrack(m_device, this, pool == D3DPOOL_DEFAULT);
}

VertexBufferImpl::~VertexBufferImpl() = default;

ULONG VertexBufferImpl::AddRef() { return ++m_refs; }

ULONG VertexBufferImpl::Release() {
    ULONG left = --m_refs;
    if (left == 0) {
        DeviceImpl* device = m_device;
        deviceForget(device, this);
        delete this;
        deviceRelease(device);
    }
    return left;
}

HRESULT VertexBufferImpl::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = deviceInterface(m_device);
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT VertexBufferImpl::Lock(UINT offset, UINT size, void** data, DWORD) {
    if (!data || offset > m_bytes.size()) return D3DERR_INVALIDCALL;
    // A size of 0 locks to the end. For example, with 1000 bytes, offset 900 and size 200 is
    // refused.
    if (size != 0 && size > m_bytes.size() - offset) return D3DERR_INVALIDCALL;
    *data = m_bytes.data() + offset;
    return D3D_OK;
}

// Draws read m_bytes directly through bytes(), so unlocking has nothing to send.
HRESULT VertexBufferImpl::Unlock() { return D3D_OK; }

HRESULT VertexBufferImpl::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = D3DVERTEXBUFFER_DESC{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, m_usage, m_pool,
                                 static_cast<UINT>(m_bytes.size()), m_fvf};
    return D3D_OK;
}

std::string VertexBufferImpl::describe() const {
    std::ostringstream s;
    s << "vertex buffer " << m_bytes.size() << " bytes fvf 0x" << std::hex << m_fvf << std::dec << " pool " << m_pool;
    return s.str();
}

}  // namespace platform::gfx
