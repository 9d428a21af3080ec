#pragma once
// A watch over the processor time of long runs on one thread: the last resort against work that
// the run's own count cannot see. The watched thread opens and closes each run (a few atomic
// steps, nothing else) and counts its work as it goes; a thread of the watch's own looks a few
// times a second and marks the run overdue once it has used more processor time than its grace
// and its counted work together explain. The watched thread asks at the places where it can
// stop. Processor time of the watched thread, never the wall clock nor the virtual clock of
// reproducible runs: a busy machine makes no run overdue, and a real hang ends under the fixed
// clock too.
#include <atomic>
#include <cstdint>

namespace platform {

// How often the watch looks, in milliseconds: a run is found overdue at most this late.
constexpr unsigned kRunWatchLookMs = 100;

struct RunWatchPace {
    // Processor time any run may use, whatever it counted.
    unsigned graceMs;
    // Past the grace, the processor time one unit of counted work explains: far more than any
    // counted work takes, so only work the count does not see runs slower.
    unsigned nsPerCount;
};

// On the watched thread: a run begins, its work counted in `counted` (read by the watch's thread;
// it must outlive the process's runs). The watch's thread starts with the first run of the
// process, and the watch follows the thread that opened the last run.
void beginWatchedRun(const std::atomic<uint64_t>* counted, RunWatchPace pace);
void endWatchedRun();
// True once the run now open is overdue. Cheap: two relaxed atomic reads.
bool watchedRunOverdue();

}  // namespace platform
