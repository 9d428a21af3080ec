#pragma once
// A watch over the processor time of long runs on one thread: the last resort against work that
// the run's own count cannot see. The watched thread opens and closes each run (a few atomic
// steps, nothing else) and counts its work as it goes; a thread of the watch's own looks a few
// times a second while a run is open, dozes while runs come and go, and sleeps while none opens. It marks a run overdue once the
// processor time of its last grace is more than the work counted in that time explains, so that
// counted work done earlier buys no uncounted time later, and it asks the watched thread to stop
// (the stop registered below). The watched thread also asks at the places where it can stop.
// Processor time of the watched thread, never the wall clock nor the virtual clock of
// reproducible runs: a busy machine makes no run overdue, and a real hang ends under the fixed
// clock too.
// A thread apart from the close watchdog's: that one waits for a signal handler and then counts
// wall time in every program, this one waits for the watched thread and counts its processor time
// only while a run is open; one thread would wait on both and keep both clocks in one loop.
#include <atomic>
#include <cstdint>

namespace platform {

// How often the watch looks while a run is open, in milliseconds of wall time (a busy machine may
// run the watch's thread later still). From the watch's first look at a run on, the run is found
// overdue at the first look after its processor time outran its count: at most this late.
constexpr unsigned kRunWatchLookMs = 100;
// While runs come and go (a room plays: short runs every frame) the watch dozes this long between
// looks, and the runs that open meanwhile do not wake it. Such a run gets its first look only when
// the doze ends, up to this long after it opened (a run opened while the watch slept or paused
// gets it a look's time after), and the processor time it used before that first look is not
// weighed: it is found overdue up to this much of its own processor time later than its grace
// says. The few hundred milliseconds are nothing beside the graces in use (seconds); in exchange
// a frame's short runs cost the watch no wake-up. Once a doze passes with no run opened, the watch
// sleeps until one opens.
constexpr unsigned kRunWatchDozeMs = 500;

struct RunWatchPace {
    // The stretch of processor time judged: any run may use this much, whatever it counted.
    unsigned graceMs;
    // The processor time one unit of counted work explains: far more than any counted work
    // takes, so only work the count does not see runs slower.
    unsigned nsPerCount;
};

// On the watched thread: a run begins, its work counted in `counted` (read by the watch's thread;
// it must outlive the process's runs). The watch's thread starts with the first run of the
// process, and the watch follows the thread that opened the last run.
void beginWatchedRun(const std::atomic<uint64_t>* counted, RunWatchPace pace);
void endWatchedRun();
// True once the run now open is overdue. Cheap: two relaxed atomic reads.
bool watchedRunOverdue();

// Called on the watch's thread each time it finds the open run overdue (at each later look too,
// until the run ends): it makes the watched thread stop soon, from another thread, so it must be
// short and safe against that thread; it may come a moment after the run ended. Null: none.
using WatchedRunStop = void (*)();
void setWatchedRunStop(WatchedRunStop stop);

// Tests drive the watch: its thread reads `processorNs` as the watched thread's processor time,
// and between two looks waits for allowRunWatchLooksForTest instead of a pause. Null gives back
// the watched thread's clock and the pauses.
void driveRunWatchForTest(int64_t (*processorNs)());
void allowRunWatchLooksForTest(unsigned looks);
// Where the watch's thread is: sleeping for want of a run, dozing while runs come and go,
// pausing between looks (or, driven, awaiting a test's look instead of a doze or a pause), or
// looking.
enum class RunWatchPhase { NotStarted, Asleep, Dozing, Pausing, AwaitingLook, Looking };
struct RunWatchState {
    RunWatchPhase phase;
    uint64_t wakeUps;  // returns from a sleep or a pause
    uint64_t looks;    // looks finished
};
RunWatchState runWatchStateForTest();

}  // namespace platform
