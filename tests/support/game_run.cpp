/*
 * Builds a private temporary folder for one run of a program, starts the program there through
 * /bin/sh with its output redirected to files, and gathers what the run left. runGame does all of
 * it in order: it copies the data set and applies overlays, FIFOs and links, sets up the
 * environment, snapshots the files, runs the child under the processor-time guard, and then reads
 * the output files and the log. It snapshots the run, data and runtime folders again afterwards,
 * and only files that are new or changed are reported. parseLogLine splits each log line into
 * level and text, and logLines and errors filter those entries.
 */
#include "tests/support/game_run.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Single-quotes text for the shell, turning each quote inside into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Every file below the root, by path relative to the root's parent folder.
std::map<std::string, std::string> snapshot(const fs::path& base, const std::vector<std::string>& folders) {
    std::map<std::string, std::string> out;
    for (const std::string& folder : folders) {
        std::error_code ec;
        // A folder that does not exist adds nothing, and an error during the walk stops it,
        // keeping the files read so far.
        if (!fs::exists(base / folder, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(base / folder, ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (ec) break;
            // Keys are relative to base, so they start with the folder name, as in
            // "run/data/config.cfg", which is the form of `written`.
            if (it->is_regular_file()) out[it->path().lexically_relative(base).string()] = readFile(it->path());
        }
    }
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline drops each newline and keeps a last line that has none, so "a\nb" and "a\nb\n" both
    // give two lines.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

std::filesystem::path demoFolder() { return std::filesystem::path(TOV_SOURCE_DIR) / "demo"; }

// Needs three tabs: "7\t12:00:01\tERROR\tboom" has tabs at 1, 10 and 16, giving level substr(11,
// 5) = "ERROR" and text "boom". With fewer tabs, the level is empty and the whole line is the
// text.
LogEntry parseLogLine(const std::string& line) {
    // counter, time, level, text
    size_t tabs[3];
    size_t at = 0;
    for (size_t& t : tabs) {
        t = line.find('\t', at);
        if (t == std::string::npos) return {"", line};
        at = t + 1;
    }
    return {line.substr(tabs[1] + 1, tabs[2] - tabs[1] - 1), line.substr(tabs[2] + 1)};
}

std::vector<std::string> GameRunResult::logLines(const std::string& part) const {
    std::vector<std::string> out;
    for (const LogEntry& e : log)
        if (e.text.find(part) != std::string::npos) out.push_back(e.text);
    return out;
}

std::vector<std::string> GameRunResult::errors() const {
    std::vector<std::string> out;
    for (const LogEntry& e : log)
        if (e.level == "ERROR") out.push_back(e.text);
    return out;
}

std::string startAtLevelSettings(const std::string& level) {
    return "d_FPSCount\t60\nd_DTMax\t0.1\nd_noLinkAtExit\ttrue\nd_StartLevel\t\"" + level + "\"\nd_DisableDialogs\ttrue\n";
}

bool GameRunResult::sanitizerReported() const {
    // Any occurrence anywhere in standard error counts, even when the run ended normally.
    return err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos;
}

GameRunResult runGame(const GameRunOptions& options) {
    GameRunResult result;
    TempDir dir(false);
    const fs::path base = dir.path();
    const fs::path run = base / "run";
    std::error_code ec;
    fs::copy(options.demo, run, fs::copy_options::recursive, ec);
    // Makes sure the run folder exists even when the copy failed, since copy errors are only
    // collected in ec.
    fs::create_directories(run, ec);
    for (const auto& [path, text] : options.overlays) writeFile(run / path, text);
    if (options.dataHome.empty()) {
        fs::create_directories(base / "data");
    } else {
        // The kept folder stands in as the run's own, so its files show in `written` alike.
        fs::create_directories(options.dataHome, ec);
        fs::create_directory_symlink(fs::absolute(options.dataHome, ec), base / "data", ec);
    }
    fs::create_directories(base / "runtime");
    ::chmod((base / "runtime").c_str(), 0700);  // as the system makes XDG_RUNTIME_DIR
    for (const std::string& path : options.fifos) {
        fs::create_directories((base / path).parent_path(), ec);
        // Clears what the copy or overlays put at this path first, because mkfifo fails on an
        // existing path. A failure is recorded and setup goes on.
        fs::remove(base / path, ec);
        if (::mkfifo((base / path).c_str(), 0600) != 0) result.setupFailure += "cannot make the FIFO " + path + "; ";
    }
    for (const auto& [path, target] : options.links) {
        fs::create_directories((base / path).parent_path(), ec);
        fs::remove(base / path, ec);
        fs::create_symlink(target, base / path, ec);
        if (ec) result.setupFailure += "cannot make the link " + path + "; ";
    }

    std::vector<std::string> env = {"XDG_DATA_HOME=" + (base / "data").string(),
                                    "XDG_RUNTIME_DIR=" + (base / "runtime").string(),
                                    "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    // A clockMs of 0 leaves the variable out, so the program keeps the system's clock.
    if (options.clockMs) env.push_back("TOV_TEST_CLOCK_MS=" + std::to_string(options.clockMs));
    std::vector<std::string> args = options.args;
    if (!options.input.empty()) {
        writeFile(base / "input.txt", options.input);
        env.push_back("TOV_TEST_INPUT=" + (base / "input.txt").string());
        if (options.inputAsArgument) {
            args.push_back("--input");
            args.push_back((base / "input.txt").string());
        }
    }
    // A setting of the options takes the place of the run's own of that name (a windowed run
    // names its video driver).
    for (const std::string& setting : options.environment) {
        // The name keeps its '=', so "SDL_VIDEODRIVER=x11" removes only entries starting
        // "SDL_VIDEODRIVER=". A setting without '=' gives an empty name, which matches and removes
        // every earlier entry.
        const std::string name = setting.substr(0, setting.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                  env.end());
        env.push_back(setting);
    }

    const std::map<std::string, std::string> before = snapshot(base, {"run", "data", "runtime"});
    // exec replaces the shell with the program, so the exit status and any signal sent to the
    // child's process belong to the program itself.
    std::string command = "cd " + quoted(run.string()) + " && exec " + quoted(options.program);
    for (const std::string& a : args) command += " " + quoted(a);
    command += " >" + quoted((base / "out.txt").string()) + " 2>" + quoted((base / "err.txt").string());
    ChildProcess child("/bin/sh", {"-c", command}, env);
    result.started = child.started();
    const fs::path logPath = run / options.logFile;
    std::chrono::steady_clock::time_point closedAt;
    const auto watchLog = [&] {
        // With no kill text and the close already sent, nothing is left to watch, so the log is
        // not read again.
        if (options.killAtLog.empty() && (options.closeAtLog.empty() || result.closeSent)) return false;
        const std::string text = readFile(logPath);
        if (!options.closeAtLog.empty() && !result.closeSent && text.find(options.closeAtLog) != std::string::npos) {
            result.closeSent = child.signal(SIGTERM);
            closedAt = std::chrono::steady_clock::now();
        }
        // Answers true only once killAtLog's text is in the log; closeAtLog alone never makes it
        // true.
        return !options.killAtLog.empty() && text.find(options.killAtLog) != std::string::npos;
    };
    const ChildExit exit = options.killAtLog.empty() && options.closeAtLog.empty()
                               ? child.wait({.processor = options.processorLimit})
                               : child.wait({.processor = options.processorLimit}, watchLog);
    if (result.closeSent)
        result.closeToExit =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closedAt);
    result.finished = exit.finished;
    result.exitCode = exit.exitCode;
    result.termSignal = exit.termSignal;
    result.killedAtLog = !options.killAtLog.empty() && exit.finished && exit.termSignal == SIGKILL;
    result.out = readFile(base / "out.txt");
    result.err = readFile(base / "err.txt");

    // A program that writes no log file, such as swfrun, has its standard error parsed instead.
    const std::string logText = fs::exists(logPath, ec) ? readFile(logPath) : result.err;
    for (const std::string& line : lines(logText)) result.log.push_back(parseLogLine(line));
    for (const auto& [path, bytes] : snapshot(base, {"run", "data", "runtime"})) {
        auto it = before.find(path);
        // Files the run deleted do not appear, and unchanged files are left out.
        if (it == before.end() || it->second != bytes) result.written[path] = bytes;
    }
    return result;
}

GameRunOptions swfrunOptions(const std::string& swfrun, const std::string& movie) {
    GameRunOptions o;
    o.program = swfrun;
    o.args = {movie};
    // The script also goes into TOV_TEST_INPUT, which runGame sets whenever input is given.
    o.inputAsArgument = true;
    return o;
}

}  // namespace testsupport
