/*
 * Drives the sound-effect slots through MediaCenter. SetUp builds a center whose sound table maps
 * names to paths. playSound returns the slot index it took, or -1, and the tests read slots back
 * through the system's slot() and keptCount(). mix() advances the mixer so that sounds can finish,
 * and only update() empties finished slots, so tests call mix() before update(). Across the tests,
 * the second flag of playSound ends up as the stream's repeat setting, the third makes a play
 * refused while paused, and the fourth restarts the slot that already holds the name.
 */
#include "audio/sndfx_system.h"

#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "tests/audio/media_fixture.h"

using MediaSystem::MediaCenter;
using MediaSystem::SndfxSystem;
using mediatest::World;

namespace {

// Each test gets a fresh center and sound table, so slot indices in the tests start from 0.
class Effects : public mediatest::MediaTest {
protected:
    // Both files are added before the center exists. "missing" points at a path with no file.
    // "loud" and "quiet" share fx.ogg so that only their per-name volume factors differ.
    void SetUp() override {
        MediaTest::SetUp();
        addFile("fx.ogg");
        addFile("blip.ogg");
        m_center = std::make_unique<MediaCenter>(80.0f, 50.0f);
        m_fx = m_center->sndfxSystem();
        auto& table = m_center->getSoundList();
        table["fx"] = "Sounds\\fx.ogg";
        table["blip"] = "blip.ogg";
        table["missing"] = "nowhere.ogg";
        table["loud"] = "fx.ogg";
        table["quiet"] = "fx.ogg";
    }
    // The center is destroyed first, while everything MediaTest::SetUp prepared is still in place.
    void TearDown() override {
        m_center.reset();
        MediaTest::TearDown();
    }
    // This is a raw pointer into the slot. It is only meaningful while that slot still holds the
    // stream.
    audiere::OutputStream* stream(int index) const { return m_fx->slot(index).stream.get(); }

    std::unique_ptr<MediaCenter> m_center;
    SndfxSystem* m_fx = nullptr;
};

// Each of the kSlotCount plays takes the next index in turn. One play past the limit fails and
// logs a single warning.
TEST_F(Effects, ThirtySlotsThenAWarning) {
    World::files["fx.ogg"] = mediatest::toneFile("fx.ogg");
    World::files["sounds\\fx.ogg"] = mediatest::toneFile("fx.ogg");
    for (int i = 0; i < SndfxSystem::kSlotCount; ++i) ASSERT_EQ(m_center->playSound("fx", false, false, false), i);
    EXPECT_EQ(World::finderCalls, 1);  // found once, cached by name
    EXPECT_EQ(m_center->playSound("fx", false, false, false), -1);
    auto warnings = logLines("\tWARNING\tMediaSystem::SndfxSystem::playFile not found free stream!");
    EXPECT_EQ(warnings.size(), 1u);

    // A finished sound's slot is free at once for findFreeSlot, and emptied by the update.
    m_center->stopSound(4);
    // Slot 4 is now the lowest free index, so blip lands there rather than at the end.
    EXPECT_EQ(m_center->playSound("blip", false, false, false), 4);
    mix(2100);
    // After 2100 of mixing, blip has stopped. The update empties slot 4 but leaves slot 5's name,
    // so only stopped slots are cleared.
    EXPECT_FALSE(m_center->isSoundPlaying(4));
    EXPECT_EQ(m_fx->findFreeSlot(), 4);
    m_center->update(0.0f, true);
    EXPECT_TRUE(m_fx->slot(4).name.empty());
    EXPECT_EQ(m_fx->slot(5).name, "fx");
}

// With the reuse flag, playing a name that already holds a slot rewinds that slot's own stream and
// takes the new repeat flag. Here the position goes from 1500 to 0 and repeat goes from true to
// false.
TEST_F(Effects, ReuseRestartsTheSameSlot) {
    World::files["sounds\\fx.ogg"] = mediatest::toneFile("fx.ogg");
    int first = m_center->playSound("fx", true, false, true);
    ASSERT_EQ(first, 0);
    m_center->playSound("blip", false, false, false);
    audiere::OutputStream* loaded = stream(first);
    mix(1500);
    EXPECT_EQ(loaded->getPosition(), 1500);
    EXPECT_EQ(m_center->playSound("fx", false, false, true), first);
    EXPECT_EQ(stream(first), loaded);  // not reloaded
    EXPECT_EQ(loaded->getPosition(), 0);
    EXPECT_FALSE(loaded->getRepeat());
    // Without reuse the same name takes another slot.
    EXPECT_EQ(m_center->playSound("fx", false, false, false), 2);
}

// A finished sound frees its slot at the update, but its decoded stream is kept: playing the name
// again takes that stream back, rewound, instead of decoding the file anew. The oldest kept
// stream gives way once the keep is full, and disabling effects drops them all.
TEST_F(Effects, AFinishedSoundPlayedAgainIsNotDecodedAgain) {
    auto& table = m_center->getSoundList();
    // There is one more name than the keep can hold, so finishing them all must drop exactly one
    // stream.
    constexpr int kNames = SndfxSystem::kKeptCount + 1;
    for (int i = 0; i < kNames; ++i) table["short" + std::to_string(i)] = "blip.ogg";
    std::vector<audiere::OutputStream*> first;
    for (int i = 0; i < kNames; ++i) {
        const int slot = m_center->playSound("short" + std::to_string(i), false, true, true);
        ASSERT_EQ(slot, i);
        first.push_back(stream(slot));
    }
    mix(2100);
    // The update empties every slot, yet it keeps at most kKeptCount decoded streams.
    m_center->update(0.0f, true);
    for (int i = 0; i < kNames; ++i) EXPECT_TRUE(m_fx->slot(i).name.empty()) << i;
    EXPECT_EQ(m_fx->keptCount(), SndfxSystem::kKeptCount);

    // The newest finished name comes back with its old stream pointer, rewound and playing, and
    // the keep shrinks by one.
    const int again = m_center->playSound("short" + std::to_string(kNames - 1), false, true, true);
    ASSERT_GE(again, 0);
    EXPECT_EQ(stream(again), first[kNames - 1]);  // the kept stream, not a new one
    EXPECT_EQ(stream(again)->getPosition(), 0);
    EXPECT_TRUE(stream(again)->isPlaying());
    EXPECT_EQ(m_fx->keptCount(), SndfxSystem::kKeptCount - 1);

    // The first finished was the oldest kept: it gave way and is opened anew.
    const int oldest = m_center->playSound("short0", false, true, true);
    ASSERT_GE(oldest, 0);
    EXPECT_NE(stream(oldest), nullptr);
    // The count stays the same because short0 was decoded fresh instead of being taken from the
    // keep.
    EXPECT_EQ(m_fx->keptCount(), SndfxSystem::kKeptCount - 1);

    // Disabling effects also empties the keep.
    m_center->setSoundEnabled(false);
    EXPECT_EQ(m_fx->keptCount(), 0);
}

TEST_F(Effects, TransientSoundsWhilePaused) {
    m_center->playSound("blip", true, false, false);
    m_center->pauseSounds(true);
    // Pausing reports the Stopped state. The looping blip stops but keeps slot 0, which is why the
    // next play gets slot 1.
    EXPECT_EQ(m_fx->state(), MediaSystem::ChannelState::Stopped);
    EXPECT_FALSE(m_center->isSoundPlaying(0));
    // A play with the third flag set is refused outright while paused.
    EXPECT_EQ(m_center->playSound("blip", false, true, false), -1);
    int waiting = m_center->playSound("blip", false, false, false);
    ASSERT_EQ(waiting, 1);  // the paused sound keeps its slot
    EXPECT_FALSE(m_center->isSoundPlaying(waiting));  // loaded, waiting for the resume
    // Resuming starts both the paused sound and the one that was loaded during the pause.
    m_center->pauseSounds(false);
    EXPECT_TRUE(m_center->isSoundPlaying(0));
    EXPECT_TRUE(m_center->isSoundPlaying(waiting));
}

TEST_F(Effects, StopSoundIndices) {
    for (int i = 0; i < 3; ++i) m_center->playSound("blip", true, false, false);
    // Indices at or past kSlotCount are ignored, and isSoundPlaying answers false for them and for
    // negative ones.
    m_center->stopSound(30);
    m_center->stopSound(1000);
    EXPECT_TRUE(m_center->isSoundPlaying(2));
    EXPECT_FALSE(m_center->isSoundPlaying(30));
    EXPECT_FALSE(m_center->isSoundPlaying(-2));
    m_center->stopSound(1);
    EXPECT_FALSE(m_center->isSoundPlaying(1));
    EXPECT_TRUE(m_fx->slot(1).name.empty());
    // -1 means every slot: all streams and names are cleared.
    m_center->stopSound(-1);
    for (int i = 0; i < SndfxSystem::kSlotCount; ++i) {
        EXPECT_FALSE(m_fx->slot(i).stream) << i;
        EXPECT_TRUE(m_fx->slot(i).name.empty()) << i;
    }
}

TEST_F(Effects, VolumeFactorsAndLimits) {
    World::files["fx.ogg"] = mediatest::toneFile("fx.ogg");
    auto& factors = m_center->getSoundVolumes();
    factors["loud"] = 3.0f;
    factors["quiet"] = 0.5f;
    factors["blip"] = -1.0f;
    int loud = m_center->playSound("loud", true, false, false);
    int quiet = m_center->playSound("quiet", true, false, false);
    int blip = m_center->playSound("blip", true, false, false);
    int fx = -1;
    World::files["sounds\\fx.ogg"] = mediatest::toneFile("fx.ogg");
    fx = m_center->playSound("fx", true, false, false);
    ASSERT_GE(fx, 0);
    // Each stream plays at min(volume/100, 1) × its name's factor, with the result held in 0..1.
    // At 80: loud 0.8×3 = 2.4 gives 1.0, quiet 0.8×0.5 = 0.4, blip's -1 gives 0, and fx with no
    // factor gives 0.8. At 150 the base is capped at 1.0 first, so quiet gets 0.5, not 0.75. At
    // -10 every stream is 0.
    struct Case {
        float set, loud, quiet, blip, fx;
    } cases[] = {
        {80.0f, 1.0f, 0.4f, 0.0f, 0.8f},
        {150.0f, 1.0f, 0.5f, 0.0f, 1.0f},  // stored as given, played at most at factor x 1.0
        {-10.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        m_center->setSoundVolume(c.set);
        EXPECT_FLOAT_EQ(m_center->getSoundVolume(), c.set);
        EXPECT_NEAR(stream(loud)->getVolume(), c.loud, 1e-6) << c.set;
        EXPECT_NEAR(stream(quiet)->getVolume(), c.quiet, 1e-6) << c.set;
        EXPECT_NEAR(stream(blip)->getVolume(), c.blip, 1e-6) << c.set;
        EXPECT_NEAR(stream(fx)->getVolume(), c.fx, 1e-6) << c.set;
    }
    EXPECT_EQ(factors.count("fx"), 0u);  // an unknown name plays at 1.0 and adds nothing
    m_fx->setVolume(30, 10.0f);          // beyond the slots: only stored
    EXPECT_FLOAT_EQ(m_center->getSoundVolume(), 10.0f);
    // fx still sits at 0 from the -10 case, so storing a volume for index 30 touched no stream.
    EXPECT_NEAR(stream(fx)->getVolume(), 0.0f, 1e-6);
}

TEST_F(Effects, UnknownMissingAndDisabled) {
    EXPECT_EQ(m_center->playSound("", false, false, false), -1);
    EXPECT_EQ(m_center->playSound("nope", false, false, false), -1);
    // Looking up unknown names created no volume-factor entries.
    EXPECT_EQ(m_center->getSoundVolumes().size(), 0u);
    EXPECT_EQ(m_center->playSound("missing", false, false, false), -1);
    EXPECT_EQ(m_center->playSound("missing", false, false, false), -1);
    EXPECT_EQ(World::finderCalls, 1);  // the miss stays cached
    EXPECT_TRUE(m_fx->slot(0).name.empty());
    EXPECT_FALSE(m_fx->slot(0).stream);
    EXPECT_EQ(logLines("\tWARNING\t").size() + logLines("\tERROR\t").size(), 0u);  // silent failures

    // A file that is not Ogg Vorbis: no stream, the slot stays free.
    World::files["blip.ogg"] = "not a sound";
    // A file that does not decode leaves slot 0 without a stream, and the play gives -1.
    EXPECT_EQ(m_center->playSound("blip", false, false, false), -1);
    EXPECT_FALSE(m_fx->slot(0).stream);

    World::files["blip.ogg"] = mediatest::toneFile("blip.ogg");
    m_center->getSoundList()["blip2"] = "blip.ogg";
    ASSERT_EQ(m_center->playSound("blip2", true, false, false), 0);
    // Disabling releases slot 0's stream and refuses new plays. Re-enabling does not bring back
    // any earlier sound.
    m_center->setSoundEnabled(false);
    EXPECT_FALSE(m_center->isSoundEnabled());
    EXPECT_FALSE(m_fx->slot(0).stream);
    EXPECT_EQ(m_center->playSound("blip2", true, false, false), -1);
    m_center->setSoundEnabled(true);
    for (int i = 0; i < SndfxSystem::kSlotCount; ++i) EXPECT_FALSE(m_center->isSoundPlaying(i));
}

TEST_F(Effects, MixedLevelFollowsVolumeAndFactor) {
    World::files["fx.ogg"] = mediatest::toneFile("fx.ogg");
    m_center->getSoundVolumes()["quiet"] = 0.5f;
    m_center->setSoundVolume(100.0f);
    ASSERT_EQ(m_center->playSound("quiet", false, false, false), 0);
    // The buffer holds 20000 frames of two int16 samples each.
    std::vector<int16_t> out(2 * 20000);
    device("directsound")->mixer().mix(out.data(), 20000);
    int peak = 0;
    for (int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // At volume 100 the base is 1.0 and quiet's factor is 0.5. The expected peak is 0.8 × 0.5 ×
    // 32767 ≈ 13107, with 3% tolerance.
    EXPECT_NEAR(peak, 0.8 * 0.5 * 32767, 0.8 * 0.5 * 32767 * 0.03);
}

}  // namespace
