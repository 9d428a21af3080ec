// SDL's default output: opened on first use and shared by every device handle; an output that
// failed is tried again rarely and off the caller's thread.
#include "platform/audio/default_output.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/log_sink.h"
#include "platform/native_thread.h"

namespace audiere {

namespace {

constexpr int kOutputRate = 44100;
constexpr int kOutputBufferFrames = 1024;
constexpr int kBytesPerOutputFrame = 4;  // two 16-bit channels
constexpr int kOutputChannels = 2;
constexpr int kMsPerSecond = 1000;
// Sound mixed by the clock waits at most this long in the device's queue: the fixed clock runs
// faster than real time, and what does not fit is dropped rather than kept in memory.
constexpr uint32_t kMaxQueuedBytes = kOutputRate * kBytesPerOutputFrame;

std::atomic<OutputAttemptHook> g_attemptHook{nullptr};
// Playback devices SDL has reported added since the process began (its hot-plug thread counts).
std::atomic<uint64_t> g_playbackDevicesAdded{0};

int SDLCALL countAddedDevice(void*, SDL_Event* event) {
    if (event->type == SDL_AUDIODEVICEADDED && !event->adevice.iscapture) g_playbackDevicesAdded.fetch_add(1);
    return 1;
}

// The ALSA library that SDL's ALSA driver loads prints every failure of its own to standard error
// ("ALSA lib ...", eight lines for a machine without a sound card), at start-up and again at every
// retry: the player's terminal would fill with them. Its error printer is replaced by one that
// drops them before SDL's audio starts (the library is shared with SDL's own load of it); SDL's
// reason for the failure is logged once with the failed open.
constexpr const char* kAlsaLibrary = "libasound.so.2";
constexpr const char* kAlsaSetErrorPrinter = "snd_lib_error_set_handler";
using AlsaErrorPrinter = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using AlsaSetErrorPrinter = int (*)(AlsaErrorPrinter printer);

void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void quietAlsaMessages() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept open for the process's life: SDL's driver calls into the same library.
        void* library = platform::openLibrary(kAlsaLibrary);
        if (auto set = reinterpret_cast<AlsaSetErrorPrinter>(platform::librarySymbol(library, kAlsaSetErrorPrinter)))
            set(&dropAlsaMessage);
    });
}

void runAttemptHook() {
    if (OutputAttemptHook hook = g_attemptHook.load()) hook();
}

// One output of SDL: the mixer and the device it plays through. Some drivers (the dummy and disk
// ones among them) open only one device, and one mixer keeps one lock.
class SdlOutput {
public:
    // Whether the clock's turns mix the sound is settled here, on the caller's thread.
    SdlOutput()
        : m_mixer(kOutputRate), m_clockMixed(static_cast<size_t>(kOutputBufferFrames) * kOutputChannels),
          m_byClock(platform::clockMixedSound()) {}
    ~SdlOutput() {
        if (m_started && m_byClock) platform::setClockTurnHook(nullptr, nullptr);
        if (m_id) SDL_CloseAudioDevice(m_id);  // waits for a running callback
    }
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    // Opens SDL's default playback device, paused; on any thread. False with SDL's reason.
    bool openDevice(std::string& error) {
        SDL_AudioSpec want{};
        want.freq = kOutputRate;
        want.format = AUDIO_S16SYS;
        want.channels = kOutputChannels;
        want.samples = kOutputBufferFrames;
        // In a reproducible run the voices move with the virtual clock, not with the device's
        // thread, so a sound ends at the same turn however loaded the machine is: the clock's
        // turns mix into the device's queue instead of its callback.
        want.callback = m_byClock ? nullptr : &SdlOutput::callback;
        want.userdata = &m_mixer;
        SDL_AudioSpec have{};
        // No allowed changes: SDL converts our format to the hardware's when they differ.
        m_id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_id == 0) error = SDL_GetError();
        return m_id != 0;
    }

    // Starts the sound, on the thread that drives the clock.
    void start() {
        SDL_PauseAudioDevice(m_id, 0);
        if (m_byClock) platform::setClockTurnHook(&SdlOutput::mixTurn, this);
        m_started = true;
    }

    Mixer& mixer() { return m_mixer; }
    int handles = 0;

private:
    static void SDLCALL callback(void* userdata, Uint8* stream, int len) {
        int frames = len / kBytesPerOutputFrame;
        if (len % kBytesPerOutputFrame)
            std::memset(stream + frames * kBytesPerOutputFrame, 0, static_cast<size_t>(len % kBytesPerOutputFrame));
        static_cast<Mixer*>(userdata)->mix(reinterpret_cast<int16_t*>(stream), frames);
    }

    // One turn of the virtual clock: its milliseconds of sound, the remainder of a frame carried.
    static void mixTurn(uint64_t ms, void* context) {
        auto* self = static_cast<SdlOutput*>(context);
        const uint64_t units = ms * kOutputRate + self->m_clockRemainder;
        uint64_t frames = units / kMsPerSecond;
        self->m_clockRemainder = units % kMsPerSecond;
        while (frames > 0) {
            const int n = static_cast<int>(std::min<uint64_t>(frames, kOutputBufferFrames));
            self->m_mixer.mix(self->m_clockMixed.data(), n);
            const uint32_t bytes = static_cast<uint32_t>(n * kBytesPerOutputFrame);
            if (SDL_GetQueuedAudioSize(self->m_id) + bytes <= kMaxQueuedBytes &&
                SDL_QueueAudio(self->m_id, self->m_clockMixed.data(), bytes) != 0 && !self->m_queueFailureLogged) {
                self->m_queueFailureLogged = true;
                platform::log("ERROR", std::string("audiere: the output refused the mixed sound: ") + SDL_GetError());
            }
            frames -= static_cast<uint64_t>(n);
        }
    }

    Mixer m_mixer;
    SDL_AudioDeviceID m_id = 0;
    std::vector<int16_t> m_clockMixed;
    uint64_t m_clockRemainder = 0;
    bool m_byClock;
    bool m_started = false;
    bool m_queueFailureLogged = false;
};

// A retry under way on its own thread; the next open takes its result.
struct Retry {
    std::unique_ptr<SdlOutput> output;
    bool opened = false;
    std::string error;
    std::atomic<bool> finished{false};
    platform::NativeThread thread;  // last: joined before the rest goes
};

// The one output, its handles, SDL's audio subsystem, and what is known of a failure.
class OutputKeeper {
public:
    ~OutputKeeper() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_retry.reset();  // joins a retry still under way
    }

    AudioDevice* open();
    void release();
    void forget() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_retry.reset();
        if (!m_output) stopAudio();
        m_failed = false;
    }
    int attempts() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_attempts;
    }
    Mixer& mixer() { return m_output->mixer(); }

private:
    bool attemptDue() const {
        if (!m_failed) return true;
        return platform::monotonicMs() - m_failedAt >= kOutputRetryMs ||
               g_playbackDevicesAdded.load() != m_addedBeforeFailure;
    }
    void attempt();
    void takeRetryResult();
    void adopt(std::unique_ptr<SdlOutput> output) {
        output->start();
        m_output = output.release();
        if (m_failed) platform::log("MESSAGE", "audiere::AdrOpenDevice: the output opened");
        m_failed = false;
    }
    // Only the first failure in a row is told; the next try is timed from each.
    void noteFailure(const std::string& reason) {
        if (!m_failed) platform::log("ERROR", "audiere::AdrOpenDevice: " + reason);
        m_failed = true;
        m_failedAt = platform::monotonicMs();
        m_addedBeforeFailure = m_addedAtAttempt;
    }
    bool startAudio(std::string& error) {
        if (m_audioUp) return true;
        quietAlsaMessages();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        SDL_AddEventWatch(&countAddedDevice, nullptr);
        m_audioUp = true;
        return true;
    }
    void stopAudio() {
        if (!m_audioUp) return;
        SDL_DelEventWatch(&countAddedDevice, nullptr);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_audioUp = false;
    }

    std::mutex m_lock;
    SdlOutput* m_output = nullptr;
    std::unique_ptr<Retry> m_retry;
    // SDL's audio stays up after a failed open: its hot-plug thread reports devices added, and a
    // retry does not wait for the subsystem's shutdown and start each time.
    bool m_audioUp = false;
    bool m_failed = false;
    uint64_t m_failedAt = 0;
    uint64_t m_addedAtAttempt = 0;
    uint64_t m_addedBeforeFailure = 0;
    int m_attempts = 0;
};

OutputKeeper g_keeper;

class SdlDevice final : public AudioDevice {
public:
    ~SdlDevice() override { g_keeper.release(); }
    const char* getName() override { return "directsound"; }
    int getSampleRate() override { return kOutputRate; }
    Mixer& mixer() override { return g_keeper.mixer(); }
};

AudioDevice* OutputKeeper::open() {
    std::lock_guard<std::mutex> hold(m_lock);
    takeRetryResult();
    if (!m_output && !m_retry && attemptDue()) attempt();
    if (!m_output) return nullptr;
    ++m_output->handles;
    return new SdlDevice;
}

void OutputKeeper::release() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (--m_output->handles > 0) return;
    delete m_output;
    m_output = nullptr;
    stopAudio();
}

void OutputKeeper::attempt() {
    ++m_attempts;
    std::string error;
    if (!startAudio(error)) {
        m_addedAtAttempt = g_playbackDevicesAdded.load();
        noteFailure("no audio: " + error);
        return;
    }
    // Devices the subsystem's start reported are no news for the next retry.
    m_addedAtAttempt = g_playbackDevicesAdded.load();
    auto output = std::make_unique<SdlOutput>();
    // The first open of a run is made in place, so a machine with sound plays from its first use;
    // so is every open of a reproducible run, whose turns must not depend on a thread's pace.
    if (!m_failed || platform::reproducibleThreads()) {
        runAttemptHook();
        if (output->openDevice(error))
            adopt(std::move(output));
        else
            noteFailure("cannot open the output: " + error);
        return;
    }
    m_retry = std::make_unique<Retry>();
    m_retry->output = std::move(output);
    Retry* retry = m_retry.get();
    const bool started = retry->thread.start([retry] {
        runAttemptHook();
        retry->opened = retry->output->openDevice(retry->error);
        retry->finished.store(true, std::memory_order_release);
    });
    if (!started) {
        m_retry.reset();
        noteFailure("cannot open the output: no thread for the retry");
    }
}

void OutputKeeper::takeRetryResult() {
    if (!m_retry || !m_retry->finished.load(std::memory_order_acquire)) return;
    m_retry->thread.join();
    std::unique_ptr<Retry> retry = std::move(m_retry);
    if (retry->opened)
        adopt(std::move(retry->output));
    else
        noteFailure("cannot open the output: " + retry->error);
}

}  // namespace

AudioDevice* openDefaultOutput(const char*, const char*) { return g_keeper.open(); }

int outputOpenAttempts() { return g_keeper.attempts(); }

void forgetOutputFailure() { g_keeper.forget(); }

void setOutputAttemptHook(OutputAttemptHook hook) { g_attemptHook.store(hook); }

}  // namespace audiere
