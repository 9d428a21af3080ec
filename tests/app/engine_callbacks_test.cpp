// The engine's file opener, log, sound and effect callbacks.
#include <gtest/gtest.h>

#include <memory>

#include "app/application.h"
#include "app/engine_hooks.h"
#include "app/game_layers.h"
#include "app/game_object.h"
#include "audio/media_center.h"
#include "core/log_stream.h"
#include "flash/base/bx_file.h"
#include "flash/movie/player.h"
#include "flash/runtime/character.h"
#include "tests/app/game_data.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"
#include "vfs/vfs_manager.h"
#include "tests/support/stand_in_levels.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder with an empty "data" folder, the log routed to a file in
// it, and a new VFSManager with nothing mounted until the test writes its files and mounts.
class Callbacks : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Built from `dir`, so `dir` must stay declared above it: members are constructed in
    // declaration order.
    std::string logPath = (dir.path() / "callbacks.log").string();
    std::unique_ptr<VFS::VFSManager> vfs;

    void SetUp() override {
        Tov::LogStream::setFile(logPath, false);
        fs::create_directories(dir.path() / "data");
        vfs = std::make_unique<VFS::VFSManager>();
    }
    // The whole log file as text, so a test can search it for the lines its own calls wrote.
    std::string log() const { return testsupport::readFile(logPath); }
};

TEST_F(Callbacks, TheOpenerReadsAMovieByBareNameOrPathAndNamesTheFileAfterTheRequest) {
    testsupport::writeFile(dir.path() / "data" / "Menu.swf", "FWS-bytes");
    ASSERT_TRUE(vfs->mount("filesystem", "data"));
    // The same file is opened by a lower-case bare name and by a backslash path with the folder.
    // get_name gives back the name as requested, not as stored.
    for (const char* name : {"menu.swf", "data\\Menu.swf"}) {
        std::unique_ptr<flash::bx_file> file(Application::openFile(name));
        ASSERT_TRUE(file) << name;
        EXPECT_STREQ(file->get_name().c_str(), name);
        // Zeroed, so the 9 bytes read stay a terminated string for EXPECT_STREQ.
        char bytes[16] = {};
        EXPECT_EQ(file->read_bytes(bytes, sizeof bytes), 9);
        EXPECT_STREQ(bytes, "FWS-bytes");
        EXPECT_TRUE(file->get_eof());
        // Seeking returns 0 on success and lands on index 3, the '-'. A position past the 9-byte
        // end gives a non-zero result.
        EXPECT_EQ(file->set_position(3), 0);
        EXPECT_EQ(file->read_byte(), '-');
        EXPECT_NE(file->set_position(100), 0);
    }
    // An unknown name yields no file at all, not an empty one.
    EXPECT_EQ(Application::openFile("missing.swf"), nullptr);
}

TEST_F(Callbacks, TheOpenersBytesStayValidThroughARescanAndAnUnmount) {
    // 100000 bytes against a 5-byte replacement: reading all 100000 back unchanged shows the
    // opened file keeps the bytes it was opened on.
    const std::string content(100000, 'm');
    testsupport::writeFile(dir.path() / "data" / "big.swf", content);
    ASSERT_TRUE(vfs->mount("filesystem", "data"));
    std::unique_ptr<flash::bx_file> file(Application::openFile("big.swf"));
    ASSERT_TRUE(file);
    // The file on disk is replaced and the folder listed again, then everything unmounted: the
    // engine's file still reads the bytes it was opened on (ASan would catch a dangling read).
    testsupport::writeFile(dir.path() / "data" / "big.new", "short");
    fs::rename(dir.path() / "data" / "big.new", dir.path() / "data" / "big.swf");
    EXPECT_TRUE(vfs->rescan("data"));
    vfs->unmountAll();
    std::string read(content.size(), '\0');
    EXPECT_EQ(file->read_bytes(read.data(), static_cast<int>(read.size())), static_cast<int>(content.size()));
    EXPECT_EQ(read, content);
}

TEST_F(Callbacks, EngineLogLinesBecomeMessagesAndErrors) {
    // The flag picks the level, MESSAGE for false and ERROR for true. The text, trailing newline
    // included, follows a tab.
    Application::logCallback(false, "loaded menu.swf\n");
    Application::logCallback(true, "error: bad tag 99\n");
    const std::string text = log();
    EXPECT_NE(text.find("\tMESSAGE\tloaded menu.swf\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tERROR\terror: bad tag 99\n"), std::string::npos) << text;
}

// A GameObject whose availability the test switches, used as a clip's owner.
class TestElement : public GameObject {
public:
    bool available = true;
    bool isAvailable() const override { return available; }
};

TEST_F(Callbacks, TheSoundCallbackPlaysByNameUnlessTheClipsElementIsUnavailable) {
    testsupport::useHeadlessDrivers();
    testsupport::writeFile(dir.path() / "data" / "click.ogg", testaudio::makeTone(880, 2205));
    ASSERT_TRUE(vfs->mount("filesystem", "data"));
    MediaSystem::MediaCenter media(50, 50);
    media.setSoundEnabled(true);
    // The sound list maps the name the callback receives to a backslash path inside the mounted
    // folder.
    media.getSoundList()["click"] = "data\\click.ogg";
    flash::smart_ptr<flash::player> owner(new flash::player);
    flash::smart_ptr<flash::character> clip(new flash::character(owner.get_ptr()));
    MediaSystem::SndfxSystem* effects = media.sndfxSystem();
    ASSERT_NE(effects, nullptr);

    TestElement element;
    element.available = false;
    clip->set_owner(&element);
    // A negative findSlot means the sound is not playing. The unavailable owner, the empty name
    // and the null clip must each start nothing.
    Application::soundCallback(clip.get_ptr(), "click");
    EXPECT_LT(effects->findSlot("click"), 0);
    Application::soundCallback(clip.get_ptr(), "");
    Application::soundCallback(nullptr, "click");
    EXPECT_LT(effects->findSlot("click"), 0);

    element.available = true;
    Application::soundCallback(clip.get_ptr(), "click");
    EXPECT_GE(effects->findSlot("click"), 0);
    effects->stopSlot(-1);
    clip->set_owner(nullptr);  // a clip of no element plays too
    Application::soundCallback(clip.get_ptr(), "click");
    EXPECT_GE(effects->findSlot("click"), 0);
    // The clip is released before the player it was constructed with.
    clip = nullptr;
    owner = nullptr;
}

// A level that records the effects the callback starts and stops on it.
class EffectLevel : public app::GameLevel {
public:
    // Only the two effect methods do anything. Each records its call, and a start answers effect +
    // "#1", the name that runningEffectName reports and that stopEffect later receives.
    void onEvent(flash::character*, int) override {}
    bool onInputEvent(InputEvent*) override { return false; }
    bool onKey(KeyEvent*) override { return false; }
    bool hint() override { return false; }
    bool skip() override { return false; }
    void scale(float) override {}
    bool isMovieReady() const override { return true; }
    void stopEffect(const std::string& name) override { calls.push_back("stop " + name); }
    std::string startEffectOnClip(const std::string& effect, const std::string& clip) override {
        calls.push_back("start " + effect + " on " + clip);
        return effect + "#1";
    }
    std::vector<std::string> calls;
};

class EffectLevels : public testsupport::StandInLevels {
public:
    // Registers itself as the level control and clears it on destruction, so the level control is
    // set only for the rest of the test.
    EffectLevels(app::GameLevel* outer, app::GameLevel* deep) : m_outer(outer), m_deep(deep) {
        app::setLevelControl(this);
    }
    ~EffectLevels() override { app::setLevelControl(nullptr); }
    // `deep` asks for the open close-up, here `level`; otherwise it gives the surrounding `outer`.
    app::GameLevel* getCurrentLevel(bool deep) override { return deep ? m_deep : m_outer; }

private:
    app::GameLevel *m_outer, *m_deep;
};

TEST_F(Callbacks, AnEmptyEffectNameOnlyStopsTheRunningEffect) {
    EffectLevel outer, level;
    flash::smart_ptr<flash::player> owner(new flash::player);
    flash::smart_ptr<flash::character> a(new flash::character(owner.get_ptr()));
    flash::smart_ptr<flash::character> b(new flash::character(owner.get_ptr()));
    a->set_name("lamp");
    b->set_name("shelf");
    {
        // No level: nothing starts, and nothing is kept to stop later.
        Application::effectCallback(a.get_ptr(), "sparkle");
        EXPECT_EQ(app::runningEffectName(a.get_ptr()), "");
    }
    EffectLevels levels(&outer, &level);
    // Trace: sparkle on a records "sparkle#1". The empty name on b stops nothing. glow on a stops
    // sparkle#1 before starting glow. The first empty name on a stops glow#1, and the second finds
    // nothing to stop.
    Application::effectCallback(a.get_ptr(), "sparkle");
    EXPECT_EQ(app::runningEffectName(a.get_ptr()), "sparkle#1");
    Application::effectCallback(b.get_ptr(), "");  // b runs nothing: nothing to stop
    Application::effectCallback(a.get_ptr(), "glow");
    Application::effectCallback(a.get_ptr(), "");
    Application::effectCallback(a.get_ptr(), "");
    // Started on the clip of the character's name, and stopped where it was started: in the
    // open close-up, not the level around it.
    EXPECT_EQ(level.calls, (std::vector<std::string>{"start sparkle on lamp", "stop sparkle#1", "start glow on lamp",
                                                     "stop glow#1"}));
    EXPECT_TRUE(outer.calls.empty());
    EXPECT_EQ(app::runningEffectName(a.get_ptr()), "");

    // A character that died leaves no name for one made at the same address.
    Application::effectCallback(b.get_ptr(), "smoke");
    flash::character* old = b.get_ptr();
    b = nullptr;
    EXPECT_EQ(app::runningEffectName(old), "");
    // Clears the remaining records before `a` and its player are released.
    app::forgetRunningEffects();
    a = nullptr;
    owner = nullptr;
}

}  // namespace
