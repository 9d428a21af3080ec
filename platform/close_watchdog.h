#pragma once
// The last resort of a close signal. The main loop takes SIGINT and SIGTERM at its next turn, and
// a long script run ends when it sees one waiting; but a script's call into a library that does
// not return (C code no count hook looks into) keeps the main thread from both. When the main
// thread, after a close signal, has used a second of processor time or has slept a second without
// taking it, the watchdog ends the process with the status of a normal close (0): saves are
// replaced atomically, so ending then loses nothing. When the main loop takes the signal the
// normal close runs, and the watchdog does nothing.
namespace platform {

// How long the main thread may run (its own processor time) or sleep without taking a close
// signal, in milliseconds.
constexpr unsigned kCloseWatchdogGraceMs = 1000;

// Starts the watchdog over the calling thread, the main thread, after installCloseSignals. Once
// per process; a watchdog that cannot start logs an ERROR (the game runs on without it).
void startCloseWatchdog();

}  // namespace platform
