/*
 * Starts a child with posix_spawn under a merged environment, optionally capturing its standard
 * error through a pipe, and bounds every wait on it by processor time rather than wall time.
 * readErrors and wait both loop in 10 ms steps and call hung, which reads /proc for the processor
 * ticks of the child and its descendants about once a second. The child counts as hung once that
 * total reaches the guard or stays unchanged for the idle time. A hung child is killed with
 * SIGKILL; wait also reaps it and keeps the outcome for later calls. FifoReader holds a
 * nonblocking read end of a named pipe, read line by line under a wall-time limit.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

constexpr int kPollMs = 10;
// How often a waiting parent reads its child's processor time.
constexpr std::chrono::seconds kProcessorLook{1};
// How deep below the child processes are counted.
constexpr int kDeepestDescendant = 16;

using Clock = std::chrono::steady_clock;

// The '=' is kept so "PATH=x" yields "PATH=" and never matches "PATHX=y".
std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=') + 1); }

// The processor time in clock ticks that a process and every process below it used: each one's
// own (user and system) and that of the children it has reaped. 0 for a process that is gone.
int64_t processorTicksOfTree(int pid, int depth) {
    const std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream statFile(folder + "/stat");
    std::string stat;
    std::getline(statFile, stat);
    // After the command's name in parentheses: state, then 10 fields, then utime, stime, cutime
    // and cstime.
    const size_t nameEnd = stat.rfind(')');
    // Searching from the end skips any parentheses or spaces inside the command name; a process
    // that is gone leaves stat empty, giving 0.
    if (nameEnd == std::string::npos) return 0;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string skipped;
    for (int field = 0; field < 11; ++field) fields >> skipped;
    int64_t ticks = 0;
    for (int field = 0; field < 4; ++field) {
        int64_t value = 0;
        fields >> value;
        ticks += value;
    }
    // Recursion stops at kDeepestDescendant levels below the child.
    if (depth >= kDeepestDescendant) return ticks;
    std::error_code error;
    // The error_code overload yields an empty loop instead of throwing when the process is gone;
    // each thread's children file lists the children that thread started.
    for (const auto& task : std::filesystem::directory_iterator(folder + "/task", error)) {
        std::ifstream children(task.path() / "children");
        for (int child = 0; children >> child;) ticks += processorTicksOfTree(child, depth + 1);
    }
    return ticks;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, bool captureErrors) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& o) {
            return nameOf(o) == nameOf(entry);
        });
        // Inherited entries whose name an override shares are dropped, then every override is
        // appended, so "HOME=/tmp" replaces the inherited HOME and a new name is added.
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    // The pointers point into env and argStore, which live until the constructor ends, past
    // posix_spawn.
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argStore) argv.push_back(s.data());
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureErrors) {
        // The pipe's descriptors close on exec, but the dup2 copy at descriptor 2 does not carry
        // the flag, so the child keeps only its standard error on the pipe.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            // On failure the object stays not started, with no error pipe.
            return;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    }
    pid_t pid = -1;
    // posix_spawn does no PATH search, so program is used as given; on failure m_pid stays -1 and
    // wait returns the default exit.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        m_pid = pid;
        m_started = true;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (captureErrors) {
        ::close(pipeFds[1]);
        m_errors = pipeFds[0];
    }
}

ChildProcess::~ChildProcess() {
    // A zero processor guard makes hung answer true at once, so a child still running is killed
    // and reaped at the first look.
    if (m_pid > 0) wait({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    if (m_errors >= 0) ::close(m_errors);
}

bool ChildProcess::hung(const ChildGuard& guard) {
    if (guard.processor.count() <= 0) return true;
    const auto now = Clock::now();
    // m_processorMs starts at -1, forcing a look on the first call.
    if (m_processorMs >= 0 && now < m_nextLook) return false;
    m_nextLook = now + kProcessorLook;
    static const int64_t ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    // Ticks become milliseconds: 250 ticks at 100 per second give 2500 ms; the max keeps a failed
    // sysconf from dividing by zero.
    const int64_t used = processorTicksOfTree(m_pid, 0) * 1000 / std::max<int64_t>(ticksPerSecond, 1);
    // The first look always records a change, since -1 never equals a real count, so the idle time
    // runs from that look.
    if (used != m_processorMs) {
        m_processorMs = used;
        m_processorGrew = now;
    }
    return used >= guard.processor.count() || now - m_processorGrew >= guard.idle;
}

std::string ChildProcess::readErrors(ChildGuard guard) {
    std::string got;
    if (m_errors < 0) return got;
    char buf[4096];
    for (;;) {
        pollfd pfd{m_errors, POLLIN, 0};
        // The 10 ms poll timeout lets hung be asked even while nothing arrives.
        if (::poll(&pfd, 1, kPollMs) > 0) {
            const ssize_t n = ::read(m_errors, buf, sizeof buf);
            if (n <= 0) break;  // every writer is gone
            got.append(buf, static_cast<size_t>(n));
        }
        if (hung(guard)) {
            // The child is killed here but reaped only by wait or the destructor.
            if (m_pid > 0) ::kill(m_pid, SIGKILL);
            break;
        }
    }
    return got;
}

ChildExit ChildProcess::wait(ChildGuard guard, const std::function<bool()>& killWhen) {
    if (m_pid <= 0) return m_exit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) break;
        // A failing waitpid leaves m_pid and the stored exit unchanged.
        if (done < 0) return m_exit;
        if (killWhen && killWhen()) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            // Unlike a hang, a kill chosen by killWhen counts as finished, so callers can tell the
            // two apart.
            m_exit = ChildExit{true, -1, SIGKILL};
            return m_exit;
        }
        if (hung(guard)) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;  // reaped: nothing left to wait for
            m_exit = ChildExit{false, -1, SIGKILL};
            return m_exit;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    m_pid = -1;
    m_exit.finished = true;
    // exitCode stays -1 unless the child exited normally, and termSignal stays 0 unless a signal
    // ended it.
    if (WIFEXITED(status)) m_exit.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) m_exit.termSignal = WTERMSIG(status);
    return m_exit;
}

bool makeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

FifoReader::FifoReader(const std::string& path) {
    // A file already at path makes mkfifo fail, leaving the reader closed.
    if (!makeFifo(path)) return;
    // O_NONBLOCK lets the read end open before any writer has opened the FIFO.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

FifoReader::~FifoReader() { close(); }

void FifoReader::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

std::string FifoReader::readLines(size_t lines, std::chrono::milliseconds limit) {
    std::string got;
    if (m_fd < 0) return got;
    const auto deadline = Clock::now() + limit;
    // A single read can bring more lines than asked for; all of them are returned.
    while (static_cast<size_t>(std::count(got.begin(), got.end(), '\n')) < lines && Clock::now() < deadline) {
        pollfd pfd{m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, kPollMs) > 0) {
            char buf[4096];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
        }
    }
    return got;
}

bool FifoReader::fullFor(size_t size) const {
    int unread = 0;
    // With a capacity of 65536, 65000 bytes unread and a size of 1000, only 536 bytes are free, so
    // the pipe counts as full.
    const int capacity = m_fd < 0 ? -1 : ::fcntl(m_fd, F_GETPIPE_SZ);
    return capacity > 0 && ::ioctl(m_fd, FIONREAD, &unread) == 0 &&
           static_cast<size_t>(capacity - unread) < size;
}

// False once the child has been reaped or was never started, since m_pid is then -1.
bool ChildProcess::signal(int number) { return m_pid > 0 && ::kill(m_pid, number) == 0; }

}  // namespace testsupport
