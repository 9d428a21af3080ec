#pragma once
// Child processes and FIFOs for tests of code that only shows its behaviour in another process
// (crashes, the log viewer's pipe). Every wait is bounded: a child that hangs is killed.
//
// A child hangs, for these waits, once it and the processes it started (those still running and
// those they have reaped) have used the guard's processor time (work that never ends), or no
// processor time at all for its idle time (a wait that never ends). Processor time, not wall time:
// on a machine loaded many times over a healthy run takes many times longer, but uses no more of
// the processor.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/hang_guard.h"

namespace testsupport {

struct ChildGuard {
    std::chrono::milliseconds processor = kProcessorGuard;  // processor time used
    std::chrono::milliseconds idle = kHangGuard;            // wall time without any
};

struct ChildExit {
    bool finished = false;  // false when the child was killed as hung
    int exitCode = -1;      // -1 unless it exited normally
    int termSignal = 0;     // the signal that ended it, 0 when it exited
};

class ChildProcess {
public:
    // Starts program with the arguments; each "NAME=value" of environment replaces or adds that
    // variable of this process's environment. With captureErrors the child's standard error comes
    // to readErrors.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment = {}, bool captureErrors = false);
    // Kills and reaps a child still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_started; }
    // Sends a signal (SIGTERM, SIGKILL, ...) to a child still running; false when there is none.
    bool signal(int number);
    // Collects the standard error until every writer (the child and whatever it started) has
    // closed it; a child that hangs is killed.
    std::string readErrors(ChildGuard guard = {});
    // Waits for the child to end; a child that hangs is killed. killWhen, asked at each look,
    // kills it with SIGKILL once it answers true (a power cut at a chosen moment); that end counts
    // as finished, with termSignal SIGKILL.
    ChildExit wait(ChildGuard guard = {}, const std::function<bool()>& killWhen = {});

private:
    // Whether the child hangs (see above); looks at its processor time about once a second.
    bool hung(const ChildGuard& guard);

    int m_pid = -1;  // -1 once reaped
    bool m_started = false;
    int m_errors = -1;
    ChildExit m_exit;
    // The processor time last seen, when it last grew, and when to look again.
    int64_t m_processorMs = -1;
    std::chrono::steady_clock::time_point m_processorGrew{};
    std::chrono::steady_clock::time_point m_nextLook{};
};

// Makes a FIFO at path (no end of it open); false when it cannot be made.
bool makeFifo(const std::string& path);

// The reading end of a FIFO made at path, opened without waiting for a writer.
class FifoReader {
public:
    explicit FifoReader(const std::string& path);
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Reads until `lines` newline characters have come or the limit (of wall time) has passed.
    std::string readLines(size_t lines, std::chrono::milliseconds limit);
    // Whether the pipe holds so much unread that a write of `size` bytes no longer fits.
    bool fullFor(size_t size) const;
    void close();

private:
    int m_fd = -1;
};

}  // namespace testsupport
