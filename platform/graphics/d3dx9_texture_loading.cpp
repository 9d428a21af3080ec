/*
 * Builds Direct3D 9 textures and cube textures from image files held in memory, and reports a
 * file's header. Each create call decodes the whole file on the CPU and settles size, level count
 * and format from the caller's values or the file's. It then creates the texture and prepares
 * every level's pixels in the texture's format before touching it. facePixels walks the levels,
 * taking a file level whose size matches and halving an A8R8G8B8 copy otherwise, while levelPixels
 * converts and scales each level through a scratch surface. Only then are the levels locked,
 * filled and unlocked; any failure after creation releases the texture and leaves the out pointer
 * null.
 */
#include "platform/graphics/d3dx9_texture_loading.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/graphics/internal/gl_device.h"
#include "platform/image/image.h"

namespace img = platform::image;

namespace {

// The texture format a file's pixels go into when the caller leaves it to the file.
D3DFORMAT deviceFormatFor(D3DFORMAT f) {
    // A non-zero byte size means the device stores the format as is; any other is widened: R8G8B8
    // gains an unused alpha byte as X8R8G8B8, everything else becomes A8R8G8B8.
    if (platform::gfx::formatBytes(f) != 0) return f;
    return f == D3DFMT_R8G8B8 ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8;
}

// Counts levels down to 1 along the longer side: for 256x64 the side runs 256, 128, ..., 2, adding
// eight to the starting one, so nine levels.
UINT fullChain(UINT w, UINT h) {
    UINT n = 1;
    for (UINT side = std::max(w, h); side > 1; side >>= 1) ++n;
    return n;
}

// Any of these asks for the file's own size instead of a scaled one.
bool isDefaultSize(UINT v) { return v == 0 || v == D3DX_DEFAULT || v == D3DX_DEFAULT_NONPOW2 || v == D3DX_FROM_FILE; }

// A request is capped at the full chain, so 20 for a 256x64 texture gives 9; D3DX_FROM_FILE takes
// the file's count, at least 1, under the same cap.
UINT levelCount(UINT requested, UINT fromFile, UINT w, UINT h) {
    UINT chain = fullChain(w, h);
    if (requested == 0 || requested == D3DX_DEFAULT) return chain;
    if (requested == D3DX_FROM_FILE) return std::min(std::max(1u, fromFile), chain);
    return std::min(requested, chain);
}

// Fields pass through casts, so the image library's numbering of formats, resource types and file
// formats must match Direct3D's; a null destination is ignored.
void fillInfo(const img::ImageInfo& in, D3DXIMAGE_INFO* out) {
    if (!out) return;
    out->Width = in.width;
    out->Height = in.height;
    out->Depth = in.depth;
    out->MipLevels = in.mipLevels;
    out->Format = static_cast<D3DFORMAT>(in.format);
    out->ResourceType = static_cast<D3DRESOURCETYPE>(in.resourceType);
    out->ImageFileFormat = static_cast<D3DXIMAGE_FILEFORMAT>(in.fileFormat);
}

// False for a memory format the converter does not know.
bool toArgbLevel(const img::Level& level, img::Format format, img::Level& out) {
    // Already A8R8G8B8: the level is copied whole without conversion.
    if (format == img::FMT_A8R8G8B8) {
        out = level;
        return true;
    }
    out.width = level.width;
    out.height = level.height;
    // Four bytes a pixel in packed rows, sized before toArgb writes into it.
    out.bytes.resize(static_cast<size_t>(level.width) * level.height * 4);
    return img::toArgb(format, level.bytes.data(), static_cast<size_t>(level.width) * level.height, out.bytes.data());
}

// The pixels of one target level in the target format, packed rows. Conversion and scaling go
// through a scratch surface so the texture's own levels are written only once, all together.
bool levelPixels(IDirect3DDevice9* device, const img::Level& source, img::Format sourceFormat, UINT width,
                 UINT height, D3DFORMAT target, DWORD filter, std::vector<uint8_t>& out) {
    // Same format and size: the file's bytes are already what the texture takes.
    if (static_cast<uint32_t>(target) == static_cast<uint32_t>(sourceFormat) && source.width == width &&
        source.height == height) {
        out = source.bytes;
        return true;
    }
    img::Level argb;
    if (!toArgbLevel(source, sourceFormat, argb)) return false;
    // A8R8G8B8 at the same size needs no scratch surface once converted.
    if (target == D3DFMT_A8R8G8B8 && argb.width == width && argb.height == height) {
        out = std::move(argb.bytes);
        return true;
    }
    IDirect3DSurface9* scratch = nullptr;
    // The scratch surface has the target size and format, so the load below both converts and
    // scales with the caller's filter.
    if (FAILED(device->CreateOffscreenPlainSurface(width, height, target, D3DPOOL_SCRATCH, &scratch, nullptr)))
        return false;
    // The source rectangle covers the whole converted level, whose pitch is width times four
    // because toArgbLevel packs rows.
    RECT rect{0, 0, static_cast<LONG>(argb.width), static_cast<LONG>(argb.height)};
    HRESULT hr = D3DXLoadSurfaceFromMemory(scratch, nullptr, nullptr, argb.bytes.data(), D3DFMT_A8R8G8B8,
                                           argb.width * 4, nullptr, &rect, filter, 0);
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(hr) && SUCCEEDED(scratch->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        // The surface's pitch may exceed the packed row, so rows are copied one at a time to drop
        // any padding.
        size_t row = static_cast<size_t>(width) * platform::gfx::formatBytes(target);
        out.resize(row * height);
        for (UINT y = 0; y < height; ++y)
            std::memcpy(out.data() + y * row, static_cast<const uint8_t*>(locked.pBits) + y * size_t(locked.Pitch), row);
        scratch->UnlockRect();
    } else {
        // A failed lock fails the call even when the load itself succeeded.
        hr = D3DERR_INVALIDCALL;
    }
    // Released on every path once created, success or not.
    scratch->Release();
    return SUCCEEDED(hr);
}

// Every level of one face: the file's own where its size fits, else halved from the level above.
bool facePixels(IDirect3DDevice9* device, const img::Image& image, uint32_t face, UINT width, UINT height,
                UINT levels, D3DFORMAT target, DWORD filter, std::vector<std::vector<uint8_t>>& out) {
    out.assign(levels, {});
    img::Level previous;  // the previous target level as A8R8G8B8, for generated levels
    for (UINT l = 0; l < levels; ++l) {
        // Each level halves both sides, never below 1: at 256x64, level 7 is 2x1 and level 8 is
        // 1x1.
        UINT w = std::max(1u, width >> l), h = std::max(1u, height >> l);
        // A file level is used only where its size equals the target level's exactly, so a scaled
        // texture takes just level 0 from the file and generates the rest.
        bool fromFile = l < image.levels && image.surface(face, l).width == w && image.surface(face, l).height == h;
        if (l == 0 || fromFile) {
            // Level 0 always comes from the file, scaled to the requested size if they differ.
            const img::Level& src = l < image.levels ? image.surface(face, l) : image.surface(face, 0);
            if (!levelPixels(device, src, image.pixelFormat, w, h, target, filter, out[l])) return false;
            // The A8R8G8B8 copy is kept only when a further level may be generated from it.
            if (l + 1 < levels) {
                if (!toArgbLevel(src, image.pixelFormat, previous)) return false;
                if (previous.width != w || previous.height != h) {
                    // A scaled level 0: halve from what the texture holds, read back as A8R8G8B8.
                    std::vector<uint8_t> argb;
                    if (!levelPixels(device, src, image.pixelFormat, w, h, D3DFMT_A8R8G8B8, filter, argb)) return false;
                    previous = img::Level{w, h, std::move(argb)};
                }
            }
        } else {
            // Box-halves the last level kept, so generated levels chain from each other and from
            // the most recent file level.
            previous = img::halveArgb(previous);
            if (!levelPixels(device, previous, img::FMT_A8R8G8B8, w, h, target, filter, out[l])) return false;
        }
    }
    return true;
}

HRESULT decodeFile(const void* data, UINT size, img::Image& image) {
    // Null or empty input is a bad call; bytes that do not decode are bad data.
    if (!data || size == 0) return D3DERR_INVALIDCALL;
    img::Result r = img::decode(static_cast<const uint8_t*>(data), size, image);
    return r == img::Result::Ok ? D3D_OK : D3DXERR_INVALIDDATA;
}

// The requested format passes through deviceFormatFor as the file's does, so one the device has no
// byte size for is widened the same way.
D3DFORMAT chooseFormat(D3DFORMAT requested, const img::Image& image) {
    if (requested == D3DFMT_UNKNOWN || requested == D3DFMT_FROM_FILE)
        return deviceFormatFor(static_cast<D3DFORMAT>(image.info.format));
    return deviceFormatFor(requested);
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
    // Only the header is parsed; the pixels are not decoded.
    if (!data || size == 0 || !info) return D3DERR_INVALIDCALL;
    img::ImageInfo read;
    if (!img::readInfo(static_cast<const uint8_t*>(data), size, read)) return D3DXERR_INVALIDDATA;
    fillInfo(read, info);
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD, D3DCOLOR, D3DXIMAGE_INFO* sourceInfo,
                                            PALETTEENTRY*, IDirect3DTexture9** texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    img::Image image;
    HRESULT hr = decodeFile(data, dataSize, image);
    if (FAILED(hr)) return hr;
    // Sizes the caller gives scale the image; otherwise the file's are used.
    UINT w = isDefaultSize(width) ? image.info.width : width;
    UINT h = isDefaultSize(height) ? image.info.height : height;
    UINT levels = levelCount(mipLevels, image.levels, w, h);
    D3DFORMAT target = chooseFormat(format, image);
    IDirect3DTexture9* made = nullptr;
    hr = device->CreateTexture(w, h, levels, usage, target, pool, &made, nullptr);
    if (FAILED(hr)) return hr;
    // The device settles the final level count, so pixels are prepared for what it made rather
    // than what was asked.
    levels = made->GetLevelCount();
    std::vector<std::vector<uint8_t>> pixels;
    // Only face 0 is read here, so a file with several faces gives its first.
    if (!facePixels(device, image, 0, w, h, levels, target, filter, pixels)) {
        made->Release();
        return D3DERR_INVALIDCALL;
    }
    // Every level is written before any is unlocked: an unlock hands the texture to the upload.
    std::vector<D3DLOCKED_RECT> locked(levels);
    // Counts the levels actually locked so only those are unlocked if a lock fails midway.
    UINT lockedCount = 0;
    for (; lockedCount < levels; ++lockedCount)
        if (FAILED(made->LockRect(lockedCount, &locked[lockedCount], nullptr, 0))) break;
    bool ok = lockedCount == levels;
    if (ok) {
        for (UINT l = 0; l < levels; ++l) {
            UINT lh = std::max(1u, h >> l);
            // Prepared pixels are packed, so size over height is one row's bytes; each row lands
            // at the texture's pitch.
            size_t row = pixels[l].size() / lh;
            for (UINT y = 0; y < lh; ++y)
                std::memcpy(static_cast<uint8_t*>(locked[l].pBits) + y * size_t(locked[l].Pitch),
                            pixels[l].data() + y * row, row);
        }
    }
    for (UINT l = 0; l < lockedCount; ++l) made->UnlockRect(l);
    if (!ok) {
        made->Release();
        return D3DERR_INVALIDCALL;
    }
    // The source info is written only on success.
    fillInfo(image.info, sourceInfo);
    *texture = made;
    return D3D_OK;
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize, UINT edge,
                                                UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                DWORD filter, DWORD, D3DCOLOR, D3DXIMAGE_INFO* sourceInfo,
                                                PALETTEENTRY*, IDirect3DCubeTexture9** texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    img::Image image;
    HRESULT hr = decodeFile(data, dataSize, image);
    if (FAILED(hr)) return hr;
    // A file without exactly the cube's face count, such as a plain picture, is refused before any
    // texture is made.
    if (image.faces != platform::gfx::CubeTextureImpl::kFaces) return D3DXERR_INVALIDDATA;
    // A cube is square: the default edge takes the file's width.
    UINT side = isDefaultSize(edge) ? image.info.width : edge;
    UINT levels = levelCount(mipLevels, image.levels, side, side);
    D3DFORMAT target = chooseFormat(format, image);
    IDirect3DCubeTexture9* cube = nullptr;
    hr = platform::gfx::createCubeTexture(device, side, levels, usage, target, pool, &cube);
    if (FAILED(hr)) return hr;
    // Again the created cube's own level count is used.
    levels = cube->GetLevelCount();
    // All six faces are prepared before any lock, so a failing face leaves nothing written.
    std::vector<std::vector<uint8_t>> pixels[platform::gfx::CubeTextureImpl::kFaces];
    for (uint32_t face = 0; face < platform::gfx::CubeTextureImpl::kFaces; ++face) {
        if (!facePixels(device, image, face, side, side, levels, target, filter, pixels[face])) {
            cube->Release();
            return D3DERR_INVALIDCALL;
        }
    }
    // Every face and level is written before any is unlocked, so the cube map is uploaded once.
    std::vector<std::pair<D3DCUBEMAP_FACES, UINT>> locked;
    bool ok = true;
    for (uint32_t face = 0; ok && face < platform::gfx::CubeTextureImpl::kFaces; ++face) {
        for (UINT l = 0; ok && l < levels; ++l) {
            auto f = static_cast<D3DCUBEMAP_FACES>(face);
            D3DLOCKED_RECT rect{};
            // Each level is copied as one block, which needs the prepared size to equal pitch
            // times side; a mismatch stops the loop and only what was locked is unlocked.
            ok = SUCCEEDED(cube->LockRect(f, l, &rect, nullptr, 0)) &&
                 pixels[face][l].size() == static_cast<size_t>(rect.Pitch) * std::max(1u, side >> l);
            if (!ok) break;
            // Recorded only after a successful lock, so the unlock loop touches exactly those.
            locked.emplace_back(f, l);
            std::memcpy(rect.pBits, pixels[face][l].data(), pixels[face][l].size());
        }
    }
    for (const auto& [f, l] : locked) cube->UnlockRect(f, l);
    if (!ok) {
        cube->Release();
        return D3DERR_INVALIDCALL;
    }
    fillInfo(image.info, sourceInfo);
    *texture = cube;
    return D3D_OK;
}
