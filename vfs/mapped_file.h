#pragma once
// A file read (or written) through views mapped into memory. Each view is a mapping of its own,
// starting at its offset rounded down to the mapping granularity; the caller gets the byte at the
// offset it asked for. Archives share one MappedFile with every file they list, so a file handle
// keeps the bytes alive after its archive is unmounted.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_mapping.h"

namespace VFS {

class MappedFile {
public:
    enum Mode : int {
        kRead = 0,       // an existing file, read only
        kReadWrite = 1,  // an existing file, read and write
        kCreate = 2,     // a new file of the size given (an existing one is emptied first)
    };

    MappedFile() = default;
    // Opens at once; hasError tells whether that failed.
    explicit MappedFile(const std::string& path, int mode = kRead, uint32_t size = 0) { open(path, mode, size); }
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Closes what was open, then opens `path` in `mode` with a mapping of `size` bytes. Size 0
    // takes the file's own size (reading and read-write); a new file needs a size. A size beyond
    // the file's end grows a writable file with zeros and fails a read-only one. False, with the
    // error flag set, when the mode is unknown, the file cannot be opened or created, or its size
    // is 4 GiB or more.
    bool open(const std::string& path, int mode = kRead, uint32_t size = 0);
    // Unmaps every view and closes the file; the size becomes 0.
    void close();
    bool isOpen() const;
    bool hasError() const;
    uint32_t size() const;

    // The byte at `offset`, for `length` bytes (0: to the end of the mapping). The view is mapped
    // from the offset rounded down to the granularity. Writable in the writing modes. Null when
    // the range is not inside the mapping, nothing is open or the system refuses the view.
    uint8_t* mapView(uint32_t offset, uint32_t length);
    // Unmaps a view; pointers that mapView did not return (or already unmapped) are ignored.
    void unmapView(const void* view);
    // The length of a view (for length 0, the bytes to the end), 0 when unknown.
    uint32_t viewLength(const void* view) const;
    // Unmaps every view and makes the mapping `size` bytes long (0: the file's size now), growing
    // a writable file as open does. On failure the file is closed and the error flag set.
    bool resize(uint32_t size);

    // The granularity of view offsets: the system's page size.
    static uint32_t allocationGranularity();

private:
    struct View {
        uint8_t* base = nullptr;  // where the mapping starts: the offset rounded down
        size_t span = 0;          // the bytes mapped from base
        uint32_t length = 0;      // the bytes from the pointer handed out
    };

    // Both under m_lock.
    bool setMappingSize(uint32_t size);
    void unmapAll();

    platform::FileMapping m_file;
    mutable std::mutex m_lock;
    std::map<const uint8_t*, View> m_views;
    uint32_t m_size = 0;
    bool m_error = false;
};

// The cached views of a file stored in a mapped file (whole, or inside an archive): a range asked
// again returns the same pointer. Every view stays mapped until release, also when another range
// is asked meanwhile: handles are shared between threads, and a view unmapped under another
// reader would fault.
class CachedView {
public:
    CachedView() = default;
    CachedView(const CachedView&) = delete;
    CachedView& operator=(const CachedView&) = delete;

    // The range [offset, offset + length) (length 0: to the end) of the `size` bytes that start at
    // `base` in `mapped`; null when it does not lie inside them.
    const uint8_t* map(MappedFile& mapped, uint32_t base, uint32_t size, uint32_t offset, uint32_t length);
    // Unmaps every view this cache made.
    void release(MappedFile& mapped);

private:
    struct Entry {
        uint32_t offset = 0;
        uint32_t length = 0;  // as asked: 0 is to the end
        const uint8_t* view = nullptr;
    };
    std::vector<Entry> m_views;
};

}  // namespace VFS
