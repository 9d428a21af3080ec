// Folder archives and folder files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/vfs/memory_file.h"
#include "vfs/archive_fs.h"
#include "tests/vfs/file_lister.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

using vfstest::Lister;

// A length of 0 maps from offset to the end, as {0, 0} and {4, 0} show. An offset at or past the
// size fails, as does any range past the end, including one whose end wraps 32 bits.
TEST(FileFS, MapRangesOfATenByteFile) {
    TempDir dir;
    writeFile("ten.bin", "0123456789");
    struct Case {
        uint32_t offset, length;
        const char* expect;  // null: the map fails
    } cases[] = {
        {0, 0, "0123456789"}, {0, 10, "0123456789"}, {4, 6, "456789"}, {4, 0, "456789"},
        {9, 1, "9"},          {4, 7, nullptr},       {10, 0, nullptr}, {11, 0, nullptr},
        {0xFFFFFFFFu, 2, nullptr},  // offset + length wraps around 32 bits
    };
    // The path is backslash-separated and relative to the temp directory. The size is given by the
    // caller.
    VFS::FileFS file(".\\ten.bin", 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "map(" << c.offset << ", " << c.length << ")");
        const uint8_t* p = file.map(c.offset, c.length);
        if (!c.expect) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        // Only strlen(expect) bytes are compared, because a mapped view is not null-terminated.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), std::strlen(c.expect)), c.expect);
    }
}

TEST(FileFS, SameRangeGivesSamePointerAndOtherRangesStayReadable) {
    TempDir dir;
    writeFile("ten.bin", "0123456789");
    VFS::FileFS file(".\\ten.bin", 10);
    const uint8_t* first = file.map(2, 3);
    ASSERT_NE(first, nullptr);
    // A repeated range returns the very same pointer.
    EXPECT_EQ(file.map(2, 3), first);
    const uint8_t* whole = file.map(0, 0);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole[0], '0');
    EXPECT_EQ(first[0], '2');  // an earlier view stays valid until release
    EXPECT_EQ(file.map(2, 3), first);  // and is found again
    // Release drops every view. The next map reopens the file, so size() follows the file now on
    // disk, 12 bytes.
    file.release();
    // After release the next map opens the file again and sees what is on disk now.
    writeFile("ten.bin", "abcdefghijkl");
    const uint8_t* again = file.map(0, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(file.size(), 12u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again), 12), "abcdefghijkl");
}

TEST(FileFS, EmptyOrVanishedFileGivesNull) {
    TempDir dir;
    writeFile("empty.bin", "");
    VFS::FileFS empty(".\\empty.bin", 0);
    // An empty file maps to null for any range, even the whole-file form (0, 0).
    EXPECT_EQ(empty.map(0, 0), nullptr);
    EXPECT_EQ(empty.map(0, 1), nullptr);

    writeFile("gone.bin", "abc");
    VFS::FileFS gone(".\\gone.bin", 3);
    std::filesystem::remove("gone.bin");
    EXPECT_EQ(gone.map(0, 0), nullptr);
    // A file removed after construction maps to null and reports size 0.
    EXPECT_EQ(gone.size(), 0u);
}

TEST(FileFS, PathFoundWhateverItsCase) {
    TempDir dir;
    writeFile("Data/Sub/Pic.PNG", "png");
    // The requested path differs from the disk only in case. name() keeps the requested spelling
    // of the last component.
    VFS::FileFS file("data\\sub\\pic.png", 3);
    EXPECT_EQ(vfstest::contents(file), "png");
    EXPECT_EQ(file.name(), "pic.png");
}

TEST(ArchiveFS, ListsFilesNotFoldersInFoldedOrder) {
    TempDir dir;
    writeFile("root/b.txt", "bb");
    writeFile("root/A.txt", "a");
    writeFile("root/sub/c.txt", "ccc");
    VFS::ArchiveFS archive;
    // A missing path and a plain file both fail to open as a folder archive.
    EXPECT_FALSE(archive.open("nowhere"));
    EXPECT_FALSE(archive.open("root/A.txt"));
    ASSERT_TRUE(archive.open("root"));
    Lister lister;
    archive.enumerate(lister);
    ASSERT_EQ(lister.files.size(), 2u);
    // Only root's own two files are listed, not sub or sub/c.txt. A.txt comes first, and the path
    // joins with a backslash.
    EXPECT_EQ(lister.files[0]->path(), "root\\A.txt");
    EXPECT_EQ(lister.files[0]->name(), "A.txt");
    EXPECT_EQ(lister.files[1]->size(), 2u);
    EXPECT_TRUE(VFS::ArchiveFS::getInterface().probe("root"));
    // The folder interface probes a folder as openable, and its name is "filesystem".
    EXPECT_EQ(VFS::ArchiveFS::getInterface().name(), "filesystem");
}

}  // namespace
