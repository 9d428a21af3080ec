/*
 * Drives the single message box screen. The constructor registers it as the box screen and as the
 * application's message box, then loads its movie. show fills the text, wires the three answer
 * buttons and saves the music volume; for the task forms it also plays a clip up to its stop
 * label, and the task-complete form adds a music dip, a sound and a particle effect. A press runs
 * onEvent, which takes the pending callback and script out first, starts the closing clip or
 * closes, then delivers the answer. When the closing clip ends, onAnimationDone closes the box and
 * answers kAnswerOk to whatever is pending by then.
 */
#include "screens/msg_box.h"

#include <string>

#include "app/drawable_host.h"
#include "app/mouse_cursor.h"
#include "audio/media_center.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "core/string_table.h"
#include "flash/api/text_fields.h"
#include "particles/effect_mgr.h"
#include "screens/screen_wiring.h"
#include "script/script_core.h"
#include "script/script_timers.h"

extern CVar* d_msgFrameTask;
extern CVar* d_msgFrameTaskComplete;
extern CVar* d_msgFont;
extern CVar* d_taskCompleteDX;
extern CVar* d_taskCompleteDY;

namespace {

const screens::ScreenMovie kScreenMovie{MsgBox::kMovie, "MsgBox::init", screens::kLoopOnce, screens::kStopped};
constexpr const char* kTextField = "msgbox_text";
// The answer buttons, by their answer index.
const char* const kAnswerButtons[] = {"msg_button_ok", "msg_button_yes", "msg_button_no"};
constexpr int kAnswerCount = 3;
constexpr const char* kStopLabel = "stop";
constexpr const char* kTaskCompleteSound = "task_complete";
constexpr const char* kTaskCompleteEffect = "task_complete";
// The text's look: white, drawn in the text mode 2 (centred between its edges).
constexpr uint8_t kWhite = 0xFF;
constexpr int kTextMode = 2;
constexpr int kWholeRange = -1;
constexpr float kNoLoopDelay = -1.0f;

// Shared by every box through savedMusicVolume. Only a show that finds no box open writes it, and
// restoreMusic reads it back.
float g_savedMusicVolume = 0.0f;

// Made last of the screens (over all of them on the render list), deleted first of them.
constexpr app::StartupPlace kMadeAt{app::kStepScreens, 80};
constexpr app::ShutdownPlace kDeletedAt{app::kShutdownScreens, 10};
const app::PartRegistration kRegistration(kMadeAt, &screens::createScreen<MsgBox>, kDeletedAt, "MsgBox",
                                          &screens::destroyScreen<MsgBox>);

void styleText(flash::edit_text_character* field) {
    field->set_font_name(d_msgFont->text.c_str());
    field->set_color(flash::rgba(kWhite, kWhite, kWhite, kWhite));
    field->set_vertical_alignment(kTextMode);
}

// The closing clip's stop callback. It is a plain function, so it reaches the box through the
// singleton and does nothing when there is no instance.
void animationDone(flash::character*) {
    if (MsgBox* box = MsgBox::instance()) box->onAnimationDone();
}

}  // namespace

float MsgBox::savedMusicVolume() { return g_savedMusicVolume; }

// m_engine is read from the host before init runs, because init needs it to load the movie. A null
// host leaves the screen without a movie.
MsgBox::MsgBox(DrawableHost* host) : BaseRender(host), m_engine(host ? host->player() : nullptr) {
    screens::registerScreen(app::Screen::MsgBox, this);
    app::setMessageBox(this);
    init();
}

// Clears the application's message box only if it still points here, so a box registered since is
// kept.
MsgBox::~MsgBox() {
    if (app::messageBox() == this) app::setMessageBox(nullptr);
    screens::unregisterScreen(app::Screen::MsgBox, this);
}

// Returns early when loadScreenMovie gives null, which happens on a failed load or when the screen
// already has a root. A missing text field leaves m_textField empty, and show then sets no text.
void MsgBox::init() {
    flash::root* root = screens::loadScreenMovie(m_engine, *this, kScreenMovie);
    if (!root) return;
    m_textField = flash::cast_to<flash::edit_text_character>(flash::find_descendant(root, kTextField));
    if (!m_textField.get_ptr()) {
        Tov::LogLine("ERROR") << kTextField << " not found in msgbox: " << "MsgBox::init";
        return;
    }
    styleText(m_textField.get_ptr());
    m_textField.get_ptr()->set_text_scale(flash::edit_text_character::own_text_scale);
}

void MsgBox::show(int type, const std::string& textId, AnswerCallback callback) {
    // A text id with no translation shows nothing and drops the callback, so that caller's answer
    // never comes.
    if (StringTable::translate(textId).empty()) return;
    flash::root* root = getRoot();
    if (!root) {
        // Without its movie the box cannot be answered: the caller's answer never comes.
        Tov::LogLine("WARNING") << "MsgBox::show" << ": no movie for \"" << textId << "\"";
        return;
    }
    // Open and still showing (a box hidden by other means is shown afresh).
    const bool alreadyOpen = m_open && isVisible();
    setVisible(true);
    // type doubles as the root frame number that holds the box's form.
    root->goto_frame(type);
    root->set_loop(screens::kLoopOnce);
    if (flash::sprite_instance* movie = root->get_root_sprite()) {
        movie->set_play_state(flash::character::STOP, false);
        movie->set_loop(screens::kLoopOnce, false, kNoLoopDelay);
    }

    // A show over an open box replaces the earlier callback, and that earlier callback is never
    // called.
    m_callback = std::move(callback);
    // A box shown over an open one keeps the volume from before the first: the music may be
    // dipped by now.
    if (!alreadyOpen) {
        if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance())
            g_savedMusicVolume = media->getMusicVolume();
    }
    m_open = true;
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->hideConnected();

    // Each button's event index is its answer index, which onEvent reads back. Buttons that are
    // not found are skipped.
    for (int index = 0; index < kAnswerCount; ++index) {
        if (flash::character* button = flash::find_descendant(root, kAnswerButtons[index])) {
            button->set_event_callback(&screens::forwardEvent<MsgBox>);
            button->set_event_index(index);
        }
    }
    if (DrawableHost* drawables = host()) drawables->setActivePanel(this);

    if (flash::edit_text_character* field = m_textField.get_ptr()) {
        styleText(field);
        field->set_text(textId.c_str());
    }

    // Only kTypeTask picks the task clip; any other type looks up the task-complete clip name.
    // When that clip is not found, show ends here with no dip, sound or effect.
    const char* clipName = type == kTypeTask ? d_msgFrameTask->text.c_str() : d_msgFrameTaskComplete->text.c_str();
    auto* clip = flash::cast_to<flash::sprite_instance>(flash::find_descendant(root, clipName));
    if (!clip) return;
    if (type == kTypeTaskComplete) m_taskComplete = true;
    // The clip plays from frame 0 up to its "stop" label and halts there. onEvent later widens the
    // range so the rest plays as the closing animation.
    const int stopFrame = clip->getLabeledFrame(kStopLabel);
    clip->goto_frame(0);
    // Clips loop unless told otherwise: this one stops at the end of its range.
    clip->set_loop(screens::kLoopOnce, false, kNoLoopDelay);
    clip->setFramesForPlay(0, stopFrame);
    clip->set_play_state(flash::character::PLAY, false);
    if (type == kTypeTaskComplete) {
        // The script text reads add_timer("<kDipStep>", 0.050000, 3), since std::to_string writes
        // six decimals. Each step keeps two thirds of the music volume, so 0.9 becomes 0.6, then
        // 0.4, then about 0.27.
        const std::string dip = std::string("add_timer(\"") + kDipStep + "\", " + std::to_string(kDipPeriod) + ", " +
                                std::to_string(kDipSteps) + ")";
        runScriptBuffer(dip.c_str(), 0, "MsgBox::show");
        if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance())
            media->playSound(kTaskCompleteSound, false, false, false);
        const flash::matrix world = clip->get_world_matrix();
        // The clip's world translation is multiplied by pixels_per_twip, then offset by the two
        // cvars.
        const Vector2 at{world.m_[0][2] * flash::pixels_per_twip + d_taskCompleteDX->value.f[0],
                         world.m_[1][2] * flash::pixels_per_twip + d_taskCompleteDY->value.f[0]};
        if (particle::fxParticleEffectMgr* effects = particle::fxParticleEffectMgr::instance()) {
            if (particle::fxParticleEffect2D* effect = effects->getEffect(kTaskCompleteEffect, false, true)) {
                // The box alone updates, draws and ends it: the manager would end a finished
                // effect the box still lists.
                effects->removeEffect(effect);
                effect->setPosition(at);
                addEffect(effect);
                effect->start();
            }
        }
    }
    // Clears a stop callback left by an earlier close, so the clip halting at its stop label
    // cannot call animationDone.
    clip->set_stop_callback(nullptr);
}

void MsgBox::showWithScript(int type, const std::string& textId, const std::string& script) {
    // The script is stored before show runs. If show returns early, the script stays stored and
    // runs with the next answer.
    m_script = script;
    show(type, textId, nullptr);
}

void MsgBox::onEvent(flash::character* ch, int eventCode) {
    if (eventCode != flash::HOST_EVENT_PRESS || !ch) return;
    const int answerIndex = ch->get_event_index();
    // Indexes beyond the three answer buttons are logged and ignored, and the pending answer stays
    // in place.
    if (answerIndex > kAnswerNo) {
        Tov::LogLine("WARNING") << "WTF?! " << "MsgBox::onEvent";
        return;
    }
    // The box closes (or starts closing) before the answer goes out: an answer that shows the
    // next box finds this one done.
    Pending pending = takePending();
    // The closing animation always uses the task clip name. When found, it plays its whole range
    // and animationDone closes the box when it stops. When not found, the box closes at once
    // unless m_taskComplete is set.
    auto* clip = flash::cast_to<flash::sprite_instance>(
        flash::find_descendant(getRoot(), d_msgFrameTask->text.c_str()));
    if (clip) {
        clip->setFramesForPlay(0, kWholeRange);
        clip->set_play_state(flash::character::PLAY, false);
        clip->set_stop_callback(&animationDone);
    } else if (!m_taskComplete) {
        close();
    }
    m_taskComplete = false;
    screens::takeInput(*this);
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->restoreConnected();
    deliver(pending, answerIndex);
}

void MsgBox::answer(int answerIndex) { deliver(takePending(), answerIndex); }

// Both members are reset explicitly, because a moved-from std::function or string is only valid,
// not guaranteed empty.
MsgBox::Pending MsgBox::takePending() {
    Pending pending{std::move(m_callback), std::move(m_script)};
    m_callback = nullptr;
    m_script.clear();
    return pending;
}

// The callback runs first, then the script. A show started from either one finds the box already
// cleared, so its own pending answer is kept.
void MsgBox::deliver(const Pending& pending, int answerIndex) {
    if (pending.callback) pending.callback(answerIndex);
    if (!pending.script.empty()) runScriptBuffer(pending.script.c_str(), 0, "MsgBox::answer");
}

// answer(kAnswerOk) usually finds nothing pending, because onEvent took it before the clip
// started. Anything it does find came from a show made since.
void MsgBox::onAnimationDone() {
    if (auto* clip = flash::cast_to<flash::sprite_instance>(
            flash::find_descendant(getRoot(), d_msgFrameTask->text.c_str())))
        clip->set_stop_callback(nullptr);
    close();
    answer(kAnswerOk);
}

void MsgBox::close() {
    hide();
    restoreMusic();
}

void MsgBox::restoreMusic() {
    // m_open makes the restore happen once per show. A second close finds it false and leaves the
    // volume alone.
    if (!m_open) return;
    m_open = false;
    // Dip steps still pending would lower the music again after the restore.
    if (ScriptTimerManager* timers = ScriptTimerManager::instance()) timers->deleteTimer(kDipStep, false);
    if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance())
        media->setMusicVolume(g_savedMusicVolume);
}
