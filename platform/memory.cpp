#include "platform/memory.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {
std::atomic<uint64_t> g_trims{0};
}

bool trimHeap() {
    g_trims.fetch_add(1, std::memory_order_relaxed);
#if defined(__GLIBC__)
    // 0: keep no free pad at the heap's top; free pages inside the heap are released too.
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

uint64_t heapTrimCount() { return g_trims.load(std::memory_order_relaxed); }

uint64_t residentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    unsigned long long sizePages = 0, residentPages = 0;
    const int read = std::fscanf(statm, "%llu %llu", &sizePages, &residentPages);
    std::fclose(statm);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (read != 2 || pageSize <= 0) return 0;
    return residentPages * static_cast<uint64_t>(pageSize);
}

}  // namespace platform
