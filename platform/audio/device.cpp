// The entry points and the hand-driven device; SDL's default output is in default_output.cpp.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/default_output.h"
#include "platform/audio/memory_file.h"
#include "platform/audio/mixer.h"
#include "platform/audio/vorbis_source.h"
#include "platform/log_sink.h"

namespace audiere {

namespace {

constexpr int kDecodeChunkFrames = 4096;
// With two channels, 2^24 frames hold 2^25 samples, 64 MiB of 16-bit PCM: the most a sound decoded
// whole may take.
constexpr int64_t kMaxWholeFrames = int64_t(1) << 24;  // about six minutes at 44.1 kHz

// Null means openDefaultOutput; setDeviceOpener replaces it.
DeviceOpener g_opener = nullptr;

class ManualDevice final : public AudioDevice {
public:
    explicit ManualDevice(int rate) : m_mixer(rate) {}
    const char* getName() override { return "manual"; }
    int getSampleRate() override { return m_mixer.sampleRate(); }
    Mixer& mixer() override { return m_mixer; }

private:
    Mixer m_mixer;
};

// A null or empty name counts as known; any name other than the two listed is refused before the
// opener is asked.
bool isKnownDevice(const char* name) {
    return !name || !*name || std::strcmp(name, "autodetect") == 0 || std::strcmp(name, "directsound") == 0;
}

OutputStream* openWholeSound(AudioDevice* device, SampleSource* source) {
    // Holds the source while it is decoded, so a source handed over with no reference is deleted
    // when this returns.
    RefPtr<SampleSource> keep(source);
    int channels = 0, rate = 0;
    source->getFormat(channels, rate);
    // Any channel count but two is taken as one.
    channels = channels == 2 ? 2 : 1;
    int64_t length = source->getLength();
    std::vector<int16_t> pcm;
    if (length > 0) pcm.reserve(static_cast<size_t>(std::min(length, kMaxWholeFrames)) * channels);
    // Decoding starts from frame 0, whatever position the source was left at.
    source->reset();
    std::vector<int16_t> chunk(static_cast<size_t>(kDecodeChunkFrames) * channels);
    int64_t frames = 0;
    for (;;) {
        // The last read is shortened to reach the cap exactly: 100 frames short of it, want is
        // 100; at it, want is 0 and the sound is cut.
        int want = static_cast<int>(std::min<int64_t>(kDecodeChunkFrames, kMaxWholeFrames - frames));
        if (want <= 0) {
            platform::log("ERROR", "audiere::AdrOpenSound: sound too long, cut at " + std::to_string(frames) + " frames");
            break;
        }
        int got = source->read(want, chunk.data());
        if (got <= 0) break;
        // A source that reports more than it was asked for is counted only up to want, so the copy
        // stays inside chunk.
        got = std::min(got, want);
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(got) * channels);
        frames += got;
    }
    return device->mixer().openStream(device, createBufferSource(std::move(pcm), channels, rate));
}

}  // namespace

AudioDevice* AdrOpenDevice(const char* name, const char* parameters) {
    if (!isKnownDevice(name)) {
        platform::log("ERROR", std::string("audiere::AdrOpenDevice: unknown device ") + name);
        return nullptr;
    }
    DeviceOpener opener = g_opener ? g_opener : &openDefaultOutput;
    return opener(name ? name : "", parameters ? parameters : "");
}

File* AdrCreateMemoryFile(const void* buffer, int size) {
    // A null buffer is accepted only for an empty file.
    if (size < 0 || (!buffer && size > 0)) return nullptr;
    return new MemoryFile(buffer, static_cast<size_t>(size));
}

SampleSource* AdrOpenSampleSourceFromFile(File* file, FileFormat format) {
    if (!file) return nullptr;
    if (format != FF_OGG) {
        // Taking and dropping a reference deletes a file whose count was zero.
        RefPtr<File> drop(file);
        platform::log("ERROR", "audiere::AdrOpenSampleSourceFromFile: unsupported format " + std::to_string(format));
        return nullptr;
    }
    file->seek(0, BEGIN);
    return openVorbisSource(file);
}

OutputStream* AdrOpenSound(AudioDevice* device, SampleSource* source, bool streaming) {
    if (!device || !source) {
        RefPtr<SampleSource> drop(source);
        return nullptr;
    }
    // The mixer reads the source as it plays instead of a decoded copy.
    if (streaming) return device->mixer().openStream(device, source);
    return openWholeSound(device, source);
}

// Each manual device has a mixer of its own, unlike the shared default output.
AudioDevice* openManualDevice(int sampleRate) { return new ManualDevice(sampleRate); }

void setDeviceOpener(DeviceOpener opener) { g_opener = opener; }

}  // namespace audiere
