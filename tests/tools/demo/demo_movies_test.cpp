// Every demo movie read by the engine: each named clip of the layout stands where the game looks
// for it, on its frames, of its kind, with its frame count and labels, loading logs no engine
// error, and every clip the game wires takes a click at its manifest centre exactly once.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "flash/base/bx_file.h"
#include "flash/base/log.h"
#include "flash/movie/button.h"
#include "flash/movie/clip_lookup.h"
#include "flash/movie/movie_library.h"
#include "flash/movie/movie_root.h"
#include "flash/movie/player.h"
#include "flash/movie/sprite_instance.h"
#include "input/named_target.h"
#include "tools/demo/demo_layout.h"

namespace fs = std::filesystem;

namespace {

const fs::path kDemoFolder = fs::path(TOV_TEST_SOURCE_DIR) / "demo";

std::vector<std::string> g_errors;
void collect_log(bool is_error, const char* text) {
    if (is_error) g_errors.push_back(text);
}
flash::bx_file* open_from_disk(const char* path) { return new flash::bx_file(path, "rb"); }

struct Engine {
    flash::smart_ptr<flash::player> player{new flash::player};
    Engine() {
        g_errors.clear();
        flash::register_log_callback(collect_log);
        flash::register_file_opener_callback(open_from_disk);
    }
    ~Engine() { flash::register_log_callback(nullptr); }
    flash::smart_ptr<flash::root> load(const demo::Movie& m) {
        return player->load_file((kDemoFolder / "data" / m.folder / m.file).string().c_str());
    }
};

flash::sprite_instance* sprite(flash::character* ch) { return flash::cast_to<flash::sprite_instance>(ch); }

std::string kindOf(flash::character* ch) {
    if (ch->is(flash::as_object::SPRITE)) return "sprite";
    if (ch->is(flash::as_object::EDIT_TEXT)) return "text";
    if (dynamic_cast<flash::button_character_instance*>(ch)) return "button";
    return "other";
}

const char* kindName(demo::Kind k) {
    static const char* const kNames[] = {"sprite", "button", "text"};
    return kNames[static_cast<int>(k)];
}

// The clip and its children, looked up as direct children of `parent` on the frames they stand
// on, and gone on the frame after their last.
void checkClip(flash::sprite_instance* parent, const demo::Clip& c, int parentFrames, const std::string& where) {
    if (c.name.empty()) return;
    const std::string at = where + "/" + c.name;
    parent->goto_frame(c.firstFrame);
    flash::character* ch = parent->get_character_by_name(flash::bx_string(c.name.c_str()), false);
    ASSERT_NE(ch, nullptr) << at << " on frame " << c.firstFrame;
    EXPECT_EQ(kindOf(ch), kindName(c.kind)) << at;
    if (c.kind == demo::Kind::Sprite) {
        flash::sprite_instance* s = sprite(ch);
        EXPECT_EQ(s->get_frame_count(), c.frames) << at;
        for (const demo::Label& l : c.labels) EXPECT_EQ(s->getLabeledFrame(l.name.c_str()), l.frame) << at << " " << l.name;
        for (const demo::Clip& child : c.children) checkClip(s, child, c.frames, at);
    }
    const int last = c.lastFrame < 0 ? parentFrames - 1 : c.lastFrame;
    if (last + 1 < parentFrames) {
        parent->goto_frame(last + 1);
        flash::character* gone = parent->get_character_by_name(flash::bx_string(c.name.c_str()), false);
        // The same name may stand again on later frames (the message box's OK button).
        if (gone) {
            EXPECT_NE(gone, ch) << at << " still stands on frame " << last + 1;
        }
    }
}

TEST(DemoMovies, EveryNamedClipStandsWhereTheGameLooks) {
    for (const demo::Movie& m : demo::movies()) {
        SCOPED_TRACE(m.file);
        Engine engine;
        flash::smart_ptr<flash::root> root = engine.load(m);
        ASSERT_TRUE(root);
        EXPECT_EQ(g_errors, std::vector<std::string>{});
        EXPECT_EQ(root->get_viewport_width(), m.width);
        EXPECT_EQ(root->get_viewport_height(), m.height);
        root->advance(0.0f);
        flash::sprite_instance* top = sprite(root->get_root_movie());
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->get_frame_count(), m.frames);
        for (const demo::Label& l : m.labels) EXPECT_EQ(top->getLabeledFrame(l.name.c_str()), l.frame) << l.name;
        for (const demo::Clip& c : m.clips) checkClip(top, c, m.frames, m.file);
        // The deep search the screens use finds every name from the top.
        top->goto_frame(0);
        for (const demo::Placed& p : demo::placedClips(m)) {
            if (p.firstFrame != 0 || p.path.find('.') != std::string::npos) continue;
            EXPECT_NE(top->get_character_by_name(flash::bx_string(p.name.c_str()), true), nullptr) << p.name;
        }
        EXPECT_EQ(g_errors, std::vector<std::string>{});
    }
}

// Clips loop by default in this engine: every animation the game waits on ends in a stop action,
// and one with a stop on its first frame waits there until it is played.
TEST(DemoMovies, AnimationsTheGameWaitsOnStopAtTheirEnds) {
    int checked = 0;
    for (const demo::Movie& m : demo::movies()) {
        SCOPED_TRACE(m.file);
        Engine engine;
        flash::smart_ptr<flash::root> root = engine.load(m);
        ASSERT_TRUE(root);
        flash::sprite_instance* top = sprite(root->get_root_movie());
        const float dt = root->get_frame_time();
        root->advance(dt);
        // The screens hold their root's frame (the dialogs' and the message box's roots have one
        // frame per form); the cut scenes play theirs to the end.
        if (!m.stopAtEnd) top->set_play_state(1, false);
        for (const demo::Clip& c : m.clips) {
            if (c.name.empty() || c.firstFrame != 0 || c.kind != demo::Kind::Sprite) continue;
            flash::sprite_instance* s = sprite(top->get_character_by_name(flash::bx_string(c.name.c_str()), false));
            ASSERT_NE(s, nullptr) << c.name;
            if (c.stopAtStart) {
                EXPECT_EQ(s->get_current_frame(), 0) << c.name;
            }
            s->set_play_state(0, false);
        }
        const int longest = std::max(m.frames, 40);
        for (int i = 0; i < longest + 2; ++i) root->advance(dt);
        for (const demo::Clip& c : m.clips) {
            if (c.name.empty() || c.firstFrame != 0 || c.kind != demo::Kind::Sprite) continue;
            flash::sprite_instance* s = sprite(top->get_character_by_name(flash::bx_string(c.name.c_str()), false));
            if (c.stopAtEnd) {
                EXPECT_EQ(s->get_current_frame(), c.frames - 1) << c.name;
                EXPECT_EQ(s->get_play_state(), 1) << c.name;
                ++checked;
            }
        }
        if (m.stopAtEnd) {
            EXPECT_EQ(top->get_current_frame(), m.frames - 1);
            EXPECT_EQ(top->get_play_state(), 1);
            ++checked;
        }
    }
    EXPECT_GE(checked, 13);
}

TEST(DemoMovies, TheCursorAndTheScreensHaveTheGamesStage) {
    for (const char* file : {"cursor.swf", "mainmenu.swf", "pausemenu.swf", "msgbox.swf", "choosename.swf",
                             "entername.swf", "dialogs.swf", "loading.swf", "mainpanel-inventory.swf", "_console.swf"}) {
        const demo::Movie* m = demo::findMovie(file);
        ASSERT_NE(m, nullptr) << file;
        EXPECT_EQ(m->width, 1024) << file;
        EXPECT_EQ(m->height, 768) << file;
    }
    // Two rows of the task list fit the panel's text place: the fifth row starts below it.
    const demo::Movie* panel = demo::findMovie("mainpanel-inventory.swf");
    for (const demo::Placed& p : demo::placedClips(*panel))
        if (p.name == "TextPlace") {
            EXPECT_EQ(p.y1 - p.y0, 40);
        }
}

// A newcomer reads what each control of the screens does: every button stands under words (a
// text field the screens never look up, showing a string-table text that translates, in a font
// whose capitals are at least 14 pixels) or a picture, among its siblings and over its centre.
void expectLabelled(const std::vector<demo::Clip>& siblings, const std::string& where,
                    const std::map<std::string, std::string>& texts, int* controls) {
    const std::set<std::string> readableFonts = {"Vernada_BOLD_16", "BookmanC_18_italic"};
    for (const demo::Clip& c : siblings) {
        expectLabelled(c.children, where + "/" + c.name, texts, controls);
        if (c.kind == demo::Kind::Text && c.name.empty()) {
            EXPECT_TRUE(readableFonts.count(c.font)) << where << " words " << c.text << " in " << c.font;
            EXPECT_FALSE(texts.count(c.text) == 0 || texts.at(c.text).empty()) << where << " " << c.text;
        }
        if (c.kind != demo::Kind::Button) continue;
        ++*controls;
        const int cx = c.x + c.ox + c.w / 2, cy = c.y + c.oy + c.h / 2;
        bool labelled = false;
        for (const demo::Clip& l : siblings) {
            const bool words = l.kind == demo::Kind::Text && l.name.empty() && !l.text.empty();
            const bool picture = l.kind == demo::Kind::Sprite && l.name.empty() && !l.art.empty();
            // Words over the centre; a picture drawn from the control's corner.
            if (words && cx >= l.x && cx <= l.x + l.w && cy >= l.y && cy <= l.y + l.h) labelled = true;
            if (picture && l.x == c.x + c.ox && l.y == c.y + c.oy) labelled = true;
        }
        EXPECT_TRUE(labelled) << where << "/" << c.name << " has no words or picture over it";
    }
}

TEST(DemoMovies, EveryButtonOfTheScreensAndScenesIsLabelled) {
    std::map<std::string, std::string> texts;
    for (const auto& [key, text] : demo::strings()) texts[key] = text;
    int controls = 0;
    for (const demo::Movie& m : demo::movies()) expectLabelled(m.clips, m.file, texts, &controls);
    EXPECT_GT(controls, 30);
}

// The words over each button of a movie's clips: the text key of the caption over its centre.
void buttonWords(const std::vector<demo::Clip>& siblings, std::set<std::string>* words) {
    for (const demo::Clip& c : siblings) {
        buttonWords(c.children, words);
        if (c.kind != demo::Kind::Button) continue;
        const int cx = c.x + c.ox + c.w / 2, cy = c.y + c.oy + c.h / 2;
        for (const demo::Clip& l : siblings)
            if (l.kind == demo::Kind::Text && l.name.empty() && cx >= l.x && cx <= l.x + l.w && cy >= l.y &&
                cy <= l.y + l.h)
                words->insert(l.text);
    }
}

// A dialog shows over every level's movie: its buttons (the dialog's skip) never say what a
// button of the scene under it says (the scene's skip), so that a player can tell them apart.
TEST(DemoMovies, TheDialogsButtonsSayOtherWordsThanTheScenesUnderThem) {
    std::set<std::string> dialogWords;
    buttonWords(demo::findMovie("dialogs.swf")->clips, &dialogWords);
    ASSERT_FALSE(dialogWords.empty());
    int scenes = 0;
    for (const demo::Level& l : demo::levels()) {
        const demo::Movie* scene = demo::findMovie(l.file);
        ASSERT_NE(scene, nullptr) << l.file;
        std::set<std::string> sceneWords;
        buttonWords(scene->clips, &sceneWords);
        for (const std::string& w : sceneWords)
            EXPECT_FALSE(dialogWords.count(w)) << l.file << " and dialogs.swf both say " << w;
        scenes += !sceneWords.empty();
    }
    EXPECT_GE(scenes, 2);
}

// Each frame of a volume slider stands its knob (the same clip on every frame, so the game's
// callback stays in it) where the pause menu's drag reads that frame's position: x from 428 to 608
// pixels in the knob's parent, position = frames x (x - 428) / 180.
TEST(DemoMovies, EachSliderFrameStandsItsKnobWhereTheDragReadsItsPosition) {
    Engine engine;
    flash::smart_ptr<flash::root> root = engine.load(*demo::findMovie("pausemenu.swf"));
    ASSERT_TRUE(root);
    root->advance(0.0f);
    flash::sprite_instance* top = sprite(root->get_root_movie());
    for (const auto& [sliderName, knobName] :
         {std::pair{"MusicSlider", "MusicSliderCtrl"}, std::pair{"SoundSlider", "SoundSliderCtrl"}}) {
        SCOPED_TRACE(sliderName);
        flash::sprite_instance* slider =
            sprite(top->get_character_by_name(flash::bx_string(sliderName), false));
        ASSERT_NE(slider, nullptr);
        const int frames = slider->get_frame_count();
        ASSERT_GE(frames, 2);
        flash::character* knob = slider->get_character_by_name(flash::bx_string(knobName), false);
        ASSERT_NE(knob, nullptr) << "the knob stands inside its slider";
        float lastX = -1.0f;
        // Back and forth: the frames place the knob whichever way the slider goes.
        std::vector<int> order;
        for (int p = 0; p < frames; ++p) order.push_back(p);
        for (int p = frames - 2; p >= 0; --p) order.push_back(p);
        for (int p : order) {
            slider->goto_frame(p);
            EXPECT_EQ(slider->get_character_by_name(flash::bx_string(knobName), false), knob) << p;
            EXPECT_FLOAT_EQ(slider->get_world_matrix().m_[0][2], 0.0f);
            const float x = knob->get_matrix().m_[0][2] / 20.0f;
            EXPECT_GE(x, 428.0f);
            EXPECT_LT(x, 608.0f);
            EXPECT_EQ(static_cast<int>(frames * (x - 428.0f) / 180.0f), p) << "knob at " << x;
            // Each position stands the knob elsewhere than the one before.
            if (lastX >= 0.0f) {
                EXPECT_NE(x, lastX) << p;
            }
            lastX = x;
        }
    }
    EXPECT_EQ(g_errors, std::vector<std::string>{});
}

// The manifest's centres, read back as the tests of the game will read them.
std::map<std::string, std::pair<int, int>> manifestCentres(const std::string& movie) {
    std::map<std::string, std::pair<int, int>> out;
    std::ifstream in(kDemoFolder / "manifest.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string file, path, kind, centre;
        int x = 0, y = 0;
        if (!(words >> file >> path >> kind >> centre >> x >> y) || file != movie) continue;
        out.emplace(path, std::make_pair(x, y));
    }
    return out;
}

std::map<flash::character*, std::vector<int>> g_events;
void count_event(flash::character* ch, int code) { g_events[ch].push_back(code); }

TEST(DemoMovies, EveryWiredClipOfTheScreensTakesAClickAtItsCentre) {
    int clicked = 0;
    for (const demo::Movie& m : demo::movies()) {
        if (m.folder != "movies") continue;
        SCOPED_TRACE(m.file);
        const std::map<std::string, std::pair<int, int>> centres = manifestCentres(m.folder + "/" + m.file);
        for (const demo::Placed& p : demo::placedClips(m)) {
            if (!p.wired) continue;
            SCOPED_TRACE(p.path);
            Engine engine;
            flash::smart_ptr<flash::root> root = engine.load(m);
            ASSERT_TRUE(root);
            engine.player->set_root(root.get_ptr());
            flash::sprite_instance* top = sprite(root->get_root_movie());
            root->advance(0.0f);
            top->goto_frame(p.firstFrame);
            for (const auto& [name, frame] : p.gotos) sprite(flash::find_descendant(top, name.c_str()))->goto_frame(frame);
            top->set_play_state(1, true);
            // The game wires every name it knows: each of them may take the click, only this one should.
            std::vector<flash::character*> wired;
            for (const demo::Placed& other : demo::placedClips(m)) {
                if (!other.wired || other.firstFrame != p.firstFrame || other.gotos != p.gotos) continue;
                if (flash::character* ch = flash::find_descendant(top, other.name.c_str())) {
                    ch->set_event_callback(count_event);
                    wired.push_back(ch);
                }
            }
            flash::character* target = flash::find_descendant(top, p.name.c_str());
            ASSERT_NE(target, nullptr);
            ASSERT_TRUE(centres.count(p.path));
            const auto [x, y] = centres.at(p.path);
            // The manifest's centre is the engine's own centre of the clip.
            const inputscript::Target t = inputscript::targetOf(target);
            EXPECT_NEAR(t.x, x, 1.0f);
            EXPECT_NEAR(t.y, y, 1.0f);
            g_events.clear();
            for (int buttons : {0, 1, 0}) {
                root->notify_mouse_state(x, y, buttons);
                root->advance(0.01f);
            }
            int presses = 0;
            for (const auto& [ch, codes] : g_events)
                for (int code : codes)
                    if (code == 1) {
                        ++presses;
                        EXPECT_EQ(ch, target) << "the press went to " << ch->get_name().c_str();
                    }
            EXPECT_EQ(presses, 1);
            ++clicked;
        }
    }
    EXPECT_GT(clicked, 40);
}

// The relative luminance of an sRGB colour (0 black .. 1 white).
double luminance(double r, double g, double b) {
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// The hero's bubble in the heads-up panel: the game writes its words in white, so its fill is one
// that white words read on, 4.5 to 1 at least (the common rule for body text), whatever the scene
// behind it shows through (a white or a black scene, the extremes).
TEST(DemoMovies, TheHerosBubbleFillIsOneItsWhiteWordsReadOn) {
    const demo::Movie* panel = demo::findMovie("mainpanel-inventory.swf");
    ASSERT_NE(panel, nullptr);
    const demo::Clip* bubble = nullptr;
    for (const demo::Clip& c : panel->clips)
        if (c.name == "dialog_anim") bubble = &c;
    ASSERT_NE(bubble, nullptr);
    constexpr double kWordsLuminance = 1.0;  // white
    constexpr double kReadable = 4.5;
    const double alpha = ((bubble->color >> 24) & 0xFF) / 255.0;
    for (const double behind : {0.0, 1.0}) {
        const auto channel = [&](int shift) {
            return alpha * ((bubble->color >> shift) & 0xFF) / 255.0 + (1 - alpha) * behind;
        };
        const double fill = luminance(channel(16), channel(8), channel(0));
        const double contrast = (kWordsLuminance + 0.05) / (fill + 0.05);
        EXPECT_GE(contrast, kReadable)
            << "over a scene of " << behind << ": fill " << std::hex << bubble->color;
    }
}

}  // namespace
