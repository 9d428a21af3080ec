/*
 * Backs the "filesystem" archive kind. ArchiveFS checks that a folder exists and lists its plain
 * files as FileFS objects, each mapping its file from disk on demand. A FileFS opens its
 * MappedFile lazily under its lock, hands out views through CachedView and keeps the mapping until
 * release. size reports the listing's size until an open, then the opened file's size, or 0 after
 * a failed open. The kind creates archives but never builds one.
 */
#include "vfs/archive_fs.h"

#include <new>

#include "core/log_stream.h"
#include "platform/files.h"

namespace VFS {

namespace {

class InterfaceFS : public ArchiveInterface {
public:
    const std::string& name() const override {
        // A function-local static, so the returned reference stays valid for the program's life.
        static const std::string word = "filesystem";
        return word;
    }
    // Returns null rather than throwing when allocation fails.
    Archive* create() const override { return new (std::nothrow) ArchiveFS(); }
    // A folder is not built.
    bool build(const std::string&, const FileMap&, ProgressCallback*) const override { return false; }
};

}  // namespace

FileFS::FileFS(const std::string& path, uint32_t size) : File(path), m_size(size) {}

FileFS::~FileFS() = default;

uint32_t FileFS::size() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_size;
}

// Runs with m_lock held; a mapping that is already open is kept as it is.
bool FileFS::openLocked() {
    if (m_mapped) return true;
    auto mapped = std::make_unique<MappedFile>();
    if (!mapped->open(path())) {
        m_size = 0;  // vanished, unreadable or no regular file
        return false;
    }
    m_mapped = std::move(mapped);
    m_size = m_mapped->size();
    return true;
}

const uint8_t* FileFS::map(uint32_t offset, uint32_t length) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!openLocked()) return nullptr;
    // Refreshed on every map, also when the mapping was already open.
    m_size = m_mapped->size();
    // The view range is always the whole file, from 0 to m_size; offset and length select a part
    // of it.
    return m_views.map(*m_mapped, 0, m_size, offset, length);
}

bool FileFS::readable() {
    std::lock_guard<std::mutex> lock(m_lock);
    return openLocked();
}

void FileFS::release() {
    std::lock_guard<std::mutex> lock(m_lock);
    // Views are released before the mapping they point into is dropped.
    if (m_mapped) m_views.release(*m_mapped);
    m_mapped.reset();
}

const ArchiveInterface& ArchiveFS::getInterface() {
    static const InterfaceFS instance;
    return instance;
}

bool ArchiveFS::open(const std::string& path) {
    m_path = path;
    return platform::isDirectory(path);
}

void ArchiveFS::enumerate(FileEnumerator& enumerator) {
    if (!platform::isDirectory(m_path)) {
        Tov::LogLine("ERROR") << "VFS::ArchiveFS::enumerate" << ": cannot enter folder " << m_path;
        return;
    }
    for (const platform::DirEntry& entry : platform::listDirectory(m_path)) {
        if (entry.isDirectory) continue;
        // Sizes of 2^32 bytes and above do not fit the uint32_t that files carry.
        if (entry.size >= (1ull << 32)) {
            Tov::LogLine("WARNING") << "VFS::ArchiveFS::enumerate" << ": " << entry.name
                                    << " is 4 GiB or more, left out";
            continue;
        }
        FileFS* file = new (std::nothrow) FileFS(m_path + "\\" + entry.name, static_cast<uint32_t>(entry.size));
        if (!file) continue;
        enumerator.addFile(FilePtr(file));
    }
}

}  // namespace VFS
