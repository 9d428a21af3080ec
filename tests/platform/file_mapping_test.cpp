#include "platform/file_mapping.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::FileMapping;

TEST(FileMapping, GranularityIsThePageSize) {
    EXPECT_EQ(platform::mappingGranularity(), static_cast<uint32_t>(::sysconf(_SC_PAGESIZE)));
}

TEST(FileMapping, OpenCases) {
    testsupport::TempDir dir;
    testsupport::writeFile("ten.bin", "0123456789");
    std::filesystem::create_directory("folder");
    FileMapping file;
    EXPECT_FALSE(file.open("missing.bin", FileMapping::Access::Read));
    EXPECT_FALSE(file.open("missing.bin", FileMapping::Access::ReadWrite));
    EXPECT_FALSE(std::filesystem::exists("missing.bin"));
    EXPECT_FALSE(file.open("folder", FileMapping::Access::Read));
    EXPECT_FALSE(file.isOpen());

    ASSERT_TRUE(file.open("TEN.bin", FileMapping::Access::Read));  // any letter case
    EXPECT_EQ(file.fileSize().value_or(0), 10u);
    EXPECT_FALSE(file.isWritable());
    EXPECT_FALSE(file.growTo(20));
    EXPECT_EQ(file.mapView(1, 4), nullptr);  // not a multiple of the granularity
    EXPECT_EQ(file.mapView(0, 0), nullptr);
    void* view = file.mapView(0, 10);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(view), 10), "0123456789");
    file.close();
    EXPECT_EQ(static_cast<const char*>(view)[9], '9');  // a view outlives the closed file
    FileMapping::unmapView(view, 10);

    ASSERT_TRUE(file.open("ten.bin", FileMapping::Access::Create));  // emptied
    EXPECT_EQ(file.fileSize().value_or(99), 0u);
    ASSERT_TRUE(file.growTo(6));
    ASSERT_TRUE(file.growTo(3));  // never shrinks
    EXPECT_EQ(file.fileSize().value_or(0), 6u);
    void* out = file.mapView(0, 6);
    ASSERT_NE(out, nullptr);
    std::memcpy(out, "mapped", 6);
    FileMapping::unmapView(out, 6);
    file.close();
    EXPECT_EQ(testsupport::readFile("ten.bin"), "mapped");
}

// errno keeps whatever an earlier call left in it; a growth that succeeds at once returns, even
// when that was EINTR (a retry that asked errno after a success would repeat for ever). The
// growth runs on a thread of its own, errno being per thread, so that a stuck one fails the test.
TEST(FileMapping, GrowingReturnsWhateverAnEarlierCallLeftInErrno) {
    testsupport::TempDir dir;
    constexpr uint64_t kGrownSize = 3 * 4096;
    // Left running should the growth never return: the thread owns what it uses.
    static std::atomic<int> grown{-1};
    std::thread grower([] {
        FileMapping file;
        if (!file.open("grown.bin", FileMapping::Access::Create)) {
            grown = 0;
            return;
        }
        errno = EINTR;
        grown = file.growTo(kGrownSize) ? 1 : 0;
    });
    const bool returned = testsupport::waitUntil([] { return grown.load() >= 0; });
    if (!returned) {
        grower.detach();
        FAIL() << "growTo did not return";
    }
    grower.join();
    EXPECT_EQ(grown.load(), 1);
    EXPECT_EQ(std::filesystem::file_size("grown.bin"), kGrownSize);
}

// A FIFO is no file to map: it is refused at once, not waited on for a writer that never comes
// (a data folder or a settings file made a FIFO would stop the game for good).
TEST(FileMapping, AFifoIsRefusedWithoutWaitingForAWriter) {
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo("pipe.bin", 0600), 0);
    constexpr int kNoAnswer = -1;
    std::atomic<int> opened{kNoAnswer};
    std::thread opener([&opened] {
        FileMapping file;
        opened = file.open("pipe.bin", FileMapping::Access::Read) ? 1 : 0;
    });
    const bool answered = testsupport::waitUntil([&opened] { return opened.load() != kNoAnswer; });
    if (!answered) {
        // A writer lets the waiting open return, so the thread can end.
        const int writer = ::open("pipe.bin", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        opener.join();
        if (writer >= 0) ::close(writer);
    } else {
        opener.join();
    }
    EXPECT_TRUE(answered) << "the open waited for a writer";
    EXPECT_EQ(opened.load(), 0);
}

// Every mapped file keeps a descriptor open, so opening one lifts the soft limit to the hard one.
TEST(FileMapping, OpeningLiftsTheDescriptorLimit) {
    testsupport::TempDir dir;
    testsupport::writeFile("f.bin", "x");
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = 256;  // a low soft limit, as a user's shell may set
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    FileMapping file;
    ASSERT_TRUE(file.open("f.bin", FileMapping::Access::Read));
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, hard);
}

}  // namespace
