/*
 * Builds the main menu from its movie. The constructor registers the screen and runs init, which
 * wires the buttons to onEvent, gives each one the click sound, finds the profile-name field and
 * creates the change-profile text field inside its clip. onEvent sends play to the game's loading,
 * quit through a yes/no message box, options to the pause menu opened in options mode, and the
 * change-profile text to the profile chooser. playAmbient and hide start and stop the menu's
 * looping ambient sound, which is tracked by its channel.
 */
#include "screens/main_menu.h"

#include <cmath>

#include "app/drawable_host.h"
#include "app/game_services.h"
#include "app/profiles.h"
#include "audio/media_center.h"
#include "core/log_stream.h"
#include "flash/api/text_fields.h"
#include "input/text_utils.h"
#include "screens/choose_profile.h"
#include "screens/screen_wiring.h"

namespace {

const screens::ScreenMovie kScreenMovie{MainMenu::kMovie, "MainMenu::init", screens::kLoopForever,
                                        screens::kPlaying};
// The empty string ends the list; init's click-sound loop stops at it.
const char* const kButtons[] = {"mm_quit_btn", "change_profile_text_t", "mm_play_btn", "mm_options_btn",
                                "mm_credits_btn", ""};

constexpr const char* kProfileNameField = "profile_name_text_t";
constexpr const char* kChangeProfileClip = "change_profile_text";
constexpr const char* kChangeProfileText = "change_profile_text_t";
// Translation key of the change-profile text; utf8ToWide fills the field from it.
constexpr const char* kChangeProfileKey = "ids_changeuser";
// Key of the quit question shown in the yes/no box.
constexpr const char* kQuitQuestion = "ids_yesno";

// The change-profile text: blue, 40 high, broken only at line feeds, a label that is never typed
// into.
constexpr uint32_t kChangeProfileColour = 0xFF0000FF;
constexpr int kChangeProfileFontHeight = 40;

// The ambient loop: looping, not transient, a slot of its own sound reused.
constexpr bool kAmbientLoops = true;
constexpr bool kAmbientTransient = false;
constexpr bool kAmbientReuse = true;
// Compared with getMusicIndex, so the menu track restarts only when a different track plays.
constexpr int kMenuTrack = 0;
// Given to stopSound to stop every sound rather than one channel.
constexpr int kEverySound = -1;

// Made after the heads-up panel and the inventory, deleted after the message box.
constexpr app::StartupPlace kMadeAt{app::kStepScreens, 30};
constexpr app::ShutdownPlace kDeletedAt{app::kShutdownScreens, 20};
// Creation and deletion go through the shared screen templates, with MainMenu as the type.
const app::PartRegistration kRegistration(kMadeAt, &screens::createScreen<MainMenu>, kDeletedAt, "MainMenu",
                                          &screens::destroyScreen<MainMenu>);

}  // namespace

MainMenu::MainMenu(DrawableHost* host, app::GameServices* game)
    : BaseRender(host), m_engine(host ? host->player() : nullptr), m_game(game) {
    screens::registerScreen(app::Screen::MainMenu, this);
    // init runs from the constructor. When the movie is missing, the menu has no buttons and no
    // fields.
    init();
}

MainMenu::~MainMenu() { screens::unregisterScreen(app::Screen::MainMenu, this); }

void MainMenu::init() {
    flash::root* root = screens::loadScreenMovie(m_engine, *this, kScreenMovie);
    // Without a root nothing is wired, and both text-field accessors return null.
    if (!root) return;
    screens::wireButtons(root, kButtons, &screens::forwardEvent<MainMenu>);
    // Every button of the menu clicks alike.
    for (const char* const* name = kButtons; **name; ++name)
        if (flash::character* ch = flash::find_descendant(root, *name))
            ch->set_slot_sound(flash::SOUND_PRESS, kClickSound);

    // Null when there is no such descendant or it is not a text field; updateProfileName then does
    // nothing.
    m_profileNameField =
        flash::cast_to<flash::edit_text_character>(flash::find_descendant(root, kProfileNameField));

    flash::character* changeClip = flash::find_descendant(root, kChangeProfileClip);
    if (!changeClip) {
        Tov::LogLine("ERROR") << "not find element change_profile_text in mainmenu!!!";
        // Without the clip there is no change-profile text, but the buttons stay wired.
        return;
    }
    // The clip's size in twips becomes whole pixels, truncated. With 20 twips per pixel, a clip
    // 2410 twips wide gives 120, and the field is made twice that, 240.
    const int width = static_cast<int>(std::trunc(changeClip->get_width() / flash::twips_per_pixel));
    const int height = static_cast<int>(std::trunc(changeClip->get_height() / flash::twips_per_pixel));
    TextUtils::TextFieldStyle style;
    style.width = 2 * width;
    style.height = height;
    style.lineFeedsOnly = true;
    style.colour = kChangeProfileColour;
    style.fontHeight = kChangeProfileFontHeight;
    style.typingLocked = true;
    // A button's words: clicked, it opens the chooser and takes no caret.
    style.readOnly = true;
    flash::edit_text_character* text = TextUtils::createTextField(changeClip, kChangeProfileText, style);
    m_changeProfileText = text;
    // With no field there is no event or sound, and changeProfileText() stays null.
    if (!text) return;
    // Its presses reach onEvent under its own name, kChangeProfileText, which is the last name
    // onEvent checks.
    text->set_event_callback(&screens::forwardEvent<MainMenu>);
    text->set_slot_sound(flash::SOUND_PRESS, kClickSound);
    TextUtils::utf8ToWide(text, kChangeProfileKey);
}

void MainMenu::onEvent(flash::character* ch, int eventCode) {
    // Only presses on a character are handled. Each handled action is followed by takeInput.
    if (eventCode != flash::HOST_EVENT_PRESS || !ch) return;
    const flash::bx_string& name = ch->get_name();
    if (name == "mm_play_btn") {
        // The profile's level, or the first one of a new game, through the loading screen.
        Profiles* profiles = Profiles::instance();
        // With no game services nothing loads, but the input is still taken.
        if (m_game) m_game->startLoading(profiles ? profiles->CurrentLevel : std::string());
        screens::takeInput(*this);
    } else if (name == "mm_quit_btn") {
        if (app::MessageBox* box = app::messageBox())
            box->show(app::MessageBox::kTypeYesNo, kQuitQuestion, [game = m_game](int answer) {
                if (game) game->requestQuit(answer);
            });
        screens::takeInput(*this);
    } else if (name == "mm_options_btn") {
        // true opens the pause menu as the main menu's options.
        if (app::PauseMenu* menu = app::pauseMenu()) menu->show(true);
        screens::takeInput(*this);
    } else if (name == "mm_credits_btn") {
        // No credits: the click stays with the next receiver.
    } else if (name == kChangeProfileText) {
        if (ChooseProfile* chooser = ChooseProfile::instance()) chooser->show();
        screens::takeInput(*this);
    }
}

void MainMenu::updateProfileName() {
    Profiles* profiles = Profiles::instance();
    flash::edit_text_character* field = m_profileNameField.get_ptr();
    // Does nothing without the profiles object or the field; it is called again after the profile
    // changes.
    if (profiles && field) field->set_text(profiles->name.c_str());
}

void MainMenu::playAmbient() {
    // The menu is shown even without a media center. Then every sound stops, this menu's previous
    // loop channel stops, the menu track starts only if another index plays, and the new loop's
    // channel is kept.
    setVisible(true);
    MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance();
    if (!media) return;
    media->stopSound(kEverySound);
    // The stopped channel is not reset here; it is overwritten by the new loop two lines later.
    if (m_ambientChannel != kNoChannel) media->stopSound(m_ambientChannel);
    if (media->getMusicIndex() != kMenuTrack) media->playMusicTrack(kMenuTrack, false);
    m_ambientChannel = media->playSound(kAmbientSound, kAmbientLoops, kAmbientTransient, kAmbientReuse);
}

void MainMenu::hide() {
    // The loop stops but m_ambientChannel keeps its value; playAmbient stops it again before it
    // starts a new one.
    if (m_ambientChannel != kNoChannel)
        if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance()) media->stopSound(m_ambientChannel);
    BaseRender::hide();
}
