#pragma once
// SDL's default output behind the "directsound" device: one output shared by every device handle,
// opened on first use. A machine without a working output (no sound card, no sound server) gives
// null at once: the first failure is logged, and the output is tried again at most every
// kOutputRetryMs of the monotonic clock, or as soon as SDL reports a playback device added. A
// retry runs on a thread of its own (in reproducible runs in place), so a frame never waits for
// the system's sound stack; its result is taken by the next open.
#include "platform/audio/audio.h"

namespace audiere {

AudioDevice* openDefaultOutput(const char* name, const char* parameters);

}  // namespace audiere
