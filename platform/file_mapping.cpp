#include "platform/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/internal/regular_file.h"
#include "platform/paths.h"

namespace platform {

namespace {

constexpr mode_t kCreatedFileMode = 0644;
constexpr uint32_t kFallbackPageSize = 4096;

// A mapped file keeps its descriptor for as long as it is open, since its views are mapped on
// demand: a game whose data folders hold more loose files than the usual soft limit of 1,024
// descriptors keeps them mapped all at once. Each open lifts the soft limit to the hard one when
// it is below (one system call; opens are few and not per frame).
void liftDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);  // on failure the old limit simply stays
}

}  // namespace

uint32_t mappingGranularity() {
    static const uint32_t granularity = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<uint32_t>(page) : kFallbackPageSize;
    }();
    return granularity;
}

FileMapping::~FileMapping() { close(); }

bool FileMapping::open(std::string_view path, Access access) {
    close();
    liftDescriptorLimit();
    const auto host = resolvePath(path, access == Access::Create ? PathUse::Create : PathUse::Read);
    if (!host) return false;
    int flags = O_CLOEXEC;
    switch (access) {
        case Access::Read: flags |= O_RDONLY; break;
        case Access::ReadWrite: flags |= O_RDWR; break;
        case Access::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    // Only a regular file is mapped; a FIFO is refused at once instead of waited on.
    const int fd = detail::openRegularFile(host->c_str(), flags, kCreatedFileMode);
    if (fd < 0) return false;
    fd_ = fd;
    writable_ = access != Access::Read;
    return true;
}

void FileMapping::close() {
    // Views write through the page cache, not through the descriptor: closing it loses nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    writable_ = false;
}

std::optional<uint64_t> FileMapping::fileSize() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool FileMapping::growTo(uint64_t size) {
    if (fd_ < 0 || !writable_) return false;
    const auto now = fileSize();
    if (!now) return false;
    if (*now >= size) return true;
    int rc;
    do {
        rc = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void* FileMapping::mapView(uint64_t offset, size_t length) const {
    if (fd_ < 0 || length == 0 || offset % mappingGranularity() != 0) return nullptr;
    const int protection = writable_ ? PROT_READ | PROT_WRITE : PROT_READ;
    void* base = ::mmap(nullptr, length, protection, MAP_SHARED, fd_, static_cast<off_t>(offset));
    return base == MAP_FAILED ? nullptr : base;
}

void FileMapping::unmapView(void* base, size_t length) {
    if (base) ::munmap(base, length);
}

}  // namespace platform
