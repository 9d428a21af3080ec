#include "platform/process.h"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/internal/regular_file.h"
#include "platform/log_sink.h"

extern char** environ;

namespace platform {

namespace {

// Descriptors from this one up are the program's own; below are standard input, output and error.
constexpr int kFirstUnsharedDescriptor = 3;

std::atomic<bool> s_closeRequested{false};
// Close signals received, and how many of them the last take answered (for the close watchdog).
std::atomic<unsigned> s_closeSignalsReceived{0};
std::atomic<unsigned> s_closeSignalsAnswered{0};
// Posted by each close signal (sem_post is safe in a signal handler) once made.
sem_t s_closeSignalPosted;
std::atomic<bool> s_closeSemaphoreMade{false};
std::string s_browser = "xdg-open";

extern "C" void onCloseSignal(int) {
    s_closeSignalsReceived.fetch_add(1);
    s_closeRequested.store(true);
    if (s_closeSemaphoreMade.load()) ::sem_post(&s_closeSignalPosted);
}

// Before the handlers are set; the program's first thread makes it.
void makeCloseSemaphore() {
    if (s_closeSemaphoreMade.load()) return;
    if (::sem_init(&s_closeSignalPosted, 0, 0) != 0) {
        platform::log("ERROR", std::string("installCloseSignals: cannot make a semaphore: ") + std::strerror(errno));
        return;
    }
    s_closeSemaphoreMade.store(true);
}

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

std::string InstanceLock::pathFor(const std::string& name) {
    if (const char* runtime = nonEmptyEnv("XDG_RUNTIME_DIR")) return std::string(runtime) + "/" + name + ".lock";
    return "/tmp/" + name + "-" + std::to_string(::getuid()) + ".lock";
}

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Result InstanceLock::acquire(const std::string& name) {
    if (m_fd >= 0) return Result::Acquired;
    const std::string path = pathFor(name);
    // Close-on-exec: a page opened in the browser must not keep the lock after we are gone.
    const int fd = detail::openRegularFile(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        platform::log("ERROR", "InstanceLock: cannot open " + path + ": " + std::strerror(errno));
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Result::HeldElsewhere;
        platform::log("ERROR", "InstanceLock: cannot lock " + path + ": " + std::strerror(error));
        return Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
}

void InstanceLock::release() {
    if (m_fd < 0) return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

void installCloseSignals() {
    makeCloseSemaphore();
    struct sigaction action {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool takeCloseRequest() {
    if (!s_closeRequested.exchange(false)) return false;
    // Every signal counted so far set the flag before it was taken here.
    s_closeSignalsAnswered.store(s_closeSignalsReceived.load());
    return true;
}

bool closeRequestPending() { return s_closeRequested.load(std::memory_order_relaxed); }

void raiseCloseRequest() { onCloseSignal(0); }

unsigned closeSignalsReceived() { return s_closeSignalsReceived.load(); }
unsigned closeSignalsAnswered() { return s_closeSignalsAnswered.load(); }

bool waitForCloseSignal() {
    if (!s_closeSemaphoreMade.load()) return false;
    while (::sem_wait(&s_closeSignalPosted) != 0)
        if (errno != EINTR) return false;
    return true;
}

std::optional<std::string> userDataFolder() {
    if (const char* data = nonEmptyEnv("XDG_DATA_HOME")) return std::string(data);
    if (const char* home = nonEmptyEnv("HOME")) return std::string(home) + "/.local/share";
    return std::nullopt;
}

void setBrowserProgram(const std::string& program) { s_browser = program; }

bool openInBrowser(const std::string& url) {
    std::string program = s_browser;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return false;
    // The browser keeps none of our files open: a lock the game was handed by its starter (the
    // play script's on its run folder) ends with the game, not with the browser.
    (void)::posix_spawn_file_actions_addclosefrom_np(&actions, kFirstUnsharedDescriptor);
    // posix_spawnp reports a program that cannot be executed (glibc waits for the exec).
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    // The opener hands the page on and ends; a quick look reaps it when it already has.
    int status = 0;
    ::waitpid(pid, &status, WNOHANG);
    return true;
}

}  // namespace platform
