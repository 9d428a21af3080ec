#include "core/log_stream.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/log_pipe.h"
#include "platform/log_sink.h"
#include "platform/paths.h"

namespace Tov {

// Module state beside the object; touched only under the log lock.
namespace {

std::recursive_mutex& logLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;  // outlives every static destructor
    return *lock;
}

// Each message takes its number as it opens: a line written without the lock (see
// lineWithoutWaiting) takes the next and never repeats the number of the message under way.
std::atomic<unsigned> g_counter{0};
std::string g_fileName;
std::string g_level;
LogStream* g_instance = nullptr;
bool g_destroyed = false;
LogStream::Observer g_observer = nullptr;
// What the last line was written to (the pipe or a file), as named to platform::setLogDestination.
const void* g_lineDestination = nullptr;
// Where the open message's text begins (after its counter, stamp and level), and the text of the
// last ERROR message.
std::streamoff g_textStart = 0;
std::string g_lastError;

void platformSink(const char* level, const std::string& text) {
    LogLine(level) << text;
}

// "counter\tHH:MM:SS\t": the head of every line, before its level word.
struct LineHead {
    char text[32];
};
LineHead lineHead(unsigned number, const platform::LocalTime& t) {
    LineHead head{};
    std::snprintf(head.text, sizeof head.text, "%u\t%02d:%02d:%02d\t", number, t.hour, t.minute, t.second);
    return head;
}

// A line of the log's form from a thread that must not wait (the close watchdog): it takes no
// lock, so the thread that holds the log (mid-message, or waiting on a full pipe) cannot hold it
// up, and it reaches where the log's lines go in one write that no other line can split (a file
// open for appending, or a pipe written at most PIPE_BUF bytes at a time).
void lineWithoutWaiting(const char* level, const std::string& text) {
    platform::writeLineWithoutWaiting(
        lineHead(g_counter.fetch_add(1), platform::localTimeWithoutWaiting()).text, level, text);
}

constexpr const char* kBackupFolder = "OldLogs";

std::string levelFileName(const std::string& name, const char* level) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name + "_" + level;
    return name.substr(0, dot) + "_" + level + name.substr(dot);
}

}  // namespace

struct LogStreamAccess {
    static LogStream* create() { return new LogStream(); }
};

namespace {
// Destroys the log at exit; later loggers find no log and their messages are dropped.
struct LogOwner {
    LogOwner() { LogStream::instance(); }
    // The sink without waiting stays: it touches no part of the log object.
    ~LogOwner() {
        std::lock_guard<std::recursive_mutex> guard(logLock());
        platform::setLogSink(nullptr);
        delete g_instance;
        g_instance = nullptr;
        g_destroyed = true;
    }
} g_logOwner;
}  // namespace

LogStream* LogStream::instance() {
    if (!g_instance && !g_destroyed) {
        std::lock_guard<std::recursive_mutex> guard(logLock());
        if (!g_instance && !g_destroyed) {
            g_instance = LogStreamAccess::create();
            platform::setLogSink(&platformSink);
            platform::setLogSinkWithoutWaiting(&lineWithoutWaiting);
        }
    }
    return g_instance;
}

LogStream::LogStream() : m_pipe(std::make_unique<platform::LogPipe>()) {
    *this << std::boolalpha;  // booleans are logged as the words true and false
    m_pipe->openIfListening(platform::logPipePath());
}

LogStream::~LogStream() {
    m_pipe->close();
    for (auto& [name, file] : m_files) (void)file->close();  // the log can tell of no failure now
}

LogStream* LogStream::beginMessage(const std::string& level) {
    logLock().lock();
    g_level = level;
    *this << lineHead(g_counter.fetch_add(1), platform::localTime()).text << level << '\t';
    g_textStart = tellp();
    return this;
}

bool LogStream::endLine() {
    *this << "\n";
    flushMessage();
    return true;
}

void LogStream::flushMessage() {
    std::string text = str();
    bool sent = false;
    const platform::File* file = nullptr;
    if (m_pipe->isOpen()) {
        sent = m_pipe->write(text.data(), text.size());
        // A viewer that went away leaves the pipe closed: the file takes over from here on.
    }
    // Before the log has a file name a line that no viewer took goes nowhere.
    if (!sent && !g_fileName.empty()) {
        auto it = m_files.find(g_fileName);
        if (it == m_files.end()) {
            // Opened like every file of the game: a log file that is a FIFO is refused, not
            // waited on.
            auto file = std::make_unique<platform::File>();
            if (file->open(g_fileName, platform::File::Mode::Append))
                it = m_files.emplace(g_fileName, std::move(file)).first;
        }
        // A line the disk refuses has nowhere else to go.
        if (it != m_files.end()) {
            (void)it->second->write(text.data(), text.size());
            file = it->second.get();
        }
    }
    // Lines without waiting follow the log's own to where they go.
    const void* destination = sent ? static_cast<const void*>(m_pipe.get()) : file;
    if (destination && destination != g_lineDestination) {
        g_lineDestination = destination;
        if (sent)
            platform::setLogDestination(*m_pipe);
        else
            platform::setLogDestination(*file);
    }
    if (g_observer) g_observer(text);
    if (g_level == "ERROR" && g_textStart > 0 && static_cast<size_t>(g_textStart) <= text.size()) {
        const size_t from = static_cast<size_t>(g_textStart);
        const size_t end = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
        g_lastError.assign(text, from, end > from ? end - from : 0);
    }
    g_level.clear();
    str(std::string());
    clear();
    logLock().unlock();
}

void LogStream::setObserver(Observer observer) {
    std::lock_guard<std::recursive_mutex> guard(logLock());
    g_observer = observer;
}

std::string LogStream::lastError() {
    std::lock_guard<std::recursive_mutex> guard(logLock());
    return g_lastError;
}

void LogStream::setFile(const std::string& name, bool backup) {
    std::lock_guard<std::recursive_mutex> guard(logLock());
    g_fileName = name;
    g_counter = 0;
    g_lastError.clear();
    if (backup && platform::fileExists(name)) {
        platform::LocalTime t = platform::localTime();
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "%04d_%02d_%02d_%02d_%02d_%02d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
        // The copy is named after the log's own file name: a folder part has no place in it.
        const size_t slash = name.find_last_of("\\/");
        const std::string copy = std::string(kBackupFolder) + "\\" + stamp + "_" +
                                 (slash == std::string::npos ? name : name.substr(slash + 1));
        if (!platform::createDirectory(kBackupFolder) || !platform::copyFile(name, copy, true)) {
            // Without its copy the old log is all there is of the last run: keep it.
            LogLine("ERROR") << "Tov::LogStream::setFile" << ": cannot back up " << name << " as " << copy
                             << "; the old log is kept and continued";
            return;
        }
    }
    // The file the log holds open stays: deleting it would lose the lines written so far.
    if (g_instance && g_instance->m_files.count(name)) return;
    std::vector<std::string> stale = {name};
    for (const char* level : {"MESSAGE", "WARNING", "ERROR"}) stale.push_back(levelFileName(name, level));
    for (const std::string& file : stale)
        if (platform::fileExists(file) && !platform::deleteFile(file))
            LogLine("WARNING") << "Tov::LogStream::setFile" << ": cannot delete " << file;
}

LogLine::LogLine(const std::string& level) : m_log(LogStream::instance()) {
    if (m_log) m_log->beginMessage(level);
}

LogLine::~LogLine() {
    if (m_log) m_log->endLine();
}

}  // namespace Tov
