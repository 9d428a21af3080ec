#pragma once
// Where the platform layer reports its own errors. The core log installs itself here at start;
// until then (early static initialisation) lines go to stderr.
#include <cstddef>
#include <string>

namespace platform {

class File;
class LogPipe;

using LogSink = void (*)(const char* level, const std::string& text);

void setLogSink(LogSink sink);
void log(const char* level, const std::string& text);

// A line from a thread that may wait for no other: the close watchdog, which ends the process
// next. The core log installs its way of writing one (a line of its own form that never takes the
// log's lock); until then the line goes to standard error as "LEVEL\ttext". Either way it is
// written whole, with one write call, waiting neither for a lock nor for a full pipe.
void setLogSinkWithoutWaiting(LogSink sink);
void logWithoutWaiting(const char* level, const std::string& text);

// Where such lines go: the log file or the viewer's pipe the log's own lines go to now, through a
// descriptor of the sink's own on that very file (the pipe's never waits). It is replaced in one
// step, so that a line written meanwhile goes whole to the old place or the new; a place that
// gives no such descriptor (a pipe whose reader left) leaves standard error.
void setLogDestination(const File& logFile);
void setLogDestination(const LogPipe& viewerPipe);
// Writes the line "<head><level>\t<text>\n" with one write call to that destination; to standard
// error while there is none or when it refuses the line (a full pipe). A line is at most 4096
// bytes (PIPE_BUF: a pipe takes that much whole or not at all, unmixed with other writers'); a
// longer one is cut, its line end kept.
void writeLineWithoutWaiting(const char* head, const char* level, const std::string& text);

}  // namespace platform
