// The name entry on the demo chapter: what the first start shows, typed names with their limit
// of ten characters (multi-byte ones too), typing where the editing keys put the cursor, the key
// repeat by the fixed clock, Enter creating the profile, bad names refused with the screen open
// and no file written, a name that cannot be saved (the box's question with a long folder path
// against its golden picture); and the whole first start in the game program, typed through its
// input file.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/engine_hooks.h"
#include "app/profiles.h"
#include "core/string_utils.h"
#include "flash/movie/edit_text_character.h"
#include "flash/movie/movie_root.h"
#include "flash/movie/player.h"
#include "graphics/d3d_application.h"
#include "input/input_event.h"
#include "platform/clock.h"
#include "screens/choose_profile.h"
#include "screens/enter_name.h"
#include "screens/msg_box.h"
#include "tests/screens/screen_test_support.h"
#include "tests/support/game_run.h"
#include "tests/support/golden_picture.h"

namespace {

using screentest::click;
using screentest::find;
using screentest::keyEvent;
namespace fs = std::filesystem;

constexpr int kAScanCode = 0x1E;
constexpr int kHomeScanCode = 0xC7;
constexpr int kLeftScanCode = 0xCB;

void press(EnterName* entry, char16_t c) {
    KeyEvent down = keyEvent(KEY_PRESSED, 0, c);
    entry->onInput(&down);
}
void release(EnterName* entry) {
    KeyEvent up = keyEvent(KEY_RELEASED, 0, kNoKeyChar);
    entry->onInput(&up);
}
void typeText(EnterName* entry, const std::u16string& text) {
    for (char16_t c : text) {
        press(entry, c);
        release(entry);
    }
}
// An editing key that types nothing: it moves the field's cursor.
void editKey(EnterName* entry, int scanCode) {
    KeyEvent down = keyEvent(KEY_PRESSED, scanCode, kNoKeyChar);
    entry->onInput(&down);
    KeyEvent up = keyEvent(KEY_RELEASED, scanCode, kNoKeyChar);
    entry->onInput(&up);
}
void enter(EnterName* entry, int scanCode = EnterName::kEnterScanCode, int modifiers = 0) {
    KeyEvent clicked = keyEvent(KEY_CLICKED, scanCode, kNoKeyChar, modifiers);
    entry->onInput(&clicked);
}
std::string fieldText() { return EnterName::instance()->editField()->get_text().c_str(); }

size_t profileFiles(const fs::path& folder) {
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".prof") ++files;
    return files;
}

TEST(EnterName, TheFirstStartAsksForANameWithoutACancel) {
    screentest::ScreenGame game;
    ASSERT_TRUE(game.start());
    EnterName* entry = EnterName::instance();
    EXPECT_TRUE(entry->isVisible());
    EXPECT_EQ(game.app().modalPanel(), entry);
    EXPECT_FALSE(ChooseProfile::instance()->isVisible());
    EXPECT_EQ(find(entry, "command_buttons")->get_current_frame(), 0);
    // The cancel button's form is not shown, and its button would do nothing.
    if (flash::character* cancel = find(entry, "en_btn_cancel")) {
        EXPECT_EQ(cancel->get_event_callback(), nullptr);
    }
    entry->onEvent(find(entry, "en_btn_ok"), 1);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_TRUE(entry->editField()->get_has_focus());
    // Each drawable makes its movie the current one as it draws: right after a show it is the
    // entry's.
    entry->show();
    EXPECT_EQ(game.app().player()->get_root(), entry->getRoot());
}

TEST(EnterName, WithAProfileTheCancelFormShowsAndCancels) {
    screentest::ScreenGame game(screentest::withProfiles({"Ann"}, "Ann"));
    ASSERT_TRUE(game.start());
    EnterName* entry = EnterName::instance();
    EXPECT_FALSE(entry->isVisible());
    entry->show();
    EXPECT_EQ(find(entry, "command_buttons")->get_current_frame(), 1);
    ASSERT_TRUE(click(entry, "en_btn_cancel"));
    EXPECT_FALSE(entry->isVisible());
    EXPECT_EQ(game.app().modalPanel(), nullptr);
}

TEST(EnterName, TypedNameAndEnterMakeTheProfileAndTheEleventhCharacterIsRefused) {
    screentest::ScreenGame game;
    ASSERT_TRUE(game.start());
    EnterName* entry = EnterName::instance();
    // Enter on an empty name does nothing.
    enter(entry);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_EQ(profileFiles(game.profilesFolder()), 0u);

    struct Case {
        std::u16string typed;
        std::u16string kept;
    };
    for (const Case& c : std::vector<Case>{{u"abcdefghijk", u"abcdefghij"},
                                           {u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
                                            u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
                                           {u"\u0416\u4e16\u0416\u4e16\u0416\u4e16\u0416\u4e16\u0416\u4e16z",
                                            u"\u0416\u4e16\u0416\u4e16\u0416\u4e16\u0416\u4e16\u0416\u4e16"}}) {
        entry->show();
        typeText(entry, c.typed);
        EXPECT_EQ(fieldText(), wstringToUtf8(c.kept));
        EXPECT_EQ(static_cast<size_t>(entry->editField()->get_cursor()), fieldText().size());
    }
    // The editing keys work in characters too: backspace takes a whole one.
    KeyEvent backspace = keyEvent(KEY_PRESSED, 0x0E, kNoKeyChar);
    entry->onInput(&backspace);
    release(entry);
    EXPECT_EQ(fieldText(), wstringToUtf8(u"\u0416\u4e16\u0416\u4e16\u0416\u4e16\u0416\u4e16\u0416"));

    entry->show();
    EXPECT_EQ(fieldText(), "");
    typeText(entry, u"Ann");
    // Shift+Enter is no Enter.
    enter(entry, EnterName::kEnterScanCode, MODIFIER_SHIFT);
    EXPECT_TRUE(entry->isVisible());
    enter(entry, EnterName::kPadEnterScanCode);
    EXPECT_FALSE(entry->isVisible());
    EXPECT_EQ(Profiles::instance()->name, "Ann");
    EXPECT_EQ(testsupport::readFile(game.profilesFolder() / "Ann.prof"), screentest::newProfileFile("Ann"));
    EXPECT_NE(testsupport::readFile(game.profilesFolder() / "config.sta").find("s_LastProfileName\t\"Ann\""),
              std::string::npos);
}

// Records the lines the game draws (without the blanks a line may end in), with fixed metrics.
class RecordingFont : public app::TextFont {
public:
    std::vector<std::string> drawn;
    int lineHeight() const override { return 16; }
    int textWidth(const std::u16string& text) const override { return static_cast<int>(text.size()) * 8; }
    void draw(float, float, uint32_t, const std::u16string& text, float, uint32_t) override {
        std::string line = wstringToUtf8(text);
        line.erase(line.find_last_not_of(' ') + 1);
        drawn.push_back(line);
    }
};

// A name with an apostrophe typed on the keyboard, through the input file's keys: the field, the
// profile and the main menu's greeting all hold an apostrophe, not a grave accent.
TEST(EnterName, AnApostropheTypedOnTheKeyboardIsSavedAndDrawnAsOne) {
    screentest::ScreenGame game;
    ASSERT_TRUE(game.start());
    RecordingFont font;
    app::setTextFontLookup([&font](const std::string&) -> app::TextFont* { return &font; });
    struct Restore {
        ~Restore() { app::setTextFontLookup(nullptr); }
    } restore;
    ASSERT_TRUE(game.fixture().runInput("type \"O'K\"\n")) << game.log();
    game.frames(2);
    EXPECT_EQ(fieldText(), "O'K");
    EXPECT_NE(std::find(font.drawn.begin(), font.drawn.end(), "O'K|"), font.drawn.end()) << "the field with its caret";
    font.drawn.clear();
    ASSERT_TRUE(game.fixture().runInput("key Enter\n")) << game.log();
    game.frames(2);
    EXPECT_FALSE(EnterName::instance()->isVisible());
    EXPECT_EQ(Profiles::instance()->name, "O'K");
    // The file of that name, the apostrophe written as XML writes it in a value.
    EXPECT_EQ(testsupport::readFile(game.profilesFolder() / "O'K.prof"), screentest::newProfileFile("O&apos;K"));
    EXPECT_NE(std::find(font.drawn.begin(), font.drawn.end(), "O'K"), font.drawn.end()) << "the main menu's name";
}

TEST(EnterName, CharactersGoInAtTheCursorWhereverTheEditingKeysPutIt) {
    screentest::ScreenGame game;
    ASSERT_TRUE(game.start());
    EnterName* entry = EnterName::instance();
    struct Case {
        const char* what;
        std::u16string before;
        std::vector<int> moves;  // scan codes of editing keys
        std::u16string typed;
        std::u16string name;
    };
    const Case cases[] = {
        // Two characters, so that the second goes after the first, not back at the start.
        {"at the start", u"bc", {kHomeScanCode}, u"ax", u"axbc"},
        {"one character back", u"bc", {kLeftScanCode}, u"ax", u"baxc"},
        {"one two-byte character back", u"\u0416\u0416", {kLeftScanCode}, u"a", u"\u0416a\u0416"},
        {"at the end", u"bc", {}, u"ax", u"bcax"},
    };
    for (const Case& c : cases) {
        entry->show();
        typeText(entry, c.before);
        for (int scanCode : c.moves) editKey(entry, scanCode);
        typeText(entry, c.typed);
        EXPECT_EQ(fieldText(), wstringToUtf8(c.name)) << c.what;
    }
}

TEST(EnterName, AHeldKeyTypesAtOnceAgainJustAfter300MsThenEvery100Ms) {
    screentest::ScreenGame game;
    ASSERT_TRUE(game.start());
    EnterName* entry = EnterName::instance();
    struct Step {
        unsigned atMs;
        size_t typed;
    };
    // The key's events come each poll while it is held; the layout gives 'a' for its scan code.
    const std::vector<Step> steps = {{0, 1},   {100, 1}, {250, 1}, {300, 1}, {301, 2}, {350, 2},
                                     {400, 2}, {401, 3}, {450, 3}, {500, 3}, {501, 4}};
    unsigned now = 0;
    for (const Step& s : steps) {
        platform::advanceVirtualClockMs(s.atMs - now);
        now = s.atMs;
        KeyEvent held = keyEvent(KEY_PRESSED, kAScanCode, kNoKeyChar);
        EXPECT_TRUE(entry->onInput(&held));
        EXPECT_EQ(fieldText(), std::string(s.typed, 'a')) << s.atMs << " ms";
    }
    // Released, the next press types at once.
    release(entry);
    press(entry, u'b');
    EXPECT_EQ(fieldText(), "aaaab");
}

TEST(EnterName, QuickTypingWhereKeysOverlapTypesEachKeyOnceAndOnlyTheLastRepeats) {
    screentest::ScreenGame game;
    ASSERT_TRUE(game.start());
    EnterName* entry = EnterName::instance();
    constexpr int kB = 0x30, kShift = 0x2A;
    struct Step {
        unsigned atMs;
        int type;
        int scanCode;
        char16_t character;
        const char* field;
    };
    // A held key is pressed again every frame; the keys are told apart by their scan codes.
    const Step steps[] = {
        {0, KEY_PRESSED, kAScanCode, u'a', "a"},
        {20, KEY_PRESSED, kB, u'b', "ab"},          // b goes down before a comes up
        {40, KEY_PRESSED, kAScanCode, u'a', "ab"},  // a still held: it is not the last key
        {60, KEY_RELEASED, kAScanCode, u'a', "ab"},
        {80, KEY_PRESSED, kB, u'b', "ab"},          // b still held
        {400, KEY_PRESSED, kB, u'b', "abb"},        // and repeating after its delay
        {420, KEY_PRESSED, kShift, kNoKeyChar, "abb"},
        {430, KEY_RELEASED, kB, u'b', "abb"},
        {440, KEY_PRESSED, kB, u'b', "abbb"},       // a new press types at once
    };
    unsigned now = 0;
    for (const Step& s : steps) {
        platform::advanceVirtualClockMs(s.atMs - now);
        now = s.atMs;
        KeyEvent event = keyEvent(s.type, s.scanCode, s.character);
        EXPECT_TRUE(entry->onInput(&event));
        EXPECT_EQ(fieldText(), s.field) << s.atMs << " ms";
    }
    // Another panel over the entry and gone again (a message box): b's release went nowhere, so
    // its next press types at once.
    game.app().setActivePanel(MsgBox::instance());
    game.app().setActivePanel(nullptr);
    ASSERT_EQ(game.app().modalPanel(), entry);
    platform::advanceVirtualClockMs(10);
    KeyEvent again = keyEvent(KEY_PRESSED, kB, u'b');
    entry->onInput(&again);
    EXPECT_EQ(fieldText(), "abbbb");
    // Shown again, the entry forgets the keys it saw held.
    entry->show();
    KeyEvent b = keyEvent(KEY_PRESSED, kB, u'b');
    entry->onInput(&b);
    EXPECT_EQ(fieldText(), "b");
}

TEST(EnterName, BadNamesAreRefusedWithTheScreenOpenAndNoFileWritten) {
    screentest::ScreenGame game(screentest::withProfiles({"Ann"}, "Ann"));
    ASSERT_TRUE(game.start());
    EnterName* entry = EnterName::instance();
    const std::vector<std::u16string> names = {u"../x", u"a/b", u"a\\b", u"..", u"   ", u"a\"b", u"a\u0001b", u"ann"};
    size_t warnings = game.logLines("WARNING", "Profiles::createProfile").size();
    for (const std::u16string& name : names) {
        const std::string utf8 = wstringToUtf8(name);
        entry->show();
        typeText(entry, name);
        ASSERT_EQ(fieldText(), utf8);
        enter(entry);
        EXPECT_TRUE(entry->isVisible()) << utf8;
        EXPECT_EQ(fieldText(), utf8);
        EXPECT_EQ(game.logLines("WARNING", "Profiles::createProfile").size(), ++warnings) << utf8;
        EXPECT_EQ(profileFiles(game.profilesFolder()), 1u) << utf8;
        EXPECT_EQ(Profiles::instance()->name, "Ann");
    }
    EXPECT_EQ(profileFiles(game.profilesFolder().parent_path()), 0u);
    // The same name again is told with the box, and the entry stays open.
    entry->show();
    typeText(entry, u"Ann");
    enter(entry);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_TRUE(MsgBox::instance()->isVisible());
    EXPECT_STREQ(MsgBox::instance()->textField()->get_text().c_str(), "ids_changename");
    ASSERT_TRUE(click(MsgBox::instance(), "msg_button_ok"));
    EXPECT_EQ(game.app().modalPanel(), entry);
}

// A name whose file cannot be written: the box names the folder and the reason and asks whether to
// play without saving. No keeps the entry with the name for another try once the folder is
// mended; yes plays the name unsaved.
TEST(EnterName, AProfileThatCannotBeWrittenAsksToPlayUnsavedOrTryAgain) {
    for (const char* answer : {"msg_button_no", "msg_button_yes"}) {
        screentest::ScreenGame game;
        ASSERT_TRUE(game.start());
        EnterName* entry = EnterName::instance();
        ASSERT_TRUE(entry->isVisible());
        // The profiles folder cannot hold files: a file stands in its place.
        const fs::path folder = game.profilesFolder();
        fs::remove_all(folder);
        testsupport::writeFile(folder, "");
        typeText(entry, u"Ann");
        enter(entry);
        EXPECT_TRUE(entry->isVisible());
        EXPECT_EQ(fieldText(), "Ann");
        ASSERT_TRUE(MsgBox::instance()->isVisible());
        EXPECT_EQ(MsgBox::instance()->textField()->get_text().c_str(),
                  Profiles::playUnsavedText(Profiles::cannotSaveText(folder.string(), "Not a directory")));
        EXPECT_EQ(Profiles::instance()->name, "");
        EXPECT_TRUE(Profiles::instance()->names.empty());
        ASSERT_TRUE(click(MsgBox::instance(), answer)) << answer;
        if (std::string(answer) == "msg_button_yes") {
            EXPECT_FALSE(entry->isVisible());
            EXPECT_EQ(game.app().modalPanel(), nullptr);
            EXPECT_EQ(Profiles::instance()->name, "Ann");
            EXPECT_TRUE(fs::is_regular_file(folder)) << "nothing written";
            continue;
        }
        EXPECT_EQ(game.app().modalPanel(), entry);
        EXPECT_EQ(fieldText(), "Ann");
        EXPECT_EQ(Profiles::instance()->name, "");
        // Once the folder can hold files again, the same name is made.
        fs::remove(folder);
        fs::create_directories(folder);
        enter(entry);
        EXPECT_FALSE(entry->isVisible());
        EXPECT_EQ(Profiles::instance()->name, "Ann");
        EXPECT_EQ(testsupport::readFile(folder / "Ann.prof"), screentest::newProfileFile("Ann"));
    }
}

// The demo's message box, in screen pixels: 500 by 300 at (262, 234); its outline lies on whole
// coordinates, so it may be drawn in the pixels on either side of each edge.
constexpr int kBoxLeft = 261, kBoxTop = 233, kBoxRight = 762, kBoxBottom = 534;

// The box that says a new profile cannot be saved shows a long text (a long path of the folder
// among it): every pixel it changes lies inside the box, and it changes pixels there (its text).
TEST(EnterName, TheGameProgramsCannotSaveBoxKeepsItsTextInsideItsBox) {
    testsupport::TempDir home(false);
    const fs::path dataHome =
        home.path() / "a-player-whose-folder-has-a-rather-long-name" / ".local" / "share";
    // The profiles folder cannot hold files: a file stands in its place.
    testsupport::writeFile(dataHome / "orlimand" / "profiles", "");
    testsupport::GameRunOptions options;
    options.program = TOV_GAME_PROGRAM;
    options.dataHome = dataHome;
    options.input = "wait \"Inited application\" max 200\n+175 type \"Ann\"\n+2 shot before.png\n+1 key Enter\n"
                    "+3 shot box.png\n+1 quit\n";
    const testsupport::GameRunResult run = testsupport::runGame(options);
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(run.written.count("run/before.png") && run.written.count("run/box.png")) << run.err;
    platform::gfx::Image before, box;
    ASSERT_TRUE(gfxtest::decodePng(run.written.at("run/before.png"), before));
    ASSERT_TRUE(gfxtest::decodePng(run.written.at("run/box.png"), box));
    ASSERT_EQ(before.width, 1024);
    ASSERT_EQ(box.width, before.width);
    ASSERT_EQ(box.height, before.height);
    int outside = 0, inside = 0;
    std::string firstOutside;
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(box.width) + static_cast<size_t>(x)) * 4;
            if (std::equal(box.pixels.begin() + at, box.pixels.begin() + at + 3, before.pixels.begin() + at)) continue;
            if (x >= kBoxLeft && x <= kBoxRight && y >= kBoxTop && y <= kBoxBottom) {
                ++inside;
            } else if (outside++ == 0) {
                firstOutside = std::to_string(x) + "," + std::to_string(y);
            }
        }
    EXPECT_EQ(outside, 0) << "the box changed pixels outside itself, the first at " << firstOutside;
    EXPECT_GT(inside, 1000);
    const std::vector<std::string> told = run.logLines(": Not a directory");
    EXPECT_FALSE(told.empty()) << "the reason is logged too";
}

// The box's part of the game's render target, its outline's pixels on both sides included.
platform::gfx::Image boxPicture(const Application& app) {
    platform::gfx::Image whole, box;
    auto* texture = static_cast<IDirect3DTexture9*>(app.renderTarget()->getTexture());
    IDirect3DSurface9* surface = nullptr;
    if (!texture || FAILED(texture->GetSurfaceLevel(0, &surface))) return box;
    EXPECT_TRUE(platform::gfx::readRenderTarget(CMyD3DApplication::instance()->getDevice(), surface, whole));
    surface->Release();
    if (whole.width <= kBoxRight || whole.height <= kBoxBottom) return box;
    box.width = kBoxRight - kBoxLeft + 1;
    box.height = kBoxBottom - kBoxTop + 1;
    for (int y = kBoxTop; y <= kBoxBottom; ++y) {
        const auto row = whole.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * whole.width + kBoxLeft) * 4;
        box.pixels.insert(box.pixels.end(), row, row + static_cast<std::ptrdiff_t>(box.width) * 4);
    }
    return box;
}

// The question after a new profile could not be written, for a profiles folder with a long path:
// the box breaks its words at spaces only, and the path breaks at its folders, every line inside
// the box and above its buttons.
TEST(EnterName, TheQuestionToPlayUnsavedWithALongFolderPathFitsItsBox) {
    screentest::ScreenGame game(screentest::withProfiles({"Ann"}, "Ann"));
    ASSERT_TRUE(game.start());
    game.fixture().skipLogos();
    // The pointer away from the box.
    ASSERT_TRUE(game.fixture().runInput("move 10 10\n"));
    const std::string folder = "/home/marie-christine.delacroix-villeneuve/.local/share/orlimand/profiles";
    const std::string question = Profiles::playUnsavedText(Profiles::cannotSaveText(folder, "Not a directory"));
    MsgBox::instance()->show(MsgBox::kTypeYesNo, question, nullptr);
    game.frames(2);
    const platform::gfx::Image box = boxPicture(game.app());
    ASSERT_GT(box.width, 0);
    EXPECT_TRUE(gfxtest::matchesGolden(
        box, std::string(TOV_TEST_SOURCE_DIR) + "/tests/screens/golden/play_unsaved_long_folder.png"));
}

TEST(EnterName, TheGameProgramAtItsFirstStartTakesATypedNameAndMakesTheProfile) {
    struct Case {
        const char* typed;
        const char* file;
    };
    for (const Case& c : std::vector<Case>{{"Ann", "Ann"}, {"abcdefghijk", "abcdefghij"}}) {
        testsupport::GameRunOptions options;
        options.program = TOV_GAME_PROGRAM;
        // After the start-up pictures; each character a press and a release.
        options.input = std::string("wait \"Inited application\" max 200\n+175 type \"") + c.typed +
                        "\"\n+2 key Enter\n+5 quit\n";
        const testsupport::GameRunResult run = testsupport::runGame(options);
        ASSERT_TRUE(run.finished) << run.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string profile = std::string("data/orlimand/profiles/") + c.file + ".prof";
        ASSERT_EQ(run.written.count(profile), 1u) << c.typed;
        EXPECT_EQ(run.written.at(profile), screentest::newProfileFile(c.file));
        ASSERT_EQ(run.written.count("data/orlimand/profiles/config.sta"), 1u);
        EXPECT_NE(run.written.at("data/orlimand/profiles/config.sta").find(std::string("s_LastProfileName\t\"") + c.file + "\""),
                  std::string::npos);
        size_t profiles = 0;
        for (const auto& [path, bytes] : run.written)
            if (path.ends_with(".prof")) ++profiles;
        EXPECT_EQ(profiles, 1u) << c.typed;
        for (const testsupport::LogEntry& entry : run.log) EXPECT_NE(entry.level, "ERROR") << entry.text;
    }
}

}  // namespace
