/*
 * Opens a file through the platform mapping layer and hands out views of it, each mapped on its
 * own from its offset rounded down to the mapping granularity and recorded in m_views under the
 * pointer given out. Every public method takes m_lock; setMappingSize and unmapAll expect it
 * already held. CachedView sits on top of MappedFile: it keeps one view per asked range of a file
 * stored inside the mapping and unmaps them together on release.
 */
#include "vfs/mapped_file.h"

#include "vfs/file.h"

namespace VFS {

namespace {

// Sizes and offsets are 32-bit: files of 4 GiB or more are not mapped.
constexpr uint64_t kSizeLimit = uint64_t(1) << 32;

// Unknown modes fall to Read here, but open refuses them before this is reached.
platform::FileMapping::Access accessOf(int mode) {
    switch (mode) {
        case MappedFile::kReadWrite: return platform::FileMapping::Access::ReadWrite;
        case MappedFile::kCreate: return platform::FileMapping::Access::Create;
        default: return platform::FileMapping::Access::Read;
    }
}

}  // namespace

MappedFile::~MappedFile() { close(); }

uint32_t MappedFile::allocationGranularity() { return platform::mappingGranularity(); }

bool MappedFile::open(const std::string& path, int mode, uint32_t size) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Views of the previous file are unmapped before its handle closes, so no recorded view
    // outlives the mapping it came from.
    unmapAll();
    m_file.close();
    m_size = 0;
    m_error = false;
    const bool known = mode == kRead || mode == kReadWrite || mode == kCreate;
    // A new file has no size of its own to take.
    if (!known || (mode == kCreate && size == 0) || !m_file.open(path, accessOf(mode)) || !setMappingSize(size)) {
        m_file.close();
        m_error = true;
        return false;
    }
    return true;
}

bool MappedFile::setMappingSize(uint32_t size) {
    const auto fileSize = m_file.fileSize();
    // No size from the system, or 4 GiB or more, fails: sizes and offsets are kept in 32 bits.
    if (!fileSize || *fileSize >= kSizeLimit) return false;
    // Size 0 takes the file's own: a 100-byte file maps 100 bytes; asking 200 on a read-only file
    // fails below.
    if (size == 0) size = static_cast<uint32_t>(*fileSize);
    // A read-only mapping cannot reach past the file's end; a writable one grows the file.
    if (size > *fileSize && !(m_file.isWritable() && m_file.growTo(size))) return false;
    m_size = size;
    return true;
}

void MappedFile::unmapAll() {
    for (auto& [pointer, view] : m_views) platform::FileMapping::unmapView(view.base, view.span);
    m_views.clear();
}

void MappedFile::close() {
    std::lock_guard<std::mutex> lock(m_lock);
    unmapAll();
    m_file.close();
    m_size = 0;
}

bool MappedFile::isOpen() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_file.isOpen();
}

bool MappedFile::hasError() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_error;
}

uint32_t MappedFile::size() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_size;
}

uint8_t* MappedFile::mapView(uint32_t offset, uint32_t length) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_file.isOpen() || !File::rangeInside(offset, length, m_size)) return nullptr;
    // Length 0 is resolved only after the range check, to the bytes left: offset 30 in 100 bytes
    // gives 70.
    if (length == 0) length = m_size - offset;
    // The view must start on a granularity boundary: with 4096, offset 10000 gives lead 1808, a
    // mapping of 2308 bytes from 8192, and the pointer base + 1808.
    const uint32_t lead = offset % platform::mappingGranularity();
    const size_t span = size_t(lead) + length;
    auto* base = static_cast<uint8_t*>(m_file.mapView(offset - lead, span));
    if (!base) return nullptr;
    uint8_t* view = base + lead;
    // Keyed by the pointer handed out, so unmapView and viewLength find the true base and span
    // from it.
    m_views[view] = View{base, span, length};
    return view;
}

void MappedFile::unmapView(const void* view) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_views.find(static_cast<const uint8_t*>(view));
    if (it == m_views.end()) return;
    platform::FileMapping::unmapView(it->second.base, it->second.span);
    m_views.erase(it);
}

uint32_t MappedFile::viewLength(const void* view) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_views.find(static_cast<const uint8_t*>(view));
    return it == m_views.end() ? 0 : it->second.length;
}

bool MappedFile::resize(uint32_t size) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Views are dropped first, as they point into the mapping about to change; m_size stays 0 if
    // resizing fails.
    unmapAll();
    m_size = 0;
    if (m_file.isOpen() && setMappingSize(size)) return true;
    m_file.close();
    m_error = true;
    return false;
}

const uint8_t* CachedView::map(MappedFile& mapped, uint32_t base, uint32_t size, uint32_t offset,
                               uint32_t length) {
    // Entries match on length as asked, so map(0, 0) and map(0, size) are two separate views of
    // the same bytes.
    for (const Entry& entry : m_views)
        if (entry.offset == offset && entry.length == length) return entry.view;
    if (!File::rangeInside(offset, length, size)) return nullptr;
    // Summed in 64 bits: base 0xFFFFFF00 plus offset 0x200 passes 32 bits and gives null rather
    // than a wrapped start.
    const uint64_t start = static_cast<uint64_t>(base) + offset;
    if (start > UINT32_MAX) return nullptr;
    // Length 0 becomes size - offset so the view ends at this file's end, not at the end of the
    // whole mapping.
    const uint8_t* view = mapped.mapView(static_cast<uint32_t>(start), length ? length : size - offset);
    if (view) m_views.push_back(Entry{offset, length, view});
    return view;
}

void CachedView::release(MappedFile& mapped) {
    for (const Entry& entry : m_views) mapped.unmapView(entry.view);
    m_views.clear();
}

}  // namespace VFS
