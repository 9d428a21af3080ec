#pragma once
// A file opened for memory mapping. Views are mapped from it on demand, each at a file offset that
// is a multiple of the mapping granularity; the views of a file opened for writing write through
// to the file. A view stays valid until it is unmapped, also after the file is closed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The granularity a view's file offset must be a multiple of: the system's page size.
uint32_t mappingGranularity();

class FileMapping {
public:
    enum class Access {
        Read,       // an existing file, read only
        ReadWrite,  // an existing file, read and write
        Create,     // created, or emptied when it exists; read and write
    };

    FileMapping() = default;
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // False for a missing file (Read, ReadWrite), a folder, or a file that cannot be opened or
    // created.
    [[nodiscard]] bool open(std::string_view path, Access access);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool isWritable() const { return writable_; }

    // The file's size now; nothing when no file is open or its size cannot be read.
    std::optional<uint64_t> fileSize() const;
    // Grows the file with zeros to `size` bytes; a file already that long is left as it is. False
    // for a read-only file or when the disk refuses.
    [[nodiscard]] bool growTo(uint64_t size);

    // Maps `length` bytes (more than 0) from `offset`, which must be a multiple of
    // mappingGranularity(). The caller keeps the range inside the file: touching a page past its
    // end faults. Null on failure.
    void* mapView(uint64_t offset, size_t length) const;
    // Unmaps what mapView returned, with the length it was given.
    static void unmapView(void* base, size_t length);

private:
    int fd_ = -1;
    bool writable_ = false;
};

}  // namespace platform
