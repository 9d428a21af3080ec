// Logs `count` lines, `delayMs` apart, into "megalog.log" of the working folder (or the viewer's
// pipe when one listens), after `early` lines logged before the file is named. Used by the log
// tests to watch a second process.
// With a fourth argument the close watchdog runs and no close signal is taken: "held" follows the
// lines with a message that is begun and never ended, and then raises SIGTERM; "signalled" leaves
// the signal to the test, which sends it once the thread is stuck on a full pipe with the log.
// Either way the log stays held until the watchdog ends the process.
#include <csignal>
#include <cstdlib>
#include <string>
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
    const std::string then = argc > 4 ? argv[4] : "";
    const bool watched = then == "held" || then == "signalled";
    if (watched) {
        platform::installCloseSignals();
        platform::startCloseWatchdog();
    }
    for (int i = 0; i < early; ++i) Tov::LogLine("ERROR") << "early " << i;
    Tov::LogStream::setFile("megalog.log", false);
    for (int i = 0; i < count; ++i) {
        Tov::LogLine("MESSAGE") << "line " << i;
        if (delayMs) platform::sleepMs(delayMs);
    }
    if (then == "held") {
        *Tov::LogStream::instance()->beginMessage("MESSAGE") << "held";
        std::raise(SIGTERM);
    }
    if (watched) {
        std::this_thread::sleep_for(testsupport::kHangGuard);
        return 1;
    }
    return 0;
}
