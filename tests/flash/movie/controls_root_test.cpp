// Buttons and text fields under a movie root: the root's mouse events reach a button as host
// codes, sound names and queued actions, and a clicked field takes focus and typed keys through
// the root's key listeners.
#include <gtest/gtest.h>

#include "control_test_support.h"
#include "flash/movie/button.h"
#include "flash/movie/edit_text_character.h"
#include "flash/movie/host_callbacks.h"
#include "root_fixture.h"

namespace {

using movietest::journal;

// face_id names a definition added by hand after loading, since the written movie holds only the
// button, whose one record draws that id.
constexpr uint16_t face_id = 1;
constexpr uint16_t root_button_id = 2;

// The root's top-level movie, keeping the actions queued on it.
class action_probe : public movietest::probe {
public:
    action_probe(flash::player* owner, journal* log) : movietest::probe(owner, "movie", log) {}
    // Buffers are only stored, not run, so a test can match each queued pointer against the button
    // definition's own action lists.
    void add_action_buffer(flash::action_buffer* buffer) override { queued.push_back(buffer); }
    std::vector<flash::action_buffer*> queued;
};

// The host callbacks are plain functions with no context, so they write through this pointer,
// which the fixture aims at its own journal.
journal* g_host = nullptr;
// Each reported event code becomes one line such as "code 4".
void host_code(flash::character*, int code) { g_host->push_back("code " + std::to_string(code)); }
void host_sound(flash::character*, const char* name) { g_host->push_back(std::string("sound ") + name); }

// A root over a movie with one button (a face shown in every state, the same face as its hit
// area at 100..200 pixels, actions on press and release) placed on an action probe.
struct controls_root : movietest::movie_fixture {
    // Setup order: the movie is loaded so the face can be added to it, the probe becomes the
    // root's top-level movie, the root is installed on the player, and a zero-time advance runs
    // before any test places a character.
    controls_root() {
        g_host = &host;
        swf::ButtonRecord face;
        face.character_id = face_id;
        face.states = swf::button_up | swf::button_over | swf::button_down | swf::button_hit_test;
        swf::Button2 b;
        b.records = {face};
        b.actions = {{swf::cond_press, movietest::trace_actions({"p"})},
                     {swf::cond_release, movietest::trace_actions({"r"})}};
        swf::MovieWriter m(8);
        m.define_button2(b, root_button_id);
        m.show_frame();
        m.end();
        movie = load("controls.swf", m.finish_fws());
        // The face journals its goto and play calls into children; its 2000..4000 twip box is
        // 100..200 pixels at 20 twips a pixel.
        movie->add_character(face_id,
                             new movietest::journal_def(&children, movietest::box(2000, 4000, 2000, 4000), "face"));
        clip = new action_probe(owner.get_ptr(), &probe_log);
        r = new flash::root(owner.get_ptr(), movie);
        r->set_root_movie(clip.get_ptr());
        owner->set_root(r.get_ptr());
        r->advance(0.0f);
        flash::register_sound_callback(host_sound);
    }
    // The sound callback is global, so it is unhooked first; the root is then released before the
    // probe it was given as its movie.
    ~controls_root() {
        flash::register_sound_callback(nullptr);
        r = nullptr;
        clip = nullptr;
    }
    // Creates an instance under the probe and puts it at the given depth with identity transforms,
    // no replacing and no clip depth.
    flash::character* place(flash::character_def* def, int depth) {
        flash::character* ch = def->create_character_instance(owner.get_ptr(), clip.get_ptr(), depth);
        clip->get_display_list()->add_display_object(ch, depth, false, flash::cxform(), flash::matrix(), 0.0f, 0);
        return ch;
    }
    // Coordinates are pixels; the tests check the button only after the zero-time advance that
    // follows each new state.
    void mouse(int x, int y, int buttons) {
        r->notify_mouse_state(x, y, buttons);
        r->advance(0.0f);
    }

    journal host;
    journal children;
    journal probe_log;
    flash::movie_def_impl* movie = nullptr;
    flash::smart_ptr<action_probe> clip;
    flash::smart_ptr<flash::root> r;
};

// (50,50) is outside the 100..200 hit area and reports nothing; moving onto it reports code 4 and
// the over state; pressing plays the default click sound, reports code 1 and queues the press
// actions; releasing reports code 4, queues the release actions and sends the face to frame 0;
// leaving to (300,300) reports code 5 and the up state.
TEST(ControlsUnderARoot, TheMouseDrivesAButtonThroughItsStates) {
    controls_root f;
    auto* button = static_cast<flash::button_character_instance*>(f.place(f.movie->get_character_def(root_button_id), 1));
    button->set_event_callback(host_code);
    auto* def = button->get_definition();

    f.mouse(50, 50, 0);
    EXPECT_TRUE(f.host.empty());
    f.mouse(150, 150, 0);
    EXPECT_EQ(f.host, std::vector<std::string>{"code 4"});
    EXPECT_EQ(button->get_mouse_state(), flash::MOUSE_OVER_STATE);

    f.host.clear();
    f.mouse(150, 150, 1);
    EXPECT_EQ(f.host, (std::vector<std::string>{"sound default_btn_click", "code 1"}));
    EXPECT_EQ(button->get_mouse_state(), flash::MOUSE_DOWN_STATE);
    ASSERT_EQ(f.clip->queued.size(), 1u);
    // Compared by pointer: the queued buffer is the definition's first action list itself, the one
    // written for the press.
    EXPECT_EQ(f.clip->queued[0], def->m_button_actions[0]->m_actions[0]);

    f.host.clear();
    // Cleared so only the face calls caused by the release are compared.
    f.children.clear();
    f.mouse(150, 150, 0);
    EXPECT_EQ(f.host, std::vector<std::string>{"code 4"});
    EXPECT_EQ(button->get_mouse_state(), flash::MOUSE_OVER_STATE);
    ASSERT_EQ(f.clip->queued.size(), 2u);
    EXPECT_EQ(f.clip->queued[1], def->m_button_actions[1]->m_actions[0]);
    EXPECT_EQ(f.children, (journal{"goto face 0", "play_state face 0"}));

    f.host.clear();
    f.mouse(300, 300, 0);
    EXPECT_EQ(f.host, std::vector<std::string>{"code 5"});
    EXPECT_EQ(button->get_mouse_state(), flash::MOUSE_UP_STATE);
}

// The field is shifted 1000 twips, 50 pixels, right and down, so a press and release at (60,55)
// pixels gives it the root's focus; typed keys then reach it, '!' is dropped by the field's own
// typing rules, and a click at (400,300) takes the focus away.
TEST(ControlsUnderARoot, AClickedFieldTakesFocusAndTypedKeysUntilAClickElsewhere) {
    controls_root f;
    flash::smart_ptr<flash::edit_text_character_def> def(new flash::edit_text_character_def(100, 20));
    auto* field = static_cast<flash::edit_text_character*>(f.place(def.get_ptr(), 2));
    flash::matrix at;
    at.m_[0][2] = 1000;
    at.m_[1][2] = 1000;
    field->set_matrix(at);

    f.mouse(60, 55, 1);
    f.mouse(60, 55, 0);
    EXPECT_TRUE(field->get_has_focus());
    EXPECT_EQ(f.r->get_focus(), field);
    for (int key : {'h', 'i', '!', '7'}) {
        f.r->notify_key_event(f.owner.get_ptr(), key, true);
        f.r->notify_key_event(f.owner.get_ptr(), key, false);
    }
    EXPECT_STREQ(field->get_text().c_str(), "hi7");

    f.mouse(400, 300, 1);
    f.mouse(400, 300, 0);
    EXPECT_FALSE(field->get_has_focus());
    // Only a key-down is sent here; the text must stay as it was.
    f.r->notify_key_event(f.owner.get_ptr(), 'x', true);
    EXPECT_STREQ(field->get_text().c_str(), "hi7");
}

}  // namespace
