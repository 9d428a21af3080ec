#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_mapping.h"
#include "tests/support/fsync_record.h"
#include "tests/support/hang_guard.h"
#include "tests/support/killed_child.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Files, ListingIsSortedCaseFolded) {
    testsupport::TempDir dir;
    for (const char* name : {"b.txt", "A.txt", "c.txt", "a.TXT"}) testsupport::writeFile(name, name);
    std::filesystem::create_directories("Sub");
    std::vector<std::string> names;
    for (const auto& e : platform::listDirectory(".")) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "a.TXT", "b.txt", "c.txt", "Sub"}));
}

// Only a regular file opens, in every mode, and at once: opening a FIFO would wait for its other
// end for good (a data file, a history or a log made a FIFO), and a device never ends. The file
// that opens is in blocking mode again.
TEST(Files, OnlyARegularFileOpensAndNothingIsWaitedOn) {
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    std::filesystem::create_symlink("/dev/zero", "zero");
    std::filesystem::create_directory("folder");
    using Mode = platform::File::Mode;
    struct Case {
        const char* path;
        Mode mode;
    };
    const Case refused[] = {{"pipe", Mode::Read},   {"pipe", Mode::Write}, {"pipe", Mode::Append},
                            {"pipe", Mode::ReadWrite}, {"zero", Mode::Read}, {"zero", Mode::Append},
                            {"folder", Mode::Read}};
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.path) + " in mode " + std::to_string(static_cast<int>(c.mode)));
        constexpr int kNoAnswer = -1;
        std::atomic<int> opened{kNoAnswer};
        std::thread opener([&opened, &c] {
            platform::File file;
            opened = file.open(c.path, c.mode) ? 1 : 0;
        });
        const bool answered = testsupport::waitUntil([&opened] { return opened.load() != kNoAnswer; });
        if (!answered) {
            // The other end lets the waiting open return, so the thread can end.
            const int end = ::open(c.path, (c.mode == Mode::Read ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
            opener.join();
            if (end >= 0) ::close(end);
        } else {
            opener.join();
        }
        EXPECT_TRUE(answered) << "the open waited";
        EXPECT_EQ(opened.load(), 0);
    }
    EXPECT_EQ(std::filesystem::status("pipe").type(), std::filesystem::file_type::fifo) << "left as it was";
    platform::File file;
    ASSERT_TRUE(file.open("plain", Mode::Write));
    const int fd = file.releaseDescriptor();
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    platform::closeDescriptor(fd);
}

// A name opened as written, as the C library takes it: no path rule turns a backslash into a
// folder, takes a drive letter away or folds the letter case. Only a regular file opens, at once.
TEST(Files, ANameOpensAsWritten) {
    testsupport::TempDir dir;
    testsupport::writeFile("d\\x.lua", "backslash");
    testsupport::writeFile("C:x.lua", "drive");
    testsupport::writeFile("Upper.lua", "upper");
    testsupport::writeFile("d/x.lua", "folder");
    ASSERT_EQ(::mkfifo("d\\f.lua", 0600), 0);
    std::filesystem::create_symlink("/dev/zero", "zero");
    using Open = platform::File::NamedOpen;
    const struct {
        const char* name;
        Open outcome;
        const char* content;  // of an opened file; else the reason of a failure, or empty
    } cases[] = {
        {"d\\x.lua", Open::Opened, "backslash"},  {"C:x.lua", Open::Opened, "drive"},
        {"d/x.lua", Open::Opened, "folder"},      {"Upper.lua", Open::Opened, "upper"},
        {"upper.lua", Open::Failed, "No such file or directory"},
        {"D:x.lua", Open::Failed, "No such file or directory"},
        {"d\\f.lua", Open::NoRegularFile, ""},    {"zero", Open::NoRegularFile, ""},
        {"d", Open::NoRegularFile, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::File file;
        const Open outcome = file.openAsNamed(c.name);
        EXPECT_EQ(outcome, c.outcome);
        if (outcome == Open::Failed) {
            EXPECT_STREQ(platform::lastFailureText(), c.content);
        }
        if (outcome != Open::Opened) continue;
        std::string content;
        ASSERT_TRUE(platform::readRemaining(file, content));
        EXPECT_EQ(content, c.content);
    }
}

TEST(Files, AtomicReplaceKeepsMappedReaderIntact) {
    testsupport::TempDir dir;
    testsupport::writeFile("save.prof", std::string(10000, 'a'));
    platform::FileMapping old;
    ASSERT_TRUE(old.open("save.prof", platform::FileMapping::Access::Read));
    void* view = old.mapView(0, 10000);
    const char* bytes = static_cast<const char*>(view);
    ASSERT_NE(bytes, nullptr);
    ASSERT_TRUE(platform::writeFileAtomically("SAVE.prof", "new", 3));
    EXPECT_EQ(testsupport::readFile("save.prof"), "new");
    EXPECT_EQ(bytes[9999], 'a');  // the old mapping still reads its bytes
    platform::FileMapping::unmapView(view, 10000);
    EXPECT_FALSE(std::filesystem::exists("SAVE.prof"));
    int leftovers = 0;
    for (auto& e : std::filesystem::directory_iterator(".")) leftovers += e.path().filename() != "save.prof";
    EXPECT_EQ(leftovers, 0);
}

TEST(Files, ReplacingKeepsPermissionsAndAnUncommittedFileLeavesNoTrace) {
    testsupport::TempDir dir;
    testsupport::writeFile("config.sta", "old");
    std::filesystem::permissions("config.sta", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(platform::writeFileAtomically("config.sta", "new", 3));
    EXPECT_EQ(std::filesystem::status("config.sta").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    {
        platform::ReplacingFile out;
        ASSERT_TRUE(out.open("config.sta"));
        EXPECT_EQ(out.file().write("half", 4), 4);
    }  // never committed: the old file stays, the temporary file is gone
    EXPECT_EQ(testsupport::readFile("config.sta"), "new");
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

std::set<std::string> namesHere() {
    std::set<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(".")) out.insert(e.path().filename().string());
    return out;
}

// Files a player may keep in a folder the game writes to, some looking like another program's
// temporaries of a process long gone, and the game's own temporaries of a living process (this
// one) or under names that are not quite its form: none of them is the game's to remove.
const std::set<std::string>& keptFiles() {
    static const std::set<std::string> kept = {
        "notes.tmp4000003_7", "player.prof.tmp999999999_1", ".tmp5_5", "notes.txt",
        ".orlimand-save-" + std::to_string(::getpid()) + "_999.tmp", ".orlimand-save-x_1.tmp",
        ".orlimand-save-12_.tmp", ".orlimand-save-999999999_1", "orlimand-save-999999999_1.tmp"};
    return kept;
}

// A save killed halfway leaves its temporary file under the game's own name; the next save into
// the folder removes it. Every other file stays.
TEST(Files, SaveKilledHalfwayLeavesNoTemporaryAfterTheNextSave) {
    testsupport::TempDir dir;
    ASSERT_TRUE(platform::writeFileAtomically("player.prof", "old", 3));
    for (const std::string& name : keptFiles()) testsupport::writeFile(name, "keep");

    ASSERT_TRUE(testsupport::runUntilKilled([] {
        static platform::ReplacingFile save;  // never destroyed: the kill comes first
        return save.open("player.prof") && save.file().write("half written", 12) == 12;
    }));
    std::set<std::string> left = namesHere();
    EXPECT_EQ(left.size(), keptFiles().size() + 2) << "the killed save's temporary is there";
    for (const std::string& name : left) {
        if (!keptFiles().count(name) && name != "player.prof") {
            EXPECT_TRUE(platform::isSaveTemporaryName(name)) << name;
        }
    }
    EXPECT_EQ(testsupport::readFile("player.prof"), "old");  // no save is lost

    ASSERT_TRUE(platform::writeFileAtomically("player.prof", "new", 3));
    std::set<std::string> expected = keptFiles();
    expected.insert("player.prof");
    EXPECT_EQ(namesHere(), expected);
    EXPECT_EQ(testsupport::readFile("player.prof"), "new");
}

// A sweep of the folder removes the killed saves' temporaries of every target, also of one never
// saved again, and nothing else: a player's "notes.tmp4000003_7" is no temporary of the game.
TEST(Files, AFolderSweepRemovesOnlyTheGamesTemporariesOfKilledSaves) {
    testsupport::TempDir dir;
    for (const std::string& name : keptFiles()) testsupport::writeFile(name, "keep");
    ASSERT_TRUE(testsupport::runUntilKilled([] {
        static platform::ReplacingFile first, second;  // never destroyed: the kill comes first
        return first.open("player.prof") && second.open("never.prof");
    }));
    EXPECT_EQ(namesHere().size(), keptFiles().size() + 2) << "the killed saves' temporaries are there";
    platform::removeStaleTemporariesIn(".");
    EXPECT_EQ(namesHere(), keptFiles());
}

TEST(Files, TheGamesTemporaryNames) {
    for (const char* name : {".orlimand-save-1_0.tmp", ".orlimand-save-123456789_4294967295.tmp"})
        EXPECT_TRUE(platform::isSaveTemporaryName(name)) << name;
    for (const char* name : {"notes.tmp4000003_7", "Anna.prof.tmp12_3", ".orlimand-save-0_0.tmp",
                             ".orlimand-save-1234567890_1.tmp", ".orlimand-save-1_12345678901.tmp",
                             ".orlimand-save-1_2.tmp.prof", ".orlimand-save-_1.tmp", ".orlimand-save-.tmp", ""})
        EXPECT_FALSE(platform::isSaveTemporaryName(name)) << name;
    // A save's temporary is never listed as a file of its target's kind.
    testsupport::TempDir dir;
    platform::ReplacingFile save;
    ASSERT_TRUE(save.open("Anna.prof"));
    const std::string temp = std::filesystem::path(save.tempPath()).filename().string();
    EXPECT_TRUE(platform::isSaveTemporaryName(temp)) << temp;
    EXPECT_FALSE(temp.ends_with(".prof")) << temp;
}

// Why a file cannot be written, in the system's words, with where it stands in the way; the
// probe leaves nothing behind.
TEST(Files, WriteProblemsNameTheFolderOrTheFileAndTheReason) {
    testsupport::TempDir dir;
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::create_directories("fine");
    testsupport::writeFile("file", "");
    std::filesystem::create_directories("taken/Anna.prof");
    struct Case {
        const char* path;
        std::string where;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"fine/Anna.prof", here + "/fine", ""},
        {"file/Anna.prof", here + "/file", "Not a directory"},
        {"missing/Anna.prof", here + "/missing", "No such file or directory"},
        {"taken/Anna.prof", here + "/taken/Anna.prof", "Is a directory"},
    };
    for (const Case& c : cases) {
        const platform::WriteProblem problem = platform::writeProblem(here + "/" + c.path);
        EXPECT_EQ(problem.path, c.where) << c.path;
        EXPECT_EQ(problem.reason, c.reason) << c.path;
    }
    EXPECT_EQ(namesHere(), (std::set<std::string>{"fine", "file", "taken"}));
    EXPECT_TRUE(std::filesystem::is_empty("fine"));
    // A folder without write permission: the superuser writes there all the same.
    if (::geteuid() != 0) {
        std::filesystem::permissions("fine", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(platform::writeProblem(here + "/fine/Anna.prof").reason, "Permission denied");
        std::filesystem::permissions("fine", std::filesystem::perms::owner_all);
    }
}

// A completed save survives a power loss: the new file's bytes and then its folder's entry (the
// rename) are synced.
TEST(Files, SaveSyncsTheFileAndThenItsFolder) {
    testsupport::TempDir dir;
    std::filesystem::create_directory("profiles");
    testsupport::clearFsyncRecord();
    ASSERT_TRUE(platform::writeFileAtomically("profiles/player.prof", "saved", 5));
    EXPECT_EQ(testsupport::fsyncCount("profiles/player.prof"), 1);
    EXPECT_EQ(testsupport::fsyncCount("profiles"), 1);
    EXPECT_EQ(testsupport::fsyncCount("."), 0);
}

TEST(Files, ReadingTheRestOfAnOpenFile) {
    testsupport::TempDir dir;
    testsupport::writeFile("data.bin", "header+body");
    std::string whole;
    ASSERT_TRUE(platform::readWholeFile("DATA.BIN", whole));
    EXPECT_EQ(whole, "header+body");
    platform::File f;
    ASSERT_TRUE(f.open("data.bin", platform::File::Mode::Read));
    char head[7];
    ASSERT_EQ(f.read(head, sizeof head), 7);
    std::string rest = "stale";
    ASSERT_TRUE(platform::readRemaining(f, rest));
    EXPECT_EQ(rest, "body");
    EXPECT_TRUE(platform::readRemaining(f, rest));  // at the end: nothing left
    EXPECT_EQ(rest, "");
    platform::File closed;
    EXPECT_FALSE(platform::readRemaining(closed, rest));
    EXPECT_FALSE(platform::readWholeFile("missing.bin", rest));
}

TEST(Files, FolderAndFileOperations) {
    testsupport::TempDir dir;
    EXPECT_TRUE(platform::createDirectory("crsh"));
    EXPECT_TRUE(platform::createDirectory("CRSH"));  // existing folder, any case, is no error
    EXPECT_TRUE(platform::isDirectory("crsh"));
    testsupport::writeFile("a.txt", "abc");
    EXPECT_EQ(platform::fileSize("A.TXT").value_or(0), 3u);
    EXPECT_TRUE(platform::copyFile("a.txt", "crsh\\b.txt", false));
    EXPECT_FALSE(platform::copyFile("a.txt", "crsh\\b.txt", false));
    EXPECT_TRUE(platform::renameFile("crsh\\B.TXT", "crsh\\c.txt"));
    EXPECT_TRUE(platform::deleteFile("crsh\\c.txt"));
    EXPECT_FALSE(platform::fileExists("crsh\\c.txt"));
    platform::File f;
    EXPECT_FALSE(f.open("crsh", platform::File::Mode::Read));
}

}  // namespace
