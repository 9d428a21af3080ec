#include "platform/log_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/files.h"
#include "platform/log_pipe.h"

namespace platform {
namespace {
// PIPE_BUF.
constexpr size_t kLongestLine = 4096;

std::atomic<LogSink> g_sink{nullptr};
std::atomic<LogSink> g_sinkWithoutWaiting{nullptr};

// The destination of lines without waiting: -1 until the log names one, then the same descriptor
// for the life of the process. A new place is put into it with dup3, never by closing it: a line
// written at that moment must not reach a file that reused the number.
std::atomic<int> g_destination{-1};
// False while the place last named could not be opened: its lines go to standard error.
std::atomic<bool> g_destinationOpen{false};
std::mutex g_destinationChange;

// One write call (again only when a signal interrupted it before it wrote anything).
bool writeOnce(int descriptor, const char* data, size_t size) {
    for (;;) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR) continue;
        return written >= 0 && static_cast<size_t>(written) == size;
    }
}
}  // namespace

void setLogSink(LogSink sink) { g_sink.store(sink); }

void log(const char* level, const std::string& text) {
    if (LogSink sink = g_sink.load()) {
        sink(level, text);
        return;
    }
    std::fprintf(stderr, "%s\t%s\n", level, text.c_str());
}

void setLogSinkWithoutWaiting(LogSink sink) { g_sinkWithoutWaiting.store(sink); }

void logWithoutWaiting(const char* level, const std::string& text) {
    if (LogSink sink = g_sinkWithoutWaiting.load()) {
        sink(level, text);
        return;
    }
    // Not through stdio: its lock may be held by the thread this one must not wait for.
    writeLineWithoutWaiting("", level, text);
}

namespace {
// Takes `opened` (a descriptor, or -1) as the destination.
void adoptDestination(int opened) {
    std::lock_guard<std::mutex> guard(g_destinationChange);
    if (opened < 0) {
        g_destinationOpen.store(false);
        return;
    }
    const int kept = g_destination.load();
    if (kept < 0) {
        g_destination.store(opened);
    } else {
        const bool moved = ::dup3(opened, kept, O_CLOEXEC) == kept;
        ::close(opened);
        if (!moved) {
            g_destinationOpen.store(false);
            return;
        }
    }
    g_destinationOpen.store(true);
}
}  // namespace

void setLogDestination(const File& logFile) { adoptDestination(logFile.duplicateDescriptor()); }

// Non-blocking: a pipe full to the brim refuses the line instead of holding the writer.
void setLogDestination(const LogPipe& viewerPipe) { adoptDestination(viewerPipe.openTwinWithoutWaiting()); }

void writeLineWithoutWaiting(const char* head, const char* level, const std::string& text) {
    char line[kLongestLine];
    const int length = std::snprintf(line, sizeof line, "%s%s\t%s\n", head, level, text.c_str());
    if (length <= 0) return;
    const size_t size = std::min(static_cast<size_t>(length), sizeof line - 1);
    line[size - 1] = '\n';  // a line cut to the room still ends as one
    if (g_destinationOpen.load() && writeOnce(g_destination.load(), line, size)) return;
    // Standard error is the last place left: what it cannot take is lost.
    (void)writeOnce(STDERR_FILENO, line, size);
}

}  // namespace platform
