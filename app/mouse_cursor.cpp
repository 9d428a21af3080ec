/*
 * Draws the game's own cursor from its loaded movie and moves clips in and out of that movie. A
 * cursor picture is a clip found by name; in carried mode a clip from another movie is reparented
 * into the cursor movie, and the clip's matrix and parent are saved so they can be restored when
 * it is given back. A carried element's clip is also reparented, one depth step below the picture,
 * with its depth and event callback saved too. setPosition writes the pixel position into both
 * clips' translations. The file-scope suspended state lets hideConnected and restoreConnected hand
 * the picture across instances.
 */
#include "app/mouse_cursor.h"

#include <cmath>

#include "app/drawable_host.h"
#include "app/game_size.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "core/scoped_profiler.h"
#include "flash/api/clips.h"
#include "graphics/d3d_application.h"
#include "platform/graphics/window.h"

namespace {

constexpr const char* kConstructor = "MouseCursor::MouseCursor";

// Stays null until setCarriedElementReader installs one.
app::CarriedElementReader g_elementReader = nullptr;

// The cursor put aside while a screen is open over the game: process-wide, like the cursor.
flash::smart_ptr<flash::character> g_suspendedClip;
// Only read while g_suspendedClip is set.
int g_suspendedMode = 0;
int g_suspendedFrame = 0;


// Does nothing when there is no application or no device yet.
void showDeviceCursor(bool show) {
    CMyD3DApplication* frame = CMyD3DApplication::instance();
    if (IDirect3DDevice9* device = frame ? frame->getDevice() : nullptr) device->ShowCursor(show ? TRUE : FALSE);
}

}  // namespace

namespace app {

// Lets the cursor drop its raw pointer before it dangles; forgetElement ignores any element it is
// not carrying.
CarriedElement::~CarriedElement() {
    if (MouseCursor* cursor = MouseCursor::instance()) cursor->forgetElement(this);
}

void setCarriedElementReader(CarriedElementReader reader) { g_elementReader = reader; }
CarriedElementReader carriedElementReader() { return g_elementReader; }

}  // namespace app

MouseCursor::MouseCursor(DrawableHost* host) : BaseRender(host) {
    scriptClass();  // the class joins the script registry with its functions
    // The render handler has no coordinate-scaling switch to turn off.
    {
        ScopedProfiler profiler(kConstructor, std::string("Loaded swf: ") + kMovie);
        // Without a host or player, m_root stays null and every movie operation below returns
        // early.
        if (flash::player* engine = host ? host->player() : nullptr) setRoot(engine->load_file(kMovie).get_ptr());
    }
    if (m_root) {
        // The root is stopped, so cursor pictures change only through explicit frame and label
        // jumps.
        if (flash::sprite_instance* movie = m_root->get_root_sprite())
            movie->set_play_state(flash::character::STOP, true);
        setCursor(kDefaultCursor, kModeNormal);
    } else {
        Tov::LogLine("ERROR") << kMovie << " not found in " << kConstructor;
        // A null clip brings back the system cursor; updateScales then returns at once, since
        // m_root is null.
        setCursorClip(nullptr, kModeNormal);
    }
}

MouseCursor::~MouseCursor() {
    setCursor(kDefaultCursor, kModeNormal);
    if (flash::character* clip = cursorClip()) clip->goto_frame(0);
    // Forced, so a hidden carried element is still given back.
    setConnectedElement(nullptr, true);
    // Whatever stays put aside belongs to this cursor's movie.
    g_suspendedClip = nullptr;
    if (DrawableHost* drawables = host()) drawables->removeFromRenderList(this);
}

flash::character* MouseCursor::cursorMovie() const { return m_root ? m_root->get_root_movie() : nullptr; }

// Jumping to frame 0 and back makes the clip rebuild where it now stands; a clip on frame 5 goes
// 5, 0, 5.
void MouseCursor::redraw(flash::character* clip) {
    const int frame = clip->get_current_frame();
    clip->goto_frame(0);
    clip->goto_frame(frame);
}

void MouseCursor::setCursor(const std::string& name, int mode) {
    if (!m_root) return;
    // Asking for the current clip's name returns before setCursorClip runs. The blocked flag and
    // the mode are then left as they were.
    if (cursorClip() && cursorClip()->get_name() == name.c_str()) return;
    setCursorClip(flash::find_descendant(m_root.get(), name.c_str()), mode);
}

// Only a clip placed in carried mode was added to the cursor movie's display list. Every clip gets
// its saved matrix and parent back.
void MouseCursor::giveBackCursorClip() {
    flash::character* old = cursorClip();
    if (!old) return;
    if (m_clipMode == kModeCarried) {
        if (flash::character* movie = cursorMovie())
            if (flash::display_list* list = movie->get_display_list()) list->remove_character(old);
    }
    old->set_matrix(m_clipSavedMatrix);
    old->set_parent(m_clipSavedParent.get_ptr());
    redraw(old);
}

void MouseCursor::setCursorClip(flash::character* clip, int mode) {
    setFlag(kBlocked, false);
    // Holds a reference to the new clip while the old one is given back.
    flash::smart_ptr<flash::character> hold(clip);
    if (clip != cursorClip()) {
        giveBackCursorClip();
        if (clip) {
            // Saved before any reparenting, so giveBackCursorClip can restore the clip's original
            // place.
            m_clipSavedMatrix = clip->get_matrix();
            m_clipSavedParent = clip->get_parent();
            if (mode == kModeCarried) {
                if (flash::character* movie = cursorMovie()) {
                    clip->set_parent(movie);
                    if (flash::display_list* list = movie->get_display_list())
                        list->add_display_object(clip, kClipDepth, false, clip->get_cxform(), clip->get_matrix(),
                                                 clip->get_ratio(), clip->get_clip_depth());
                }
            }
            ShowCursor(FALSE);
            clip->set_visible(true);
        }
    }
    m_cursorClip = clip;
    // Runs even when the clip is unchanged, so the system and device cursors always match whether
    // a picture exists.
    ShowCursor(clip ? FALSE : TRUE);
    showDeviceCursor(clip == nullptr);
    m_clipMode = mode;
    updateScales();
}

void MouseCursor::updateScales() {
    if (!m_root) return;
    CMyD3DApplication* frame = CMyD3DApplication::instance();
    // Falls back to the game size when there is no application or its size is not positive. A
    // movie 800 wide in a 1600-wide window gives scaleX 0.5.
    const int width = frame && frame->getWidth() > 0 ? frame->getWidth() : app::kGameWidth;
    const int height = frame && frame->getHeight() > 0 ? frame->getHeight() : app::kGameHeight;
    m_scaleX = static_cast<float>(m_root->get_movie_width()) / static_cast<float>(width);
    m_scaleY = static_cast<float>(m_root->get_movie_height()) / static_cast<float>(height);
    Tov::LogLine("MESSAGE") << "mScales.x = " << m_scaleX << ", mScales.y = " << m_scaleY;
}

void MouseCursor::setPosition(int x, int y) {
    m_x = x;
    m_y = y;
    // Pixels become twips. A non-finite product becomes 0, so a clip is never moved to NaN.
    const float tx = flash::finite_or_zero(static_cast<float>(x) * flash::twips_per_pixel);
    const float ty = flash::finite_or_zero(static_cast<float>(y) * flash::twips_per_pixel);
    if (flash::character* clip = cursorClip()) {
        flash::matrix m = clip->get_matrix();
        m.m_[0][2] = tx;
        m.m_[1][2] = ty;
        clip->set_matrix(m);
    }
    if (m_connected && m_connectedClip) {
        flash::matrix m = m_connectedClip->get_matrix();
        // The captured world scale is written back under the new parent, so the clip keeps its
        // on-screen size; only its rotation comes from the current matrix.
        m.set_scale_rotation(m_connectedScaleX, m_connectedScaleY, m.get_rotation());
        m.m_[0][2] = tx;
        m.m_[1][2] = ty;
        m_connectedClip->set_matrix(m);
    }
}

void MouseCursor::update(float dt) {
    if (!anyFlag(kPenalty)) return;
    m_penaltyTime -= dt;
    // Once the time runs out, an overshoot below zero still returns the picture to the default
    // label.
    if (m_penaltyTime <= 0.0f) {
        setFlag(kPenalty, false);
        gotoLabel(kDefaultCursor);
    }
}

void MouseCursor::gotoLabel(const char* label) {
    if (flash::character* clip = cursorClip()) clip->goto_labeled_frame(label);
}

void MouseCursor::startPenalty() {
    if (d_DebugMode->value.b) return;
    setFlag(kPenalty, true);
    gotoLabel(kPenaltyLabel);
    m_penaltyTime = kPenaltySeconds;
}

void MouseCursor::setOverBlocked(bool over) {
    // In carried mode, or while input is blocked, the picture is left alone.
    if (m_clipMode != kModeNormal || anyFlag(kBlocked)) return;
    gotoLabel(over ? kOverBlocked : kDefaultCursor);
}

void MouseCursor::giveBackConnected() {
    if (flash::character* clip = m_connectedClip.get_ptr()) {
        if (flash::character* movie = cursorMovie())
            if (flash::display_list* list = movie->get_display_list()) list->remove_character(clip);
        clip->set_matrix(m_savedMatrix);
        clip->set_parent(m_savedParent.get_ptr());
        // The callback is cleared after it is restored, so a second give-back cannot restore a
        // stale one.
        clip->set_event_callback(m_savedCallback);
        m_savedCallback = nullptr;
        clip->set_depth(m_savedDepth);
        redraw(clip);
    }
    // m_connected is not cleared here; setConnectedElement and forgetElement set it themselves.
    m_connectedClip = nullptr;
    m_savedParent = nullptr;
    m_clipMode = kModeNormal;
}

void MouseCursor::setConnectedElement(app::CarriedElement* element, bool force) {
    if (!m_root) return;
    // While the carried element is faded out by showConnected(false), only forced calls go
    // through.
    if (m_connected && !m_connectedShown && !force) return;
    m_connectedShown = true;
    if (m_connected) giveBackConnected();
    m_connected = element;
    // An element without a clip is recorded as carried, but nothing moves.
    flash::character* clip = element ? element->carriedClip() : nullptr;
    if (!clip) return;
    m_connectedClip = clip;
    m_savedMatrix = clip->get_matrix();
    m_savedParent = clip->get_parent();
    m_savedDepth = clip->get_depth();
    m_savedCallback = clip->get_event_callback();
    // The carried clip takes no clicks.
    clip->set_event_callback(nullptr);
    // Read before reparenting, while the world matrix still reflects the level movie.
    const flash::matrix world = clip->get_world_matrix();
    m_connectedScaleX = world.get_x_scale();
    m_connectedScaleY = world.get_y_scale();
    m_clipMode = kModeCarried;
    if (flash::character* movie = cursorMovie()) {
        clip->set_parent(movie);
        // With the cursor picture at depth 10, the carried clip goes to depth 0, so the picture
        // stays drawn on top.
        const int depth = (cursorClip() ? cursorClip()->get_depth() : 0) - kCarriedDepthBelow;
        if (flash::display_list* list = movie->get_display_list())
            list->add_display_object(clip, depth, false, clip->get_cxform(), clip->get_matrix(), clip->get_ratio(),
                                     clip->get_clip_depth());
    }
    redraw(clip);
    // Snaps the newly carried clip to the current mouse position at once.
    setPosition(m_x, m_y);
}

void MouseCursor::forgetElement(app::CarriedElement* element) {
    if (!element || element != m_connected) return;
    giveBackConnected();
    m_connected = nullptr;
}

void MouseCursor::showConnected(bool show) {
    if (m_connected) m_connected->fadeCarried(show);
    m_connectedShown = show;
}

void MouseCursor::hideConnected() {
    if (m_connectedClip) m_connectedClip->set_visible(false);
    if (flash::character* clip = cursorClip()) {
        // The picture, its mode and its frame are put aside before setCursor switches to the
        // default picture.
        g_suspendedClip = clip;
        g_suspendedMode = m_clipMode;
        g_suspendedFrame = clip->get_current_frame();
    }
    setCursor(kDefaultCursor, kModeNormal);
    if (flash::character* clip = cursorClip()) clip->goto_frame(0);
}

void MouseCursor::restoreConnected() {
    // g_suspendedClip is not cleared, so a second restore applies the same picture again.
    if (!g_suspendedClip) return;
    if (m_connectedClip) m_connectedClip->set_visible(true);
    // The local reference keeps the clip alive through setCursorClip.
    flash::smart_ptr<flash::character> clip = g_suspendedClip;
    setCursorClip(clip.get_ptr(), g_suspendedMode);
    clip->goto_frame(g_suspendedFrame);
}

void MouseCursor::reset() {
    setCursor(kDefaultCursor, kModeNormal);
    if (flash::character* clip = cursorClip()) clip->goto_frame(0);
    // Forced, so even a hidden carried element is given back.
    setConnectedElement(nullptr, true);
}

bool MouseCursor::onMouse(int, int, int) { return true; }

std::string MouseCursor::connectedName() const { return m_connected ? m_connected->carriedName() : std::string(); }
