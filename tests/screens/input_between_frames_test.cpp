// Input in the game as a slow machine runs it (the demo chapter on a fixed clock of 250 ms a
// frame), given as the input devices' own records between two frames: a burst of typing and
// quick clicks all reach the screens, one change of each key and button a frame; and one Escape
// press acts once, whatever its press ended.
#include <gtest/gtest.h>

#include <string>

#include "app/application.h"
#include "app/profiles.h"
#include "flash/movie/edit_text_character.h"
#include "flash/movie/movie_root.h"
#include "input/direct_input.h"
#include "input/keyboard_layout.h"
#include "input/named_target.h"
#include "levels/base/base_level.h"
#include "levels/services/level_manager.h"
#include "platform/input/dinput.h"
#include "platform/input/keyboard_language.h"
#include "platform/input/scan_codes.h"
#include "screens/dialog_panel.h"
#include "screens/enter_name.h"
#include "screens/game_menu.h"
#include "screens/main_menu.h"
#include "tests/screens/screen_test_support.h"

namespace {

using platform::InputDeviceKind;

constexpr unsigned kSlowFrameMs = 250;
constexpr DWORD kDown = 0x80;

void key(int scanCode, bool down) {
    ASSERT_EQ(platform::injectInputRecord(InputDeviceKind::Keyboard, static_cast<DWORD>(scanCode),
                                          down ? kDown : 0),
              1);
}
void keyStroke(int scanCode) {
    key(scanCode, true);
    key(scanCode, false);
}
void button(bool down) {
    ASSERT_EQ(platform::injectInputRecord(InputDeviceKind::Mouse, DIMOFS_BUTTON0, down ? kDown : 0), 1);
}

// The scan code of a lower-case letter under the US layout.
int scanCodeOf(char letter) {
    for (int code = 0; code < 256; ++code)
        if (KeyTables::getChar(code, false) == static_cast<char16_t>(letter)) return code;
    return -1;
}

// Each character's key pressed and released, capitals inside a press of Shift, as a keyboard
// reports quick typing.
void type(const std::string& text) {
    for (char c : text) {
        const bool capital = c >= 'A' && c <= 'Z';
        const int code = scanCodeOf(capital ? static_cast<char>(c - 'A' + 'a') : c);
        ASSERT_GE(code, 0) << c;
        if (capital) key(platform::DIK_LSHIFT, true);
        keyStroke(code);
        if (capital) key(platform::DIK_LSHIFT, false);
    }
}

// The system's pointer, moved by relative records as the mouse reports movement.
class Pointer {
public:
    explicit Pointer(Application& app) : m_app(app), m_at(CDirectInput8::instance()->getMousePosition()) {}
    void moveTo(int gameX, int gameY) {
        const Vector3 origin = m_app.input().getClientOrigin();
        const Vector3 target(origin.x + static_cast<float>(gameX), origin.y + static_cast<float>(gameY), 0);
        platform::injectInputRecord(InputDeviceKind::Mouse, DIMOFS_X,
                                    static_cast<DWORD>(static_cast<int32_t>(target.x - m_at.x)));
        platform::injectInputRecord(InputDeviceKind::Mouse, DIMOFS_Y,
                                    static_cast<DWORD>(static_cast<int32_t>(target.y - m_at.y)));
        m_at = target;
    }
    void moveTo(BaseRender* screen, const char* name) {
        const std::optional<inputscript::Target> target =
            inputscript::findNamedTarget(screen->getRoot()->get_root_movie(), name);
        ASSERT_TRUE(target.has_value()) << name;
        moveTo(static_cast<int>(target->x), static_cast<int>(target->y));
    }

private:
    Application& m_app;
    Vector3 m_at;
};

std::string nameField() { return EnterName::instance()->editField()->get_text().c_str(); }

TEST(InputBetweenSlowFrames, TypingAndQuickClicksInsideOneFrameAllReachTheScreens) {
    screentest::GameOptions slow;
    slow.stepMs = kSlowFrameMs;
    screentest::ScreenGame game(slow);
    ASSERT_TRUE(game.start());
    KeyTables::buildKeyboardLayout(platform::kLanguageEnglishUS);
    EnterName* entry = EnterName::instance();
    ASSERT_TRUE(entry->isVisible());

    // Ten letters (two of them with Shift: 24 records) between two frames: a letter a frame.
    type("TesterJoan");
    game.frames(12);
    EXPECT_EQ(nameField(), "TesterJoan");
    // Enter pressed and released between two frames still makes the profile.
    keyStroke(platform::DIK_RETURN);
    game.frames(2);
    EXPECT_FALSE(entry->isVisible());
    EXPECT_EQ(Profiles::instance()->name, "TesterJoan");

    // The options button opens the pause menu as the main menu's options, and its return button
    // closes it again; each is clicked as the case says, from a point away from the buttons.
    MainMenu* menu = MainMenu::instance();
    GameMenu* options = GameMenu::instance();
    ASSERT_TRUE(menu->isVisible());
    ASSERT_FALSE(options->isVisible());
    struct Case {
        const char* what;
        bool restFirst;     // the pointer rests on the button a frame before the press
        bool releaseLater;  // the release comes a frame after the press
    };
    const Case cases[] = {
        {"resting on the button, pressed and released inside one frame", true, false},
        {"moved onto the button and pressed inside one frame", false, true},
        {"moved onto the button, pressed and released inside one frame", false, false},
    };
    Pointer pointer(game.app());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct Click {
            BaseRender* screen;
            const char* button;
            bool optionsAfter;
        };
        for (const Click& click :
             {Click{menu, "mm_options_btn", true}, Click{options, "mainmenu_btn", false}}) {
            pointer.moveTo(2, 2);
            game.frames(1);
            if (c.restFirst) {
                pointer.moveTo(click.screen, click.button);
                game.frames(1);
            }
            pointer.moveTo(click.screen, click.button);
            button(true);
            if (c.releaseLater) game.frames(1);
            button(false);
            game.frames(3);
            EXPECT_EQ(options->isVisible(), click.optionsAfter) << click.button;
        }
    }
}

class OneEscape : public ::testing::Test {
protected:
    screentest::ScreenGame game{[] {
        screentest::GameOptions options = screentest::withProfiles({"Player"}, "Player");
        options.stepMs = kSlowFrameMs;
        return options;
    }()};

    void SetUp() override {
        ASSERT_TRUE(game.start());
        game.app().setActivePanel(nullptr);
        MainMenu::instance()->hide();
    }
    static DialogPanel* dialogs() { return DialogPanel::instance(); }
    static LevelManager* manager() { return LevelManager::instance(); }
    static bool pauseMenuShows() { return GameMenu::instance()->isVisible(); }
    // Escape held for a frame as a player presses it (or pressed and released between two
    // frames), then a few frames.
    void escape(bool held = true) {
        key(platform::DIK_ESCAPE, true);
        if (held) game.frames(1);
        key(platform::DIK_ESCAPE, false);
        game.frames(4);
    }
    int logged(const std::string& text) const {
        return static_cast<int>(game.logLines("MESSAGE", text).size());
    }
};

TEST_F(OneEscape, EndingADialogItOpensNoPauseMenuAndSkipsNoDialogThatFollows) {
    manager()->setFlag(LevelManager::kSkipStartDialog, true);
    ASSERT_TRUE(manager()->startLevel("room"));
    game.frames(2);
    struct Case {
        const char* what;
        const char* endScript;
        bool nextDialogRuns;
        bool held;
    };
    const Case cases[] = {
        {"a dialog alone", "", false, true},
        {"a dialog alone, Escape inside one frame", "", false, false},
        {"a dialog whose end starts another", "start_dialog(\"intro_start\", true)", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dialogs()->startDialog("room_start", true, c.endScript));
        game.frames(3);
        escape(c.held);
        EXPECT_FALSE(pauseMenuShows());
        EXPECT_EQ(dialogs()->holdsGame(), c.nextDialogRuns);
        EXPECT_EQ(dialogs()->dialogName(), c.nextDialogRuns ? "intro_start" : "room_start");
        // The next Escape ends the dialog that followed.
        if (c.nextDialogRuns) escape();
        EXPECT_FALSE(dialogs()->holdsGame());
        EXPECT_FALSE(pauseMenuShows());
    }
    // With no dialog, Escape opens the pause menu.
    escape();
    EXPECT_TRUE(pauseMenuShows());
}

TEST_F(OneEscape, EndingAMovieLevelsDialogItLeavesTheMovieAndSkippingTheMovieItLeavesTheNextDialog) {
    manager()->setFlag(LevelManager::kSkipStartDialog, false);
    ASSERT_TRUE(manager()->startLevel("intro"));
    game.frames(2);
    ASSERT_TRUE(dialogs()->holdsGame());
    ASSERT_EQ(dialogs()->dialogName(), "intro_start");
    // The Escape that ends the start dialog leaves the movie playing.
    escape();
    EXPECT_FALSE(dialogs()->holdsGame());
    EXPECT_FALSE(pauseMenuShows());
    EXPECT_EQ(logged("Start level win effect: intro"), 0);
    // The next one skips it, and nothing else: the finish dialog that follows plays.
    escape();
    EXPECT_EQ(logged("Start level win effect: intro"), 1);
    for (int i = 0; i < 40 && !dialogs()->holdsGame(); ++i) game.frames(1);
    EXPECT_TRUE(dialogs()->holdsGame());
    EXPECT_EQ(dialogs()->dialogName(), "intro_finish");
    EXPECT_FALSE(pauseMenuShows());
}

TEST_F(OneEscape, HeldWhileTheMovieEndsByItselfItLeavesTheDialogThatFollows) {
    manager()->setFlag(LevelManager::kSkipStartDialog, true);
    ASSERT_TRUE(manager()->startLevel("intro"));
    // Escape goes down while the movie plays, and is still held when its finish dialog starts.
    key(platform::DIK_ESCAPE, true);
    for (int i = 0; i < 200 && !dialogs()->holdsGame(); ++i) game.frames(1);
    ASSERT_TRUE(dialogs()->holdsGame());
    ASSERT_EQ(dialogs()->dialogName(), "intro_finish");
    game.frames(3);
    key(platform::DIK_ESCAPE, false);
    game.frames(4);
    EXPECT_TRUE(dialogs()->holdsGame()) << "the dialog took nothing of a press made before it";
    EXPECT_FALSE(pauseMenuShows());
    // A press of its own ends it.
    escape();
    EXPECT_FALSE(dialogs()->holdsGame());
}

}  // namespace
