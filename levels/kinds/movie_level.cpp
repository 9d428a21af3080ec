/*
 * Runs a cut-scene level over the level's flash root. Setup rewinds the root, hooks the movie's
 * two named buttons to a static callback, records the root's frame rate and starts optional music.
 * Each update watches the current frame so that a movie which wraps without stopping is reported
 * once. The level is complete on a forced win or when the root sprite's play state equals
 * kStopped. Holding the mouse speeds the root to kFastFrameRate and releasing it restores the
 * recorded rate; forceWin and onEndLevel restore it too, so a level that ends during a press does
 * not leave the root fast.
 */
#include "levels/kinds/movie_level.h"

#include "app/game_layers.h"
#include "audio/media_center.h"
#include "core/attr_access.h"
#include "core/log_stream.h"
#include "flash/api/clips.h"
#include "input/input_event.h"
#include "levels/services/level_manager.h"
#include "platform/input/scan_codes.h"

namespace {

constexpr int kStopped = 1;

// Registers a factory for the movie kind; each call allocates a new level bound to the given
// parent.
const levels::LevelKindRegistration s_kind(levels::kLevelMovie, [](BaseLevel* parent) -> BaseLevel* {
    return new MovieLevel(parent);
});

// A clip that is not found is skipped without a warning, so a movie may have either button, both
// or neither.
void setButtonCallback(flash::sprite_instance* movie, const char* name) {
    if (flash::character* button = flash::find_descendant(movie, name))
        button->set_event_callback(&MovieLevel::buttonCallback);
}

}  // namespace

MovieLevel::MovieLevel(BaseLevel* parent) : BaseLevel(parent) { m_levelKind = levels::kLevelMovie; }

MovieLevel::~MovieLevel() = default;

bool MovieLevel::initInternal(const Attr::AttributePtr& description) {
    if (BaseRender* panel = app::screen(app::Screen::MainPanel)) panel->setVisible(false);
    flash::root* root = getRoot();
    if (root) {
        root->goto_frame(0);
        root->set_play_state(0);
        if (flash::sprite_instance* movie = root->get_root_sprite()) {
            setButtonCallback(movie, kSkipButton);
            setButtonCallback(movie, kMoveButton);
        }
        // Recorded once here; every later restore returns to this rate, so it must be read before
        // any press changes it.
        m_savedFrameRate = root->get_frame_rate();
    }
    m_lastFrame = -1;
    m_wrapLogged = false;
    const std::string music = Attr::stringValueOr(Attr::findAttribute(description, kMusicKey), "");
    if (!music.empty())
        if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance()) media->playMusic(music, false);
    return true;
}

void MovieLevel::update(float dt) {
    BaseLevel::update(dt);
    if (isRetired()) return;
    flash::root* root = getRoot();
    if (!root) return;
    const int frame = root->get_current_frame();
    // A movie without a stop never completes by itself: say so once, at its first wrap.
    if (!m_wrapLogged && m_lastFrame >= 0 && m_lastFrame == root->get_frame_count() - 1 && frame < m_lastFrame) {
        Tov::LogLine("WARNING") << "MovieLevel::update" << ": the movie of " << getName()
                                << " went back to its start without stopping; only a skip ends it";
        m_wrapLogged = true;
    }
    m_lastFrame = frame;
}

bool MovieLevel::isComplete() {
    if (m_forcedWin) return true;
    flash::root* root = getRoot();
    flash::sprite_instance* movie = root ? root->get_root_sprite() : nullptr;
    return movie && movie->get_play_state() == kStopped;
}

void MovieLevel::forceWin() {
    m_forcedWin = true;
    restoreFrameRate();
}

void MovieLevel::restoreFrameRate() {
    if (flash::root* root = getRoot()) root->set_frame_rate(m_savedFrameRate);
}

bool MovieLevel::onInputEvent(InputEvent* event) {
    BaseLevel::onInputEvent(event);
    if (!event || isRetired()) return false;
    flash::root* root = getRoot();
    if (!root) return false;
    if (event->type == MOUSE_PRESSED)
        root->set_frame_rate(kFastFrameRate);
    else if (event->type == MOUSE_RELEASED)
        root->set_frame_rate(m_savedFrameRate);
    // Always false, so the press or release still reaches whatever handles input after this level.
    return false;
}

bool MovieLevel::onKey(KeyEvent* event) {
    if (!event || event->type != KEY_CLICKED || event->scanCode != platform::DIK_ESCAPE) return false;
    forceWin();
    return true;
}

void MovieLevel::onEndLevel() {
    restoreFrameRate();
    BaseLevel::onEndLevel();
}

void MovieLevel::buttonCallback(flash::character* ch, int eventCode) {
    // Static, so it reaches its level through the current-level lookup rather than a this pointer.
    // A press on the move button only reaches this test and is ignored.
    if (!ch || eventCode != flash::HOST_EVENT_PRESS || ch->get_name() != MovieLevel::kSkipButton) return;
    if (app::GameLevel* level = app::currentLevel()) {
        if (auto* current = dynamic_cast<BaseLevel*>(level)) current->forceWin();
    }
}
