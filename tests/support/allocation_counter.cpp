/*
 * Replaces the C heap's malloc, calloc and realloc with versions that, while counting is on,
 * record each caller's return address in a fixed table and then pass the call to glibc's own
 * __libc_ entry points. stop_counting_allocations maps each recorded address to its loaded object
 * with dladdr, counting the object that holds this code as own and any other under its file name.
 * Calls made after the table fills are counted as own without being looked up. When built with
 * AddressSanitizer the replacements are left out and nothing is recorded.
 */
#include "tests/support/allocation_counter.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <map>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with __SANITIZE_ADDRESS__ and Clang answers
// __has_feature(address_sanitizer); either one turns the replacements off.
#define ALLOCATION_COUNTER_ON 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOCATION_COUNTER_ON 0
#endif
#endif
#ifndef ALLOCATION_COUNTER_ON
#define ALLOCATION_COUNTER_ON 1
#endif

namespace {

// The callers kept for sorting; calls past the table are counted as the program's own.
constexpr size_t kMaxCallers = 1 << 20;
std::atomic<bool> g_counting{false};
std::atomic<size_t> g_calls{0};
void* g_callers[kMaxCallers];

inline void note(void* caller) {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    // fetch_add gives each call its own slot, so threads never write the same entry; the count
    // keeps growing past the table so the overflow can still be counted.
    const size_t at = g_calls.fetch_add(1, std::memory_order_relaxed);
    if (at < kMaxCallers) g_callers[at] = caller;
}

}  // namespace

#if ALLOCATION_COUNTER_ON
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);

void* malloc(size_t size) {
    // The return address is the code that called malloc, which dladdr later places in a loaded
    // object.
    note(__builtin_return_address(0));
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    note(__builtin_return_address(0));
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    note(__builtin_return_address(0));
    return __libc_realloc(p, size);
}
// Frees are passed straight through: only allocations are counted.
void free(void* p) { __libc_free(p); }
}
#endif

namespace testsupport {

bool allocations_available() { return ALLOCATION_COUNTER_ON != 0; }

void start_counting_allocations() {
    // The index is reset before counting turns on, so no call of this count is numbered after the
    // last one's.
    g_calls.store(0);
    g_counting.store(true);
}

allocation_count stop_counting_allocations() {
    g_counting.store(false);
    const size_t calls = g_calls.load();
    // With 1,048,600 calls and a table of 1,048,576, 24 calls count as own and are never looked
    // up.
    const size_t kept = std::min(calls, kMaxCallers);
    allocation_count count;
    count.own = calls - kept;
    Dl_info self{};
    // The base address of the object holding this function marks the program's own code.
    dladdr(reinterpret_cast<void*>(&stop_counting_allocations), &self);
    std::map<std::string, unsigned long long> libraries;
    for (size_t i = 0; i < kept; ++i) {
        Dl_info info{};
        // A caller that dladdr cannot place also counts as own.
        if (dladdr(g_callers[i], &info) && info.dli_fbase != self.dli_fbase) {
            ++count.libraries;
            std::string name = info.dli_fname ? info.dli_fname : "?";
            // Only the text after the last slash is kept; a name with no slash stays whole, since
            // npos plus one is zero.
            ++libraries[name.substr(name.find_last_of('/') + 1)];
        } else {
            ++count.own;
        }
    }
    count.by_library.assign(libraries.begin(), libraries.end());
    // Most calls first; std::sort leaves ties in no set order.
    std::sort(count.by_library.begin(), count.by_library.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    return count;
}

}  // namespace testsupport
