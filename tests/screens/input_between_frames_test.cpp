// Input in the game as a slow machine runs it (the demo chapter on a fixed clock of 250 ms a
// frame), given as the input devices' own records between two frames: a burst of typing and
// quick clicks all reach the screens, one change of each key and button a frame.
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
    ASSERT_EQ(platform::injectInputRecord(InputDeviceKind::Keyboard, static_cast<DWORD>(scanCode), down ? kDown : 0),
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
        platform::injectInputRecord(InputDeviceKind::Mouse, DIMOFS_X, static_cast<DWORD>(static_cast<int32_t>(target.x - m_at.x)));
        platform::injectInputRecord(InputDeviceKind::Mouse, DIMOFS_Y, static_cast<DWORD>(static_cast<int32_t>(target.y - m_at.y)));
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

std::string nameField() { return EnterName::instance()->editField()->m_text.c_str(); }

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
        bool restFirst;      // the pointer rests on the button a frame before the press
        bool releaseLater;   // the release comes a frame after the press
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
        for (const Click& click : {Click{menu, "mm_options_btn", true}, Click{options, "mainmenu_btn", false}}) {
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

}  // namespace
