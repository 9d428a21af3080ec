// Mouse and key routing in the running game (test process): test screens that record what they
// are offered, a test level behind a test level manager, the DirectInput mouse placed in desktop
// pixels; the window's events pushed through SDL as the system sends them.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/input_script_runner.h"
#include "app/game_layers.h"
#include "app/mouse_cursor.h"
#include "app/replay_recorder.h"
#include "flash/movie/movie_root.h"
#include "flash/movie/player.h"
#include "flash/movie/sprite_instance.h"
#include "core/cvar_catalogue.h"
#include "graphics/d3d_application.h"
#include "input/direct_input.h"
#include "platform/graphics/message_pump.h"
#include "platform/graphics/window.h"
#include "script/script_core.h"
#include "tests/app/cursor_movie.h"
#include "tests/app/game_data.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/stand_in_levels.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_calls;

std::string at(int x, int y, int buttons) {
    return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(buttons);
}

// A screen without a movie: it records what it is offered; one may lock the input on a press.
class TestScreen : public BaseRender {
public:
    explicit TestScreen(std::string name, bool locksOnPress = false, bool takesKeys = false)
        : m_name(std::move(name)), m_locks(locksOnPress), m_takesKeys(takesKeys) {}
    bool onMouse(int x, int y, int buttons) override {
        g_calls.push_back(m_name + " " + at(x, y, buttons));
        if (m_locks && buttons) Application::instance()->setInputLocked(true);
        return true;
    }
    bool onInput(KeyEvent* event) override {
        g_calls.push_back(m_name + " key " + std::to_string(event->type));
        return m_takesKeys;
    }
    bool isVisible() const override { return m_visible; }
    void setVisible(bool visible) override { m_visible = visible; }
    void render(float) override {}

private:
    std::string m_name;
    bool m_locks, m_takesKeys;
    bool m_visible = true;
};

class TestLevel : public app::GameLevel {
public:
    void onEvent(flash::character*, int code) override { g_calls.push_back("level event " + std::to_string(code)); }
    bool onInputEvent(InputEvent* event) override {
        g_calls.push_back("level input " + std::to_string(event->type));
        return true;
    }
    bool onKey(KeyEvent* event) override {
        g_calls.push_back("level key " + std::to_string(event->scanCode));
        return takesKeys;
    }
    bool hint() override { return ++hints, true; }
    bool skip() override { return false; }
    void scale(float) override {}
    bool isMovieReady() const override { return ready; }
    bool onMouse(int x, int y, int buttons) override {
        g_calls.push_back("level " + at(x, y, buttons));
        return true;
    }
    bool isVisible() const override { return false; }
    bool takesKeys = false;
    bool ready = true;
    int hints = 0;
};

class TestLevels : public testsupport::StandInLevels {
public:
    explicit TestLevels(app::GameLevel* level) : m_level(level) { app::setLevelControl(this); }
    ~TestLevels() override { app::setLevelControl(nullptr); }
    app::GameLevel* getCurrentLevel(bool) override { return m_level; }
    void debugCompleteLevel() override { ++completions; }
    int completions = 0;

private:
    app::GameLevel* m_level;
};

class Routing : public ::testing::Test {
protected:
    // A windowed game (or full screen) whose cursor movie has the given stage.
    void startGame(bool fullScreen, int cursorWidth = 1024, int cursorHeight = 768) {
        apptest::writeGameData(dir.path());
        apptest::writeCursorMovie(dir.path() / "data" / "movies" / "cursor.swf", cursorWidth, cursorHeight);
        game = std::make_unique<testsupport::GameFixture>(dir.path(), 100);
        s_fullScreenMode->setEnabled(fullScreen);
        ASSERT_TRUE(game->start());
        cursor = MouseCursor::instance();
        ASSERT_NE(cursor, nullptr);
        // The game's own screens make way for the test's, the cursor stays last.
        kept = game->app().renderList();
        game->app().renderList() = {&a, &b, &c, cursor};
        // Nor does a screen the start showed hold the input (the first start asks for a name).
        game->app().setActivePanel(nullptr);
        game->app().setActivePanel(nullptr);
        levels = std::make_unique<TestLevels>(&level);
        g_calls.clear();
    }
    void TearDown() override {
        levels.reset();
        if (game) {
            game->app().setActivePanel(nullptr);
            game->app().setActivePanel(nullptr);
            game->app().renderList() = kept;
        }
        app::setScreen(app::Screen::Console, nullptr);
        app::setScreen(app::Screen::MainPanel, nullptr);
        d_DebugMode->setEnabled(false);
        d_DebugModeEnabled->setEnabled(false);
    }

    // The DirectInput mouse at a desktop point, then one event of that kind (or none).
    void mouse(float desktopX, float desktopY, int type = 0, int button = 0) {
        CDirectInput8::instance()->setMousePosition(Vector3(desktopX, desktopY, 0), false);
        if (type == 0) return game->app().input().routeMouse(nullptr);
        MouseEvent event;
        event.type = type;
        event.button = button;
        event.position = Vector3(desktopX, desktopY, 0);
        game->app().input().onMouseEvent(&event);
    }
    // A game point in a window without chrome, at scale 1.
    void click(int type, int button = 0, int x = 300, int y = 200) {
        const Vector3 origin = game->app().input().getClientOrigin();
        mouse(origin.x + static_cast<float>(x), origin.y + static_cast<float>(y), type, button);
    }
    void key(int type, int scanCode, int modifiers = 0) {
        KeyEvent event;
        event.type = type;
        event.scanCode = scanCode;
        event.modifiers = modifiers;
        game->app().input().onKeyEvent(&event);
    }
    HWND window() const { return CMyD3DApplication::instance()->getWindow(); }

    testsupport::TempDir dir{false};
    std::unique_ptr<testsupport::GameFixture> game;
    MouseCursor* cursor = nullptr;
    std::vector<BaseRender*> kept;
    TestScreen a{"a"}, b{"b", true}, c{"c"};
    TestLevel level;
    std::unique_ptr<TestLevels> levels;
};

TEST_F(Routing, TheModalPanelAloneOrTheListInOrderUntilLockedThenTheLevelWithTheEvent) {
    startGame(false);
    TestScreen modal("modal");
    struct Case {
        const char* what;
        BaseRender* modal;
        int type;
        std::vector<std::string> calls;
    } cases[] = {
        {"a release goes everywhere", nullptr, MOUSE_RELEASED,
         {"a 300,200,0", "b 300,200,0", "c 300,200,0", "level 300,200,0", "level input 502"}},
        // b locks on a press: c and the level see nothing of it.
        {"a press stops at the lock", nullptr, MOUSE_PRESSED, {"a 300,200,1", "b 300,200,1"}},
        {"the release after it unlocks", nullptr, MOUSE_RELEASED,
         {"a 300,200,0", "b 300,200,0", "c 300,200,0", "level 300,200,0", "level input 502"}},
        {"a modal panel alone", &modal, MOUSE_PRESSED, {"modal 300,200,1"}},
        {"a modal panel alone, released", &modal, MOUSE_RELEASED, {"modal 300,200,0"}},
    };
    for (const Case& c : cases) {
        if (c.modal) game->app().setActivePanel(c.modal);
        g_calls.clear();
        click(c.type);
        EXPECT_EQ(g_calls, c.calls) << c.what;
        if (c.modal) game->app().setActivePanel(nullptr);
    }
    // The swallowed press left the lock until its release; a release always clears it.
    game->app().setInputLocked(true);
    click(MOUSE_RELEASED);
    EXPECT_FALSE(game->app().inputLocked());
    // The cursor follows the routed position.
    EXPECT_EQ(cursor->x(), 300);
    EXPECT_EQ(cursor->y(), 200);
}

TEST_F(Routing, ButtonsPressedAndReleasedInAnyOrderNeverGoNegative) {
    startGame(false);
    struct Step {
        int type, button, held;
    };
    const std::vector<std::vector<Step>> sequences = {
        {{MOUSE_PRESSED, 0, 1}, {MOUSE_PRESSED, 1, 3}, {MOUSE_RELEASED, 0, 2}, {MOUSE_RELEASED, 1, 0}},
        {{MOUSE_PRESSED, 0, 1}, {MOUSE_PRESSED, 1, 3}, {MOUSE_RELEASED, 1, 1}, {MOUSE_RELEASED, 0, 0}},
        {{MOUSE_RELEASED, 1, 0}, {MOUSE_PRESSED, 2, 3}, {MOUSE_RELEASED, 0, 2}, {MOUSE_RELEASED, 2, 0}},
        {{MOUSE_PRESSED, 1, 2}, {MOUSE_RELEASED, 1, 0}, {MOUSE_RELEASED, 1, 0}},
    };
    for (size_t s = 0; s < sequences.size(); ++s) {
        for (const Step& step : sequences[s]) {
            click(step.type, step.button);
            EXPECT_EQ(game->app().input().mouseButtons(), step.held) << "sequence " << s;
        }
    }
}

TEST_F(Routing, ABlockedCursorRoutesNothingAndAnEventlessUpdateGivesTheLevelNoEvent) {
    startGame(false);
    cursor->setBlocked(true);
    click(MOUSE_PRESSED);
    EXPECT_TRUE(g_calls.empty());
    cursor->setBlocked(false);
    click(0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a 300,200,1", "b 300,200,1"}));
    // A bad event is logged and ignored.
    game->app().input().onMouseEvent(nullptr);
    game->app().input().onKeyEvent(nullptr);
    EXPECT_NE(game->log().find("ERROR\tApplication::onMouseEvent: no event"), std::string::npos);
    EXPECT_NE(game->log().find("ERROR\tApplication::onKeyEvent: no event"), std::string::npos);
}

TEST_F(Routing, WindowPixelsBecomeGamePixelsThroughTheCursorsScales) {
    // A cursor movie half the window's size: window pixels count half.
    startGame(false, 512, 384);
    ASSERT_FLOAT_EQ(cursor->scaleX(), 0.5f);
    // Past the start-up pictures, which hold the input.
    game->skipLogos();
    // The window moved on the desktop: its new corner is read when the move ends.
    SetWindowPos(window(), nullptr, 40, 30, 0, 0, 0);
    ASSERT_TRUE(platform::gfx::pushWindowEvent(window(), platform::gfx::WindowEvent::Moved));
    game->turn();
    const Vector3 origin = game->app().input().getClientOrigin();
    EXPECT_EQ(origin.x, 40.0f);
    EXPECT_EQ(origin.y, 30.0f);
    struct Case {
        float desktopX, desktopY;
        int gameX, gameY;
    } cases[] = {{40, 30, 0, 0}, {440, 230, 200, 100}, {41, 31, 0, 0}, {1063, 797, 511, 383}};
    for (const Case& c : cases) {
        g_calls.clear();
        mouse(c.desktopX, c.desktopY);
        ASSERT_FALSE(g_calls.empty());
        EXPECT_EQ(g_calls.front(), "a " + at(c.gameX, c.gameY, 0)) << c.desktopX << "," << c.desktopY;
    }
}

TEST_F(Routing, InFullScreenTheLetterboxIsUndone) {
    startGame(true);
    ASSERT_FALSE(CMyD3DApplication::instance()->isWindowed());
    EXPECT_EQ(game->app().input().getClientOrigin().x, 0.0f);
    // A desktop of 1280x720 without a 1024x768 mode: the picture is 960x720 from x 160.
    ASSERT_TRUE(platform::gfx::simulateLetterbox(window(), 1280, 720));
    struct Case {
        float desktopX, desktopY;
        int gameX, gameY;
    } cases[] = {{160, 0, 0, 0}, {640, 360, 512, 384}, {1120, 360, 1024, 384}, {400, 720, 256, 768}};
    for (const Case& c : cases) {
        g_calls.clear();
        mouse(c.desktopX, c.desktopY);
        ASSERT_FALSE(g_calls.empty());
        EXPECT_EQ(g_calls.front(), "a " + at(c.gameX, c.gameY, 0)) << c.desktopX << "," << c.desktopY;
    }
}

TEST_F(Routing, ClipEventsReachAReadyLevelUnlessInputIsLocked) {
    startGame(false);
    InputRouter::swfEventCallback(nullptr, 1);
    level.ready = false;
    game->app().input().onSwfEvent(nullptr, 8);
    level.ready = true;
    game->app().setInputLocked(true);
    game->app().input().onSwfEvent(nullptr, 1);
    game->app().setInputLocked(false);
    EXPECT_EQ(g_calls, std::vector<std::string>{"level event 1"});
}

TEST_F(Routing, TheKeyChainModalConsoleOtherModalPanelLevelThenTheApplication) {
    startGame(false);
    TestScreen console("console", false, true), panel("panel", false, true);
    app::setScreen(app::Screen::Console, &console);
    d_DebugMode->setEnabled(true);
    const std::string speed = d_UpdateSpeed->toString();
    struct Case {
        const char* what;
        BaseRender* modal;
        bool levelTakes;
        std::vector<int> types;  // sent in turn while the modal panel holds the input
        std::vector<std::string> calls;
        bool speedChanged;  // F reached the debug keys
    } cases[] = {
        {"the console skips a press and takes its click",
         &console,
         false,
         {KEY_PRESSED, KEY_CLICKED},
         {"level key 33", "console key 2500"},
         false},
        {"another panel takes a press and its click",
         &panel,
         false,
         {KEY_PRESSED, KEY_CLICKED},
         {"panel key 2501", "panel key 2500"},
         false},
        {"the level takes it first", nullptr, true, {KEY_CLICKED}, {"level key 33"}, false},
        {"then the application", nullptr, false, {KEY_CLICKED}, {"level key 33"}, true},
    };
    for (const Case& c : cases) {
        if (c.modal) game->app().setActivePanel(c.modal);
        level.takesKeys = c.levelTakes;
        d_UpdateSpeed->setFromString(speed.c_str());
        g_calls.clear();
        for (int type : c.types) key(type, 33);
        EXPECT_EQ(g_calls, c.calls) << c.what;
        EXPECT_EQ(d_UpdateSpeed->toString() != speed, c.speedChanged) << c.what;
        if (c.modal) game->app().setActivePanel(nullptr);
    }
    level.takesKeys = false;
}

// A panel that closes itself when it takes a key's press, as the dialog panel does on Escape.
class ClosingPanel : public TestScreen {
public:
    ClosingPanel() : TestScreen("closing", false, true) {}
    bool onInput(KeyEvent* event) override {
        TestScreen::onInput(event);
        if (event->type == KEY_PRESSED) Application::instance()->setActivePanel(nullptr);
        return true;
    }
};

TEST_F(Routing, AKeyPressActsOnlyWhereItBeganWhileThatHoldsTheInput) {
    startGame(false);
    d_DebugMode->setEnabled(true);  // F's click reaches the debug keys, which change the speed
    TestScreen panel("panel", false, true), other("other", false, true);
    ClosingPanel closing;
    const std::string speed = d_UpdateSpeed->toString();
    struct Step {
        BaseRender* show;  // made the modal panel before the event (null: none shown)
        int type;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> calls;
        bool speedChanged;
    } cases[] = {
        {"the press closed the panel: its release and click go nowhere",
         {{&closing, KEY_PRESSED}, {nullptr, KEY_PRESSED}, {nullptr, KEY_RELEASED}, {nullptr, KEY_CLICKED}},
         {"closing key 2501"},
         false},
        {"the panel still holds the input: it alone gets them",
         {{&panel, KEY_PRESSED}, {nullptr, KEY_RELEASED}, {nullptr, KEY_CLICKED}},
         {"panel key 2501", "panel key 2502", "panel key 2500"},
         false},
        {"another panel came between: nothing gets them",
         {{&panel, KEY_PRESSED}, {&other, KEY_RELEASED}, {nullptr, KEY_CLICKED}},
         {"panel key 2501"},
         false},
        {"the same panel closed and shown again: nothing gets them",
         {{&closing, KEY_PRESSED}, {&closing, KEY_RELEASED}, {nullptr, KEY_CLICKED}},
         {"closing key 2501"},
         false},
        {"a press made in play: a panel shown before its click gets nothing of it",
         {{nullptr, KEY_PRESSED}, {&panel, KEY_PRESSED}, {nullptr, KEY_CLICKED}},
         {"level key 33"},
         false},
        {"a press made in play and clicked in play reaches the game",
         {{nullptr, KEY_PRESSED}, {nullptr, KEY_PRESSED}, {nullptr, KEY_CLICKED}},
         {"level key 33", "level key 33", "level key 33"},
         true},
        {"after a click that went nowhere the key works again",
         {{nullptr, KEY_PRESSED}, {nullptr, KEY_CLICKED}},
         {"level key 33", "level key 33"},
         true},
    };
    for (const Case& c : cases) {
        d_UpdateSpeed->setFromString(speed.c_str());
        g_calls.clear();
        for (const Step& step : c.steps) {
            if (step.show) game->app().setActivePanel(step.show);
            key(step.type, 33);
        }
        EXPECT_EQ(g_calls, c.calls) << c.what;
        EXPECT_EQ(d_UpdateSpeed->toString() != speed, c.speedChanged) << c.what;
        while (game->app().modalPanel()) game->app().setActivePanel(nullptr);
    }
}

// The start-up pictures hold the input: the screens made behind them (the name entry of a first
// start holds the input as the modal panel) get nothing, whatever the player does meanwhile.
TEST_F(Routing, WhileTheInputIsHeldOnlyThePointerMovesAndWhatWasPressedThenStaysUnseen) {
    startGame(false);
    constexpr int kSpace = 0x39, kA = 0x1E;
    InputRouter& input = game->app().input();
    TestScreen entry("entry", false, true);
    game->app().setActivePanel(&entry);
    input.setInputHeld(true);
    // A space typed, A and the left button held down, the pointer moved.
    for (int type : {KEY_PRESSED, KEY_RELEASED, KEY_CLICKED}) key(type, kSpace);
    key(KEY_PRESSED, kA);
    click(MOUSE_PRESSED, 0, 100, 50);
    click(0, 0, 120, 60);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(input.mouseButtons(), 0);
    EXPECT_EQ(cursor->x(), 120);
    EXPECT_EQ(cursor->y(), 60);

    // Held on past the pictures and let go: nothing of A, the button's drag and release only move
    // the pointer.
    input.setInputHeld(false);
    for (int type : {KEY_PRESSED, KEY_RELEASED, KEY_CLICKED}) key(type, kA);
    click(MOUSE_DRAGGED, 0, 130, 70);
    click(MOUSE_RELEASED, 0, 130, 70);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"entry 130,70,0", "entry 130,70,0"}));
    EXPECT_EQ(input.mouseButtons(), 0);
    // Pressed again, they count.
    g_calls.clear();
    key(KEY_PRESSED, kA);
    click(MOUSE_PRESSED, 0, 130, 70);
    click(MOUSE_RELEASED, 0, 130, 70);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"entry key 2501", "entry 130,70,1", "entry 130,70,0"}));
    key(KEY_CLICKED, kA);
    game->app().setActivePanel(nullptr);

    // Without a modal panel the level gets no release of a press it never saw, nor the keys.
    input.setInputHeld(true);
    click(MOUSE_PRESSED, 1);
    key(KEY_PRESSED, kA);
    input.setInputHeld(false);
    g_calls.clear();
    click(MOUSE_RELEASED, 1);
    key(KEY_CLICKED, kA);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a 300,200,0", "b 300,200,0", "c 300,200,0", "level 300,200,0"}));
}

TEST_F(Routing, AltEnterSwitchesOnOnePressAndTwoPressesBeforeAFrameCancelOut) {
    startGame(false);
    CMyD3DApplication* frame = CMyD3DApplication::instance();
    ASSERT_TRUE(frame->isWindowed());
    game->skipLogos();
    key(KEY_CLICKED, 28, MODIFIER_ALT);
    key(KEY_CLICKED, 28, MODIFIER_ALT);
    EXPECT_FALSE(game->app().resetRequested());
    EXPECT_FALSE(s_fullScreenMode->value.b);
    game->runFrames(1);
    EXPECT_TRUE(frame->isWindowed());
    EXPECT_FALSE(s_fullScreenMode->value.b);

    key(KEY_CLICKED, 28);  // no alt: nothing
    EXPECT_FALSE(s_fullScreenMode->value.b);
    key(KEY_CLICKED, 28, MODIFIER_ALT);
    EXPECT_TRUE(s_fullScreenMode->value.b);
    EXPECT_TRUE(game->app().resetRequested());
    game->runFrames(1);
    EXPECT_FALSE(game->app().resetRequested());
    EXPECT_FALSE(frame->isWindowed());
    EXPECT_TRUE(s_fullScreenMode->value.b);  // the real mode, written back by the draw
    key(KEY_CLICKED, 28, MODIFIER_ALT);
    game->runFrames(1);
    EXPECT_TRUE(frame->isWindowed());
    EXPECT_FALSE(s_fullScreenMode->value.b);
}

TEST_F(Routing, DebugKeysOnlyInDebugModeWhichOnlyItsSwitchTurnsOn) {
    startGame(false);
    TestScreen panel("panel");
    app::setScreen(app::Screen::MainPanel, &panel);
    IDirect3DDevice9* device = CMyD3DApplication::instance()->getDevice();
    auto fillMode = [&] {
        DWORD mode = 0;
        device->GetRenderState(D3DRS_FILLMODE, &mode);
        return mode;
    };
    constexpr int kAll = MODIFIER_ALT | MODIFIER_CONTROL | MODIFIER_SHIFT;
    // Without debug mode: nothing.
    key(KEY_CLICKED, 33);
    key(KEY_PRESSED, 35);
    EXPECT_EQ(level.hints, 0);
    EXPECT_FLOAT_EQ(d_UpdateSpeed->value.f[0], 1.0f);
    // The switch needs all three modifiers and the enabling setting.
    key(KEY_CLICKED, 32, kAll);
    EXPECT_FALSE(d_DebugMode->value.b);
    d_DebugModeEnabled->setEnabled(true);
    key(KEY_CLICKED, 32, MODIFIER_ALT | MODIFIER_CONTROL);
    EXPECT_FALSE(d_DebugMode->value.b);
    key(KEY_CLICKED, 32, kAll);
    ASSERT_TRUE(d_DebugMode->value.b);

    const float speeds[] = {10.0f, 0.1f, 1.0f, 10.0f};
    for (float speed : speeds) {
        key(KEY_CLICKED, 33);
        EXPECT_FLOAT_EQ(d_UpdateSpeed->value.f[0], speed);
    }
    key(KEY_CLICKED, 19, MODIFIER_CONTROL);
    EXPECT_EQ(fillMode(), 2u);
    key(KEY_CLICKED, 19);  // without control: nothing
    EXPECT_EQ(fillMode(), 2u);
    key(KEY_CLICKED, 19, MODIFIER_CONTROL);
    EXPECT_EQ(fillMode(), 3u);
    key(KEY_PRESSED, 35);
    key(KEY_CLICKED, 35);
    EXPECT_EQ(level.hints, 1);
    key(KEY_CLICKED, 50);
    EXPECT_FALSE(panel.isVisible());
    key(KEY_CLICKED, 50);
    EXPECT_TRUE(panel.isVisible());
    key(KEY_CLICKED, 25, kAll);
    EXPECT_TRUE(game->app().input().hideScene());
    const bool noLimit = d_NoLimitFPS->value.b;
    key(KEY_CLICKED, 17, kAll);
    EXPECT_NE(d_NoLimitFPS->value.b, noLimit);
    key(KEY_CLICKED, 17);
    EXPECT_EQ(levels->completions, 1);
    game->app().setActivePanel(&panel);
    key(KEY_CLICKED, 17);
    EXPECT_EQ(levels->completions, 1);
    game->app().setActivePanel(nullptr);
    key(KEY_CLICKED, 32, kAll);
    EXPECT_FALSE(d_DebugMode->value.b);
}

TEST_F(Routing, WindowEventsThroughSdlFocusAndThePointerEnteringAndLeaving) {
    startGame(false);
    CMyD3DApplication* frame = CMyD3DApplication::instance();
    game->app().setOnActivateScript("activations = (activations or 0) + 1");
    using platform::gfx::WindowEvent;
    ASSERT_TRUE(platform::gfx::pushWindowEvent(window(), WindowEvent::FocusLost));
    game->turn();
    EXPECT_FALSE(frame->isActive());
    ASSERT_TRUE(platform::gfx::pushWindowEvent(window(), WindowEvent::FocusGained));
    game->turn();
    EXPECT_TRUE(frame->isActive());
    EXPECT_TRUE(platform::gfx::leaveTracked(window()));

    ASSERT_TRUE(platform::gfx::pushWindowEvent(window(), WindowEvent::Leave));
    game->turn();
    EXPECT_FALSE(game->app().anyFlag(Application::kMouseInside));
    EXPECT_EQ(platform::gfx::cursorDisplayCount(), 0);
    ASSERT_TRUE(platform::gfx::pushWindowEvent(window(), WindowEvent::Enter));
    game->turn();
    EXPECT_TRUE(game->app().anyFlag(Application::kMouseInside));
    EXPECT_EQ(platform::gfx::cursorDisplayCount(), -1);
    EXPECT_TRUE(platform::gfx::leaveTracked(window()));
    ASSERT_TRUE(platform::gfx::pushWindowEvent(window(), WindowEvent::Leave));
    game->turn();
    EXPECT_FALSE(game->app().anyFlag(Application::kMouseInside));
    EXPECT_EQ(platform::gfx::cursorDisplayCount(), 0);
    // The stored script ran on the loss and on the gain.
    lua_State* L = currentScriptState();
    lua_getglobal(L, "activations");
    EXPECT_EQ(lua_tointeger(L, -1), 2);
    lua_pop(L, 1);
    game->app().setOnActivateScript("");
}

TEST_F(Routing, InactiveTheMainLoopRunsNoFrameUntilTheFocusReturns) {
    // The main loop itself, ended by an input script once the focus is back.
    testsupport::writeFile(dir.path() / "quit.txt", "+5 quit\n");
    ::setenv(InputScriptRunner::kVariable, (dir.path() / "quit.txt").c_str(), 1);
    startGame(false);
    ::unsetenv(InputScriptRunner::kVariable);
    game->skipLogos();
    PostMessageA(window(), WM_ACTIVATE, WA_INACTIVE, 0);
    std::atomic<unsigned> framesWhileInactive{~0u};
    std::thread focus([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        framesWhileInactive = game->app().frameCount();
        EXPECT_TRUE(platform::gfx::pushWindowEvent(window(), platform::gfx::WindowEvent::FocusGained));
    });
    EXPECT_EQ(game->app().run(), 0);
    focus.join();
    EXPECT_EQ(framesWhileInactive.load(), 0u);
    EXPECT_GT(game->app().frameCount(), 0u);
}

std::vector<std::string> g_clicked;

// The buttons pressed, in order. Between two replayed events the real pointer is routed (the mouse
// sends a move every poll), so a replayed press drags out of its button and the replayed release
// drags over it again (the press code once more): one button pressed in a row counts once.
void recordButton(flash::character* ch, int code) {
    if (code != 1) return;
    const std::string name = ch->get_name().c_str();
    if (g_clicked.empty() || g_clicked.back() != name) g_clicked.push_back(name);
}

// The demo's main-menu movie as a bare screen whose buttons record their clicks.
class MenuScreen : public BaseRender {
public:
    MenuScreen() {
        setRoot(Application::instance()->player()->load_file("mainmenu.swf").get_ptr());
        for (const char* name : {"mm_play_btn", "mm_options_btn", "mm_credits_btn"})
            if (flash::character* button = getRoot()->get_root_sprite()->get_character_by_name(flash::bx_string(name), true))
                button->set_event_callback(&recordButton);
    }
};

TEST(ReplayRouting, ARecordingOfTheInputFilePlaysBackHeadlessAndPressesTheSameButtons) {
    testsupport::TempDir dir{false};
    fs::copy(fs::path(TOV_TEST_SOURCE_DIR) / "demo", dir.path(), fs::copy_options::recursive);
    testsupport::GameFixture game(dir.path(), 50);
    ASSERT_TRUE(game.start());
    game.skipLogos();
    MenuScreen menu;
    ASSERT_TRUE(menu.getRoot());
    // The menu movie alone, with the cursor, over the game's own screens (the name entry of a
    // first start would hold the input).
    std::vector<BaseRender*>& list = game.app().renderList();
    const std::vector<BaseRender*> kept = list;
    list = {&menu, MouseCursor::instance()};
    game.app().setActivePanel(nullptr);
    game.app().setActivePanel(nullptr);
    ReplayRecorder* recorder = ReplayRecorder::instance();
    ASSERT_NE(recorder, nullptr);

    g_clicked.clear();
    recorder->startRecord();
    ASSERT_TRUE(game.runInput("+2 click @mm_options_btn\n+4 click @mm_play_btn\n+6 click @mm_credits_btn\n+4 move 5 5\n"));
    const std::vector<std::string> pressed = {"mm_options_btn", "mm_play_btn", "mm_credits_btn"};
    ASSERT_EQ(g_clicked, pressed);
    EXPECT_EQ(recorder->index(), 6);
    const std::string file = (dir.path() / "menu.replay").string();
    ASSERT_TRUE(recorder->save(file));

    // Played back with no input at all: the frames alone move it.
    g_clicked.clear();
    recorder->load(file);
    recorder->startPlay();
    int frames = 0;
    for (; recorder->isPlaying() && frames < 1000; ++frames) game.runFrames(1);
    game.runFrames(3);
    EXPECT_FALSE(recorder->isPlaying());
    EXPECT_EQ(g_clicked, pressed);
    list = kept;
}

}  // namespace
