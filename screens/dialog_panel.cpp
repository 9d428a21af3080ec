/*
 * Plays a named dialog from one movie over the game, bubble by bubble. startDialog goes to the
 * frame labelled with the name, takes the child clip of that name and plays it up to each frame
 * labelled "ids_dialog_<name>_<n>". At each such frame the panel waits, with that id in its text
 * field, until a press on the work area calls nextBubble. update drives the rest each frame: it
 * zooms the level between the clip's zoom labels and ends the dialog after the last bubble. Once
 * the ending clip has stopped, finish hides the panel, restores the cursor and runs the end
 * script.
 */
#include "screens/dialog_panel.h"

#include <cstring>
#include <string>

#include "app/drawable_host.h"
#include "app/mouse_cursor.h"
#include "audio/media_center.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "flash/api/text_fields.h"
#include "input/input_event.h"
#include "platform/input/scan_codes.h"
#include "screens/screen_wiring.h"
#include "script/script_core.h"

// These are the text panel's font and the scale above which zooming in stops.
extern CVar* d_DialogsFont;
extern CVar* d_DialogsLevelZoom;

namespace {

const screens::ScreenMovie kScreenMovie{DialogPanel::kMovie, "DialogPanel::init", screens::kLoopOnce,
                                        screens::kStopped};
constexpr const char* kWorkArea = "WorkArea";
constexpr const char* kSkipButton = "skip_btn";
constexpr const char* kTextPanel = "TextPanel";
constexpr const char* kZoomInLabel = "zoom_in";
constexpr const char* kZoomOutLabel = "zoom_out";
constexpr const char* kBubblePrefix = "ids_dialog_";
constexpr const char* kBubbleSound = "dialog_bubble_click_ph";
constexpr float kNoLoopDelay = -1.0f;
// The level's own size, and the centre the zoom keeps in place.
constexpr float kLevelSize = 1.0f;
constexpr uint8_t kWhite = 0xFF;
// Flags a finished dialog clears; the movie stays loaded.
constexpr unsigned kDialogFlags = DialogPanel::kRunning | DialogPanel::kEnding | DialogPanel::kWaiting |
                                  DialogPanel::kStartFlag | DialogPanel::kZoomingIn | DialogPanel::kZoomingOut;

// Made after the pause menu; deleted early, right after the fly elements, before the render
// target goes.
constexpr app::StartupPlace kMadeAt{app::kStepScreens, 50};
constexpr app::ShutdownPlace kDeletedAt{app::kShutdownFirst, 20};
const app::PartRegistration kRegistration(kMadeAt, &screens::createScreen<DialogPanel>, kDeletedAt, "DialogPanel",
                                          &screens::destroyScreen<DialogPanel>);

// An empty script runs nothing.
void runScript(const std::string& script) {
    if (!script.empty()) runScriptBuffer(script.c_str(), 0, "DialogPanel");
}

}  // namespace

DialogPanel::DialogPanel(DrawableHost* host) : BaseRender(host), m_engine(host ? host->player() : nullptr) {
    screens::registerScreen(app::Screen::DialogPanel, this);
    app::setDialogControl(this);
}

// Each registration is cleared only while it still points at this panel.
DialogPanel::~DialogPanel() {
    if (app::dialogControl() == this) app::setDialogControl(nullptr);
    screens::unregisterScreen(app::Screen::DialogPanel, this);
}

void DialogPanel::init() {
    // The movie loads at most once. The flag is set before loading, so a failed load is not tried
    // again.
    if (anyFlag(kLoaded)) return;
    setFlag(kLoaded, true);
    flash::root* root = screens::loadScreenMovie(m_engine, *this, kScreenMovie);
    if (!root) return;
    m_workArea = flash::find_descendant(root, kWorkArea);
    if (flash::character* area = m_workArea.get_ptr())
        area->set_event_callback(&DialogPanel::onClip);
    else
        // Bubbles then wait for skip or Escape.
        Tov::LogLine("ERROR") << kWorkArea << " not found in " << kMovie;
    m_clip = nullptr;
    m_targetFrame = 0;
    m_counter = 0;
}

// A dialog that cannot start still runs its end script at once, so the caller's follow-up happens
// as if the dialog had finished.
bool DialogPanel::refuse(const std::string& script) {
    runScript(script);
    return false;
}

bool DialogPanel::startDialog(const std::string& name, bool flag, const std::string& endScript) {
    // update looks the skip button up again, in the frame the dialog goes to.
    m_skipButton = nullptr;
    Tov::LogLine("MESSAGE") << "Starting dialog: " << name;
    if (d_DisableDialogs->value.b) return refuse(endScript);
    flash::root* root = getRoot();
    flash::sprite_instance* movie = root ? root->get_root_sprite() : nullptr;
    const int frame = movie ? movie->getLabeledFrame(name.c_str()) : kNoFrame;
    // A label that is not found gives a negative frame.
    if (frame < 0) {
        Tov::LogLine("ERROR") << "Not found frame" << name << " in " << kMovie;
        return refuse(endScript);
    }
    movie->goto_frame(frame);
    auto* clip = flash::cast_to<flash::sprite_instance>(flash::find_descendant(root, name.c_str()));
    if (!clip) {
        Tov::LogLine("ERROR") << "Not found movie clip" << name << " in " << kMovie;
        return refuse(endScript);
    }
    m_clip = clip;
    // Each dialog plays its clip from the first frame, and bubbles are numbered from 1.
    clip->goto_frame(0);
    // Clips loop unless told otherwise: each bubble's range stops at its target.
    clip->set_loop(screens::kLoopOnce, true, kNoLoopDelay);
    m_counter = 1;
    setText("");
    m_dialogName = name;
    setFlag(kRunning, true);
    setVisible(true);
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->hideConnected();
    // Once: a second registration would make the panel its own previous panel.
    if (DrawableHost* drawables = host(); drawables && drawables->modalPanel() != this)
        drawables->setActivePanel(this);
    setFlag(kStartFlag, flag);
    m_endScript = endScript;
    nextBubble();
    // If the clip lacks these labels, the frames are negative; zoomStep compares them against the
    // current frame.
    m_zoomInFrame = clip->getLabeledFrame(kZoomInLabel);
    m_zoomOutFrame = clip->getLabeledFrame(kZoomOutLabel);
    return true;
}

void DialogPanel::nextBubble() {
    setFlag(kWaiting, false);
    flash::sprite_instance* clip = m_clip.get_ptr();
    if (!clip || m_counter == 0) {
        endDialog();
        return;
    }
    if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance())
        media->playSound(kBubbleSound, false, false, false);
    // For dialog "intro" with m_counter 2, the id is "ids_dialog_intro_2"; the same id becomes the
    // panel's text when that bubble is reached.
    m_bubbleId = kBubblePrefix + m_dialogName + "_" + std::to_string(m_counter);
    m_targetFrame = clip->getLabeledFrame(m_bubbleId.c_str());
    // There is no label for this number, so the clip plays on to its last frame without waiting,
    // and m_counter goes from -1 to 0 below. With bubbles 1 and 2, the third call takes this
    // branch.
    if (m_targetFrame < 0) {
        m_counter = -1;
        m_targetFrame = clip->get_frame_count() - 1;
    }
    clip->setFramesForPlay(clip->get_current_frame(), m_targetFrame);
    clip->set_play_state(flash::character::PLAY, false);
    ++m_counter;
    // The previous bubble's words disappear while the clip moves on.
    setText("");
}

void DialogPanel::endDialog() {
    // The level returns to its own size at once. The dialog stays running and ending until update
    // sees the clip stopped and calls finish.
    m_zoom = kLevelSize;
    scaleLevel(kLevelSize);
    // Zooming in stops too: a step after this one would leave the level off its size.
    setFlag(kZoomingIn | kZoomingOut | kWaiting, false);
    setFlag(kRunning | kEnding, true);
}

void DialogPanel::skipDialog() {
    // Only a running dialog is skipped. Stopping its clip lets the next update finish it.
    if (!anyFlag(kRunning)) return;
    endDialog();
    if (flash::sprite_instance* clip = m_clip.get_ptr()) clip->set_play_state(flash::character::STOP, false);
}

void DialogPanel::setText(const std::string& text) {
    // The field is looked up on each call, and its font, scale and white colour are set again
    // before the text. Without the field, nothing is shown.
    auto* field = flash::cast_to<flash::edit_text_character>(flash::find_descendant(getRoot(), kTextPanel));
    if (!field) return;
    field->set_font_name(d_DialogsFont->text.c_str());
    field->set_text_scale(flash::edit_text_character::own_text_scale);
    field->set_color(flash::rgba(kWhite, kWhite, kWhite, kWhite));
    field->set_text(text.c_str());
}

void DialogPanel::scaleLevel(float factor) {
    if (app::GameLevel* level = app::currentLevel()) level->scale(factor);
}

void DialogPanel::zoomStep() {
    // This is called only from update, after the clip was checked. The scale changes by a fixed
    // step per update, not by dt.
    const int frame = m_clip.get_ptr()->get_current_frame();
    // Zooming in starts from the level's own size on the zoom_in frame, and does not restart while
    // it is running.
    if (frame == m_zoomInFrame && !anyFlag(kZoomingIn)) {
        setFlag(kZoomingIn, true);
        m_zoom = kLevelSize;
    }
    if (frame == m_zoomOutFrame && !anyFlag(kZoomingOut)) setFlag(kZoomingOut, true);
    if (anyFlag(kZoomingIn)) {
        m_zoom += kZoomStep;
        scaleLevel(m_zoom);
        if (m_zoom > d_DialogsLevelZoom->value.f[0]) setFlag(kZoomingIn, false);
    }
    if (anyFlag(kZoomingOut)) {
        m_zoom -= kZoomStep;
        scaleLevel(m_zoom);
        // Zooming out ends just below the level's size: the scale returns to it and the dialog
        // ends, even if bubbles remain.
        if (m_zoom < kLevelSize) {
            m_zoom = kLevelSize;
            setFlag(kZoomingOut, false);
            endDialog();
        }
    }
}

void DialogPanel::update(float dt) {
    BaseRender::update(dt);
    if (!anyFlag(kRunning)) return;
    flash::sprite_instance* clip = m_clip.get_ptr();
    // A dialog whose clip went, or one running when dialogs were switched off, lets the game go.
    if (!clip || d_DisableDialogs->value.b) {
        finish();
        return;
    }
    // An ending dialog zooms no more: its level stays at its own size.
    if (!anyFlag(kEnding)) zoomStep();
    // The skip button is looked up on each update until it exists in the shown frame.
    if (!m_skipButton.get_ptr()) {
        m_skipButton = flash::find_descendant(getRoot(), kSkipButton);
        if (flash::character* skip = m_skipButton.get_ptr()) skip->set_event_callback(&DialogPanel::onClip);
    }
    // The final range after the last bubble has reached its end. With m_counter at 0 there is
    // nothing to wait for, so the dialog ends.
    if (clip->get_current_frame() == m_targetFrame && !anyFlag(kEnding | kWaiting) && m_counter == 0) {
        endDialog();
        return;
    }
    waitAtReachedBubble();
    // An ending dialog finishes only once the clip's play state is STOP.
    if (anyFlag(kEnding) && clip->get_play_state() == flash::character::STOP) finish();
}

bool DialogPanel::waitAtReachedBubble() {
    flash::sprite_instance* clip = m_clip.get_ptr();
    // The panel waits once per bubble. A waiting or ending dialog, or the final range with
    // m_counter 0, returns false.
    if (!clip || !anyFlag(kRunning) || anyFlag(kEnding | kWaiting) || m_counter == 0) return false;
    if (clip->get_current_frame() != m_targetFrame) return false;
    setFlag(kWaiting, true);
    setText(m_bubbleId);
    return true;
}

void DialogPanel::onAdvanced() {
    // The frame that reaches a bubble is drawn before the next update: without its words it
    // would show an empty bubble for that frame.
    waitAtReachedBubble();
}

void DialogPanel::finish() {
    hide();
    m_clip = nullptr;
    m_targetFrame = 0;
    m_counter = 0;
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->restoreConnected();
    // The script is taken out and the flags are cleared before it runs, so a script that starts a
    // new dialog keeps its new end script and flags. The moved-from string is cleared because its
    // content is unspecified.
    const std::string script = std::move(m_endScript);
    m_endScript.clear();
    setFlag(kDialogFlags, false);
    runScript(script);
}

bool DialogPanel::onInput(KeyEvent* event) {
    // Escape skips the dialog, and true is returned for every event.
    if (event && event->scanCode == platform::DIK_ESCAPE) skipDialog();
    return true;
}

void DialogPanel::onClip(flash::character* ch, int eventCode) {
    DialogPanel* panel = DialogPanel::instance();
    // Only presses count. A press on the skip button ends the dialog; any other press moves on
    // only while a bubble waits, so presses during play are ignored.
    if (!panel || !ch || eventCode != flash::HOST_EVENT_PRESS) return;
    if (std::strcmp(screens::nameOf(ch), kSkipButton) == 0)
        panel->skipDialog();
    else if (panel->anyFlag(kWaiting))
        panel->nextBubble();
}
