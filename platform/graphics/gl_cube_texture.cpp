// Cube textures: six faces of levels recorded on any thread, their GL cube map made and filled on
// the drawing thread through the same upload list as 2D textures.
#include <algorithm>
#include <sstream>

#include "platform/graphics/internal/gl_device_impl.h"

namespace platform::gfx {

CubeTextureImpl::CubeTextureImpl(DeviceImpl* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                 D3DPOOL pool)
    : m_device(device), m_usage(usage), m_format(format), m_pool(pool) {
    // The full chain halves the edge to 1, so an edge of 128 gives eight levels; a count of 0
    // takes the whole chain and larger counts are capped to it.
    UINT chain = 1;
    for (UINT side = edge; side > 1; side >>= 1) ++chain;
    UINT count = levels == 0 ? chain : std::min(levels, chain);
    for (UINT l = 0; l < count; ++l) {
        UINT side = std::max(1u, edge >> l);
        m_sides.push_back(side);
        // Buffers go level by level, six faces each, zero-filled and packed at side times the
        // format's byte size.
        for (int f = 0; f < kFaces; ++f) m_bits.emplace_back(static_cast<size_t>(side) * side * formatBytes(format), 0);
    }
    // One lock flag per face-and-level buffer.
    m_locked.assign(m_bits.size(), false);
    // The texture holds a device reference until its last Release; the tracker is told whether it
    // lives in the default pool.
    deviceAddRef(m_device);
    deviceTrack(m_device, this, pool == D3DPOOL_DEFAULT);
    // Queued by the first unlock, as 2D textures are: the loader fills the faces first.
}

CubeTextureImpl::~CubeTextureImpl() = default;

ULONG CubeTextureImpl::AddRef() { return ++m_refs; }

ULONG CubeTextureImpl::Release() {
    ULONG left = --m_refs;
    if (left == 0) {
        // The device pointer is copied first because the member is gone after delete; the device
        // reference is dropped last, once the texture no longer exists.
        DeviceImpl* device = m_device;
        deviceRetireTexture(device, this);
        deviceForget(device, this);
        delete this;
        deviceRelease(device);
    }
    return left;
}

// The returned device is AddRef'd, so the caller must release it.
HRESULT CubeTextureImpl::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = deviceInterface(m_device);
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT CubeTextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    // Every level is square, so width and height share one stored side.
    if (!desc || level >= m_sides.size()) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{m_format, D3DRTYPE_SURFACE, m_usage, m_pool, D3DMULTISAMPLE_NONE, 0, m_sides[level],
                            m_sides[level]};
    return D3D_OK;
}

HRESULT CubeTextureImpl::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                  DWORD) {
    // Only whole-level locks are allowed: any sub-rectangle is refused and the flags are ignored.
    if (!locked || face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= m_sides.size() || rect) return D3DERR_INVALIDCALL;
    size_t at = slot(face, level);
    {
        std::lock_guard<std::mutex> lock(m_cpuMutex);
        // A second lock of the same face and level fails until it is unlocked.
        if (m_locked[at]) return D3DERR_INVALIDCALL;
        m_locked[at] = true;
    }
    // Rows are packed, so the pitch is the side times the format's byte size, and the pointer is
    // the texture's own CPU copy.
    locked->Pitch = static_cast<int>(m_sides[level] * formatBytes(m_format));
    locked->pBits = m_bits[at].data();
    return D3D_OK;
}

HRESULT CubeTextureImpl::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= m_sides.size()) return D3DERR_INVALIDCALL;
    {
        std::lock_guard<std::mutex> lock(m_cpuMutex);
        // Unlocking what is not locked is refused and queues nothing.
        if (!m_locked[slot(face, level)]) return D3DERR_INVALIDCALL;
        m_locked[slot(face, level)] = false;
    }
    // Queued only now, once the face's pixels are complete.
    deviceQueueUpload(m_device, this);
    return D3D_OK;
}

std::string CubeTextureImpl::describe() const {
    std::ostringstream s;
    // Reports level 0's side, or 0 for a cube with no levels.
    s << "cube texture " << (m_sides.empty() ? 0 : m_sides[0]) << " format " << m_format << " usage 0x" << std::hex
      << m_usage << std::dec << " pool " << m_pool;
    return s.str();
}

void CubeTextureImpl::upload(gl::Api& gl) {
    GlFormat f;
    // A format with no GL equivalent leaves the cube without a GL object.
    if (!glFormatOf(m_format, f)) return;
    if (!m_gl) gl.glGenTextures(1, &m_gl);
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, m_gl);
    // The CPU rows are packed, so GL must assume no row padding.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Level range and swizzle are set once, together with the storage.
    if (!m_storageMade) {
        gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
        gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_sides.size()) - 1);
        gl.glTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    }
    // Held while GL reads the pixels, so no lock can begin meanwhile.
    std::lock_guard<std::mutex> lock(m_cpuMutex);
    // While any face is still locked, no pixels are sent: the first upload allocates every level
    // empty and later ones skip their updates, leaving the pixels to an upload queued by a later
    // unlock.
    bool writing = std::find(m_locked.begin(), m_locked.end(), true) != m_locked.end();
    for (UINT l = 0; l < m_sides.size(); ++l) {
        auto side = static_cast<GLsizei>(m_sides[l]);
        for (UINT face = 0; face < kFaces; ++face) {
            // Direct3D's face order (+X, -X, +Y, -Y, +Z, -Z) and its top-first rows are GL's.
            GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
            const std::vector<uint8_t>& bits = m_bits[slot(face, l)];
            const void* data = writing ? nullptr : bits.data();
            // The first upload defines every face and level; later ones only replace their
            // contents.
            if (!m_storageMade)
                gl.glTexImage2D(target, static_cast<GLint>(l), static_cast<GLint>(f.internal), side, side, 0, f.format,
                                f.type, data);
            else if (data)
                gl.glTexSubImage2D(target, static_cast<GLint>(l), 0, 0, side, side, f.format, f.type, data);
        }
    }
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    m_storageMade = true;
}

void CubeTextureImpl::takeGlNames(std::vector<GLuint>& textures, std::vector<GLuint>&) {
    // The GL name passes to the caller for deletion and the storage is marked unmade, so the next
    // upload rebuilds the cube map from the CPU copy.
    if (m_gl) textures.push_back(m_gl);
    m_gl = 0;
    m_storageMade = false;
}

HRESULT createCubeTexture(IDirect3DDevice9* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DCubeTexture9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    DeviceImpl* d = asDeviceImpl(device);
    // Refuses a null or foreign device, an edge of 0 or above kMaxCubeEdge, render-target use, a
    // format without a byte size, or one the texture format check rejects.
    if (!d || edge == 0 || edge > kMaxCubeEdge || (usage & D3DUSAGE_RENDERTARGET) || formatBytes(format) == 0 ||
        !textureFormatSupported(format, usage))
        return D3DERR_INVALIDCALL;
    *out = new CubeTextureImpl(d, edge, levels, usage, format, pool);
    return D3D_OK;
}

bool DeviceImpl::readCubeLevel(IDirect3DCubeTexture9* cube, UINT face, UINT level, Image& out) {
    auto* c = dynamic_cast<CubeTextureImpl*>(cube);
    // Reads only on the drawing thread, on a live device, within range, and once the cube has a GL
    // object.
    if (!c || !onDrawingThread() || m_lost || face >= CubeTextureImpl::kFaces || level >= c->GetLevelCount() ||
        !c->glTexture())
        return false;
    ensureCurrent();
    auto side = static_cast<int>(c->side(level));
    out.width = out.height = side;
    // Always four bytes a pixel: GL returns the level as BGRA bytes, the memory order of A8R8G8B8,
    // whatever the cube's format.
    out.pixels.assign(static_cast<size_t>(side) * side * 4, 0);
    m_gl.glBindTexture(GL_TEXTURE_CUBE_MAP, c->glTexture());
    // Pack alignment 1 matches the tightly sized buffer.
    m_gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_gl.glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, static_cast<GLint>(level), GL_BGRA, GL_UNSIGNED_BYTE,
                       out.pixels.data());
    m_gl.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return true;
}

bool readCubeTexture(IDirect3DDevice9* device, IDirect3DCubeTexture9* cube, UINT face, UINT level, Image& out) {
    DeviceImpl* d = asDeviceImpl(device);
    // A device this layer did not make gives false.
    return d && d->readCubeLevel(cube, face, level, out);
}

}  // namespace platform::gfx
