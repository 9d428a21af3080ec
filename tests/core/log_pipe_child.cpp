// Logs `count` lines, `delayMs` apart, into "megalog.log" of the working folder (or the viewer's
// pipe when one listens), after `early` lines logged before the file is named. Used by the log
// tests to watch a second process.
// With a fourth argument "held", a close signal is waiting untaken from the start, and the lines
// are followed by a message that is begun and never ended: the log stays held, by this thread
// (or by its write to a pipe that nobody reads) until the close watchdog ends the process.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/log_stream.h"
#include "platform/clock.h"
#include "platform/close_watchdog.h"
#include "platform/process.h"
#include "tests/support/hang_guard.h"

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 10;
    unsigned delayMs = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 0;
    int early = argc > 3 ? std::atoi(argv[3]) : 0;
    const bool held = argc > 4 && std::strcmp(argv[4], "held") == 0;
    if (held) {
        platform::installCloseSignals();
        platform::startCloseWatchdog();
        std::raise(SIGTERM);
    }
    for (int i = 0; i < early; ++i) Tov::LogLine("ERROR") << "early " << i;
    Tov::LogStream::setFile("megalog.log", false);
    for (int i = 0; i < count; ++i) {
        Tov::LogLine("MESSAGE") << "line " << i;
        if (delayMs) platform::sleepMs(delayMs);
    }
    if (held) {
        *Tov::LogStream::instance()->beginMessage("MESSAGE") << "held";
        std::this_thread::sleep_for(testsupport::kHangGuard);
        return 1;
    }
    return 0;
}
