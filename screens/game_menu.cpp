/*
 * The in-game pause menu, loaded from its movie when it is made and registered as the
 * application's pause menu. Its buttons and slider knobs report to onEvent through the screen
 * callback. The music and sound sliders are stopped clips whose current frame stands for a volume
 * from 0 to 100. show sets the full-screen switch and the sliders from the console variables, then
 * takes the input. Button steps and knob drags move a slider and write its volume into the
 * profiles. Main menu, quit and restart act through the message box and the level control.
 */
#include "screens/game_menu.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/drawable_host.h"
#include "app/game_services.h"
#include "app/mouse_cursor.h"
#include "app/profiles.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "flash/api/clips.h"
#include "particles/effect_mgr.h"
#include "screens/main_menu.h"
#include "screens/main_panel.h"
#include "screens/screen_wiring.h"
#include "script/script_core.h"

namespace {

const screens::ScreenMovie kScreenMovie{GameMenu::kMovie, "GameMenu::init", screens::kLoopForever, screens::kPlaying};
// The buttons given the menu's callback, both at init and after each change of the commands form.
const char* const kButtons[] = {"mainmenu_btn",    "continue_btn",   "restart_btn",     "quit_btn",
                                "MusicSliderCtrl", "SoundSliderCtrl", "FullScreen",     "music_minus_btn",
                                "music_plus_btn",  "snd_minus_btn",  "snd_plus_btn",    ""};

constexpr const char* kMusicSlider = "MusicSlider";
constexpr const char* kSoundSlider = "SoundSlider";
constexpr const char* kMusicKnob = "MusicSliderCtrl";
constexpr const char* kSoundKnob = "SoundSliderCtrl";
constexpr const char* kFullScreenButton = "FullScreen";
constexpr const char* kCommands = "comand_buttons";
constexpr const char* kQuitQuestion = "ids_surequit";
constexpr const char* kClearLevelScript = "common.clear_level()";
constexpr const char* kClearLevelsScript = "clear_levels()";

// The volume scale: a slider's frames are spread over 0..100.
constexpr int kFullVolume = 100;
// The row of the colour transform that the full-screen switch's alpha is written into.
constexpr int kAlphaChannel = 3;
constexpr float kShownAlpha = 1.0f;
constexpr float kHiddenAlpha = 0.0f;

// Made after the main menu, deleted after it.
constexpr app::StartupPlace kMadeAt{app::kStepScreens, 40};
constexpr app::ShutdownPlace kDeletedAt{app::kShutdownScreens, 30};
const app::PartRegistration kRegistration(kMadeAt, &screens::createScreen<GameMenu>, kDeletedAt, "GameMenu",
                                          &screens::destroyScreen<GameMenu>);

// The switch shows the mode by its alpha: opaque in full screen, clear in a window.
void showMode(flash::character* button, bool fullScreen) {
    flash::cxform cx = button->get_cxform();
    flash::finite_assign(cx.m_[kAlphaChannel][0], fullScreen ? kShownAlpha : kHiddenAlpha);
    button->set_cxform(cx);
}

}  // namespace

GameMenu::GameMenu(DrawableHost* host, app::GameServices* game)
    : BaseRender(host), m_engine(host ? host->player() : nullptr), m_game(game) {
    screens::registerScreen(app::Screen::GameMenu, this);
    // The destructor clears this registration only while it still points at this menu, so a menu
    // registered later is not unset.
    app::setPauseMenu(this);
    init();
}

GameMenu::~GameMenu() {
    if (app::pauseMenu() == this) app::setPauseMenu(nullptr);
    screens::unregisterScreen(app::Screen::GameMenu, this);
}

void GameMenu::init() {
    flash::root* root = screens::loadScreenMovie(m_engine, *this, kScreenMovie);
    if (!root) return;
    screens::wireButtons(root, kButtons, &screens::forwardEvent<GameMenu>);
    m_musicSlider = flash::cast_to<flash::sprite_instance>(flash::find_child(root, kMusicSlider));
    m_soundSlider = flash::cast_to<flash::sprite_instance>(flash::find_child(root, kSoundSlider));
    // Stopped, so that a slider's frame changes only when the menu moves it.
    for (const auto& [slider, name] : {std::pair{m_musicSlider.get_ptr(), kMusicSlider},
                                       std::pair{m_soundSlider.get_ptr(), kSoundSlider}}) {
        // Without it the slider's buttons and knob change nothing.
        if (!slider) Tov::LogLine("ERROR") << name << " not found in " << kMovie << ": " << "GameMenu::init";
        else slider->set_play_state(flash::character::STOP, false);
    }
}

int GameMenu::volumeAt(int position, int frames) {
    // A slider with no frames reads as silent and nothing is divided by zero; the 64-bit product
    // cannot overflow. Example: position 7 of 20 frames gives 7 x 100 / 20 = 35.
    if (frames <= 0) return 0;
    return static_cast<int>(static_cast<int64_t>(position) * kFullVolume / frames);
}

int GameMenu::frameFor(float volume, int frames) {
    if (frames <= 0) return 0;
    // Example: volume 35.5 is cut to 35, and with 20 frames (36 x 20 - 1) / 100 = 7, and
    // volumeAt(7) = 35.
    const int64_t whole = flash::iclamp(flash::ftrunc(volume), 0, kFullVolume);
    // volumeAt(p) = p x 100 / n, cut, is at most the volume exactly while p x 100 < (volume + 1) x n.
    const int64_t frame = ((whole + 1) * frames - 1) / kFullVolume;
    // Full volume would land one past the last frame: volume 100 with 20 frames gives 2019 / 100 =
    // 20, cut to 19.
    return static_cast<int>(std::min<int64_t>(frame, frames - 1));
}

void GameMenu::showWindowMode() {
    if (flash::character* button = flash::find_child(getRoot(), kFullScreenButton))
        showMode(button, s_fullScreenMode->value.b);
}

void GameMenu::refresh() {
    showWindowMode();
    // Each slider shows the stored volume as its nearest frame that does not read higher.
    if (flash::sprite_instance* slider = musicSlider())
        slider->goto_frame(frameFor(s_musicVol->value.f[0], slider->get_frame_count()));
    if (flash::sprite_instance* slider = soundSlider())
        slider->goto_frame(frameFor(s_soundVol->value.f[0], slider->get_frame_count()));
}

void GameMenu::show(bool fromMainMenu) {
    flash::root* root = getRoot();
    if (!root) return;
    refresh();
    setVisible(true);
    if (DrawableHost* drawables = host()) drawables->setActivePanel(this);
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->hideConnected();
    auto* commands = flash::cast_to<flash::sprite_instance>(flash::find_descendant(root, kCommands));
    if (!commands) return;
    // The commands form is picked by where the menu was opened from: the options form from the
    // main menu, the play form in a game.
    commands->goto_frame(fromMainMenu ? kOptionsCommands : kPlayCommands);
    // Each form of the commands holds buttons of its own: the frame change makes new instances,
    // which get the menu's callback afresh (the options form's own return button too).
    screens::wireButtons(root, kButtons, &screens::forwardEvent<GameMenu>);
}

void GameMenu::onEvent(flash::character* ch, int eventCode) {
    if (!ch) return;
    const flash::bx_string& name = ch->get_name();
    // A drag only moves the two knobs; a drag of anything else is logged and dropped.
    if (eventCode == flash::HOST_EVENT_DRAG) {
        Tov::LogLine("MESSAGE") << "drag :" << name.c_str();
        if (name == kSoundKnob || name == kMusicKnob) onSliderDrag(ch);
        return;
    }
    if (eventCode != flash::HOST_EVENT_PRESS) return;
    if (name == "mainmenu_btn") {
        if (MainPanel* panel = MainPanel::instance()) panel->hideMsg(false);
        BaseRender* mainMenu = app::screen(app::Screen::MainMenu);
        // With the main menu showing, the menu is open as options, so the answer is taken as Yes
        // at once and the menu just hides; in a game the player is asked first.
        if (mainMenu && mainMenu->isVisible()) {
            onMainMenuAnswer(kAnswerYes);
        } else if (app::MessageBox* box = app::messageBox()) {
            box->show(app::MessageBox::kTypeYesNo, kQuitQuestion, [](int answer) {
                if (GameMenu* menu = GameMenu::instance()) menu->onMainMenuAnswer(answer);
            });
        }
        screens::takeInput(*this);
    } else if (name == "continue_btn") {
        hide();
        if (MouseCursor* cursor = MouseCursor::instance()) cursor->restoreConnected();
        screens::takeInput(*this);
    } else if (name == "quit_btn") {
        if (app::MessageBox* box = app::messageBox())
            box->show(app::MessageBox::kTypeYesNo, kQuitQuestion, [game = m_game](int answer) {
                if (game) game->requestQuit(answer);
            });
        screens::takeInput(*this);
    } else if (name == "restart_btn") {
        if (app::LevelControl* levels = app::levelControl()) levels->restartCurrentLevel();
        hide();
        screens::takeInput(*this);
    } else if (name == kFullScreenButton) {
        // The cvar still holds the old mode here, so the switch is drawn in the mode being
        // switched to.
        showMode(ch, !s_fullScreenMode->value.b);
        if (m_game) m_game->switchWindowMode();
    } else if (name == "music_minus_btn") {
        stepSlider(musicSlider(), -1, true);
    } else if (name == "music_plus_btn") {
        stepSlider(musicSlider(), +1, true);
    } else if (name == "snd_minus_btn") {
        stepSlider(soundSlider(), -1, false);
    } else if (name == "snd_plus_btn") {
        stepSlider(soundSlider(), +1, false);
    }
}

void GameMenu::stepSlider(flash::sprite_instance* slider, int step, bool music) {
    if (!slider) return;
    const int frames = slider->get_frame_count();
    // A step past either end leaves the frame as it was. The volume is still read from the current
    // frame and written again: at frame 0, a step of -1 writes 0.
    const int position = slider->get_current_frame() + step;
    if (position >= 0 && position < frames) slider->goto_frame(position);
    setVolume(music, volumeAt(slider->get_current_frame(), frames));
}

void GameMenu::setVolume(bool music, int volume) {
    Profiles* profiles = Profiles::instance();
    if (!profiles) return;
    if (music) profiles->setMusicVolume(static_cast<float>(volume));
    else profiles->setSoundVolume(static_cast<float>(volume));
}

void GameMenu::onSliderDrag(flash::character* knob) {
    flash::sprite_instance* frameSource = soundSlider();
    if (!knob || !frameSource) return;
    MouseCursor* cursor = MouseCursor::instance();
    // Without a cursor the knob goes to the left end of its track.
    const int x = flash::iclamp(cursor ? cursor->x() : 0, kKnobLeft, kKnobRight);
    flash::matrix m = knob->get_matrix();
    // The knob's x translation is set in twips from the clamped pixel position.
    flash::finite_assign(m.m_[0][2], static_cast<double>(x) * flash::twips_per_pixel);
    knob->set_matrix(m);
    // Both knobs count positions by the sound slider's frames.
    const int frames = frameSource->get_frame_count();
    // Integer division rounds down: the left end gives 0, and the right end gives frames, one past
    // the last frame.
    const int position = frames * (x - kKnobLeft) / (kKnobRight - kKnobLeft);
    // Which volume changes is told by the knob's name, and so is the slider that follows.
    const bool music = knob->get_name() == kMusicKnob;
    flash::sprite_instance* slider = music ? musicSlider() : soundSlider();
    if (!slider) return;
    // Position n, one past the last frame, leaves the slider where it is; the volume is full.
    slider->goto_frame(position);
    setVolume(music, volumeAt(position, frames));
}

void GameMenu::onMainMenuAnswer(int answer) {
    // Any answer but Yes leaves the game as it is.
    if (answer != kAnswerYes) return;
    BaseRender* mainMenu = app::screen(app::Screen::MainMenu);
    if (mainMenu && mainMenu->isVisible()) {
        hide();
        return;
    }
    // The level is cleared by script and the loader is waited for before the menu hides. Then the
    // particle effects and the levels are cleared, and the main menu's ambient plays last.
    runScriptBuffer(kClearLevelScript, 0, "GameMenu::onMainMenuAnswer");
    if (app::LevelControl* levels = app::levelControl()) levels->waitLoader();
    hide();
    if (particle::fxParticleEffectMgr* effects = particle::fxParticleEffectMgr::instance()) effects->clearEffects();
    runScriptBuffer(kClearLevelsScript, 0, "GameMenu::onMainMenuAnswer");
    if (MainMenu* menu = MainMenu::instance()) menu->playAmbient();
}
