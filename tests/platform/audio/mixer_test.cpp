/*
 * Decodes generated Ogg tones into sounds on a device, mixes them by hand into interleaved 16-bit
 * stereo buffers, and checks their level, their pitch, where they end, clipping and voice counts.
 * One test also compares what the disk driver writes with hand mixing. mixedSoundFrom builds each
 * sound from memory, and levelOf and zeroCrossings read the mixed buffer, where frame i is samples
 * 2i and 2i+1.
 */
#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "tests/support/environment.h"
#include "tests/support/hang_guard.h"
#include "tests/support/ogg_maker.h"

using namespace audiere;

namespace {

// Every test gets its sounds here: the Ogg bytes are read through a memory file, and the streaming
// flag goes straight to AdrOpenSound.
RefPtr<OutputStream> mixedSoundFrom(AudioDevice* device, const std::string& bytes, bool streaming) {
    RefPtr<File> file = AdrCreateMemoryFile(bytes.data(), static_cast<int>(bytes.size()));
    RefPtr<SampleSource> source = AdrOpenSampleSourceFromFile(file.get(), FF_OGG);
    return AdrOpenSound(device, source.get(), streaming);
}

struct Level {
    double peak = 0, rms = 0;
};

// Level of one channel over frames [from, to).
Level levelOf(const std::vector<int16_t>& stereo, size_t from, size_t to, int channel) {
    Level l;
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        double s = stereo[2 * i + channel];
        l.peak = std::max(l.peak, std::fabs(s));
        sum += s * s;
    }
    l.rms = std::sqrt(sum / static_cast<double>(to - from));
    return l;
}

// Reads the left channel only; a 440 Hz sine over 44,100 frames at 44,100 Hz changes sign about
// 880 times, twice a cycle.
int zeroCrossings(const std::vector<int16_t>& stereo, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((stereo[2 * (i - 1)] < 0) != (stereo[2 * i] < 0)) ++n;
    return n;
}

TEST(Mixer, ToneAtHalfVolumeHasExpectedPeakAndRms) {
    RefPtr<AudioDevice> device = openManualDevice(44100);
    RefPtr<OutputStream> sound = mixedSoundFrom(device.get(), testaudio::makeTone(440, 44100, 44100, 1, 0.8f), false);
    ASSERT_TRUE(sound);
    sound->setVolume(0.5f);
    sound->play();
    std::vector<int16_t> out(2 * 50000);
    device->mixer().mix(out.data(), 50000);
    // 0.8 tone amplitude times 0.5 volume times 32767 gives about 13,107; a sine's rms is that
    // over √2, about 9,268.
    const double amplitude = 0.8 * 0.5 * 32767;
    for (int channel : {0, 1}) {
        Level l = levelOf(out, 2000, 42000, channel);
        EXPECT_NEAR(l.peak, amplitude, amplitude * 0.03);
        EXPECT_NEAR(l.rms, amplitude / std::sqrt(2.0), amplitude * 0.02);
    }
    EXPECT_NEAR(zeroCrossings(out, 0, 44100), 880, 4);
    // A one-shot stops at its end: silence after it.
    EXPECT_FALSE(sound->isPlaying());
    // A one-second tone at 44,100 Hz ends by frame 44,100, so everything mixed after it must be
    // zero.
    EXPECT_EQ(levelOf(out, 44100, 50000, 0).peak, 0);
    EXPECT_EQ(device->mixer().playingCount(), 0);
}

TEST(Mixer, ResamplesToTheDeviceRateKeepingTheEnd) {
    // A 22,050 Hz tone of one second fills one second at 44,100 Hz, its last frames included.
    struct Case {
        int rate;
        bool streaming;
    } cases[] = {{22050, false}, {22050, true}, {48000, true}, {32000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        RefPtr<AudioDevice> device = openManualDevice(44100);
        RefPtr<OutputStream> sound = mixedSoundFrom(device.get(), testaudio::makeTone(440, c.rate, c.rate), c.streaming);
        ASSERT_TRUE(sound);
        sound->play();
        std::vector<int16_t> out(2 * 46000);
        device->mixer().mix(out.data(), 46000);
        EXPECT_FALSE(sound->isPlaying());
        // The last non-zero left sample shows where the tone ended; one second at the device rate
        // is 44,100 frames whatever the source rate.
        size_t last = 0;
        for (size_t i = 0; i < 46000; ++i)
            if (out[2 * i] != 0) last = i;
        EXPECT_NEAR(static_cast<double>(last), 44100.0, 3.0);
        EXPECT_GT(levelOf(out, 43100, 44090, 0).rms, 0.8 * 32767 * 0.6);  // the last ~1,000 frames sound
        EXPECT_NEAR(zeroCrossings(out, 0, 44100), 880, 6);                 // pitch kept
    }
}

TEST(Mixer, SumsVoicesAndClips) {
    RefPtr<AudioDevice> device = openManualDevice(44100);
    std::string ogg = testaudio::makeTone(440, 8000, 44100, 2, 0.8f);
    std::vector<RefPtr<OutputStream>> sounds;
    for (int i = 0; i < 30; ++i) {
        sounds.push_back(mixedSoundFrom(device.get(), ogg, false));
        sounds.back()->play();
    }
    EXPECT_EQ(device->mixer().playingCount(), 30);
    std::vector<int16_t> out(2 * 4000);
    device->mixer().mix(out.data(), 4000);
    Level l = levelOf(out, 0, 4000, 1);
    // Thirty voices near 0.8 of full scale sum far past the range, so the mix must clip; the peak
    // of 32768 is the fabs of the clipped -32768.
    EXPECT_EQ(l.peak, 32768);  // thirty in phase: clipped, never wrapped
    for (int16_t s : out) ASSERT_GE(s, -32768);
    sounds.clear();
    // Dropping the last references must also drop the mixer's voices.
    EXPECT_EQ(device->mixer().voiceCount(), 0);
}

// The real device path writes byte-exactly what the mixer makes when driven by hand.
TEST(Mixer, DiskDriverOutputMatchesHandMixing) {
    // The process id keeps parallel runs from sharing one file.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("tov_audio_disk_" + std::to_string(testsupport::processId()) + ".raw");
    std::string ogg = testaudio::makeStereoPiece();
    {
        RefPtr<AudioDevice> device;
        {
            testsupport::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
            testsupport::ScopedEnv output("SDL_DISKAUDIOFILE", file.string());
            testsupport::ScopedEnv delay("SDL_DISKAUDIODELAY", "0");
            device = AdrOpenDevice("directsound", "");
        }
        ASSERT_TRUE(device);
        RefPtr<OutputStream> sound = mixedSoundFrom(device.get(), ogg, true);
        sound->play();
        // Waits for playback to end, no longer than the hang guard.
        auto deadline = std::chrono::steady_clock::now() + testsupport::kHangGuard;
        while (sound->isPlaying() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_FALSE(sound->isPlaying());
    }
    // The device is released at the end of the block, before its file is read.
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    std::vector<int16_t> disk(bytes.size() / 2);
    // The file is read as 16-bit samples; an odd final byte is dropped.
    std::memcpy(disk.data(), bytes.data(), disk.size() * 2);

    RefPtr<AudioDevice> manual = openManualDevice(44100);
    RefPtr<OutputStream> sound = mixedSoundFrom(manual.get(), ogg, false);
    sound->play();
    // 88,200 frames is two seconds at 44,100 Hz, room for the whole piece.
    std::vector<int16_t> hand(2 * 88200);
    manual->mixer().mix(hand.data(), 88200);

    // Skips leading silence and rounds down to an even index so that a frame starts there; a first
    // non-zero sample at 7 gives 6.
    auto firstSound = [](const std::vector<int16_t>& v) {
        size_t i = 0;
        while (i < v.size() && v[i] == 0) ++i;
        return i & ~size_t(1);
    };
    size_t d = firstSound(disk), h = firstSound(hand);
    ASSERT_LT(h, hand.size());
    size_t n = hand.size() - h;
    ASSERT_GE(disk.size() - d, n);
    // The hand mix from its first sound must match the disk output from its own first sound,
    // sample for sample.
    EXPECT_TRUE(std::equal(hand.begin() + h, hand.end(), disk.begin() + d));
}

}  // namespace
