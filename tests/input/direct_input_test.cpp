/*
 * Tests CDirectInput8's polling. Keyboard and mouse records are injected into the platform input
 * layer with injectInputRecord, and update() turns them into KeyEvent and MouseEvent calls on the
 * listeners given to createKeyboard and createMouse; the fixture copies each event into a Seen
 * record. A fake clock read from s_now lets the tests set record times and the gaps between polls,
 * which decide repeats, double clicks and drags. Each poll takes a key or button through at most
 * one change and leaves later records for the next poll. The tests check that ordering, the
 * modifiers and characters on key events, and the pointer's clamping, scaling and reacquisition.
 */
#include "input/direct_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/cvar_catalogue.h"
#include "input/keyboard_layout.h"
#include "platform/input/input_clock.h"
#include "platform/input/keyboard_language.h"

namespace {

using platform::InputDeviceKind;

// The fake clock's time in milliseconds; SetUp starts it at 10000 and tests move it forward to
// place records and polls in time.
uint32_t s_now = 0;
uint32_t fakeClock() { return s_now; }

// What a listener saw of one event (the record itself is freed after the call).
struct Seen {
    int type;
    int code;  // scan code or button
    int clickCount;
    // The key's character, 0xFFFF for keys that have none; mouse events store -1.
    int character;
    int time;
    // Bit set of the held modifiers: shift 1, control 2, alt 8, as the key cases show.
    int modifiers;
    Vector3 position;
    Vector3 delta;
};

class DirectInputPolls : public ::testing::Test {
protected:
    // Every test starts at time 10000 with the US layout, both devices acquired and the pointer at
    // (100, 100) inside a 1024x768 mapping.
    void SetUp() override {
        s_now = 10000;
        platform::setInputClock(&fakeClock);
        platform::setKeyboardLanguageOverride(platform::kLanguageEnglishUS);
        m_input = std::make_unique<CDirectInput8>();
        ASSERT_EQ(m_input->createInterface(nullptr), DI_OK);
        // The devices come after createInterface; without it both creations fail, as the last test
        // shows.
        ASSERT_EQ(m_input->createKeyboard(nullptr, [this](KeyEvent* e) { onKey(e); }), DI_OK);
        // 300 is the double-click time in milliseconds: in the double-click test, 299 ms counts
        // two and 300 does not.
        ASSERT_EQ(m_input->createMouse(nullptr, 300, [this](MouseEvent* e) { onMouse(e); }), DI_OK);
        // Needed before any poll, since an unacquired input object does not poll at all.
        m_input->acquire();
        m_input->setWindowMapping(Vector3(0, 0, 0), Vector3(1024, 768, 0));
        m_input->setMousePosition(Vector3(100, 100, 0), true);
    }
    // Undoes the global state a test may change: focus, clock, language override and the
    // d_noCheckValidMouse cvar, which one test turns on.
    void TearDown() override {
        m_input.reset();
        platform::setInputFocus(true);
        platform::setInputClock(nullptr);
        platform::setKeyboardLanguageOverride(0);
        d_noCheckValidMouse->setFromString("false");
    }

    void onKey(KeyEvent* e) {
        m_seen.push_back({e->type, e->scanCode, e->clickCount, e->character, e->time, e->modifiers, e->position,
                          e->delta});
    }
    void onMouse(MouseEvent* e) {
        // Mouse events carry no character, so -1 is stored; every mouse event must have an empty
        // name.
        m_seen.push_back({e->type, e->button, e->clickCount, -1, e->time, e->modifiers, e->position, e->delta});
        EXPECT_TRUE(e->name.empty());
        // Only a wheel event's handled flag is set, from m_takeWheel, and that flag decides
        // whether the wheel moves Z.
        if (e->type == MOUSE_WHEEL) e->handled = m_takeWheel;
    }

    static void key(int code, bool down) {
        // The high bit 0x80 in the record's data marks the key as down, 0 as up; the injection
        // must return 1.
        ASSERT_EQ(platform::injectInputRecord(InputDeviceKind::Keyboard, code, down ? 0x80 : 0), 1);
    }
    // Mouse records take an axis or button offset and its data. A time of 0 stamps the current
    // fake time, so only double-click tests need to pass their own.
    static void mouse(DWORD offset, int32_t data, DWORD time = 0) {
        ASSERT_EQ(platform::injectInputRecord(InputDeviceKind::Mouse, offset, static_cast<DWORD>(data),
                                              time ? time : s_now),
                  1);
    }
    // Buttons are offsets from DIMOFS_BUTTON0, with 0x80 meaning pressed, as for keys.
    static void press(int button, DWORD time = 0) { mouse(DIMOFS_BUTTON0 + button, 0x80, time); }
    static void release(int button, DWORD time = 0) { mouse(DIMOFS_BUTTON0 + button, 0, time); }

    // Polls and returns the events sent, as (type, code) pairs and in full.
    std::vector<Seen> poll() {
        // Cleared first because the listeners append to m_seen during update() itself.
        m_seen.clear();
        m_input->update();
        return m_seen;
    }
    // Reduces a poll to (type, code) pairs; a MOUSE_MOVED event shows code -1 as its button.
    std::vector<std::pair<int, int>> pollTypes() {
        std::vector<std::pair<int, int>> out;
        for (const Seen& s : poll()) out.push_back({s.type, s.code});
        return out;
    }

    std::unique_ptr<CDirectInput8> m_input;
    std::vector<Seen> m_seen;
    // When true, onMouse marks wheel events handled.
    bool m_takeWheel = false;
};

using Types = std::vector<std::pair<int, int>>;

TEST_F(DirectInputPolls, AHeldKeyIsPressedEveryPollAndClickedAfterItsRelease) {
    // One down record only; the key then stays held through the next three polls with no further
    // records.
    key(0x1E, true);
    struct Step {
        uint32_t advance;
        bool releaseFirst;
        Types expected;
        std::vector<int> times;
    };
    // The times column gives the events' time: the first press carries the clock's 10000, each
    // repeated press the step's advance since the previous poll (16, then 20), and the release and
    // click the 30 ms of their step.
    const Step steps[] = {
        {0, false, {{KEY_PRESSED, 0x1E}, {MOUSE_MOVED, -1}}, {10000}},  // first press: no earlier event
        {16, false, {{KEY_PRESSED, 0x1E}, {MOUSE_MOVED, -1}}, {16}},
        {20, false, {{KEY_PRESSED, 0x1E}, {MOUSE_MOVED, -1}}, {20}},
        {30, true, {{KEY_RELEASED, 0x1E}, {KEY_CLICKED, 0x1E}, {MOUSE_MOVED, -1}}, {30, 30}},
        {10, false, {{MOUSE_MOVED, -1}}, {}},
    };
    for (const Step& step : steps) {
        s_now += step.advance;
        if (step.releaseFirst) key(0x1E, false);
        const std::vector<Seen> seen = poll();
        Types types;
        for (const Seen& s : seen) types.push_back({s.type, s.code});
        EXPECT_EQ(types, step.expected) << "at " << s_now;
        for (size_t i = 0; i < step.times.size() && i < seen.size(); ++i) EXPECT_EQ(seen[i].time, step.times[i]);
        // The key is down only while the step expects more than the move and does not release it:
        // false after the release and in the last step.
        EXPECT_EQ(m_input->isKeyDown(0x1E), !step.releaseFirst && step.expected.size() > 1);
    }
    EXPECT_FALSE(m_input->isAnyKeyDown());
}

TEST_F(DirectInputPolls, KeyEventsCarryModifiersShiftedCharactersAndTheMousePosition) {
    struct Case {
        uint16_t language;
        std::vector<int> held;  // pressed before the key
        int code;
        int character;
        int modifiers;
    };
    // Languages 1033 and 1031 build different layouts, so the same code 0x04 with shift gives '#'
    // in one and 0xA7 in the other. The last row's 11 is 1 + 2 + 8, the shift, control and alt
    // bits seen alone in earlier rows.
    const Case cases[] = {
        {1033, {}, 0x1E, u'a', 0},
        {1033, {0x2A}, 0x1E, u'A', 1},
        {1033, {0x36}, 0x04, u'#', 1},
        {1031, {0x2A}, 0x04, 0xA7, 1},
        {1031, {}, 0x15, u'z', 0},
        {1033, {0x2A}, 0x3B, 0xFFFF, 1},  // F1 has no character
        {1033, {0x2A}, 0x4F, 0xFFFF, 1},  // nor a shifted pad key
        {1033, {0x9D}, 0x1E, u'a', 2},
        {1033, {0xB8}, 0x1E, u'a', 8},
        {1033, {0x1D, 0x38, 0x36}, 0x2C, u'Z', 11},
    };
    for (const Case& c : cases) {
        // The layout is rebuilt for each case, since cases switch between languages.
        KeyTables::buildKeyboardLayout(c.language);
        for (int h : c.held) key(h, true);
        key(c.code, true);
        const std::vector<Seen> seen = poll();
        bool found = false;
        for (const Seen& s : seen) {
            // Only the key's own press is checked; the presses of the held keys are skipped.
            if (s.type != KEY_PRESSED || s.code != c.code) continue;
            found = true;
            EXPECT_EQ(s.character, c.character) << c.code;
            EXPECT_EQ(s.modifiers, c.modifiers) << c.code;
            EXPECT_EQ(s.clickCount, 1);
            // Key events also carry the pointer position set in SetUp, with no movement.
            EXPECT_EQ(s.position.x, 100);
            EXPECT_EQ(s.position.y, 100);
            EXPECT_TRUE(s.delta.isZero());
        }
        EXPECT_TRUE(found) << c.code;
        // Every key goes up again and one poll drains the releases, so the next case starts with
        // nothing held.
        for (int h : c.held) key(h, false);
        key(c.code, false);
        poll();
        EXPECT_FALSE(m_input->isAnyKeyDown());
    }
}

TEST_F(DirectInputPolls, PressesWithinTheDoubleClickTimeCountTwo) {
    struct Case {
        DWORD time;
        int button;
        int clickCount;
    };
    // A press counts two when it comes less than 300 ms after the previous press that counted one.
    // 1350 is only 100 ms after 1250, but 1250 was already a double click; 2599 comes exactly 300
    // ms after 2299.
    const Case cases[] = {
        {1000, 0, 1},
        {1250, 0, 2},  // 250 ms after the first
        {1350, 0, 1},  // 100 ms later: a new first press
        {1700, 1, 1},  // 350 ms later
        {1999, 1, 2},  // 299 ms
        {2299, 1, 1},
        {2599, 1, 1},  // exactly 300 ms: too late for a double click
    };
    for (const Case& c : cases) {
        press(c.button, c.time);
        // The release is 10 ms after the press, so both records wait in the buffer when the poll
        // runs.
        release(c.button, c.time + 10);
        // The release waits for the next poll; the count goes by the records' own times.
        std::vector<Seen> seen = poll();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].type, MOUSE_PRESSED);
        EXPECT_EQ(seen[0].code, c.button);
        EXPECT_EQ(seen[0].clickCount, c.clickCount) << c.time;
        EXPECT_EQ(seen[1].type, MOUSE_MOVED);
        EXPECT_EQ(seen[1].clickCount, -1);
        seen = poll();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].type, MOUSE_RELEASED);
        // Releases carry a count of 1 in every case here, also after a double click.
        EXPECT_EQ(seen[0].clickCount, 1);
        EXPECT_EQ(seen[1].type, MOUSE_MOVED);
    }
}

// One poll takes each key and each button through one change: what comes after a second change
// waits, in order, for the next poll, and a press happens where the pointer was when it came.
TEST_F(DirectInputPolls, EachPollTakesAKeyOrAButtonThroughOneChangeAndTheRestWaitsInOrder) {
    struct Input {
        enum Kind { Key, Button, Move } kind;
        int code;  // scan code, button; x movement for Move
        int data;  // down; y movement for Move
    };
    struct Case {
        const char* what;
        std::vector<Input> inputs;  // all before the first poll
        std::vector<std::vector<std::string>> polls;
    };
    // Shorthands for the case table; a key's bool becomes the int data field, 1 for down.
    auto k = [](int code, bool down) { return Input{Input::Key, code, down}; };
    auto b = [](int button, bool down) { return Input{Input::Button, button, down}; };
    auto m = [](int dx, int dy) { return Input{Input::Move, dx, dy}; };
    // Each case lists the text of every poll it needs, with "press2" marking a click count of 2.
    // In "moving through a click" the press is reported after the first move, at (110, 100), the
    // release after the (5, 5) move, at (115, 105), and the last move waits for a third poll.
    const Case cases[] = {
        {"a click inside one frame",
         {b(0, true), b(0, false)},
         {{"press 0 at 100,100", "moved at 100,100"}, {"release 0 at 100,100", "moved at 100,100"}}},
        {"a move and a press onto a button",
         {m(50, 20), b(0, true), b(0, false)},
         {{"press 0 at 150,120", "moved at 150,120"}, {"release 0 at 150,120", "moved at 150,120"}}},
        {"moving through a click",
         {m(10, 0), b(0, true), m(5, 5), b(0, false), m(0, 7)},
         {{"press 0 at 110,100", "moved at 110,100"},
          {"release 0 at 115,105", "moved at 115,105"},
          {"moved at 115,112"}}},
        {"a double click",
         {b(0, true), b(0, false), b(0, true), b(0, false)},
         {{"press 0 at 100,100", "moved at 100,100"},
          {"release 0 at 100,100", "moved at 100,100"},
          {"press2 0 at 100,100", "moved at 100,100"},
          {"release 0 at 100,100", "moved at 100,100"}}},
        {"two buttons change in one poll",
         {b(0, true), b(1, true), b(1, false)},
         {{"press 0 at 100,100", "press2 1 at 100,100", "moved at 100,100"},
          {"release 1 at 100,100", "moved at 100,100"}}},
        {"a key typed twice and another between",
         {k(0x1E, true), k(0x1E, false), k(0x30, true), k(0x30, false), k(0x1E, true), k(0x1E, false)},
         {{"key+ a", "moved at 100,100"},
          {"key- a", "click a", "key+ b", "moved at 100,100"},
          {"key- b", "click b", "key+ a", "moved at 100,100"},
          {"key- a", "click a", "moved at 100,100"}}},
        {"a capital with its shift",
         {k(0x2A, true), k(0x14, true), k(0x14, false), k(0x2A, false), k(0x12, true), k(0x12, false)},
         {{"key+ 0xffff", "key+ T", "moved at 100,100"},
          {"key- T", "click T", "key- 0xffff", "click 0xffff", "key+ e", "moved at 100,100"},
          {"key- e", "click e", "moved at 100,100"}}},
    };
    for (const Case& c : cases) {
        for (const Input& in : c.inputs) {
            if (in.kind == Input::Key) key(in.code, in.data);
            if (in.kind == Input::Button) in.data ? press(in.code) : release(in.code);
            if (in.kind == Input::Move) {
                mouse(DIMOFS_X, in.code);
                mouse(DIMOFS_Y, in.data);
            }
        }
        std::vector<std::vector<std::string>> polls;
        // One poll beyond the case's list checks that nothing is left over.
        for (size_t i = 0; i < c.polls.size() + 1; ++i) {
            std::vector<std::string> texts;
            for (const Seen& e : poll()) {
                const std::string pos = " at " + std::to_string(static_cast<int>(e.position.x)) + "," +
                                        std::to_string(static_cast<int>(e.position.y));
                // Characters print as one byte, enough for the ASCII letters used, and 0xFFFF
                // prints as text.
                const std::string ch = e.character == 0xFFFF ? "0xffff" : std::string(1, static_cast<char>(e.character));
                switch (e.type) {
                    case MOUSE_PRESSED:
                        texts.push_back((e.clickCount == 2 ? "press2 " : "press ") + std::to_string(e.code) + pos);
                        break;
                    case MOUSE_RELEASED: texts.push_back("release " + std::to_string(e.code) + pos); break;
                    case MOUSE_MOVED: texts.push_back("moved" + pos); break;
                    case KEY_PRESSED: texts.push_back("key+ " + ch); break;
                    case KEY_RELEASED: texts.push_back("key- " + ch); break;
                    case KEY_CLICKED: texts.push_back("click " + ch); break;
                    default: texts.push_back("other " + std::to_string(e.type)); break;
                }
            }
            polls.push_back(texts);
        }
        // One poll more than the case lists: nothing is left over.
        std::vector<std::vector<std::string>> expected = c.polls;
        // The extra poll must hold only the move, at wherever the pointer ended.
        expected.push_back({"moved at " + std::to_string(static_cast<int>(m_input->getMousePosition().x)) + "," +
                            std::to_string(static_cast<int>(m_input->getMousePosition().y))});
        EXPECT_EQ(polls, expected) << c.what;
        s_now += 1000;  // no double click across cases
        // Putting the pointer back and draining with one poll leaves the next case the same
        // starting state.
        m_input->setMousePosition(Vector3(100, 100, 0), true);
        poll();
    }
}

// A shortcut counts as it was pressed: a key's release and click carry the modifiers held when it
// went down, also when the modifier goes up first and a poll earlier (xdotool's "key alt+Return"
// sends Alt down, Enter down, Alt up, Enter up, all inside one frame), together with those held
// at the release.
TEST_F(DirectInputPolls, AKeysClickCarriesTheModifiersHeldWhenItWentDown) {
    // kPoll in the code slot marks a poll between records; its down flag is ignored.
    constexpr int kPoll = -1;  // a poll between the records
    constexpr int kAlt = 0x38, kEnter = 0x1C, kShift = 0x2A, kControl = 0x1D, kT = 0x14, kA = 0x1E;
    struct Case {
        const char* what;
        std::vector<std::pair<int, bool>> records;  // (scan code, down), or kPoll
        int code;
        int modifiers;  // of the key's release and click
        int character;  // of its click; 0 not checked
    };
    const Case cases[] = {
        {"Alt+Enter inside one frame", {{kAlt, true}, {kEnter, true}, {kAlt, false}, {kEnter, false}}, kEnter,
         MODIFIER_ALT, 0},
        {"Alt+Enter, Alt let go a frame before Enter",
         {{kAlt, true}, {kEnter, true}, {kPoll, false}, {kAlt, false}, {kPoll, false}, {kEnter, false}}, kEnter,
         MODIFIER_ALT, 0},
        {"Shift+T inside one frame", {{kShift, true}, {kT, true}, {kShift, false}, {kT, false}}, kT, MODIFIER_SHIFT,
         u'T'},
        {"Control pressed after the key, held at its release", {{kA, true}, {kControl, true}, {kA, false}}, kA,
         MODIFIER_CONTROL, u'a'},
        {"a plain key inside one frame", {{kA, true}, {kA, false}}, kA, 0, u'a'},
        {"Alt held before and let go after", {{kAlt, true}, {kPoll, false}, {kEnter, true}, {kEnter, false}}, kEnter,
         MODIFIER_ALT, 0},
    };
    for (const Case& c : cases) {
        std::vector<Seen> seen;
        // Records are injected in order, and a poll runs only where the case asks, collecting
        // every event.
        for (const auto& [code, down] : c.records) {
            if (code != kPoll) {
                key(code, down);
                continue;
            }
            for (const Seen& e : poll()) seen.push_back(e);
        }
        // Four more polls drain the records each earlier poll left waiting.
        for (int i = 0; i < 4; ++i)
            for (const Seen& e : poll()) seen.push_back(e);
        int releases = 0, clicks = 0;
        for (const Seen& e : seen) {
            // Only the checked key's release and click count; each must carry the case's modifiers
            // and appear exactly once.
            if (e.code != c.code || (e.type != KEY_RELEASED && e.type != KEY_CLICKED)) continue;
            (e.type == KEY_CLICKED ? clicks : releases) += 1;
            EXPECT_EQ(e.modifiers, c.modifiers) << c.what;
            if (e.type == KEY_CLICKED && c.character) {
                EXPECT_EQ(e.character, c.character) << c.what;
            }
        }
        EXPECT_EQ(releases, 1) << c.what;
        EXPECT_EQ(clicks, 1) << c.what;
        // A later plain press of the key carries nothing of it.
        for (const auto& [code, down] : c.records)
            if (code != kPoll && m_input->isKeyDown(code)) key(code, false);
        poll();
        ASSERT_FALSE(m_input->isAnyKeyDown()) << c.what;
        // A plain press and release of the same key; its click must carry no modifier left over
        // from the shortcut.
        key(c.code, true);
        key(c.code, false);
        for (int i = 0; i < 2; ++i)
            for (const Seen& e : poll())
                if (e.code == c.code && e.type == KEY_CLICKED) {
                    EXPECT_EQ(e.modifiers, 0) << c.what;
                }
    }
}

TEST_F(DirectInputPolls, TenKeysTypedInsideOneFrameAllArriveOnePressAPoll) {
    // "Tester" and "Joan" as a fast typist's keyboard reports them between two slow frames: 24
    // records, more than the DirectInput default buffer of 16.
    const std::string text = "TesterJoan";
    // Each character is typed as press and release, capitals wrapped in a left-shift press and
    // release.
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        const char16_t lower = static_cast<char16_t>(upper ? c - 'A' + 'a' : c);
        int code = 0;
        while (code < 256 && KeyTables::getChar(code, false) != lower) ++code;
        ASSERT_LT(code, 256) << c;
        if (upper) key(0x2A, true);
        key(code, true);
        key(code, false);
        if (upper) key(0x2A, false);
    }
    std::string typed;
    int polls = 0;
    for (; polls < 100; ++polls) {
        const std::vector<Seen> seen = poll();
        // A poll that holds only the move, with no key down, means everything has been delivered.
        if (seen.size() == 1 && !m_input->isAnyKeyDown()) break;
        int presses = 0;
        for (const Seen& e : seen)
            if (e.type == KEY_PRESSED && e.character != 0xFFFF) {
                typed += static_cast<char>(e.character);
                ++presses;
            }
        EXPECT_LE(presses, 1) << "poll " << polls;
    }
    EXPECT_EQ(typed, text);
    // Polls 0 to 9 each deliver one letter, poll 10 the last release, and poll 11 holds only the
    // move and ends the loop with polls at 11.
    EXPECT_EQ(polls, 11) << "a press each poll, and the last release";
}

TEST_F(DirectInputPolls, MovingWithAButtonHeldDragsInsteadOfMoving) {
    // A press without movement gives the press and the move.
    press(0);
    EXPECT_EQ(pollTypes(), (Types{{MOUSE_PRESSED, 0}, {MOUSE_MOVED, -1}}));

    s_now += 50;  // too early for a drag
    // After 50 ms of holding, a move is still an ordinary move.
    mouse(DIMOFS_X, 5);
    EXPECT_EQ(pollTypes(), (Types{{MOUSE_MOVED, -1}}));

    s_now += 70;  // held 120 ms
    mouse(DIMOFS_X, 5);
    mouse(DIMOFS_Y, -2);
    // After 120 ms the move becomes a drag from (105, 100) by (5, -2) to (110, 98), with no
    // separate move event.
    const std::vector<Seen> seen = poll();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, MOUSE_DRAGGED);
    EXPECT_EQ(seen[0].code, 0);
    EXPECT_EQ(seen[0].clickCount, 1);
    EXPECT_EQ(seen[0].position.x, 110);
    EXPECT_EQ(seen[0].position.y, 98);
    EXPECT_EQ(seen[0].delta.x, 5);

    EXPECT_EQ(pollTypes(), (Types{{MOUSE_MOVED, -1}})) << "no movement: no drag";

    // With button 2 also held for 200 ms, one movement drags both buttons, button 0 first.
    press(2);
    poll();
    s_now += 200;
    mouse(DIMOFS_Y, 1);
    EXPECT_EQ(pollTypes(), (Types{{MOUSE_DRAGGED, 0}, {MOUSE_DRAGGED, 2}}));

    // Releasing ends the drag: movement in the same poll comes as a plain move after the releases.
    release(0);
    release(2);
    mouse(DIMOFS_Y, 1);
    EXPECT_EQ(pollTypes(), (Types{{MOUSE_RELEASED, 0}, {MOUSE_RELEASED, 2}, {MOUSE_MOVED, -1}}));
}

TEST_F(DirectInputPolls, TheWheelMovesZUnlessTheListenerTakesIt) {
    // Unhandled, the wheel's 120 adds to Z, which started at 0.
    mouse(DIMOFS_Z, 120);
    std::vector<Seen> seen = poll();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, MOUSE_WHEEL);
    EXPECT_EQ(seen[0].delta.z, 120);
    EXPECT_EQ(seen[1].type, MOUSE_MOVED);
    EXPECT_EQ(m_input->getMousePosition().z, 120);

    // With the listener taking the wheel, the event's position shows 120 - 240 = -120 while the
    // stored Z stays 120.
    m_takeWheel = true;
    mouse(DIMOFS_Z, -240);
    seen = poll();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].position.z, -120);  // sent with the moved position
    EXPECT_EQ(m_input->getMousePosition().z, 120) << "a taken wheel leaves Z where it was";

    // A wheel turn during a drag ends the poll with the drag.
    press(1);
    poll();
    s_now += 150;
    mouse(DIMOFS_Z, 120);
    EXPECT_EQ(pollTypes(), (Types{{MOUSE_DRAGGED, 1}}));
}

TEST_F(DirectInputPolls, ThePositionStaysInTheWindowMappingUnlessCheckingIsOff) {
    // The mapping becomes x 10..100 and y 20..50, so setting (500, -5) lands on (100, 20) while Z
    // keeps its 7.
    m_input->setWindowMapping(Vector3(10, 20, 0), Vector3(100, 50, 0));
    m_input->setMousePosition(Vector3(500, -5, 7), true);
    EXPECT_EQ(m_input->getMousePosition().x, 100);
    EXPECT_EQ(m_input->getMousePosition().y, 20);
    EXPECT_EQ(m_input->getMousePosition().z, 7) << "Z is not limited";

    struct Step {
        int32_t dx, dy;
        float x, y;
    };
    // Each step moves from the previous clamped position: (100, 20) + (-30, 10) = (70, 30); (70 -
    // 500, 30 + 500) clamps to (10, 50); (10 + 45, 50 - 15) = (55, 35).
    const Step clamped[] = {{-30, 10, 70, 30}, {-500, 500, 10, 50}, {45, -15, 55, 35}};
    for (const Step& s : clamped) {
        mouse(DIMOFS_X, s.dx);
        mouse(DIMOFS_Y, s.dy);
        poll();
        EXPECT_EQ(m_input->getMousePosition().x, s.x);
        EXPECT_EQ(m_input->getMousePosition().y, s.y);
    }

    ASSERT_NE(d_noCheckValidMouse, nullptr);
    // With the cvar on nothing is clamped: (55 + 100, 35 - 100) = (155, -65), and a set x of -1 is
    // kept.
    d_noCheckValidMouse->setFromString("true");
    mouse(DIMOFS_X, 100);
    mouse(DIMOFS_Y, -100);
    poll();
    EXPECT_EQ(m_input->getMousePosition().x, 155);
    EXPECT_EQ(m_input->getMousePosition().y, -65);
    m_input->setMousePosition(Vector3(-1, 900, 0), true);
    EXPECT_EQ(m_input->getMousePosition().x, -1);

    // The clamp rectangle is still the mapping set above, even with checking off.
    Vector3 minimum, maximum;
    m_input->getClampRect(minimum, maximum);
    EXPECT_EQ(minimum.x, 10);
    EXPECT_EQ(maximum.y, 50);
}

TEST_F(DirectInputPolls, SensitivityAndInversionScaleTheMovement) {
    // Starts at (50, 50) within 0..1000 on both axes, with sensitivity 2.0; inversion then flips
    // the sign on both axes.
    m_input->setMouseSettings(Vector3(50, 50, 0), Vector3(0, 0, 0), Vector3(1000, 1000, 0), 2.0f);
    m_input->setInvertMouse(true);
    mouse(DIMOFS_X, 10);
    mouse(DIMOFS_Y, -5);
    const std::vector<Seen> seen = poll();
    ASSERT_EQ(seen.size(), 1u);
    // dx 10 * 2 = 20 and dy -5 * 2 = -10, each negated, then added to (50, 50) give (30, 60); only
    // the move event is sent.
    EXPECT_EQ(seen[0].delta.x, -20);
    EXPECT_EQ(seen[0].delta.y, 10);
    EXPECT_EQ(m_input->getMousePosition().x, 30);
    EXPECT_EQ(m_input->getMousePosition().y, 60);
}

TEST_F(DirectInputPolls, ALostKeyboardIsReacquiredOncePerPollAndKeepsItsKeys) {
    key(0x2A, true);
    // The press comes first, before the move.
    EXPECT_EQ(pollTypes(), (Types{{KEY_PRESSED, 0x2A}, {MOUSE_MOVED, -1}}));

    // The window loses the focus: the keyboard cannot be acquired again until it returns. Each
    // poll tries once and returns rather than retrying while the device stays lost.
    platform::setInputFocus(false);
    // While the focus is away each poll reports only the move, and the key state from before is
    // kept.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pollTypes(), (Types{{MOUSE_MOVED, -1}}));
    EXPECT_TRUE(m_input->isKeyDown(0x2A));

    platform::setInputFocus(true);
    EXPECT_EQ(pollTypes(), (Types{{MOUSE_MOVED, -1}}));  // acquired again
    // The next poll repeats the press of the still-held key, as a held key does each poll.
    EXPECT_EQ(pollTypes(), (Types{{KEY_PRESSED, 0x2A}, {MOUSE_MOVED, -1}}));
    key(0x2A, false);
    // The release after reacquiring yields a release and a click, as if the focus had never gone.
    EXPECT_EQ(pollTypes(), (Types{{KEY_RELEASED, 0x2A}, {KEY_CLICKED, 0x2A}, {MOUSE_MOVED, -1}}));
}

TEST_F(DirectInputPolls, ALostOrUnacquiredMouseIsAcquiredAgainAndKeepsItsPosition) {
    mouse(DIMOFS_X, 5);
    poll();
    EXPECT_EQ(m_input->getMousePosition().x, 105);

    platform::loseInputDevices(InputDeviceKind::Mouse);
    EXPECT_EQ(pollTypes(), (Types{{MOUSE_MOVED, -1}}));  // lost: let go
    EXPECT_EQ(pollTypes(), (Types{{MOUSE_MOVED, -1}}));  // not acquired: acquired again
    mouse(DIMOFS_X, 5);
    poll();
    // The position held at 105 across the loss, and the new movement adds 5.
    EXPECT_EQ(m_input->getMousePosition().x, 110);

    m_input->unacquire();
    EXPECT_TRUE(poll().empty()) << "an unacquired input object does not poll";
    m_input->acquire();
    mouse(DIMOFS_Y, 3);
    key(0x10, true);
    // After acquire, the queued key press and mouse movement are both delivered, the y movement to
    // 103.
    EXPECT_EQ(pollTypes(), (Types{{KEY_PRESSED, 0x10}, {MOUSE_MOVED, -1}}));
    EXPECT_EQ(m_input->getMousePosition().y, 103);
}

TEST_F(DirectInputPolls, WithoutListenersKeysAreStillTracked) {
    CDirectInput8* input = m_input.get();
    // instance() is the object made in SetUp, so creating the devices again replaces the fixture's
    // listeners with none.
    ASSERT_EQ(CDirectInput8::instance(), input);
    ASSERT_EQ(input->createKeyboard(nullptr, nullptr), DI_OK);
    ASSERT_EQ(input->createMouse(nullptr, 300, nullptr), DI_OK);
    input->acquire();
    key(0x1D, true);
    press(0);
    // No listener means nothing reaches m_seen, yet the key and its control modifier are tracked.
    EXPECT_TRUE(poll().empty());
    EXPECT_TRUE(input->isKeyDown(0x1D));
    EXPECT_EQ(input->getModifiers(), MODIFIER_CONTROL);
    key(0x1D, false);
    poll();
    EXPECT_FALSE(input->isAnyKeyDown());
}

TEST(InputEvents, TextForms) {
    KeyEvent key;
    // A KeyEvent's text names the type and the scan code.
    key.type = KEY_CLICKED;
    key.scanCode = 28;
    EXPECT_EQ(key.toString(), "KEY_CLICKED, key = 28");
    MouseEvent mouse;
    // A wheel event's text is "MOUSE_MOVED", and type numbers with no name, 499 and 0 here, give
    // "unknown type".
    const std::pair<int, const char*> cases[] = {
        {MOUSE_PRESSED, "MOUSE_PRESSED"}, {MOUSE_MOVED, "MOUSE_MOVED"},     {MOUSE_WHEEL, "MOUSE_MOVED"},
        {MOUSE_DRAGGED, "MOUSE_DRAGGED"}, {MOUSE_DRAGDROPPED, "MOUSE_DRAGDROPPED"},
        {KEY_FOCUSOUT, "KEY_FOCUSOUT"},   {499, "unknown type"},           {0, "unknown type"},
    };
    for (const auto& [type, name] : cases) {
        mouse.type = type;
        EXPECT_EQ(mouse.toString(), name);
    }
}

TEST(InputObject, CreatingDevicesNeedsTheInterface) {
    // A fresh object with no createInterface call: both device creations fail.
    CDirectInput8 input;
    EXPECT_NE(input.createKeyboard(nullptr, nullptr), DI_OK);
    EXPECT_NE(input.createMouse(nullptr, 300, nullptr), DI_OK);
    input.update();  // nothing created: nothing polled
    // Codes outside 0..255, -1 and 256 here, report not down.
    EXPECT_FALSE(input.isKeyDown(-1));
    EXPECT_FALSE(input.isKeyDown(256));
}

}  // namespace
