/*
 * Tests MediaCenter on the media fixture's in-memory world: that it is the single instance while
 * it lives, that losing focus stops only what was playing and regaining it resumes that, that a
 * missing audio device is logged once and play resumes once one appears, and that the default
 * paths play files from the mounted file system. Center adds the tone files first, then builds the
 * center with its sound list and a one-track playlist.
 */
#include "audio/media_center.h"

#include "core/log_stream.h"
#include "tests/audio/media_fixture.h"
#include "tests/support/environment.h"
#include "vfs/vfs_manager.h"

using MediaSystem::MediaCenter;
using mediatest::World;

namespace {

class Center : public mediatest::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        addFile("b.ogg");
        addFile("fx.ogg");
        addFile("blip.ogg");
        // Built after the files exist, so its first plays can find them.
        m_center = std::make_unique<MediaCenter>(80.0f, 100.0f);
        m_center->getSoundList()["ambient"] = "fx.ogg";
        m_center->getSoundList()["click"] = "blip.ogg";
        m_center->setPlaylist({"b.ogg"});
    }
    void TearDown() override {
        // The center goes first, while the fixture's devices and files still exist for it to
        // release.
        m_center.reset();
        MediaTest::TearDown();
    }
    std::unique_ptr<MediaCenter> m_center;
};

TEST_F(Center, SingletonLifetime) {
    EXPECT_EQ(MediaCenter::instance(), m_center.get());
    EXPECT_FLOAT_EQ(m_center->getMusicVolume(), 100.0f);
    EXPECT_FLOAT_EQ(m_center->getSoundVolume(), 50.0f);
    m_center.reset();
    EXPECT_EQ(MediaCenter::instance(), nullptr);
}

TEST_F(Center, FocusStopsAndResumesOnlyWhatItStopped) {
    ASSERT_TRUE(m_center->playMusicTrack(0, true));
    audiere::OutputStream* music = m_center->musicChannel()->stream();
    int ambient = m_center->playSound("ambient", true, false, true);
    int click = m_center->playSound("click", false, true, true);
    ASSERT_GE(ambient, 0);
    ASSERT_GE(click, 0);
    // Moves every stream 500 frames, the position the resume check below expects.
    mix(500);

    m_center->update(0.0f, false);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_FALSE(m_center->isSoundPlaying(ambient));
    EXPECT_TRUE(m_center->sndfxSystem()->slot(click).name.empty());  // transient: dropped
    // Mixing while unfocused must not move the stopped streams, and a second unfocused update must
    // change nothing, so both still stand at 500 when focus returns.
    mix(500);
    m_center->update(0.0f, false);

    m_center->update(0.0f, true);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(music->getPosition(), 500);  // resumed where it was
    EXPECT_TRUE(m_center->isSoundPlaying(ambient));
    EXPECT_EQ(m_center->sndfxSystem()->slot(ambient).stream->getPosition(), 500);

    // A pause of the game is not undone by the focus rule.
    m_center->pauseMusic(true);
    m_center->pauseSounds(true);
    m_center->update(0.0f, false);
    m_center->update(0.0f, true);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_FALSE(m_center->isSoundPlaying(ambient));
    m_center->pauseMusic(false);
    m_center->pauseSounds(false);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(m_center->isSoundPlaying(ambient));
}

TEST_F(Center, NoAudioDeviceLogsAndGoesOnSilently) {
    // Every device open now fails, so each call below runs the no-device path.
    World::noDevice = true;
    EXPECT_FALSE(m_center->playMusicTrack(0, true));
    EXPECT_EQ(m_center->playSound("click", false, false, false), -1);
    EXPECT_EQ(m_center->playSound("click", false, false, false), -1);
    m_center->setMusicEnabled(true);
    // Several updates with focus changes, to check the errors are still logged only once.
    for (bool active : {true, false, true, true}) m_center->update(0.016f, active);
    m_center->pauseSounds(true);
    m_center->pauseSounds(false);
    m_center->stopMusic();
    m_center->stopSound(-1);
    EXPECT_EQ(logLines("\tERROR\tCan't open BGMDevice!").size(), 1u);  // once, not every update
    EXPECT_EQ(logLines("\tERROR\tMediaSystem::SndfxSystem::playFile can't open mDevice!").size(), 1u);

    // A device that appears later is opened by the next play.
    World::noDevice = false;
    EXPECT_TRUE(m_center->playMusicTrack(0, true));
    EXPECT_EQ(m_center->playSound("click", false, false, false), 0);
}

}  // namespace

namespace {

// The default paths: files found through the mounted file system, sounds on SDL's output.
TEST(MediaCenterSystem, PlaysFilesOfTheFileSystemOnTheRealOutput) {
    // No real sound card is needed for these runs.
    testsupport::useHeadlessDrivers();
    testsupport::TempDir dir;
    Tov::LogStream::setFile("media.log", false);
    testsupport::writeFile("data/Music.ogg", mediatest::toneFile("b.ogg"));
    testsupport::writeFile("data/click.ogg", mediatest::toneFile("blip.ogg"));
    VFS::VFSManager vfs;
    ASSERT_TRUE(vfs.mount("filesystem", "data"));
    MediaCenter center(80.0f, 100.0f);
    // The written file is data/Music.ogg, so this backslash path in another case must still find
    // it.
    center.setPlaylist({"data\\music.OGG"});  // a stored path, any case
    center.getSoundList()["click"] = "CLICK.ogg";
    EXPECT_TRUE(center.playMusicTrack(0, true));
    EXPECT_EQ(center.playSound("click", false, true, true), 0);
    EXPECT_EQ(center.sndfxSystem()->slot(0).name, "click");
    center.update(0.0f, true);
    EXPECT_TRUE(center.musicChannel()->stream()->isPlaying());
}

}  // namespace
