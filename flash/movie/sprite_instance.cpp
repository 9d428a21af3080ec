// The clip's timeline: construction, the frame step, gotos, play state, play range and loops,
// frame labels reported to the host, and the frame tags and queued actions.
#include "flash/movie/sprite_instance.h"

#include <cmath>

#include "flash/base/log.h"
#include "flash/base/numeric.h"
#include "flash/movie/host_callbacks.h"
#include "flash/movie/movie_root.h"
#include "flash/movie/sprite_definition.h"
#include "flash/movie/sprite_methods.h"
#include "flash/runtime/action_buffer.h"
#include "flash/runtime/action_tags.h"
#include "flash/runtime/as_function.h"
#include "flash/runtime/engine_instance.h"
#include "flash/runtime/event_id.h"
#include "flash/runtime/method_call.h"

namespace flash {

namespace {

// The loop timer holds this value while no loop wait is running; advance adds dt to the timer only
// while it differs. end_of_range sets the timer to 0 to start a wait and back to this value once
// the loops are used up.
constexpr float loop_timer_idle = -1.0f;
// A tag's depth-id key holds the depth above its lowest 16 bits, so shifting right by this amount
// leaves the depth: (5 << 16) | 3 gives 5.
constexpr int depth_key_shift = 16;
const char* const version_member = "$version";
const char* const version_text = "WIN Sep 25 2009 15:14:56";
const char* const constructor_member = "__constructor__";
// The run-time drawing lies below everything the timeline places (from depth 1 up).
constexpr int canvas_depth = 0;

// A whole decimal number: an optional minus sign and digits, nothing else (" 3" and "+3" are
// labels). The value stops growing once it is past any int, so that it never overflows.
bool parse_frame_number(const char* text, double* out) {
    // A lone "-" fails at the next check, because nothing follows the sign, and so does an empty
    // string.
    const bool negative = *text == '-';
    if (negative) ++text;
    if (*text == 0) return false;
    constexpr double past_any_int = 1e10;
    double value = 0.0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9') return false;
        // Digits are still checked after the limit is reached, so "99999999999x" is still a label;
        // only the growth of the value stops. For example, "12" gives 1 * 10 + 2 = 12.
        if (value < past_any_int) value = value * 10 + (*text - '0');
    }
    *out = negative ? -value : value;
    return true;
}

}  // namespace

sprite_instance::sprite_instance(engine_instance* owner, movie_definition_sub* def, root* r,
                                 character* parent, int id)
    : character(owner, parent, id), m_def(def), m_root(r), m_env(owner) {
    // There is one flag per frame, all set to 0. With no frames, or a failed resize, the list
    // stays empty and execute_frame_tags never runs init actions.
    const int frames = def ? def->get_frame_count() : 0;
    if (frames > 0 && m_init_actions_done.resize(frames)) {
        for (uint8_t& done : m_init_actions_done) done = 0;
    }
    // Scripts run through m_env act on this clip.
    m_env.set_owner(this);
    inherit_movieclip_prototype();
    if (owner) owner->mark_alive(this);
    // The clip's script constructor is a fixed builtin member.
    add_fixed_builtin(constructor_member, as_value(sprite_constructor));
}

// Deleting the hash made by the first set_frame_script also releases the functions it holds.
sprite_instance::~sprite_instance() { delete m_frame_scripts; }

smart_ptr<sprite_instance> sprite_instance::create_top_level(engine_instance* owner,
                                                             movie_definition_sub* def, root* r) {
    // The clip has no parent and takes id -1.
    smart_ptr<sprite_instance> clip(new sprite_instance(owner, def, r, nullptr, -1));
    clip->set_member(version_member, as_value(version_text));
    // Frame 0 runs here, before any advance. The first advance's step_frame leaves the frame at 0,
    // equal to previous, and returns, so frame 0 is not executed twice.
    clip->execute_frame_tags(0, false);
    return clip;
}

root* sprite_instance::get_root() {
    // The root is held weakly; once it is gone, each of these queries falls back to character's
    // version.
    if (root* r = m_root.get_ptr()) return r;
    return character::get_root();
}

void sprite_instance::get_mouse_state(int* x, int* y, int* buttons) {
    if (root* r = m_root.get_ptr()) {
        r->get_mouse_state(x, y, buttons);
        return;
    }
    character::get_mouse_state(x, y, buttons);
}

as_object* sprite_instance::get_root_movie() {
    if (root* r = m_root.get_ptr()) return r->get_root_movie();
    return character::get_root_movie();
}

void sprite_instance::set_drag_state(const drag_state& state) {
    // With no root, setting the drag state or stopping a drag does nothing.
    if (root* r = m_root.get_ptr()) r->set_drag_state(state);
}

void sprite_instance::get_drag_state(drag_state* out) {
    if (root* r = m_root.get_ptr()) {
        *out = r->get_drag_state();
        return;
    }
    character::get_drag_state(out);
}

void sprite_instance::stop_drag() {
    if (root* r = m_root.get_ptr()) r->stop_drag();
}

// A clip without a definition has zero frames.
int sprite_instance::get_frame_count() const { return m_def ? m_def->get_frame_count() : 0; }

void sprite_instance::run_queued(array<action_buffer*>* queue) {
    // Iterating over the copy means buffers queued by the running actions land in the emptied
    // queue for a later call, instead of changing the list being run.
    if (queue->size() == 0) return;
    array<action_buffer*> buffers(*queue);
    queue->clear();
    execute_actions(buffers);
}

void sprite_instance::execute_actions(const array<action_buffer*>& buffers) {
    // Buffers execute in queue order, each in the clip's environment.
    for (action_buffer* buffer : buffers) buffer->execute(&m_env);
}

void sprite_instance::advance(float dt) {
    // Scripts run below may remove this clip from every list.
    smart_ptr<sprite_instance> hold(this);
    // On the first advance only, the registered class binds before the load event, so the class's
    // handlers see it.
    if (!m_first_advance_done) {
        bind_registered_class();
        on_event(event_id(event_id::LOAD));
    }
    follow_drag();
    // Actions of a target frame reached by goto_frame since the last advance run before anything
    // else.
    run_queued(&m_goto_action_list);
    // Worked case: with loop count 2, delay 0.5 and dt 0.25, the timer goes 0, 0.25, 0.5. At 0.5
    // the clip returns to the start frame and plays again, recursively. goto_frame stopped the
    // clip and queued the frame's actions, which is why play is set and the goto list runs once
    // more.
    if (m_play_state == STOP && get_loop_count() != 0 && m_loop_timer != loop_timer_idle) {
        m_loop_timer += dt;
        if (m_loop_timer >= get_loop_delay()) {
            goto_frame(m_start_frame);
            m_loop_timer = loop_timer_idle;
            set_play_state(PLAY, true);
            // The restarted frame's actions run now, before the frame step moves past it.
            run_queued(&m_goto_action_list);
        }
    }
    if (m_play_state == PLAY) step_frame();
    // The enter-frame event is skipped on the first advance; the load event took its place.
    if (m_first_advance_done) on_event(event_id(event_id::ENTER_FRAME));
    run_queued(&m_action_list);
    // The script is cleared before the call, so a call that executes frames leaves a fresh pending
    // script. The local as_value keeps the function alive during the call.
    if (m_pending_frame_script) {
        const as_value script(m_pending_frame_script.get_ptr());
        m_pending_frame_script = nullptr;
        ::flash::call_method(script, &m_env, as_value(this), 0, m_env.get_top_index());
    }
    // Children advance after this clip's own frame and actions.
    m_display_list.advance(dt);
    m_first_advance_done = true;
    alive();
}

void sprite_instance::step_frame() {
    const int previous = m_current_frame;
    const int frames = get_frame_count();
    // The first advance does not move the frame. Later advances move one frame, and m_end_frame is
    // inclusive. For example, with 10 frames, an end of -1 and current frame 9, the frame becomes
    // 10, fails the test, and end_of_range runs.
    if (m_first_advance_done) {
        ++m_current_frame;
        if (m_current_frame < frames && (m_end_frame == -1 || m_current_frame <= m_end_frame)) {
            report_label(m_current_frame);
        } else {
            end_of_range();
        }
    }
    // This keeps the index at the last frame. With zero frames it becomes -1, which the next test
    // returns on.
    if (m_current_frame >= frames) m_current_frame = frames - 1;
    // A frame that did not change, such as after a stop at the end, is not executed again.
    if (m_current_frame == previous || m_current_frame < 0) return;
    // A wrap to frame 0 happens only when the clip has more than one frame.
    if (m_current_frame == 0 && frames > 1) {
        // A wrap keeps what frame 0 places and drops everything else. The depths go into a list
        // the clip keeps, sized once: a looping clip wraps again and again.
        array<int>& kept = m_wrap_depths;
        // Tags whose key is all ones give no depth and are skipped. They are counted first so the
        // kept list is sized exactly.
        int count = 0;
        const array<execute_tag*>* tags = m_def->get_playlist(0);
        if (tags)
            for (execute_tag* tag : *tags) count += tag->get_depth_id_key() != static_cast<uint32_t>(-1);
        kept.resize(count);
        if (tags) {
            int at = 0;
            for (execute_tag* tag : *tags) {
                const uint32_t key = tag->get_depth_id_key();
                if (key != static_cast<uint32_t>(-1)) kept[at++] = static_cast<int>(key >> depth_key_shift);
            }
        }
        // With no kept depths, the whole display list is cleared.
        if (kept.size() > 0) m_display_list.clear_unaffected(kept);
        else m_display_list.clear();
    }
    execute_frame_tags(m_current_frame, false);
}

void sprite_instance::end_of_range() {
    // A negative count is never decremented, so the clip loops without end. Counts 2, then 1, then
    // 0 give two passes.
    if (get_loop_count() > 0) set_loop_count(get_loop_count() - 1);
    if (get_loop_count() != 0) {
        // While waiting, the frame steps back to undo step_frame's increment and stays on the
        // range's last frame until advance's timer restarts it.
        if (get_loop_delay() > 0.0f) {
            --m_current_frame;
            m_loop_timer = 0.0f;
            m_play_state = STOP;
        } else {
            // Without a delay, the play name is reported and the clip jumps straight to the start
            // frame; step_frame then executes it.
            report_name(get_play_name());
            m_current_frame = m_start_frame;
        }
    } else {
        --m_current_frame;
        m_loop_timer = loop_timer_idle;
        m_play_state = STOP;
    }
    // The stop callback runs at every end of the range, whether the clip loops, waits or stops.
    call_stop_callback();
}

void sprite_instance::report_label(int frame) {
    sound_callback callback = get_sound_callback();
    if (!callback || !m_def) return;
    bx_string label;
    // Only frames that carry a label are reported.
    if (m_def->get_frame_label(frame, &label)) callback(this, label.c_str());
}

void sprite_instance::report_name(const bx_string& name) {
    sound_callback callback = get_sound_callback();
    // An empty name is not reported.
    if (callback && name.length() > 0) callback(this, name.c_str());
}

void sprite_instance::call_stop_callback() {
    if (character_stop_callback stop = get_stop_callback()) stop(this);
}

void sprite_instance::execute_frame_tags(int frame, bool state_only) {
    if (!m_def || frame < 0 || frame >= get_frame_count()) return;
    // The hold keeps the clip alive while the tags run scripts that may remove it.
    smart_ptr<sprite_instance> hold(this);
    // Init actions run at most once per frame, even on a state-only pass. The flag is set only
    // when the frame has init tags.
    if (frame < m_init_actions_done.size() && !m_init_actions_done[frame]) {
        const array<execute_tag*>* init = m_def->get_init_actions(frame);
        if (init && init->size() > 0) {
            for (execute_tag* tag : *init) tag->execute(this);
            m_init_actions_done[frame] = 1;
        }
    }
    if (const array<execute_tag*>* tags = m_def->get_playlist(frame)) {
        for (execute_tag* tag : *tags) {
            // Frames passed over by a forward goto only apply their state.
            if (state_only) tag->apply_state(this);
            else tag->execute(this);
        }
    }
    if (!state_only) restart_stream_sound(frame);
    // The pending script is reset on every executed frame and taken from the map when this frame
    // has one. The target frame, executed last by goto_frame, decides which script runs.
    m_pending_frame_script = nullptr;
    if (m_frame_scripts) m_frame_scripts->get(frame, &m_pending_frame_script);
}

bool sprite_instance::set_frame_script(int frame, as_object* function) {
    if (!function || frame < 0 || frame >= get_frame_count()) return false;
    if (!m_frame_scripts) m_frame_scripts = new hash<int, smart_ptr<as_object>>;
    // A later function given for the same frame replaces the earlier one.
    m_frame_scripts->set(frame, smart_ptr<as_object>(function));
    if (frame == m_current_frame) m_pending_frame_script = function;
    return true;
}

bx_string sprite_instance::call_method(const char* method_name) {
    // A null name gives an empty string.
    if (!method_name) return bx_string();
    smart_ptr<sprite_instance> hold(this);
    return ::flash::call_method(&m_env, this, method_name, nullptr, 0);
}

void sprite_instance::goto_frame(int target) {
    const int frames = get_frame_count();
    // With one frame and target 0, the frame becomes -1, so the checks below pass and frame 0
    // executes again. The forward loop from 0 to below 0 runs nothing.
    if (target == m_current_frame && frames == 1) m_current_frame = target - 1;  // runs it again
    // A target outside the clip, or the current frame of a longer clip, only stops the clip.
    if (target >= frames || target < 0 || target == m_current_frame) {
        m_play_state = STOP;
        return;
    }
    smart_ptr<sprite_instance> hold(this);
    // Emptied before the frames in between, not after: the init actions they queue still run.
    m_action_list.clear();
    if (target < m_current_frame) {
        // Going back, each frame from the current one down to one after the target undoes its
        // tags, newest frame first.
        for (int f = m_current_frame; f > target; --f) {
            const array<execute_tag*>* tags = m_def->get_playlist(f);
            if (!tags) continue;
            for (execute_tag* tag : *tags) tag->reverse_state(this, f);
        }
    } else {
        for (int f = m_current_frame + 1; f < target; ++f) execute_frame_tags(f, true);
    }
    // Only the target frame executes fully; the frame counter changes after its tags have run.
    execute_frame_tags(target, false);
    m_current_frame = target;
    // The stop callback fires only when the goto halts a playing clip.
    if (m_play_state == PLAY) call_stop_callback();
    m_play_state = STOP;
    // The target frame's actions run at the start of the next advance.
    for (action_buffer* buffer : m_action_list) m_goto_action_list.push_back(buffer);
    m_action_list.clear();
    report_label(m_current_frame);
}

void sprite_instance::goto_frame(const bx_string& target) {
    const char* text = target.c_str();
    double number = 0.0;
    if (parse_frame_number(text, &number)) {
        int frame = -1;
        // The text is 1-based, so "3" goes to index 2. "0" and "-2" give negative indexes, which
        // goto_frame only stops at.
        if (!to_int_checked(number - 1.0, &frame)) {
            // No movie has that many frames: refused like any frame outside the clip.
            log_error("error: goto_frame('%s') -- frame number out of range\n", text);
            frame = -1;
        }
        goto_frame(frame);
        return;
    }
    // Text that is not a whole number, such as "intro" or " 3", is looked up as a label.
    goto_labeled_frame(target.c_str());
}

bool sprite_instance::goto_labeled_frame(const char* label) {
    int frame = -1;
    if (m_def && label && m_def->get_labeled_frame(label, &frame)) {
        goto_frame(frame);
        return true;
    }
    // An unknown label does not stop the clip; it is logged only with verbose action.
    if (get_verbose_action()) {
        log_error("error: movie_impl::goto_labeled_frame('%s') unknown label\n", label ? label : "");
    }
    return false;
}

int sprite_instance::getLabeledFrame(const char* label) const {
    int frame = -1;
    // Returns -1 when there is no definition, the label is null, or the label is unknown.
    if (!m_def || !label || !m_def->get_labeled_frame(label, &frame)) return -1;
    return frame;
}

bool sprite_instance::getFrameLabel(int frame, bx_string* label) const {
    return m_def && m_def->get_frame_label(frame, label);
}

void sprite_instance::set_play_state(int state, bool recursive) {
    // The stream sound is told whether the clip was playing before the change.
    pause_stream_sound(m_play_state == PLAY);
    // Only a change from stopped to playing reports the play name and then the current frame's
    // label.
    if (m_play_state == STOP && state == PLAY && get_sound_callback()) {
        report_name(get_play_name());
        report_label(m_current_frame);
    }
    m_play_state = state;
    if (!recursive) return;
    for (int i = 0; i < m_display_list.size(); ++i) {
        character* child = m_display_list.get_character(i);
        // Each child sprite gets the same state and recurses in turn.
        if (sprite_instance* clip = cast_to<sprite_instance>(child)) clip->set_play_state(state, true);
    }
}

// The range is stored unchecked. step_frame treats the end as inclusive and jumps to the start
// when looping.
void sprite_instance::setFramesForPlay(int start, int end) {
    m_start_frame = start;
    m_end_frame = end;
    for (int i = 0; i < m_display_list.size(); ++i) {
        if (sprite_instance* clip = cast_to<sprite_instance>(m_display_list.get_character(i))) {
            clip->setFramesForPlay(start, end);
        }
    }
}

void sprite_instance::set_loop(int count, bool recursive, float delay) {
    set_loop_count(count);
    set_loop_delay(delay);
    if (!recursive) return;
    for (int i = 0; i < m_display_list.size(); ++i) {
        if (sprite_instance* clip = cast_to<sprite_instance>(m_display_list.get_character(i))) {
            // Children get a delay of -1, and end_of_range waits only for a delay above 0, so they
            // loop without a pause.
            clip->set_loop(count, true, -1.0f);
        }
    }
}

void sprite_instance::call_frame_actions(const as_value& frame_value) {
    int frame = -1;
    // A string that names a label wins. Otherwise the value is truncated and taken as 1-based: 2.7
    // gives 2, which gives index 1, and text "3" gives index 2.
    const bool labeled = frame_value.is_string() && m_def &&
                         m_def->get_labeled_frame(frame_value.to_bx_string().c_str(), &frame);
    // A number past the int range names no frame: it is refused below as unknown.
    if (!labeled && !to_int_checked(std::trunc(frame_value.to_number()) - 1.0, &frame)) frame = -1;
    if (!m_def || frame < 0 || frame >= get_frame_count()) {
        log_error("error: call_frame('%s') -- unknown frame\n", frame_value.to_string());
        return;
    }
    smart_ptr<sprite_instance> hold(this);
    const int queued_before = m_action_list.size();
    if (const array<execute_tag*>* tags = m_def->get_playlist(frame)) {
        for (execute_tag* tag : *tags) {
            // Only action tags run, so calling a frame changes no display state.
            if (tag->is_action_tag()) tag->execute(this);
        }
    }
    array<action_buffer*> called;
    // Buffers queued by these tags are cut from the list and run at once. Buffers queued earlier
    // stay queued for the advance.
    for (int i = queued_before; i < m_action_list.size(); ++i) called.push_back(m_action_list[i]);
    m_action_list.resize(queued_before);
    execute_actions(called);
}

as_value sprite_instance::get_variable(const char* path) const {
    if (!path) {
        log_error("error: NULL path_to_var passed to get_variable()\n");
        // A null path is logged and gives undefined.
        return as_value();
    }
    return m_env.get_variable(bx_string(path));
}

void sprite_instance::set_variable(const char* path, const as_value* value) {
    if (!path) {
        log_error("error: NULL path_to_var passed to set_variable()\n");
        return;
    }
    // A null value is logged and nothing is set.
    if (!value) {
        log_error("error: NULL passed to set_variable('%s', NULL)\n", path);
        return;
    }
    m_env.set_variable(bx_string(path), *value);
}

movie_definition_sub* create_empty_sprite_definition() { return new sprite_definition(nullptr); }

void sprite_instance::set_canvas(canvas_def* drawing) {
    // Any earlier drawing's child is removed before the new one is set.
    if (m_canvas_character) m_display_list.remove_character(m_canvas_character.get_ptr());
    m_canvas_character = nullptr;
    m_canvas = drawing;
    if (!drawing) return;
    m_canvas_character = drawing->create_character_instance(get_player(), this, -1);
    if (m_canvas_character)
        m_display_list.add_display_object(m_canvas_character.get_ptr(), canvas_depth, false, cxform(), matrix(), 0.0f, 0);
}

void sprite_instance::set_frame_rate(float fps) {
    // The rate goes to the root this clip reaches through get_root; with no root, nothing changes.
    if (root* r = get_root()) r->set_frame_rate(fps);
}

}  // namespace flash
