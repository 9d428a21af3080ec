#pragma once
// One headless run of the game program (or, until it exists, of swfrun) on a private copy of the
// demo chapter: a temporary working folder holding demo/ with per-test overlays, temporary
// XDG_DATA_HOME and XDG_RUNTIME_DIR (the user's profiles are never touched), the headless SDL
// drivers, the fixed clock (TOV_TEST_CLOCK_MS) and an input script (TOV_TEST_INPUT), run under the
// hang guard of a child process (its processor time; see child_process.h). The result holds the
// exit status, both output streams, the parsed log and every file the run wrote (profiles,
// "config.sta", screenshots, crash files).
//
//   testsupport::GameRunOptions o = testsupport::swfrunOptions(SWFRUN, "data/movies/mainmenu.swf");
//   o.input = "+5 shot menu.png\nquit\n";
//   testsupport::GameRunResult r = testsupport::runGame(o);
//   EXPECT_EQ(r.exitCode, 0); EXPECT_TRUE(r.written.count("run/menu.png"));
//
// To drive the game instead, give its executable as the program and no arguments: it finds the
// data in its working folder, reads the script from TOV_TEST_INPUT and logs to "megalog.log".
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include "tests/support/hang_guard.h"

namespace testsupport {

// The checked-in demo chapter.
std::filesystem::path demoFolder();

struct GameRunOptions {
    std::string program;            // the executable, an absolute path
    std::vector<std::string> args;  // relative paths are the run folder's
    // The data set copied into the run folder ("run/"): the checked-in demo chapter by default.
    std::filesystem::path demo = demoFolder();
    // Files written over the copy, by path relative to the run folder ("data/levels/levels.xml",
    // "data/config.cfg" with a d_StartLevel, ...).
    std::map<std::string, std::string> overlays;
    // Paths below the run's temporary folder ("run/data/levels/room.lua", or "data/..." in
    // XDG_DATA_HOME) made FIFOs, and symbolic links made there to the targets given, each in place
    // of what the copy and the overlays put there: files the game must not wait on or read.
    std::vector<std::string> fifos;
    std::map<std::string, std::string> links;
    std::vector<std::string> environment;  // further NAME=value settings
    unsigned clockMs = 100;                // TOV_TEST_CLOCK_MS; 0 leaves the system's clock
    std::string input;                     // the input script; empty: none
    bool inputAsArgument = false;          // hand the script as --input FILE (swfrun) too
    // The hang guard, in processor time of the run's processes: far above what a run uses, which
    // does not grow with the machine's load as its wall time does. A run that uses none for
    // kHangGuard of wall time is hung too.
    std::chrono::milliseconds processorLimit = kProcessorGuard;
    std::string logFile = "megalog.log";   // the log the program writes into its working folder
    // The per-user data folder (XDG_DATA_HOME) to use and keep, so that a later run goes on with
    // the profiles this one leaves; empty: a fresh folder of the run's own.
    std::filesystem::path dataHome;
    // When not empty, the run is killed with SIGKILL as soon as its log holds this text.
    std::string killAtLog;
    // When not empty, the run is sent SIGTERM (a close) once, as soon as its log holds this text.
    std::string closeAtLog;
};

struct LogEntry {
    std::string level;  // "MESSAGE", "WARNING", "ERROR"; empty for a line of another form
    std::string text;
};

struct GameRunResult {
    std::string setupFailure;  // the FIFOs and links that could not be made; empty when all were
    bool started = false;
    bool finished = false;  // false when the run was killed as hung
    int exitCode = -1;
    int termSignal = 0;
    bool killedAtLog = false;  // killed with SIGKILL on the log text of `killAtLog`
    bool closeSent = false;    // SIGTERM was sent on the log text of `closeAtLog`
    // From sending SIGTERM to the program's end, as seen by polling (a figure, never a test's
    // condition: it depends on the machine).
    std::chrono::milliseconds closeToExit{0};
    std::string out, err;
    // The log file's lines, or standard error's when the program wrote no log file (swfrun).
    std::vector<LogEntry> log;
    // Every file that is new or changed after the run, by path below the run's temporary folder:
    // "run/..." (the working folder), "data/..." (XDG_DATA_HOME), "runtime/..." (XDG_RUNTIME_DIR).
    std::map<std::string, std::string> written;
    // The texts of the log entries that hold `part`.
    std::vector<std::string> logLines(const std::string& part) const;
    // The texts of the ERROR entries, in log order.
    std::vector<std::string> errors() const;
    // Whether a sanitizer reported anything on standard error (a report need not end the run).
    bool sanitizerReported() const;
};

// Parses one log line "counter\tHH:MM:SS\tLEVEL\ttext".
LogEntry parseLogLine(const std::string& line);

GameRunResult runGame(const GameRunOptions& options);

// Settings ("data/config.cfg") that start the game at `level` at once, at 60 frames a second,
// without the levels' dialogs and without the link opened at the exit.
std::string startAtLevelSettings(const std::string& level);

// swfrun playing one movie of the run folder, with its script as --input.
GameRunOptions swfrunOptions(const std::string& swfrun, const std::string& movie);

}  // namespace testsupport
