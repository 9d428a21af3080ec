// The console in the game started in the test process on the demo chapter: its place in the
// start-up and shutdown, the lines it runs, the output it scrolls, the history and its file, the
// completion and history panel, the clipboard, the script class, and a console without a movie.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_hooks.h"
#include "app/game_layers.h"
#include "app/mouse_cursor.h"
#include "app/profiles.h"
#include "app/replay_recorder.h"
#include "core/cvar.h"
#include "core/cvar_catalogue.h"
#include "core/string_utils.h"
#include "flash/movie/edit_text_character.h"
#include "flash/movie/movie_root.h"
#include "flash/movie/sprite_instance.h"
#include "flash/runtime/event_id.h"
#include "flash/shape/geometry.h"
#include "input/clipboard.h"
#include "input/input_event.h"
#include "script/console_sink.h"
#include "script/script_core.h"
#include "screens/choose_profile.h"
#include "screens/console.h"
#include "screens/main_menu.h"
#include "screens/msg_box.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Scan codes.
constexpr int kEscape = 1, kBackspace = 14, kTab = 15, kEnter = 28, kGrave = 41, kHome = 199, kUp = 200,
              kPageUp = 201, kLeft = 203, kEnd = 207, kDown = 208, kPageDown = 209, kInsert = 210, kDelete = 211,
              kLetterA = 30;

// Builds one key event and hands it straight to the console singleton's onInput, not through the
// application's key chain. The return value is whether the console took the key. With the
// defaults, the event is a click of a key that carries no character.
bool press(int scanCode, int modifiers = 0, char16_t character = kNoKeyChar, int type = KEY_CLICKED) {
    KeyEvent event;
    event.type = type;
    event.scanCode = scanCode;
    event.modifiers = modifiers;
    event.character = character;
    return Console::instance()->onInput(&event);
}

// Types the characters as keys that carry them.
void typeText(const std::string& utf8) {
    // Each UTF-16 unit goes out as its own click on the A key's scan code. The console therefore
    // has to go by the event's character, not by its scan code, to type the text.
    for (char16_t c : utf8ToWString(utf8)) press(kLetterA, 0, c);
}

// Ctrl+Delete first empties the input line, so nothing left from an earlier step is run in front
// of the new line. Enter then runs it.
void enter(const std::string& line) {
    press(kDelete, MODIFIER_CONTROL);
    typeText(line);
    press(kEnter);
}

std::string shownLines(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// Reads a Lua global from the running script state. lua_tostring gives numbers as text, so 42
// reads as "42". A value with no text form reads as "(nil)". The pop keeps the script stack as it
// was.
std::string globalText(const char* name) {
    lua_State* L = currentScriptState();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string out = text ? text : "(nil)";
    lua_pop(L, 1);
    return out;
}

// Looks a text field up by its dotted path below the console movie's root sprite. Callers check
// the cast's result against null before they use it.
flash::edit_text_character* field(const char* path) {
    flash::sprite_instance* top = Console::instance()->getRoot()->get_root_sprite();
    return flash::cast_to<flash::edit_text_character>(top->find_character_by_path(path));
}

// Each test gets two temporary folders: dir takes a copy of the demo chapter, and home is the user
// data folder that holds the profiles and the console history.
class ConsoleGame : public ::testing::Test {
protected:
    testsupport::TempDir dir{false};
    testsupport::TempDir home{false};
    std::unique_ptr<testsupport::GameFixture> game;

    // Ann's profile, config.sta and the history file console.log all live in this folder.
    fs::path profilesFolder() const { return home.path() / "orlimand" / "profiles"; }

    // The demo chapter with the player "Ann" chosen before, so that no profile screen holds the
    // input at start; without its console movie when asked.
    void start(bool withMovie = true) {
        // A fresh copy for every test, so that deleting the movie or writing files never changes
        // the source tree's demo.
        fs::copy(fs::path(TOV_TEST_SOURCE_DIR) / "demo", dir.path(), fs::copy_options::recursive);
        // Without its swf, Console::init cannot load the movie, which the test at the end of the
        // movie-less checks relies on.
        if (!withMovie) fs::remove(dir.path() / "data" / "movies" / "_console.swf");
        testsupport::writeFile(profilesFolder() / "Ann.prof",
                               "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<root>\n<object name=\"Ann\">\n"
                               "<string name=\"LastLevel\" value=\"\" />\n<string name=\"CurrentLevel\" value=\"\" />\n"
                               "</object>\n</root>\n");
        // Naming Ann as the last profile is what lets startWithProfile go past the profile
        // chooser.
        testsupport::writeFile(profilesFolder() / "config.sta", "s_LastProfileName \"Ann\"\n");
        game = std::make_unique<testsupport::GameFixture>(dir.path(), 100, home.path());
        ASSERT_TRUE(game->startWithProfile());
        // The start-up pictures take no keys.
        game->skipLogos();
        // After start-up the console exists, and no panel holds the input yet.
        ASSERT_NE(Console::instance(), nullptr);
        ASSERT_EQ(game->app().modalPanel(), nullptr) << game->log();
    }
    // Resetting the game here deletes the console and its singletons before the temporary folders
    // are removed.
    void TearDown() override { game.reset(); }
};

TEST_F(ConsoleGame, StartsHiddenAsThePrintSinkWithItsFieldsAndIsDeletedAfterTheScriptTimers) {
    start();
    Console* console = Console::instance();
    // hasMovie reports that _console.swf was loaded. Later checks read its fields, so they need
    // it.
    ASSERT_TRUE(console->hasMovie());
    EXPECT_FALSE(console->isVisible());
    // The console is registered as the script print sink and as the Console screen, and it appears
    // in the render list exactly once.
    EXPECT_EQ(script::consoleSink(), console);
    EXPECT_EQ(app::screen(app::Screen::Console), console);
    const std::vector<BaseRender*>& list = game->app().renderList();
    EXPECT_EQ(std::count(list.begin(), list.end(), console), 1);
    // Made at its own step after the screens' step: it follows the cursor that ends that step.
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.back(), console);
    EXPECT_EQ(list[list.size() - 2], MouseCursor::instance());
    const std::string log = game->log();
    EXPECT_NE(log.find("\tMESSAGE\tLoaded swf: _console.swf; "), std::string::npos) << log;
    EXPECT_NE(log.find(" ms; Console::init\n"), std::string::npos);

    // The three fields, in the console's font, inside their clips; the panel's clip hidden.
    for (const char* path : {"console.console_input", "console.console_output", "auto_complete.auto_complete_output"}) {
        flash::edit_text_character* text = field(path);
        ASSERT_NE(text, nullptr) << path;
        // Each field's font name must equal the text of the v_ConsoleFont variable.
        EXPECT_EQ(std::string(text->get_font_name().c_str()), v_ConsoleFont->text) << path;
        // A positive right edge of the field's bound shows the field was given a width.
        EXPECT_GT(text->get_definition()->get_bound().m_x_max, 0.0f) << path;
    }
    flash::sprite_instance* top = console->getRoot()->get_root_sprite();
    // The completion and history panel's clip stays hidden until a list is shown.
    EXPECT_FALSE(top->find_character_by_path("auto_complete")->get_visible());
    // Element [1][2] of the matrix is its y translation. A larger y lies lower on the screen.
    EXPECT_GT(field("console.console_input")->get_matrix().m_[1][2], field("console.console_output")->get_matrix().m_[1][2])
        << "the input line lies below the output";
    // The input field shows the caret and keeps it: a click elsewhere takes no focus from it.
    flash::edit_text_character* input = field("console.console_input");
    EXPECT_TRUE(input->get_has_focus());
    // The lose-focus event is sent to the field directly. The field keeps its focus all the same.
    input->on_event(flash::event_id(flash::event_id::KILLFOCUS));
    EXPECT_TRUE(input->get_has_focus());

    // Shown, it is the active panel and the game is busy.
    console->setVisible(true);
    EXPECT_TRUE(console->isVisible());
    EXPECT_EQ(game->app().modalPanel(), console);
    EXPECT_TRUE(game->app().isBusy());
    // Two frames run while the console is shown, before it is hidden again.
    game->runFrames(2);
    console->setVisible(false);
    EXPECT_FALSE(console->isVisible());
    EXPECT_EQ(game->app().modalPanel(), nullptr);

    // The shutdown trace names objects in the order they are deleted. The console must come right
    // after the script timers, and every registration must be cleared afterwards.
    game->shutdown();
    const std::vector<std::string>& trace = game->app().shutdownTrace();
    const auto at = std::find(trace.begin(), trace.end(), "Console");
    ASSERT_NE(at, trace.end());
    ASSERT_NE(at, trace.begin());
    EXPECT_EQ(*(at - 1), "ScriptTimerManager");
    EXPECT_EQ(Console::instance(), nullptr);
    EXPECT_EQ(script::consoleSink(), nullptr);
    EXPECT_EQ(app::screen(app::Screen::Console), nullptr);
}

TEST_F(ConsoleGame, ALineShowsOrSetsAConsoleVariableOrRunsAsLua) {
    start();
    Console* console = Console::instance();
    // The counter is static so that a lambda without captures can reach it. It is reset because a
    // static value outlives each test.
    static int s_changes = 0;
    s_changes = 0;
    s_musicVol->setCallback([](CVar*) { ++s_changes; }, false);
    struct Case {
        const char* line;
        std::string input;   // the input line afterwards
        std::string lastOutput;  // the output's last line afterwards ("" when none)
    };
    // A bare variable name puts "name value" into the input, with three decimals, ready to be
    // edited. Setting a variable clears the input, and a tab works as the separator too. A name in
    // the wrong case is no variable, so the line runs as Lua and fails to parse. Lua errors carry
    // the chunk name "console".
    const std::vector<Case> cases = {
        {"s_musicVol", "s_musicVol 50.000", ""},
        {"s_musicVol 30", "", ""},
        {"s_musicVol", "s_musicVol 30.000", ""},
        {"s_musicVol\t 42.5", "", ""},
        {"d_DebugMode yes", "", ""},
        {"console_probe = 6 * 7", "", ""},
        {"console():print('from lua ' .. console_probe)", "", "from lua 42"},
        {"printTable({answer = console_probe})", "", "answer=42;"},
        {"this is not lua", "", "[string \"console\"]:1: '=' expected near 'is'"},
        {"error('raised')", "", "[string \"console\"]:1: raised"},
        {"S_MUSICVOL 10", "", "[string \"console\"]:1: '=' expected near '10'"},
    };
    for (const Case& c : cases) {
        enter(c.line);
        EXPECT_EQ(console->input().text(), c.input) << c.line;
        // After each line the cursor sits at the end of the input, counted in bytes.
        EXPECT_EQ(console->input().cursor(), c.input.size()) << c.line;
        EXPECT_EQ(console->output().empty() ? "" : console->output().back(), c.lastOutput) << c.line;
        // Clearing between cases keeps each case's last output line its own.
        console->clear();
    }
    // Only the two settings, 30 and 42.5, count as changes; showing the variable does not. 42.5 is
    // stored as 42.
    EXPECT_FLOAT_EQ(s_musicVol->value.f[0], 42.0f) << "a volume is cut to a whole number";
    EXPECT_EQ(s_changes, 2) << "each setting runs the change listener";
    EXPECT_TRUE(d_DebugMode->value.b);
    EXPECT_EQ(globalText("console_probe"), "42");
    // Removing the listener keeps later tests from calling this test's lambda.
    s_musicVol->setCallback(nullptr, false);
    const std::string log = game->log();
    EXPECT_NE(log.find("\tERROR\t[string \"console\"]:1: raised"), std::string::npos) << "errors are logged too";

    // console():clear() empties the output from Lua.
    console->print("kept?");
    enter("console():clear()");
    EXPECT_TRUE(console->output().empty());
}

TEST_F(ConsoleGame, TheOutputShowsSixteenLinesAndScrollsWithinThem) {
    start();
    Console* console = Console::instance();
    // With 20 lines and a sixteen-line window, the view ends at the newest line: 5 to 20.
    for (int i = 1; i <= 20; ++i) console->print(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(console->shownOutput(), shownLines(5, 20));
    // The output field's text is the same as shownOutput.
    EXPECT_EQ(std::string(field("console.console_output")->get_text().c_str()), shownLines(5, 20));
    struct Step {
        const char* what;
        int key;
        int modifiers;
        int first, last;
    };
    // Each step starts from the view the step before it left. A page is sixteen lines, and
    // scrolling stops at both ends. Home without Ctrl leaves the output where it is.
    const Step steps[] = {
        {"Ctrl+Home", kHome, MODIFIER_CONTROL, 1, 16}, {"Ctrl+End", kEnd, MODIFIER_CONTROL, 5, 20},
        {"Page Up", kPageUp, 0, 1, 16},                {"Page Up at the top", kPageUp, 0, 1, 16},
        {"Page Down", kPageDown, 0, 5, 20},            {"Page Down at the end", kPageDown, 0, 5, 20},
        {"Home alone", kHome, 0, 5, 20},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(press(s.key, s.modifiers)) << s.what;
        EXPECT_EQ(console->shownOutput(), shownLines(s.first, s.last)) << s.what;
    }
    // The view was at the end, and printing keeps it there: 25 to 40. Page Up then moves sixteen
    // lines back, to 9 to 24.
    for (int i = 21; i <= 40; ++i) console->print(("line " + std::to_string(i)).c_str());
    press(kPageUp);
    EXPECT_EQ(console->shownOutput(), shownLines(9, 24));
    console->print("line 41");
    EXPECT_EQ(console->shownOutput(), shownLines(26, 41)) << "a print shows the end";

    // The output keeps its newest 10,000 lines.
    console->clear();
    EXPECT_EQ(console->shownOutput(), "");
    for (int i = 1; i <= 20000; ++i) console->print(("line " + std::to_string(i)).c_str());
    ASSERT_EQ(console->output().size(), Console::kMaxOutputLines);
    EXPECT_EQ(console->output().front(), "line 10001");
    EXPECT_EQ(console->outputScroll(), 10000 - 16);
    EXPECT_EQ(console->shownOutput(), shownLines(19985, 20000));
    press(kHome, MODIFIER_CONTROL);
    EXPECT_EQ(console->shownOutput(), shownLines(10001, 10016));
    // The line is kMaxLineBytes bytes long, and its last byte is replaced by a three-byte UTF-8
    // sequence, which makes it two bytes too long. Cutting it at the limit would split the
    // sequence, so the whole sequence goes and kMaxLineBytes - 1 bytes of x stay.
    std::string huge(Console::kMaxLineBytes, 'x');
    huge.replace(huge.size() - 1, 1, "\xE2\x82\xAC");
    console->print(huge.c_str());
    EXPECT_EQ(console->output().back(), std::string(Console::kMaxLineBytes - 1, 'x')) << "cut before the sequence";
}

TEST_F(ConsoleGame, TheHistoryKeepsEachLineOnceInTheUserDataFolder) {
    start();
    Console* console = Console::instance();
    // "abc" is typed but never entered, so Up and Down have no history to move through.
    typeText("abc");
    EXPECT_TRUE(press(kUp));
    EXPECT_EQ(console->input().text(), "abc") << "Up on an empty history changes nothing";
    press(kDown);
    EXPECT_EQ(console->input().text(), "abc");
    // The repeated line is stored once, both in memory and in the file, with one line per entry.
    enter("x = 1");
    enter("x = 1");
    enter("y = 2");
    EXPECT_EQ(console->history().entries(), (std::vector<std::string>{"x = 1", "y = 2"}));
    EXPECT_EQ(testsupport::readFile(profilesFolder() / "console.log"), "x = 1\ny = 2\n");
    EXPECT_FALSE(fs::exists(dir.path() / "data" / "console.log")) << "never in the data tree";

    struct Step {
        const char* what;
        int key;
        int modifiers;
        std::string input;
    };
    // Each step starts from the one before. Up walks from the newest entry to the oldest and stops
    // there; Down stops at the newest. The cursor always ends up after the recalled text.
    const Step steps[] = {
        {"Up", kUp, 0, "y = 2"},        {"Up", kUp, 0, "x = 1"}, {"Up at the first", kUp, 0, "x = 1"},
        {"Down", kDown, 0, "y = 2"},    {"Down at the last", kDown, 0, "y = 2"},
    };
    for (const Step& s : steps) {
        press(s.key, s.modifiers);
        EXPECT_EQ(console->input().text(), s.input) << s.what;
        EXPECT_EQ(console->input().cursor(), s.input.size()) << s.what;
    }

    // Ctrl+Down lists the history; Up and Down move the mark; Enter takes the entry.
    press(kDelete, MODIFIER_CONTROL);
    EXPECT_TRUE(press(kDown, MODIFIER_CONTROL));
    EXPECT_TRUE(console->isPanelShown());
    EXPECT_EQ(console->panelMode(), Console::PanelMode::History);
    // The marked entry is prefixed ">>>   " (three marks and three spaces). The mark starts on the
    // newest entry.
    EXPECT_EQ(console->shownPanel(), "x = 1\n>>>   y = 2\n");
    // The panel's field shows shownPanel, and its clip becomes visible.
    EXPECT_EQ(std::string(field("auto_complete.auto_complete_output")->get_text().c_str()), console->shownPanel());
    EXPECT_TRUE(console->getRoot()->get_root_sprite()->find_character_by_path("auto_complete")->get_visible());
    press(kUp);
    EXPECT_EQ(console->shownPanel(), ">>>   x = 1\ny = 2\n");
    EXPECT_EQ(console->input().text(), "") << "the panel's keys leave the input";
    press(kPageDown);
    EXPECT_EQ(console->shownPanel(), "x = 1\n>>>   y = 2\n") << "a page past the end stops at the last entry";
    // Enter copies the marked entry into the input, hides the panel and empties its text.
    press(kEnter);
    EXPECT_FALSE(console->isPanelShown());
    EXPECT_EQ(console->input().text(), "y = 2");
    EXPECT_EQ(console->shownPanel(), "");

    // A new console reads the file back.
    game.reset();
    game = std::make_unique<testsupport::GameFixture>(dir.path(), 100, home.path());
    ASSERT_TRUE(game->startWithProfile());
    EXPECT_EQ(Console::instance()->history().entries(), (std::vector<std::string>{"x = 1", "y = 2"}));
}

TEST_F(ConsoleGame, TabListsConsoleVariablesThenScriptGlobalsContainingTheText) {
    start();
    Console* console = Console::instance();
    // The expected globals in Lua's own table order, before the probes' names are walked.
    ASSERT_EQ(runScriptBuffer("probe_Volume = 1 VOLTAGE = 2 expected_names = '' "
                              "for k in pairs(_G) do if type(k) == 'string' and string.find(string.lower(k), 'vol') then "
                              "expected_names = expected_names .. k .. '\\n' end end",
                              0, "probe"),
              kScriptOk);
    // The mixed-case text shows that matching ignores case.
    typeText("vOl");
    EXPECT_TRUE(press(kTab));
    ASSERT_TRUE(console->isPanelShown());
    EXPECT_EQ(console->panelMode(), Console::PanelMode::Completions);
    // The console variables come first, in this order. Everything after the fourth entry is a
    // script global.
    const std::vector<std::string> variables = {"d_initMusVol", "d_initSndVol", "s_musicVol", "s_soundVol"};
    const std::vector<std::string>& list = console->completions();
    ASSERT_GE(list.size(), variables.size());
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.begin() + 4), variables);
    std::string globals;
    for (size_t i = 4; i < list.size(); ++i) globals += list[i] + "\n";
    EXPECT_EQ(globals, globalText("expected_names"));
    EXPECT_NE(globals.find("probe_Volume\n"), std::string::npos);
    EXPECT_NE(globals.find("VOLTAGE\n"), std::string::npos);
    // The first panel line is the marked first entry: six characters of mark, the name, then a
    // newline.
    EXPECT_EQ(console->shownPanel().substr(0, 6 + variables[0].size() + 1), ">>>   d_initMusVol\n");

    // Down and Enter take the second entry; Escape hides only the panel.
    press(kDown);
    press(kEnter);
    EXPECT_EQ(console->input().text(), "d_initSndVol");
    EXPECT_FALSE(console->isPanelShown());
    // Tab reopens the panel, and showing the console closes it again.
    press(kTab);
    EXPECT_TRUE(console->isPanelShown());
    console->setVisible(true);
    EXPECT_FALSE(console->isPanelShown()) << "showing the console hides the panel";
    press(kTab);
    // With the panel shown, Escape is taken and closes only the panel. The console stays open.
    EXPECT_TRUE(press(kEscape));
    EXPECT_FALSE(console->isPanelShown());
    EXPECT_TRUE(console->isVisible());
    // Nothing contains this: the panel goes.
    press(kTab);
    press(kDelete, MODIFIER_CONTROL);
    typeText("no such name anywhere");
    press(kTab);
    EXPECT_FALSE(console->isPanelShown());
    EXPECT_TRUE(console->completions().empty());
    // An empty line completes nothing and leaves the panel as it was.
    press(kDelete, MODIFIER_CONTROL);
    typeText("vol");
    press(kTab);
    // After "vol" has filled the list, Tab on an empty line keeps both the panel and its list.
    press(kDelete, MODIFIER_CONTROL);
    press(kTab);
    EXPECT_TRUE(console->isPanelShown());
    EXPECT_FALSE(console->completions().empty());
    // The console is hidden again so no modal panel is left behind.
    console->setVisible(false);
}

TEST_F(ConsoleGame, KeysEditTheLineByCharacterAndOnlyTheGraveKeyIsRefused) {
    start();
    Console* console = Console::instance();
    typeText("gr\xC3\xBC\xC3\x9F");  // "grüß"
    // The input field shows the line as UTF-8.
    EXPECT_EQ(std::string(field("console.console_input")->get_text().c_str()), "gr\xC3\xBC\xC3\x9F");
    // Left moves over the whole two-byte last character, and Backspace removes the two-byte
    // character before it.
    press(kLeft);
    press(kBackspace);
    EXPECT_EQ(console->input().text(), "gr\xC3\x9F");
    // The field's cursor 2 is after "gr", counted in bytes.
    EXPECT_EQ(field("console.console_input")->get_cursor(), 2) << "the field's cursor is the byte index";
    press(kDelete);
    EXPECT_EQ(console->input().text(), "gr");
    press(kHome);
    typeText("\xE2\x82\xAC");
    EXPECT_EQ(console->input().text(), "\xE2\x82\xAC" "gr");
    // The cursor stands after the three inserted bytes.
    EXPECT_EQ(console->input().cursor(), 3u);

    // Shift+Insert puts the clipboard's first line at the cursor, which stays before it.
    ASSERT_TRUE(Clipboard::putText("caf\xE9()\r\nsecond line"));
    EXPECT_TRUE(press(kInsert, MODIFIER_SHIFT));
    EXPECT_EQ(console->input().text(), "\xE2\x82\xAC" "caf\xC3\xA9()gr");
    EXPECT_EQ(console->input().cursor(), 3u);
    // Insert without Shift is still taken, but it inserts nothing.
    EXPECT_TRUE(press(kInsert));
    EXPECT_EQ(console->input().text(), "\xE2\x82\xAC" "caf\xC3\xA9()gr") << "Insert alone inserts nothing";

    struct Refused {
        const char* what;
        int key;
        char16_t character;
        int type;
    };
    // Each refused key returns false and leaves the input as it was.
    const Refused refused[] = {
        {"grave", kGrave, u'`', KEY_CLICKED},
        {"a key without a character", 59, kNoKeyChar, KEY_CLICKED},
        {"a key whose character is 0", 59, 0, KEY_CLICKED},
        {"a control character", 59, u'\x1b', KEY_CLICKED},
        {"a key release", kLetterA, u'a', KEY_RELEASED},
    };
    for (const Refused& r : refused) {
        EXPECT_FALSE(press(r.key, 0, r.character, r.type)) << r.what;
        EXPECT_EQ(console->input().text(), "\xE2\x82\xAC" "caf\xC3\xA9()gr") << r.what;
    }
    // A press event, not only a click, types its character.
    EXPECT_TRUE(press(kLetterA, 0, u'z', KEY_PRESSED)) << "a held key types too";
    EXPECT_EQ(console->input().text(), "\xE2\x82\xAC" "zcaf\xC3\xA9()gr");
}

TEST_F(ConsoleGame, WithoutItsMovieTheConsoleLogsOneErrorAndStillHoldsLines) {
    start(false);
    Console* console = Console::instance();
    EXPECT_FALSE(console->hasMovie());
    const std::string log = game->log();
    // The one expected error names the missing movie. It must be the first error in the log and
    // the only one.
    const size_t at = log.find("\tERROR\tconsole.swf not found in Console::init\n");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("\tERROR\t"), at) << "one error";
    EXPECT_EQ(log.find("\tERROR\t", at + 1), std::string::npos) << "one error";
    // A console without its movie cannot be shown, so it never becomes the modal panel.
    console->setVisible(true);
    EXPECT_FALSE(console->isVisible());
    EXPECT_EQ(game->app().modalPanel(), nullptr) << "a console that cannot show holds no input";
    // Script prints still reach the console's output. printTable puts string values in quotes.
    runScriptBuffer("printTable({k = 'v'})", 0, "probe");
    EXPECT_EQ(console->output().back(), "k=\"v\";");
    // The keys still edit and run a line without the movie, so the variable is set.
    enter("s_soundVol 20");
    EXPECT_FLOAT_EQ(s_soundVol->value.f[0], 20.0f);
    // Frames keep running while the console has no movie.
    game->runFrames(3);
}

TEST_F(ConsoleGame, TheGraveKeyOpensAndClosesTheConsoleOnlyWithDebugModeEnabled) {
    start();
    Console* console = Console::instance();
    // Keys through the input file: the application's key chain hands them on.
    const char* session = "key Grave\n+2 type \"probe = 84 / 2\"\n+1 key Enter\n+1 key Grave\n";
    // With the debug switch off, the whole session is typed but nothing reaches the console.
    d_DebugModeEnabled->setEnabled(false);
    // On failure, only the log's last 2000 characters are shown.
    ASSERT_TRUE(game->runInput(session)) << game->log().substr(game->log().size() > 2000 ? game->log().size() - 2000 : 0);
    EXPECT_FALSE(console->isVisible()) << "without the debug switch nothing opens";
    // The typed line never ran, and nothing went into the history.
    EXPECT_EQ(globalText("probe"), "(nil)");
    EXPECT_TRUE(console->history().empty());

    d_DebugModeEnabled->setEnabled(true);
    // Shifted characters (capitals, quotes, "!") arrive shifted, on the press and the click.
    ASSERT_TRUE(game->runInput("key Grave\n+2 type \"Probe = 84 / 2 .. \\\"Ann!\\\"\"\n"));
    EXPECT_TRUE(console->isVisible());
    EXPECT_EQ(game->app().modalPanel(), console);
    EXPECT_TRUE(game->app().isBusy()) << "the game waits while the console is open";
    EXPECT_EQ(console->input().text(), "Probe = 84 / 2 .. \"Ann!\"");
    // Enter runs the line. The later Grave closes the console.
    ASSERT_TRUE(game->runInput("key Enter\n+1 key Escape\n+1 key Grave\n"));
    // 84 / 2 concatenated with the quoted text gives "42Ann!".
    EXPECT_EQ(globalText("Probe"), "42Ann!");
    EXPECT_EQ(console->history().entries(), std::vector<std::string>{"Probe = 84 / 2 .. \"Ann!\""});
    EXPECT_FALSE(console->isVisible()) << "the same key closes it";
    EXPECT_EQ(game->app().modalPanel(), nullptr);
    EXPECT_FALSE(game->app().isBusy());
}

// Typed on the keyboard through the input file, a line quoting with apostrophes reaches the
// console as typed and runs as Lua: Lua's own print writes its x to the standard output, and the
// console shows no error.
TEST_F(ConsoleGame, ALineQuotingWithApostrophesTypedOnTheKeyboardRuns) {
    start();
    d_DebugModeEnabled->setEnabled(true);
    // Only errors logged after this point count.
    const size_t from = game->log().size();
    // Lua's own print writes to the standard output, which is captured here.
    testing::internal::CaptureStdout();
    const bool ran = game->runInput("key Grave\n+2 type \"print('x')\"\n+1 key Enter\n");
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran);
    Console* console = Console::instance();
    EXPECT_EQ(console->history().entries(), std::vector<std::string>{"print('x')"});
    // Nothing reaches the console's output. The failure message is only built when the output is
    // not empty.
    EXPECT_TRUE(console->output().empty()) << console->output().back();
    EXPECT_EQ(printed, "x\n");
    EXPECT_EQ(game->log().find("\tERROR\t", from), std::string::npos) << game->log().substr(from);
}

// Records the lines the game draws, with fixed metrics.
class RecordingFont : public app::TextFont {
public:
    struct Line {
        float y;
        std::string text;
    };
    std::vector<Line> drawn;
    // Fixed metrics: 16 pixels per line and 8 pixels per UTF-16 unit.
    int lineHeight() const override { return 16; }
    int textWidth(const std::u16string& text) const override { return static_cast<int>(text.size()) * 8; }
    // Only each line's y and text are kept; the other arguments are ignored.
    void draw(float, float y, uint32_t, const std::u16string& text, float, uint32_t) override {
        drawn.push_back({y, wstringToUtf8(text)});
    }
};

// The output and the list panel hold their few lines at the top of their boxes, where the next
// line follows, not in the middle.
TEST_F(ConsoleGame, AFewLinesStandAtTheTopOfTheOutputAndTheListPanel) {
    start();
    Console* console = Console::instance();
    // Two output lines and the "vol" completion list give both boxes fewer lines than fit.
    console->print("line 1");
    console->print("line 2");
    typeText("vol");
    press(kTab);
    ASSERT_TRUE(console->isPanelShown());
    RecordingFont font;
    // The lookup returns the recorder for every font name. Restore clears the lookup when the test
    // ends, even when an ASSERT returns early.
    app::setTextFontLookup([&font](const std::string&) -> app::TextFont* { return &font; });
    struct Restore {
        ~Restore() { app::setTextFontLookup(nullptr); }
    } restore;
    struct Case {
        const char* path;
        const char* firstLine;
    };
    for (const Case& c : {Case{"console.console_output", "line 1"},
                          Case{"auto_complete.auto_complete_output", ">>>   d_initMusVol"}}) {
        flash::edit_text_character* text = field(c.path);
        ASSERT_NE(text, nullptr) << c.path;
        // The box's top edge on the screen, in pixels.
        const flash::rect box = text->get_definition()->get_bound();
        flash::point corner;
        text->get_world_matrix().transform(&corner, flash::point(box.m_x_min, box.m_y_min));
        font.drawn.clear();
        // drawText draws the field through the looked-up font, so every line it draws is recorded.
        Application::drawText(text);
        ASSERT_GE(font.drawn.size(), 2u) << c.path;
        EXPECT_EQ(font.drawn[0].text, c.firstLine) << c.path;
        // The first line stands on the box's top edge, and the second stands one line height, 16
        // pixels, below it.
        EXPECT_FLOAT_EQ(font.drawn[0].y, corner.m_y * flash::pixels_per_twip) << c.path;
        EXPECT_FLOAT_EQ(font.drawn[1].y, font.drawn[0].y + 16) << c.path;
    }
}

// The screen in front: the message box, the profile chooser, the main menu or none.
std::string frontScreen() {
    // The message box is checked first, because it can stand over the other screens.
    if (MsgBox::instance() && MsgBox::instance()->isVisible()) return "message box";
    if (ChooseProfile::instance() && ChooseProfile::instance()->isVisible()) return "chooser";
    if (MainMenu::instance() && MainMenu::instance()->isVisible()) return "main menu";
    return "none";
}

TEST_F(ConsoleGame, AReplayMadeFromTheConsoleOfMainMenuClicksPlaysBackToTheSameScreens) {
    start();
    // A second skipLogos makes sure the start-up pictures are over before any clicks.
    game->skipLogos();  // the screens play only after the start-up pictures
    d_DebugModeEnabled->setEnabled(true);
    MainMenu::instance()->playAmbient();
    // The console's lines, typed through the application's key chain while the console is open.
    auto consoleLines = [this](const std::vector<std::string>& lines) {
        ASSERT_TRUE(game->runInput("key Grave\n"));
        ASSERT_TRUE(Console::instance()->isVisible());
        for (const std::string& line : lines) {
            for (char16_t c : utf8ToWString(line + "\r")) {
                KeyEvent event;
                event.type = KEY_CLICKED;
                event.scanCode = c == u'\r' ? kEnter : kLetterA;
                event.character = c;
                game->app().input().onKeyEvent(&event);
            }
        }
        ASSERT_TRUE(game->runInput("key Grave\n"));
        ASSERT_FALSE(Console::instance()->isVisible());
    };
    std::vector<std::string> shown;
    // A screen is noted only when it differs from the last one noted, so a screen that stays in
    // front counts once.
    auto note = [&shown] {
        if (shown.empty() || shown.back() != frontScreen()) shown.push_back(frontScreen());
    };
    // The change-profile text, the chooser's back button, the quit button and the box's "no".
    const std::vector<std::pair<int, int>> clicked = {{512, 595}, {512, 640}, {512, 535}, {612, 474}};
    // Recording starts from a reset recorder, before any click.
    consoleLines({"replay_recorder():reset()", "replay_recorder():startRecord()"});
    note();
    for (const auto& [x, y] : clicked) {
        // Each click is followed by a move to 100, 700, and the front screen is noted after each.
        ASSERT_TRUE(game->runInput("click " + std::to_string(x) + " " + std::to_string(y) + "\n+4 move 100 700\n"));
        note();
    }
    // The change-profile text opens the chooser, and back returns to the menu. Quit opens the
    // message box, and "no" returns to the menu.
    EXPECT_EQ(shown, (std::vector<std::string>{"main menu", "chooser", "main menu", "message box", "main menu"}));
    // Playback waits while the console shows; the menu is in front when it starts.
    ASSERT_EQ(frontScreen(), "main menu");
    const std::vector<std::string> made = shown;
    // Playback starts from the main menu, so the list restarts there.
    shown = {"main menu"};
    consoleLines({"replay_recorder():save('menu.replay')", "replay_recorder():reset()",
                  "replay_recorder():load('menu.replay')", "replay_recorder():startPlay()"});
    // The save writes the replay into the copied chapter folder. Each click is stored as
    // value="x|y|1|".
    const std::string file = testsupport::readFile(dir.path() / "menu.replay");
    for (const auto& [x, y] : clicked)
        EXPECT_NE(file.find("value=\"" + std::to_string(x) + "|" + std::to_string(y) + "|1|"), std::string::npos) << file;

    ReplayRecorder* recorder = ReplayRecorder::instance();
    ASSERT_TRUE(recorder->isPlaying());
    note();
    // Frames run until playback ends, at most 300, and the front screen is noted after each frame.
    for (int i = 0; i < 300 && recorder->isPlaying(); ++i) {
        game->runFrames(1);
        note();
    }
    EXPECT_FALSE(recorder->isPlaying());
    EXPECT_EQ(shown, made) << "played back headless to the same screens";
    // Answering "no" in the box means the playback asks for no quit.
    EXPECT_FALSE(game->app().quitRequested());
}

TEST_F(ConsoleGame, AnUnwritableHistoryGivesOneWarning) {
    // A folder where the history file should be stops console.log from being written.
    fs::create_directories(profilesFolder() / "console.log");
    start();
    enter("a = 1");
    enter("b = 2");
    // The history still keeps both lines in memory.
    EXPECT_EQ(Console::instance()->history().size(), 2u);
    const std::string log = game->log();
    size_t warnings = 0;
    // A warning counts when its line ends in "console.log", the 11 characters before its newline.
    // Both failed writes together must give exactly one such warning.
    for (size_t at = log.find("\tWARNING\t"); at != std::string::npos; at = log.find("\tWARNING\t", at + 1))
        warnings += log.compare(log.find('\n', at) - 11, 11, "console.log") == 0;
    EXPECT_EQ(warnings, 1u) << log;
}

}  // namespace
