#pragma once
// The last resort of a close signal. The main loop takes SIGINT and SIGTERM at its next turn, and
// a long script run ends when it sees one waiting; but a script's call into a library that does
// not return (C code no count hook looks into) keeps the main thread from both. When the main loop
// has not taken a close signal a second of wall time after it came, the watchdog ends the process
// with the status of a normal close (0): saves are replaced atomically, so ending then loses
// nothing. The grace is wall time, not the main thread's processor time: on a busy machine that
// thread gets a fraction of a processor, and a second of its own time took 3-5 s to come. When the
// main loop takes the signal the normal close runs, and the watchdog does nothing.
#include <cstdint>

namespace platform {

// How long after a close signal the main loop may go without taking it, in milliseconds of wall
// time. The watchdog's thread then writes the log line that says so itself, without waiting for
// the log's lock or for any other thread, and ends the process.
constexpr unsigned kCloseWatchdogGraceMs = 1000;

// A switch for game runs under test that close the game while it works: a grace of this many
// milliseconds (1 to 3,600,000) in place of the second, so that on a machine loaded many times
// over the main loop still takes the signal itself and the orderly close is what the test sees.
inline constexpr const char* kCloseGraceVariable = "TOV_TEST_CLOSE_GRACE_MS";

// Starts the watchdog, after installCloseSignals, with the grace of the switch when it is set
// (an ERROR, and the default, when its value is none). Once per process; a watchdog that cannot
// start logs an ERROR (the game runs on without it).
void startCloseWatchdog();

// Tests: the watchdog reads `nowNs` as its clock of the grace (null: the system's monotonic clock).
void setCloseWatchdogClockForTest(int64_t (*nowNs)());

}  // namespace platform
