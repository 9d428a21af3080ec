#pragma once
// The application without devices on the fixed clock, for its shared services: the loading
// screen, the level manager and the message box are stand-ins that record what they are asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/game_layers.h"
#include "app/profiles.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "platform/clock.h"
#include "script/script_core.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"
#include "vfs/vfs_manager.h"
#include "tests/support/stand_in_levels.h"

namespace handovertest {

// Takes the cvar's text when constructed and writes it back when destroyed, so a test's changes to
// the saved variables do not carry into the next test.
struct SavedVar {
    CVar* var;
    std::string text;
    explicit SavedVar(CVar* v) : var(v), text(v->toString()) {}
    ~SavedVar() { var->setFromString(text.c_str()); }
};

struct ShownBox {
    int type;
    std::string text;
};

// Records the type and text id of each box in the order shown; the answer callback and the script
// are dropped, so no answer ever comes back.
class RecordingBox : public app::MessageBox {
public:
    void show(int type, const std::string& textId, AnswerCallback) override { shown.push_back({type, textId}); }
    void showWithScript(int type, const std::string& textId, const std::string&) override {
        shown.push_back({type, textId});
    }
    std::vector<ShownBox> shown;
};

// A loading screen whose loader ends when the test says so.
class StandInLoading : public BaseRender, public app::LoadingScreen {
public:
    bool isVisible() const override { return visible; }
    // Each show or hide puts shownTime back to 0; only a test writing `shown` moves it forward.
    void setVisible(bool on) override {
        visible = on;
        shown = 0.0f;
    }
    void setLevelName(const std::string& name) override { level = name; }
    const std::string& levelName() const override { return level; }
    void addMovie(const std::string& fileName) override { movies.push_back(fileName); }
    // The screen is shown and the start counted even when `startable` is false, so a refused start
    // is still visible in `starts`.
    bool startLoader() override {
        setVisible(true);
        ++starts;
        return startable;
    }
    bool loaderFinished() const override { return finished; }
    uint32_t loaderExitCode() const override { return code; }
    float shownTime() const override { return shown; }
    // Puts every field back to its initial value, so one instance can serve several loads within a
    // test.
    void reset() {
        visible = finished = false;
        startable = true;
        code = 0;
        shown = 0.0f;
        starts = 0;
        level.clear();
        movies.clear();
    }

    bool visible = false;
    bool finished = false;
    bool startable = true;
    uint32_t code = 0;
    float shown = 0.0f;
    int starts = 0;
    std::string level;
    std::vector<std::string> movies;
};

class RecordingLevels : public testsupport::StandInLevels {
public:
    app::GameLevel* getCurrentLevel(bool) override { return nullptr; }
    void enterLevel(const std::string& name) override { calls.push_back("enter " + name); }
    void onEndCurrentLevel(const std::string& next) override { calls.push_back("end for " + next); }
    // An empty request resolves to "first"; any other name comes back unchanged.
    std::string levelToLoad(const std::string& requested) override {
        return requested.empty() ? std::string("first") : requested;
    }
    std::vector<std::string> calls;
};

class Handover : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv home{"XDG_DATA_HOME", (dir.path() / "home").string()};
    SavedVar noLimit{d_NoLimitFPS}, loadingTime{s_LoadingLevelTime}, lastProfile{s_LastProfileName},
        penaltyTimer{d_penaltyTimer}, penaltyCount{d_penaltyClickCount};
    std::string logPath = (dir.path() / "handover.log").string();
    std::unique_ptr<VFS::VFSManager> vfs;
    Application* app = nullptr;
    RecordingBox box;
    StandInLoading loading;
    RecordingLevels levels;

    void SetUp() override {
        Tov::LogStream::setFile(logPath, false);
        platform::useVirtualClock(1);
        vfs = std::make_unique<VFS::VFSManager>();
        app = new Application();
        // Set again once the Application exists, so log() reads this same file.
        Tov::LogStream::setFile(logPath, false);
        new Profiles();
        ASSERT_TRUE(Profiles::instance()->createProfile("Anna"));
        app::setMessageBox(&box);
        app::setLevelControl(&levels);
        app::setScreen(app::Screen::Loading, &loading);
        app::setLoadingScreen(&loading);
        // Frames step 100 ms: each fade takes five of them.
        d_NoLimitFPS->setFromString("true");
        // Bounded at 1000 frames; it stops as soon as the logo phase is over.
        for (int i = 0; i < 1000 && app->logoPhase(); ++i) after(100);
    }
    // Registrations are cleared before the profiles, the Application and the file system are
    // deleted, in reverse of the order SetUp built them, and the system clock comes back last.
    void TearDown() override {
        app::setLoadingScreen(nullptr);
        app::setScreen(app::Screen::Loading, nullptr);
        app::setLevelControl(nullptr);
        app::setMessageBox(nullptr);
        if (currentScriptState()) closeScriptState();
        delete Profiles::instance();
        delete app;
        vfs.reset();
        platform::useSystemClock();
    }
    bool after(unsigned ms) {
        platform::advanceVirtualClockMs(ms);
        return app->frame();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) after(100);
    }
    std::string log() const { return testsupport::readFile(logPath); }
    // True while the fades report that one is running.
    bool fading() const { return app->fades().running(); }
};

}  // namespace handovertest
