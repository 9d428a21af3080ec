#pragma once
// The one way the platform layer opens a file of the game's own (data, scripts, settings, profiles,
// the log, the console history, crash files, the instance lock): without waiting, and only when it
// is a regular file. Opening a FIFO waits for its other end, for good when none comes (a data file,
// a history or a log made a FIFO would stop the game there), and a device such as /dev/zero never
// ends; neither is a file the game can read or write as one.
#include <sys/types.h>

namespace platform::detail {

// open(2) on a host path with `flags` and `mode` (for a created file), made without waiting: the
// descriptor of a regular file, in blocking mode again, or -1 with errno set: the open's own, or
// EISDIR for a folder and EINVAL for anything else that is no regular file (a FIFO, a device, a
// socket); `noRegularFile`, when given, tells the last two apart from a failed open. Safe in a
// signal handler.
int openRegularFile(const char* hostPath, int flags, mode_t mode, bool* noRegularFile = nullptr);

}  // namespace platform::detail
