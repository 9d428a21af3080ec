// Mapped files: their three modes, views at rounded-down offsets, resizing and closing.
#include "vfs/mapped_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// One line of the process's memory map: the address range, and the offset in the file it maps.
struct Region {
    uintptr_t start = 0;
    uintptr_t end = 0;
    uint64_t fileOffset = 0;
};

// The mapping of the file whose name ends in `fileName` that holds `address`, if any.
std::optional<Region> regionOf(const void* address, const std::string& fileName) {
    std::ifstream maps("/proc/self/maps");
    const auto where = reinterpret_cast<uintptr_t>(address);
    for (std::string line; std::getline(maps, line);) {
        std::istringstream in(line);
        std::string range, perms, offset, device, inode, path;
        in >> range >> perms >> offset >> device >> inode >> path;
        if (path.size() < fileName.size() + 1 || path.compare(path.size() - fileName.size() - 1, std::string::npos,
                                                              "/" + fileName) != 0)
            continue;
        Region r;
        r.start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        r.end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        r.fileOffset = std::stoull(offset, nullptr, 16);
        if (where >= r.start && where < r.end) return r;
    }
    return std::nullopt;
}

// Byte i of the test files is 'a' + i % 26.
std::string lettersOf(size_t size) {
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

TEST(MappedFile, GranularityIsAPowerOfTwo) {
    const uint32_t g = VFS::MappedFile::allocationGranularity();
    EXPECT_GE(g, 4096u);
    EXPECT_EQ(g & (g - 1), 0u);
}

// Each view is a mapping of its own that starts at the offset rounded down to the granularity,
// and the caller gets the byte at the offset it asked for; unmapping a view removes its pages.
TEST(MappedFile, ViewsStartAtTheRoundedDownOffset) {
    TempDir dir;
    const uint32_t g = VFS::MappedFile::allocationGranularity();
    const uint32_t size = 4 * g + 100;
    const std::string letters = lettersOf(size);
    writeFile("big.bin", letters);
    VFS::MappedFile mapped;
    ASSERT_TRUE(mapped.open("big.bin"));
    EXPECT_EQ(mapped.size(), size);
    struct Case {
        uint32_t offset, length, expectedLength;
    } cases[] = {
        {0, 1, 1},
        {5, 3, 3},
        {g - 1, 2, 2},  // across a page boundary
        {g, 10, 10},
        {2 * g + 5, 0, size - (2 * g + 5)},  // length 0: to the end
        {size - 1, 1, 1},
        {3 * g + 7, g, g},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mapView(" << c.offset << ", " << c.length << ")");
        const uint8_t* view = mapped.mapView(c.offset, c.length);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(std::memcmp(view, letters.data() + c.offset, c.expectedLength), 0);
        EXPECT_EQ(mapped.viewLength(view), c.expectedLength);
        const auto region = regionOf(view, "big.bin");
        ASSERT_TRUE(region.has_value());
        const uint32_t lead = c.offset % g;
        EXPECT_EQ(region->fileOffset, c.offset - lead);
        EXPECT_EQ(region->start, reinterpret_cast<uintptr_t>(view) - lead);
        EXPECT_LE(region->end - region->start, uint64_t(lead) + c.expectedLength + g);  // its own pages only
        mapped.unmapView(view);
        EXPECT_EQ(mapped.viewLength(view), 0u);
        EXPECT_FALSE(regionOf(view, "big.bin").has_value());
    }
    // Two views of one range are two mappings, each unmapped by itself.
    const uint8_t* first = mapped.mapView(g + 1, 4);
    const uint8_t* second = mapped.mapView(g + 1, 4);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    mapped.unmapView(first);
    EXPECT_EQ(second[0], static_cast<uint8_t>(letters[g + 1]));
    EXPECT_EQ(mapped.viewLength(second), 4u);
    mapped.unmapView(reinterpret_cast<const uint8_t*>("x"));  // unknown pointers are ignored
    mapped.unmapView(first);                                  // and so are unmapped ones
}

TEST(MappedFile, RangesOutsideTheMappingGiveNull) {
    TempDir dir;
    writeFile("f.bin", "abcdefgh");
    VFS::MappedFile mapped;
    EXPECT_EQ(mapped.mapView(0, 0), nullptr);  // nothing open
    EXPECT_FALSE(mapped.open("missing.bin"));
    EXPECT_TRUE(mapped.hasError());
    ASSERT_TRUE(mapped.open("f.bin"));
    EXPECT_FALSE(mapped.hasError());
    for (auto [offset, length] : {std::pair<uint32_t, uint32_t>{8, 0}, {3, 6}, {0, 9}, {0xFFFFFFFFu, 2}}) {
        SCOPED_TRACE(testing::Message() << "mapView(" << offset << ", " << length << ")");
        EXPECT_EQ(mapped.mapView(offset, length), nullptr);
    }
    // A mapping shorter than the file ends where it was asked to.
    ASSERT_TRUE(mapped.open("f.bin", VFS::MappedFile::kRead, 4));
    EXPECT_EQ(mapped.size(), 4u);
    EXPECT_EQ(mapped.mapView(3, 2), nullptr);
    const uint8_t* tail = mapped.mapView(1, 0);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(mapped.viewLength(tail), 3u);
}

TEST(MappedFile, OpenByMode) {
    struct Case {
        const char* name;
        int mode;
        uint32_t size;
        bool exists;              // the file is there before
        bool opens;
        uint32_t expectedSize;    // of the mapping
        uint64_t expectedOnDisk;  // the file's size afterwards
    } cases[] = {
        {"read, its own size", VFS::MappedFile::kRead, 0, true, true, 10, 10},
        {"read, past the end", VFS::MappedFile::kRead, 11, true, false, 0, 10},
        {"read, missing", VFS::MappedFile::kRead, 0, false, false, 0, 0},
        {"read-write, its own size", VFS::MappedFile::kReadWrite, 0, true, true, 10, 10},
        {"read-write, grown", VFS::MappedFile::kReadWrite, 5000, true, true, 5000, 5000},
        {"read-write, missing", VFS::MappedFile::kReadWrite, 0, false, false, 0, 0},
        {"create, new", VFS::MappedFile::kCreate, 300, false, true, 300, 300},
        {"create, over an old file", VFS::MappedFile::kCreate, 4, true, true, 4, 4},
        {"create without a size", VFS::MappedFile::kCreate, 0, false, false, 0, 0},
        {"unknown mode", 3, 10, true, false, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.exists) writeFile("f.bin", "0123456789");
        VFS::MappedFile mapped("f.bin", c.mode, c.size);
        EXPECT_EQ(!mapped.hasError(), c.opens);
        EXPECT_EQ(mapped.isOpen(), c.opens);
        EXPECT_EQ(mapped.size(), c.expectedSize);
        const bool onDisk = std::filesystem::exists("f.bin");
        EXPECT_EQ(onDisk, c.exists || c.opens);
        if (onDisk) {
            EXPECT_EQ(std::filesystem::file_size("f.bin"), c.expectedOnDisk);
        }
    }
}

TEST(MappedFile, WritableViewsWriteTheFile) {
    TempDir dir;
    const uint32_t g = VFS::MappedFile::allocationGranularity();
    {
        VFS::MappedFile created("new.bin", VFS::MappedFile::kCreate, g + 8);
        uint8_t* view = created.mapView(g + 2, 3);  // not a multiple of the granularity
        ASSERT_NE(view, nullptr);
        std::memcpy(view, "xyz", 3);
        uint8_t* start = created.mapView(0, 2);
        ASSERT_NE(start, nullptr);
        std::memcpy(start, "AB", 2);
    }  // closing unmaps both views
    const std::string made = readFile("new.bin");
    ASSERT_EQ(made.size(), g + 8);
    EXPECT_EQ(made.substr(0, 2), "AB");
    EXPECT_EQ(made.substr(g, 8), std::string("\0\0xyz\0\0\0", 8));

    writeFile("old.bin", "0123456789");
    VFS::MappedFile existing("old.bin", VFS::MappedFile::kReadWrite);
    uint8_t* view = existing.mapView(4, 2);
    ASSERT_NE(view, nullptr);
    std::memcpy(view, "--", 2);
    existing.unmapView(view);
    EXPECT_EQ(readFile("old.bin"), "0123--6789");
}

TEST(MappedFile, ResizeRemapsAndGrowsAWritableFile) {
    TempDir dir;
    const uint32_t g = VFS::MappedFile::allocationGranularity();
    VFS::MappedFile mapped("grow.bin", VFS::MappedFile::kCreate, 10);
    const uint8_t* before = mapped.mapView(0, 10);
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(mapped.resize(3 * g));
    EXPECT_EQ(mapped.viewLength(before), 0u);  // resizing unmaps every view
    EXPECT_EQ(mapped.size(), 3 * g);
    EXPECT_EQ(std::filesystem::file_size("grow.bin"), 3 * g);
    uint8_t* far = mapped.mapView(2 * g + 1, 1);
    ASSERT_NE(far, nullptr);
    *far = 'Z';
    ASSERT_TRUE(mapped.resize(4));  // a shorter mapping; the file keeps its length
    EXPECT_EQ(mapped.size(), 4u);
    EXPECT_EQ(mapped.mapView(2 * g + 1, 1), nullptr);
    ASSERT_TRUE(mapped.resize(0));  // the file's size now
    EXPECT_EQ(mapped.size(), 3 * g);
    EXPECT_EQ(readFile("grow.bin")[2 * g + 1], 'Z');

    // A read-only mapping cannot grow its file: the file is closed and the error flag set.
    writeFile("ro.bin", "abc");
    VFS::MappedFile readOnly("ro.bin");
    ASSERT_TRUE(readOnly.isOpen());
    EXPECT_FALSE(readOnly.resize(4));
    EXPECT_TRUE(readOnly.hasError());
    EXPECT_FALSE(readOnly.isOpen());
    EXPECT_EQ(readOnly.mapView(0, 1), nullptr);
    EXPECT_EQ(std::filesystem::file_size("ro.bin"), 3u);
}

TEST(MappedFile, CloseUnmapsEveryView) {
    TempDir dir;
    writeFile("f.bin", "abcdefgh");
    VFS::MappedFile mapped("f.bin");
    const uint8_t* a = mapped.mapView(0, 2);
    const uint8_t* b = mapped.mapView(6, 0);
    ASSERT_TRUE(a && b);
    mapped.close();
    EXPECT_FALSE(mapped.isOpen());
    EXPECT_EQ(mapped.size(), 0u);
    EXPECT_EQ(mapped.viewLength(a), 0u);
    EXPECT_FALSE(regionOf(a, "f.bin").has_value());
    EXPECT_FALSE(regionOf(b, "f.bin").has_value());
    EXPECT_EQ(mapped.mapView(0, 1), nullptr);
}

}  // namespace
