/*
 * Runs the in-game panel: the hint, menu, task and skip buttons, the hero avatar, and a dialog
 * bubble whose text appears after its opening animation. State flags drive it: onFlagsChanged
 * moves the hint and skip buttons when kHintReady or kSkipShown change, and update advances their
 * recharge frames in configured steps until they are ready. Messages go through showMsg, which
 * opens the bubble and schedules _showText by a script timer, and through hideMsg, which closes it
 * and runs a script stored by showMsgEx. reset rebuilds the task list, update advances it each
 * frame, and a task queued in g_pendingTask is shown once the list empties.
 */
#include "screens/main_panel.h"

#include <cmath>

#include "app/drawable_host.h"
#include "app/game_services.h"
#include "app/game_layers.h"
#include "audio/media_center.h"
#include "core/cvar.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "flash/api/text_fields.h"
#include "graphics/d3d_application.h"
#include "particles/effect_mgr.h"
#include "platform/clock.h"
#include "screens/main_panel_notice.h"
#include "screens/screen_wiring.h"
#include "script/console_sink.h"
#include "script/script_core.h"
#include "script/script_timers.h"

namespace {

// The order matters: the constructor takes index 0 as the hint button and index 3 as the skip
// button. The empty string ends the list.
constexpr const char* kButtons[] = {"mp_hint_btn", "mp_menu_btn", "mp_task_btn", "mp_skip_btn", ""};
constexpr const char* kDialogAnim = "dialog_anim";
constexpr const char* kDialogText = "DialogText";
constexpr const char* kHeroAvatar = "heroava";
constexpr const char* kObjectField = "ObjField";
constexpr const char* kTextPlace = "TextPlace";
// Label on the skip button whose frame marks the ready state; its number is kept in
// m_skipReadyFrame.
constexpr const char* kSkipReadyLabel = "fade_out";

// The bubble's ranges: opening, closing, and the short box of playMsgBox.
constexpr int kOpenFirst = 0, kOpenLast = 7;
constexpr int kCloseFirst = 13, kCloseLast = 19;
constexpr int kBoxFirst = 22, kBoxLast = 28;
// Seconds after the opening range starts before _showText runs; the close delay below is the wait
// before hide_main_panel_msg() runs.
constexpr float kShowTextDelay = 0.2f;
constexpr float kHideDelay = 0.3f;
// Effects of the panel start in the middle of the screen.
constexpr float kEffectX = 512.0f, kEffectY = 384.0f;
constexpr int kDialogVerticalPlacement = 2;
// One play of a range, no wait between loops.
constexpr int kPlayOnce = 0;
constexpr float kNoLoopDelay = -1.0f;

// Milliseconds cut to 32 bits. Differences are taken in uint32_t, so they stay right across the
// wrap: now 5 after 0xFFFFFFFB gives 10.
uint32_t tickCount() { return static_cast<uint32_t>(platform::monotonicMs()); }

// Callback of the dialog-font variable: it applies the new font name to DialogText while a panel
// exists.
void onDialogFontChanged(CVar*) {
    if (MainPanel* panel = MainPanel::instance())
        if (flash::character* ch = flash::find_descendant(panel->getRoot(), kDialogText))
            if (auto* field = flash::cast_to<flash::edit_text_character>(ch)) field->set_font_name(d_MFSFFont->text.c_str());
}

// Kept outside the object, so the static setter can queue a task even when no panel exists.
std::string g_pendingTask;
bool g_pendingTaskCentred = false;

// Made first of the screens: it heads the render list. Deleted after the pause menu.
constexpr app::StartupPlace kMadeAt{app::kStepScreens, 10};
constexpr app::ShutdownPlace kDeletedAt{app::kShutdownScreens, 40};
const app::PartRegistration kRegistration(kMadeAt, &screens::createScreen<MainPanel>, kDeletedAt, "MainPanel",
                                          &screens::destroyScreen<MainPanel>);

}  // namespace

// Wraps text as a Lua string literal for the script timer. Quotes and backslashes are escaped, a
// line feed becomes a backslash before a real line feed, a carriage return becomes \r and a NUL
// becomes \000; other bytes pass unchanged. For example, say "hi" becomes "say \"hi\"".
std::string luaQuoted(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': {
                // A digit after it must not join the escape.
                out += "\\000";
                break;
            }
            default: out += c;
        }
    }
    out += '"';
    return out;
}

const std::string& MainPanel::pendingTask() { return g_pendingTask; }
bool MainPanel::pendingTaskCentred() { return g_pendingTaskCentred; }
void MainPanel::setPendingTask(const std::string& text, bool centred) {
    g_pendingTask = text;
    g_pendingTaskCentred = centred;
}

MainPanel::MainPanel(DrawableHost* host, app::GameServices* game)
    : BaseRender(host), m_engine(host ? host->player() : nullptr), m_game(game) {
    // From here on, flag changes are routed to onFlagsChanged.
    setFlagCallback(this, &MainPanel::onFlagsChanged);
    screens::registerScreen(app::Screen::MainPanel, this);
    init();
    // The lookups below come after init because they search the movie init loads; without it they
    // find nothing, and the sizes keep their defaults.
    if (flash::character* place = flash::find_descendant(getRoot(), kTextPlace)) {
        m_textPlaceWidth = static_cast<int>(place->get_width());
        m_textPlaceHeight = static_cast<int>(place->get_height());
    }
    m_hintButton = flash::cast_to<flash::sprite_instance>(flash::find_descendant(getRoot(), kButtons[0]));
    m_skipButton = flash::cast_to<flash::sprite_instance>(flash::find_descendant(getRoot(), kButtons[3]));
    // update fills the skip button up to this frame, and hiding sends the button there.
    if (flash::sprite_instance* skip = m_skipButton.get_ptr()) m_skipReadyFrame = skip->getLabeledFrame(kSkipReadyLabel);
    m_dialogText = flash::cast_to<flash::edit_text_character>(flash::find_descendant(getRoot(), kDialogText));
    // The destructor clears this callback first, before anything else in the panel goes.
    d_MFSFFont->setCallback(&onDialogFontChanged, true);
    if (flash::edit_text_character* field = m_dialogText.get_ptr()) {
        field->set_color(flash::rgba(255, 255, 255, 255));
        field->set_vertical_alignment(kDialogVerticalPlacement);
        // Stays hidden until _showText sets its text.
        field->set_visible(false);
    }
}

MainPanel::~MainPanel() {
    d_MFSFFont->setCallback(nullptr, false);
    destroyEntries();
    delete m_taskNotice;
    m_taskNotice = nullptr;
    m_onHideScript.clear();
    screens::unregisterScreen(app::Screen::MainPanel, this);
}

void MainPanel::init() {
    // The panel's movie loops but starts stopped, unlike the main menu's, which starts playing.
    static const screens::ScreenMovie kMovie{kMovieName, "MainPanel::init", screens::kLoopForever, screens::kStopped};
    flash::root* root = screens::loadScreenMovie(m_engine, *this, kMovie);
    if (!root) return;
    screens::wireButtons(root, kButtons, &MainPanel::buttonCallback);
    // The bubble is wired too; its presses reach onEvent as kDialogAnim and may close an open
    // message.
    if (flash::character* bubble = flash::find_descendant(getRoot(), kDialogAnim))
        bubble->set_event_callback(&MainPanel::buttonCallback);
    m_heroAvatar = flash::find_descendant(getRoot(), kHeroAvatar);
    if (flash::character* hero = m_heroAvatar.get_ptr())
        hero->set_play_state(flash::character::STOP);
    else
        Tov::LogLine("ERROR") << "not found persons in mainpanel";
    m_objectField = flash::find_descendant(getRoot(), kObjectField);
}

flash::sprite_instance* MainPanel::hintButton() const { return m_hintButton.get_ptr(); }
flash::sprite_instance* MainPanel::skipButton() const { return m_skipButton.get_ptr(); }
flash::character* MainPanel::heroAvatar() const { return m_heroAvatar.get_ptr(); }
flash::character* MainPanel::objectField() const { return m_objectField.get_ptr(); }
// Looked up on each call, not cached like the other parts.
flash::sprite_instance* MainPanel::dialogAnim() const {
    return flash::cast_to<flash::sprite_instance>(flash::find_descendant(getRoot(), kDialogAnim));
}
flash::edit_text_character* MainPanel::dialogText() const { return m_dialogText.get_ptr(); }

void MainPanel::playSound(const char* name) const {
    // Not looping, transient, and reusing a slot, following the order that main_menu.cpp names.
    // The channel is not kept, so these sounds are not stopped here.
    if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance()) media->playSound(name, false, true, true);
}

void MainPanel::startEffect(const char* name, float x, float y) {
    // Does nothing without the effect manager.
    if (particle::fxParticleEffectMgr* effects = particle::fxParticleEffectMgr::instance())
        effects->startEffect(x, y, name, true, true, 0);
}

void MainPanel::buttonCallback(flash::character* ch, int event) {
    // Static, for the movie's callbacks: it finds the panel through the singleton. Each press
    // first resets the game's timer, even a press that onEvent then ignores.
    MainPanel* panel = MainPanel::instance();
    if (!panel) return;
    if (event == flash::HOST_EVENT_PRESS && panel->m_game) panel->m_game->resetTimer();
    panel->onEvent(ch, event);
}

void MainPanel::onEvent(flash::character* ch, int event) {
    if (event != flash::HOST_EVENT_PRESS || !ch) return;
    const std::string name = ch->get_name().c_str();
    // In debug mode, hint and skip work even when they are not ready.
    const bool debug = d_DebugMode->value.b;
    if (name == "mp_hint_btn") {
        screens::takeInput(*this);
        // Only a hint that the level accepts uses the charge. Clearing kHintReady sends the button
        // to frame 0 through onFlagsChanged, and update recharges it from there.
        if (anyFlag(kHintReady) || debug) {
            app::GameLevel* level = app::currentLevel();
            if (level && level->hint()) {
                playSound("use_help");
                setFlag(kHintReady, false);
            }
        }
    } else if (name == "mp_skip_btn") {
        screens::takeInput(*this);
        if (anyFlag(kSkipReady) || debug)
            if (app::GameLevel* level = app::currentLevel()) level->skip();
    } else if (name == "mp_menu_btn") {
        if (app::PauseMenu* menu = app::pauseMenu()) menu->show(false);
        screens::takeInput(*this);
    } else if (name == "mp_task_btn") {
        // The task button only takes the input.
        screens::takeInput(*this);
    } else if (name == kDialogAnim) {
        // A click on the bubble records its time, which blocks showMsg for d_msgBoxTimeDelta ms.
        // It closes an open message only when more than that has passed since the message opened:
        // with 500, a message opened at 1000 stays on a click at 1300 and closes on one at 1600.
        const uint32_t now = tickCount();
        m_msgClickTime = now;
        if (m_msgOpen && static_cast<int64_t>(now - m_msgOpenTime) > d_msgBoxTimeDelta->value.i) hideMsg(false);
    }
}

void MainPanel::onFlagsChanged(unsigned mask, bool on) {
    if (mask & kHintReady) {
        // Ready shows the last frame and not ready shows frame 0. The help sound plays on becoming
        // ready unless kHintSilent is set, which reset uses to refill without sound.
        if (flash::sprite_instance* hint = hintButton()) hint->goto_frame(on ? hint->get_frame_count() - 1 : 0);
        if (on && !anyFlag(kHintSilent)) playSound("help");
    }
    if (mask & kSkipShown) _setSkipBtnVisible(on);
}

void MainPanel::_setSkipBtnVisible(bool visible) {
    Tov::LogLine("MESSAGE") << "MainPanel::_setSkipBtnVisible " << (visible ? 1 : 0);
    // Each call clears kSkipReady, so the fill starts over.
    setFlag(kSkipReady, false);
    flash::sprite_instance* skip = skipButton();
    if (!skip) return;
    // Shown, the button plays from frame 0 with its clock reset. Hidden, it plays once from the
    // fade_out frame and is not made invisible here.
    skip->goto_frame(visible ? 0 : m_skipReadyFrame);
    skip->set_loop(kPlayOnce, false, kNoLoopDelay);
    skip->set_play_state(flash::character::PLAY);
    if (visible) {
        skip->set_visible(true);
        m_skipClock = 0.0f;
    }
}

void MainPanel::update(float dt) {
    // Hint recharge.
    m_hintClock += dt;
    // Every d_hintFrameTime seconds the hint button moves d_hintFrameUpdate frames on, and it
    // becomes ready once the step would not fit. With 20 frames and a step of 3, frame 15 goes to
    // 18 (15 < 17), then 18 fails the test and the flag is set, whose callback jumps to frame 19.
    if (m_hintClock > d_hintFrameTime->value.f[0]) {
        m_hintClock = 0.0f;
        flash::sprite_instance* hint = hintButton();
        const int frame = hint ? hint->get_current_frame() : 0;
        const int frames = hint ? hint->get_frame_count() : 0;
        const int step = d_hintFrameUpdate->value.i;
        if (!anyFlag(kHintReady) && frame < frames - step) {
            hint->goto_frame(frame + step);
        } else {
            // The sparkle starts only on the change to ready, not on later ticks that set the flag
            // again.
            if (!anyFlag(kHintReady)) startEffect("lupa_ready_runningsparkle", kEffectX, kEffectY);
            setFlag(kHintReady, true);
        }
    }
    // Skip readiness.
    if (anyFlag(kSkipShown) && !anyFlag(kSkipReady)) {
        m_skipClock += dt;
        // Works like the hint, up to the fade_out frame: with that frame at 30 and a step of 4,
        // frame 24 goes to 28, then 28 is not below 26, so the button is ready. Without a skip
        // button, the first tick makes it ready.
        if (m_skipClock > d_skipFrameTime->value.f[0]) {
            m_skipClock = 0.0f;
            flash::sprite_instance* skip = skipButton();
            const int frame = skip ? skip->get_current_frame() : 0;
            const int step = d_skipFrameUpdate->value.i;
            if (skip && frame < m_skipReadyFrame - step) {
                skip->goto_frame(frame + step);
            } else {
                startEffect("skip_minigame_ready", kEffectX, kEffectY);
                setFlag(kSkipReady, true);
                Tov::LogLine("MESSAGE") << "SkipMinigameAvailable";
            }
        }
    }
    if (m_taskNotice) m_taskNotice->update(dt);
    // When updateEntries reports the list done, the mark is cleared. A pending task is then shown
    // in place of the fade; otherwise the task notice starts fading out.
    if (anyFlag(kListHasEntries) && updateEntries(dt)) {
        setFlag(kListHasEntries, false);
        if (!g_pendingTask.empty()) {
            showTask(g_pendingTask, g_pendingTaskCentred);
            return;
        }
        if (m_taskNotice) m_taskNotice->setFlag(NotificationElement::kFadingOut, true);
    }
}

void MainPanel::render(float dt) {
    if (!d_RenderMainPanel->value.b) {
        // Not drawn, but the movie still plays, so its buttons still take clicks.
        if (!isVisible()) return;
        // The engine's root is set to this movie before it advances.
        if (m_engine) m_engine->set_root(m_root.get());
        m_root->advance(dt);
        return;
    }
    CMyD3DApplication* frameApp = CMyD3DApplication::instance();
    IDirect3DDevice9* device = frameApp ? frameApp->getDevice() : nullptr;
    // The panel draws with point filtering, and sampler 0's previous filters are restored
    // afterwards. Without a device it draws unchanged.
    DWORD minFilter = D3DTEXF_NONE, magFilter = D3DTEXF_NONE;
    if (device) {
        device->GetSamplerState(0, D3DSAMP_MINFILTER, &minFilter);
        device->GetSamplerState(0, D3DSAMP_MAGFILTER, &magFilter);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_NONE);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_NONE);
    }
    BaseRender::render(dt);
    if (device) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, minFilter);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, magFilter);
    }
}

void MainPanel::playRange(flash::sprite_instance* clip, int from, int to) {
    // Goes to the first frame, then limits play to the range and plays it once, visible.
    clip->goto_frame(from);
    clip->set_play_state(flash::character::PLAY);
    clip->setFramesForPlay(from, to);
    clip->set_visible(true);
    clip->set_loop(kPlayOnce, false, kNoLoopDelay);
}

void MainPanel::showMsg(const std::string& text, int) {
    const uint32_t now = tickCount();
    const uint32_t sinceClick = now - m_msgClickTime;
    // Ignored while a message is open, or within d_msgBoxTimeDelta ms of the last bubble click.
    // Otherwise the bubble opens, the text is hidden, and after kShowTextDelay seconds the timer
    // calls _showText with the text quoted by luaQuoted.
    if (static_cast<int64_t>(sinceClick) < d_msgBoxTimeDelta->value.i || m_msgOpen) return;
    script::consolePrint(("Showing msg " + std::to_string(sinceClick)).c_str());
    if (flash::sprite_instance* anim = dialogAnim()) playRange(anim, kOpenFirst, kOpenLast);
    if (flash::edit_text_character* field = dialogText()) field->set_visible(false);
    m_msgOpenTime = now;
    m_msgOpen = true;
    if (ScriptTimerManager* timers = ScriptTimerManager::instance())
        timers->addTimer("getMainPanel():_showText(" + luaQuoted(text) + ")", kShowTextDelay, 1, false);
}

void MainPanel::showMsgEx(const std::string& text, int number, const std::string& onHideScript) {
    // Stored even when showMsg ignores the message, replacing any earlier script; it runs on the
    // next hideMsg that gets past its first check.
    m_onHideScript = onHideScript;
    showMsg(text, number);
}

void MainPanel::_showText(const std::string& text) {
    if (flash::edit_text_character* field = dialogText()) {
        field->set_text(text.c_str());
        field->set_visible(true);
    }
}

void MainPanel::hideMsg(bool immediately) {
    flash::sprite_instance* anim = dialogAnim();
    // When immediately is true, the bubble is hidden at once, even with no message open. Otherwise
    // only an open message closes: the close range plays and hide_main_panel_msg() is scheduled
    // after kHideDelay. Both paths run the stored hide script once.
    if (!anim || (!immediately && !m_msgOpen)) return;
    m_msgOpen = false;
    flash::edit_text_character* field = dialogText();
    if (!immediately) {
        playRange(anim, kCloseFirst, kCloseLast);
        if (field) field->set_visible(false);
        if (ScriptTimerManager* timers = ScriptTimerManager::instance())
            timers->addTimer("hide_main_panel_msg()", kHideDelay, 1, false);
    } else {
        anim->set_visible(false);
    }
    if (field) field->set_visible(false);
    if (!m_onHideScript.empty()) {
        // Taken before it runs: the script may store the next one.
        const std::string script = std::move(m_onHideScript);
        m_onHideScript.clear();
        runScriptBuffer(script.c_str(), script.size(), "MainPanel::hideMsg");
    }
}

void MainPanel::playMsgBox(int) {
    // Plays the short-box range of the bubble without touching m_msgOpen or the text.
    if (flash::sprite_instance* anim = dialogAnim()) playRange(anim, kBoxFirst, kBoxLast);
}

// Moves a level element's clip to the given depth in the display list of clipName's parent; any
// missing piece ends the call quietly.
void MainPanel::setElementDepth(const std::string& elementName, const std::string& clipName, int depth) {
    app::GameLevel* level = app::currentLevel();
    if (!level) return;
    flash::character* element = level->elementClip(elementName);
    if (!element) return;
    flash::character* clip = flash::find_child(getRoot(), clipName.c_str());
    if (!clip) return;
    flash::character* parent = clip->get_parent();
    flash::display_list* list = parent && parent->cast_to_sprite() ? parent->get_display_list() : nullptr;
    if (list) list->set_character_depth(element, depth);
}

void MainPanel::dropTask() {
    delete m_taskNotice;
    m_taskNotice = nullptr;
    // The pending task goes with the notice, so the next emptied list shows nothing.
    setPendingTask(std::string(), false);
}

void MainPanel::reset() {
    destroyEntries();
    // The list is empty now, not "emptied": with the mark left from a list the last level left
    // unfinished, the next update would fade the task this level's entry is about to show.
    setFlag(kListHasEntries, false);
    // The task notice stays (until the next task); a task still waiting for the old list would
    // show over the new one when it empties, so it goes with that list.
    setPendingTask(std::string(), false);
    // kListLive is off while the list is rebuilt and on again afterwards.
    setFlag(kListLive, false);
    m_columnCount[0] = m_columnCount[1] = 0;
    m_columnLast[0] = m_columnLast[1] = nullptr;
    buildTaskList();
    setFlag(kListLive, true);
    // Drops the open mark without the close animation and without running the hide script.
    m_msgOpen = false;
    // kHintSilent is set around kHintReady so the refill plays no help sound, while onFlagsChanged
    // still sends the button to its last frame.
    setFlag(kHintSilent, true);
    setFlag(kHintReady, true);
    setFlag(kHintSilent, false);
    // Through onFlagsChanged this hides the skip button and clears kSkipReady.
    setFlag(kSkipShown, false);
}
