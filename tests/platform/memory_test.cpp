// The resident set and the heap trim, on the process itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/memory.h"

namespace {

TEST(Memory, ATrimGivesTheFreedMiddleOfTheHeapBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory out of the C library's heap";
#else
    // 64 MiB in small blocks, all written; one block after them keeps the heap's top from
    // shrinking by itself when the rest is freed, so only a trim gives the pages back.
    constexpr size_t kBlocks = 16384, kBlockSize = 4000;
    constexpr uint64_t kMiB = 1024 * 1024;
    std::vector<char*> blocks;
    blocks.reserve(kBlocks);
    for (size_t i = 0; i < kBlocks; ++i) {
        auto* block = static_cast<char*>(std::malloc(kBlockSize));
        ASSERT_NE(block, nullptr);
        std::memset(block, static_cast<int>(i), kBlockSize);
        blocks.push_back(block);
    }
    void* pin = std::malloc(kBlockSize);
    ASSERT_NE(pin, nullptr);
    for (char* block : blocks) std::free(block);
    const uint64_t before = platform::residentBytes();
    ASSERT_GT(before, 0u);
    const uint64_t trims = platform::heapTrimCount();
    EXPECT_TRUE(platform::trimHeap());
    const uint64_t after = platform::residentBytes();
    EXPECT_EQ(platform::heapTrimCount(), trims + 1);
    EXPECT_LT(after + 32 * kMiB, before) << before / kMiB << " MiB before, " << after / kMiB << " MiB after";
    std::free(pin);
#endif
}

}  // namespace
