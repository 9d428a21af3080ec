/*
 * Gives the game files and folders by game path: each call resolves the path through resolvePath,
 * either for reading or for creating, and treats a path that does not resolve as a failure. File
 * owns one descriptor and retries reads and writes cut short by signals. ReplacingFile writes
 * through a File under a temporary name beside its target and renames it over the target only in
 * commit. Temporary names carry the process id and a per-process count, so removeStaleIn can tell
 * which ones a killed process left behind, and writeProblem probes a folder with a file of the
 * same kind.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/internal/regular_file.h"
#include "platform/log_sink.h"
#include "platform/paths.h"

namespace platform {
namespace {

// Resolves for reading. An empty string stands for a path that does not resolve, and every caller
// checks for it before touching the system.
std::string hostRead(std::string_view path) { return resolvePath(path, PathUse::Read).value_or(std::string()); }
std::string hostCreate(std::string_view path) {
    return resolvePath(path, PathUse::Create).value_or(std::string());
}

// stat follows links, so a link to a missing file counts as absent here and in fileExists,
// isDirectory and fileSize.
bool statPath(std::string_view path, struct stat& st) {
    std::string p = hostRead(path);
    return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

// The game's temporary files: ".orlimand-save-<pid>_<n>.tmp", the process that writes one and a
// count of its saves. The prefix is the game's own, so no file a player keeps in a folder the game
// writes to (a "notes.tmp4000003_7") is ever taken for one of them; the suffix keeps one from
// being listed as a file of its target's kind (a ".prof").
constexpr std::string_view kTempPrefix = ".orlimand-save-";
constexpr std::string_view kTempSuffix = ".tmp";
// Process ids have at most this many digits; save counts are 32-bit.
constexpr size_t kMaxPidDigits = 9;
constexpr size_t kMaxCountDigits = 10;

// For process 4321 and count 7 this gives ".orlimand-save-4321_7.tmp".
std::string tempName(long pid, unsigned n) {
    return std::string(kTempPrefix) + std::to_string(pid) + "_" + std::to_string(n) + std::string(kTempSuffix);
}

// The count of this process's temporary files.
std::atomic<unsigned> g_tempCounter{0};
// What a write probe writes.
constexpr size_t kProbeBytes = 4096;

// Empty text fails. The length cap also keeps a process id within what std::stol in tempOwner can
// hold.
bool allDigits(std::string_view text, size_t maxDigits) {
    return !text.empty() && text.size() <= maxDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process id in the name of one of the game's temporary files, or -1 when the name is not one.
long tempOwner(std::string_view name) {
    // The length check leaves at least one character between prefix and suffix, so the bare
    // ".orlimand-save-.tmp" is refused.
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix) ||
        name.size() <= kTempPrefix.size() + kTempSuffix.size())
        return -1;
    const std::string_view middle =
        name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
    // The first underscore splits the two numbers. "4321_7" gives 4321, while "4321_7_2" leaves
    // "7_2", which is not all digits, so that name is refused.
    const size_t underscore = middle.find('_');
    if (underscore == std::string_view::npos || !allDigits(middle.substr(0, underscore), kMaxPidDigits) ||
        !allDigits(middle.substr(underscore + 1), kMaxCountDigits))
        return -1;
    // With nine digits at most, stol cannot overflow. A process id of 0 comes back as 0, which
    // callers treat as no temporary name (owner <= 0).
    return std::stol(std::string(middle.substr(0, underscore)));
}

// Signal 0 sends nothing and only checks the target. EPERM means the process exists under another
// user, so its temporaries are kept like a living process's.
bool processIsAlive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// The folder part and the name part of a host path.
std::pair<std::string, std::string> splitHostPath(const std::string& path) {
    // "/a/save.dat" gives {"/a", "save.dat"}, "/save.dat" gives {"/", "save.dat"}, and a bare
    // "save.dat" gives {".", "save.dat"}.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Deletes the game's temporary files in `folder` (a host path) whose saves were killed.
// Temporaries of a living process may still be written, so they stay; every other file stays.
void removeStaleIn(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    const long self = static_cast<long>(::getpid());
    while (dirent* e = ::readdir(d)) {
        const long owner = tempOwner(e->d_name);
        // An owner of 0 or less means the name is not a temporary. This process's own temporaries
        // are skipped because an open ReplacingFile of it may still be writing one.
        if (owner <= 0 || owner == self || processIsAlive(owner)) continue;
        const std::string stale = folder + "/" + e->d_name;
        // ENOENT means the file is already gone, for example because another process removed it
        // first, and so it is no warning.
        if (::unlink(stale.c_str()) != 0 && errno != ENOENT)
            log("WARNING", "platform::ReplacingFile: cannot remove the stale temporary file " + stale);
    }
    ::closedir(d);
}

// Makes a rename in the folder of `path` durable. Folders that cannot be synced (EINVAL) have
// nothing to sync.
bool syncFolderOf(const std::string& path) {
    const std::string folder = splitHostPath(path).first;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Only EINVAL is excused; any other fsync failure reports the rename as not durable.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

}  // namespace

bool fileExists(std::string_view path) {
    struct stat st;
    return statPath(path, st);
}

bool isDirectory(std::string_view path) {
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

std::optional<uint64_t> fileSize(std::string_view path) {
    struct stat st;
    // Only regular files have a size here; a folder or a device gives nothing.
    if (!statPath(path, st) || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<std::pair<uint64_t, uint64_t>> fileIdentity(std::string_view path) {
    struct stat st;
    if (!statPath(path, st)) return std::nullopt;
    return std::make_pair(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
}

bool createDirectory(std::string_view path) {
    std::string p = hostCreate(path);
    if (p.empty()) return false;
    // The mode is further narrowed by the process umask.
    if (::mkdir(p.c_str(), 0755) == 0) return true;
    struct stat st;
    // An existing name counts only when it is a folder or a link to one; an existing regular file
    // fails.
    return errno == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool deleteFile(std::string_view path) {
    // The path is resolved for reading, so the file must already resolve. unlink removes no
    // folders.
    std::string p = hostRead(path);
    return !p.empty() && ::unlink(p.c_str()) == 0;
}

bool renameFile(std::string_view from, std::string_view to) {
    // The source resolves as an existing path and the target as one to create. rename replaces an
    // existing target in one step.
    std::string a = hostRead(from), b = hostCreate(to);
    return !a.empty() && !b.empty() && ::rename(a.c_str(), b.c_str()) == 0;
}

bool copyFile(std::string_view from, std::string_view to, bool overwrite) {
    // The whole source is held in memory and then written through writeFileAtomically, so an
    // existing target is replaced whole and keeps its permission bits.
    if (!overwrite && fileExists(to)) return false;
    std::string data;
    return readWholeFile(from, data) && writeFileAtomically(to, data.data(), data.size());
}

std::string currentDirectory() {
    char buf[4096];
    // A working folder whose path does not fit the buffer, or that cannot be read, gives ".".
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

std::vector<DirEntry> listDirectory(std::string_view path) {
    std::vector<DirEntry> out;
    std::string p = hostRead(path);
    if (p.empty()) return out;
    DIR* d = ::opendir(p.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        std::string full = p + "/" + name;
        if (::stat(full.c_str(), &st) != 0) continue;  // dangling link
        DirEntry entry;
        entry.name = name;
        // Because stat follows links, a link to a folder is listed as a folder, with its target's
        // size, device and inode.
        entry.isDirectory = S_ISDIR(st.st_mode);
        entry.size = static_cast<uint64_t>(st.st_size);
        entry.device = static_cast<uint64_t>(st.st_dev);
        entry.inode = static_cast<uint64_t>(st.st_ino);
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return lessFoldedAscii(a.name, b.name); });
    return out;
}

bool readWholeFile(std::string_view path, std::string& out) {
    File f;
    return f.open(path, File::Mode::Read) && readRemaining(f, out);
}

bool readRemaining(File& file, std::string& out) {
    auto size = file.size();
    if (!size) return false;
    // A failed tell (-1) is taken as position 0.
    const uint64_t at = static_cast<uint64_t>(std::max<int64_t>(file.tell(), 0));
    // A size of 100 read from position 30 gives 70 bytes. A position past the end gives 0 bytes,
    // and the call returns true without reading.
    out.resize(*size > at ? *size - at : 0);
    size_t got = 0;
    bool failed = false;
    while (got < out.size()) {
        int64_t n = file.read(out.data() + got, out.size() - got);
        failed = n < 0;
        // 0 is the end of the file, reached early when the file shrank; got then holds what was
        // read.
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return !failed;
}

bool isSaveTemporaryName(std::string_view name) { return tempOwner(name) > 0; }

WriteProblem writeProblem(std::string_view path) {
    const std::string target = hostCreate(path);
    // A path that does not resolve is reported as not found.
    if (target.empty()) return {std::string(path), std::strerror(ENOENT)};
    const std::string folder = splitHostPath(target).first;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return {folder, std::strerror(errno)};
    if (!S_ISDIR(st.st_mode)) return {folder, std::strerror(ENOTDIR)};
    // The probe takes a temporary's name, so isSaveTemporaryName recognizes it and removeStaleIn
    // deletes it if this process dies before the unlink below.
    const std::string probe = folder + "/" + tempName(static_cast<long>(::getpid()), g_tempCounter++);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return {folder, std::strerror(errno)};
    // A block's worth, synced: a full disk refuses it at the write or at the sync.
    const std::vector<char> block(kProbeBytes, 0);
    int error = 0;
    // errno is cleared so that a short write without an error code can be told apart; it is then
    // reported as a full disk.
    errno = 0;
    if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
        error = errno ? errno : ENOSPC;
    else if (::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    // Folder problems come first: a target that is itself a folder is reported only once the
    // folder takes writes.
    if (error) return {folder, std::strerror(error)};
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {target, std::strerror(EISDIR)};
    // An empty reason means the probe passed and the target is not a folder.
    return {folder, std::string()};
}

void removeStaleTemporariesIn(std::string_view folder) {
    const std::string host = hostRead(folder);
    if (!host.empty()) removeStaleIn(host);
}

bool writeFileAtomically(std::string_view path, const void* data, size_t size) {
    ReplacingFile out;
    if (!out.open(path)) return false;
    // An empty write is skipped, so size 0 makes an empty file. On a short write the
    // ReplacingFile's destructor deletes the temporary.
    if (size > 0 && out.file().write(data, size) != static_cast<int64_t>(size)) return false;
    return out.commit();
}

ReplacingFile::~ReplacingFile() { abort(); }

bool ReplacingFile::open(std::string_view path) {
    // Drops any uncommitted temporary left by an earlier open.
    abort();
    std::string target = hostCreate(path);
    if (target.empty()) return false;
    const std::string folder = splitHostPath(target).first;
    // Stale files are cleared before this one is created, and this process's own files are never
    // among them.
    removeStaleIn(folder);
    // The temporary sits in the target's folder, so the rename in commit stays within one file
    // system. The pid keeps processes apart, and the atomic count keeps this process's threads
    // apart.
    std::string temp = folder + "/" + tempName(static_cast<long>(::getpid()), g_tempCounter++);
    if (!file_.open(temp, File::Mode::Write)) return false;
    // These are set only after the open succeeds, so a failed open leaves temp_ empty and commit
    // returns false.
    target_ = std::move(target);
    temp_ = std::move(temp);
    return true;
}

bool ReplacingFile::commit() {
    if (temp_.empty() || !file_.isOpen()) return false;
    // On disk before it replaces the old file, so a crash in between leaves the old file.
    bool ok = file_.sync();
    // The file is closed even after a failed sync, and a failed close fails the commit too, since
    // close can report write errors.
    ok = file_.close() && ok;
    struct stat old;
    // Copies the old file's permission bits when an old file exists; the chmod result does not
    // affect ok. Without an old file, the new one keeps the 0644 that File::open gives, less the
    // umask.
    if (ok && ::stat(target_.c_str(), &old) == 0) ::chmod(temp_.c_str(), old.st_mode & 07777);
    ok = ok && ::rename(temp_.c_str(), target_.c_str()) == 0;
    // The rename failed or was never tried, so the temporary is removed and the old file stays.
    if (!ok) ::unlink(temp_.c_str());
    // The rename lives in the folder: synced, a completed save survives a power loss.
    if (ok && !syncFolderOf(target_)) {
        log("ERROR", "platform::ReplacingFile: cannot sync the folder of " + target_);
        ok = false;
    }
    // Cleared in every outcome, so abort, and the destructor through it, finds nothing left to
    // delete.
    temp_.clear();
    target_.clear();
    return ok;
}

void ReplacingFile::abort() {
    if (temp_.empty()) return;
    // Closed before the unlink; a failed close is only logged.
    file_.closeOrWarn();
    ::unlink(temp_.c_str());
    temp_.clear();
    target_.clear();
}

File::~File() { closeOrWarn(); }

// The source's descriptor is set to -1, so only one object ever closes it.
File::File(File&& other) noexcept : fd_(other.fd_), hostPath_(std::move(other.hostPath_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The descriptor this object held is closed before it takes the other's.
        closeOrWarn();
        fd_ = other.fd_;
        hostPath_ = std::move(other.hostPath_);
        other.fd_ = -1;
    }
    return *this;
}

bool File::open(std::string_view path, Mode mode) {
    // Any open file is closed first, so a File holds one descriptor at a time.
    closeOrWarn();
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read: flags |= O_RDONLY; break;
        case Mode::Write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case Mode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
        // ReadWrite creates a missing file but, unlike Write, keeps an existing file's contents.
        case Mode::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    }
    // Only Read needs an existing path; the other modes resolve for creating.
    std::string p = mode == Mode::Read ? hostRead(path) : hostCreate(path);
    if (p.empty()) return false;
    // Only a regular file: a folder has nothing to read or write, and a FIFO is refused at once
    // instead of waited on.
    fd_ = detail::openRegularFile(p.c_str(), flags, 0644);
    if (fd_ < 0) return false;
    hostPath_ = std::move(p);
    return true;
}

File::NamedOpen File::openAsNamed(const char* name) {
    closeOrWarn();
    bool noRegularFile = false;
    // The name goes straight to the system with no resolving. The flag set by openRegularFile
    // decides between NoRegularFile and Failed.
    fd_ = detail::openRegularFile(name, O_RDONLY | O_CLOEXEC, 0, &noRegularFile);
    if (fd_ < 0) return noRegularFile ? NamedOpen::NoRegularFile : NamedOpen::Failed;
    hostPath_ = name;
    return NamedOpen::Opened;
}

// Reads errno, so it must be called before any other call on the thread can change it.
const char* lastFailureText() { return std::strerror(errno); }

int64_t File::read(void* buffer, size_t size) {
    if (fd_ < 0) return -1;
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
        // A read interrupted by a signal is retried. Any other result, including a short one, is
        // returned as it is.
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

int64_t File::write(const void* data, size_t size) {
    if (fd_ < 0) return -1;
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd_, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // An error after some bytes returns the partial count, so callers compare the result
            // with size rather than only checking for -1.
            return done ? static_cast<int64_t>(done) : -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool File::seek(int64_t offset, int whence) {
    if (fd_ < 0) return false;
    // Any whence other than 1 or 2 is taken as 0, which is SEEK_SET.
    int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    return ::lseek(fd_, offset, w) >= 0;
}

int64_t File::tell() const { return fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR); }

std::optional<uint64_t> File::size() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool File::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool File::close() {
    if (fd_ < 0) return true;
    int rc = ::close(fd_);
    // fd_ is reset whatever close returned, so a descriptor is never closed twice.
    fd_ = -1;
    hostPath_.clear();
    return rc == 0;
}

// The copy is the lowest free descriptor and, like the original, closes on exec.
int File::duplicateDescriptor() const { return fd_ < 0 ? -1 : ::fcntl(fd_, F_DUPFD_CLOEXEC, 0); }

int File::releaseDescriptor() {
    const int fd = fd_;
    // The descriptor is forgotten without being closed; the taker now owns it.
    fd_ = -1;
    hostPath_.clear();
    return fd;
}

void closeDescriptor(int fd) {
    // Negative values, as releaseDescriptor gives when no file is open, are ignored.
    if (fd >= 0) ::close(fd);
}

void File::closeOrWarn() {
    // The path is copied first because close clears hostPath_, and the warning must still name the
    // file.
    const std::string path = hostPath_;
    if (!close()) log("WARNING", "platform::File: closing " + path + " failed");
}

}  // namespace platform
