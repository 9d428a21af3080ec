#include "platform/file_mapping.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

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
