/*
 * Drives a DirectInput 8 interface built on SDL and checks the buffered records it hands out.
 * Tests push SDL events or call platform hooks such as injectInputRecord and pushKeyEvent, then
 * read the per-device rings through GetDeviceData and compare offset, data and time stamp. The
 * fixture swaps in a fake clock and a log sink through global setters and resets them on both
 * ends, so s_now and s_warnings are shared by every test. Devices must get a data format before
 * Acquire, and focus or device loss moves a device to not acquired until Acquire succeeds again.
 */
#include "platform/input/dinput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input_clock.h"
#include "platform/log_sink.h"

namespace {

// Time stamps in the records come from this value, so tests set it to predict dwTimeStamp.
uint32_t s_now = 1000;
uint32_t fakeClock() { return s_now; }

std::vector<std::string> s_warnings;
// Keeps only warnings, which the full-ring test counts.
void captureLog(const char* level, const std::string& text) {
    if (std::string(level) == "WARNING") s_warnings.push_back(text);
}

// An ASSERT in a void helper ends only the helper, not the calling test. SDL_PushEvent returns a
// negative value on failure.
void push(SDL_Event event) { ASSERT_GE(SDL_PushEvent(&event), 0) << SDL_GetError(); }

void pushKey(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // A repeated key-down is pushed with this flag so the keyboard test can check it is dropped.
    e.key.repeat = repeat;
    e.key.keysym.scancode = code;
    push(e);
}

void pushMotion(int x, int y, int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x, e.motion.y = y, e.motion.xrel = xrel, e.motion.yrel = yrel;
    push(e);
}

void pushButton(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    push(e);
}

void pushWheel(int y, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    push(e);
}

void pushFocus(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    push(e);
}

// Leaves out dwSequence so records compare by offset, data and time alone; tests collect sequences
// separately.
struct Record {
    DWORD offset, data, time;
    bool operator==(const Record&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Record& r) {
    // Prints data as signed so a negative delta such as -3 reads as -3, not as a large DWORD.
    return os << "{" << r.offset << ", " << static_cast<int32_t>(r.data) << ", " << r.time << "}";
}

class DirectInputDevices : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the shared clock and warnings, since any earlier test may have moved them.
        s_now = 1000;
        s_warnings.clear();
        platform::setInputClock(&fakeClock);
        platform::setLogSink(&captureLog);
        void* out = nullptr;
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr), DI_OK);
        m_di = static_cast<IDirectInput8*>(out);
        // The keyboard is foreground with 16 records and the mouse background with 64; the
        // overflow test and its warning texts rely on these sizes.
        m_keyboard = makeDevice(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, 16);
        m_mouse = makeDevice(GUID_SysMouse, c_dfDIMouse2, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, 64);
    }
    void TearDown() override {
        // A focus loss takes effect as soon as it is pushed, as inputHasFocus shows without any
        // read, so pushing a gain restores focus for the next test. Flushing then drops every
        // queued event.
        pushFocus(true);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Devices are released before the interface that created them.
        if (m_keyboard) m_keyboard->Release();
        if (m_mouse) m_mouse->Release();
        if (m_di) m_di->Release();
        platform::setInputClock(nullptr);
        platform::setLogSink(nullptr);
    }

    // Steps run in the order the interface needs: format before Acquire, and the buffer size set
    // while the device is not yet acquired. DIPH_DEVICE with object 0 applies the size to the
    // whole device.
    IDirectInputDevice8* makeDevice(const GUID& guid, const DIDATAFORMAT& format, DWORD level, DWORD size) {
        IDirectInputDevice8* device = nullptr;
        EXPECT_EQ(m_di->CreateDevice(guid, &device, nullptr), DI_OK);
        EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(nullptr, level), DI_OK);
        DIPROPDWORD p{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, size};
        EXPECT_EQ(device->SetProperty(DIPROP_BUFFERSIZE, &p.diph), DI_OK);
        EXPECT_EQ(device->Acquire(), DI_OK);
        return device;
    }

    // count goes in as the space available and comes back as the number of records written. Flag 0
    // takes the records out of the ring, so a second read sees only newer ones.
    static std::vector<Record> read(IDirectInputDevice8* device, DWORD max = 1000,
                                    std::vector<DWORD>* sequences = nullptr) {
        std::vector<DIDEVICEOBJECTDATA> data(max);
        DWORD count = max;
        EXPECT_EQ(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data.data(), &count, 0), DI_OK);
        std::vector<Record> out;
        for (DWORD i = 0; i < count; ++i) {
            out.push_back({data[i].dwOfs, data[i].dwData, data[i].dwTimeStamp});
            if (sequences) sequences->push_back(data[i].dwSequence);
        }
        return out;
    }

    IDirectInput8* m_di = nullptr;
    IDirectInputDevice8* m_keyboard = nullptr;
    IDirectInputDevice8* m_mouse = nullptr;
};

TEST_F(DirectInputDevices, KeysBecomeRecordsWithTheirCodesAndClockTimes) {
    pushKey(SDL_SCANCODE_A, true);
    // The repeat and the F24 press add nothing, so A press, A release, right Ctrl and Print Screen
    // give four records. The press keeps time 1000 and the rest take 1010.
    pushKey(SDL_SCANCODE_A, true, /*repeat*/ true);  // dropped
    s_now = 1010;
    pushKey(SDL_SCANCODE_A, false);
    pushKey(SDL_SCANCODE_RCTRL, true);
    pushKey(SDL_SCANCODE_F24, true);  // no DirectInput code: dropped
    pushKey(SDL_SCANCODE_PRINTSCREEN, true);

    std::vector<DWORD> sequences;
    const std::vector<Record> expected = {
        {0x1E, 0x80, 1000}, {0x1E, 0, 1010}, {0x9D, 0x80, 1010}, {0xB7, 0x80, 1010}};
    EXPECT_EQ(read(m_keyboard, 100, &sequences), expected);
    // Sequence numbers rise strictly from record to record on the keyboard.
    for (size_t i = 1; i < sequences.size(); ++i) EXPECT_GT(sequences[i], sequences[i - 1]);
    EXPECT_TRUE(read(m_mouse).empty());
}

TEST_F(DirectInputDevices, PushedKeyEventsReachTheRingsAndFlushingEmptiesTheQueue) {
    // pushKeyEvent reaches the rings at once while its SDL events stay queued, which is why
    // flushInputEvents is needed to empty the queue.
    ASSERT_TRUE(platform::pushKeyEvent(SDL_SCANCODE_A, true));
    ASSERT_TRUE(platform::pushKeyEvent(SDL_SCANCODE_A, false));
    const std::vector<Record> expected = {{0x1E, 0x80, 1000}, {0x1E, 0, 1000}};
    EXPECT_EQ(read(m_keyboard), expected);
    EXPECT_TRUE(SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));
    platform::flushInputEvents();
    EXPECT_FALSE(SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));
}

TEST_F(DirectInputDevices, MouseMotionButtonsAndWheelBecomeRecords) {
    // A button between two movements keeps them apart (movement in a row is summed, below).
    pushMotion(10, 10, 5, -3);
    pushButton(SDL_BUTTON_LEFT, true);
    pushMotion(10, 12, 0, 2);
    // One wheel step becomes 120 units, -2 becomes -240, and a flipped step reverses its sign,
    // giving -120.
    pushWheel(1);
    pushButton(SDL_BUTTON_RIGHT, true);
    pushWheel(-2);
    pushButton(SDL_BUTTON_MIDDLE, true);
    pushWheel(1, /*flipped*/ true);
    // Left, right, middle, X1 and X2 map to buttons 0 to 4, so SDL's middle button is
    // DirectInput's third.
    for (Uint8 b : {SDL_BUTTON_X1, SDL_BUTTON_X2}) pushButton(b, true);
    pushButton(SDL_BUTTON_RIGHT, false);

    std::vector<DWORD> sequences;
    const std::vector<Record> expected = {
        {DIMOFS_X, 5, 1000},
        {DIMOFS_Y, static_cast<DWORD>(-3), 1000},
        {DIMOFS_BUTTON0, 0x80, 1000},
        {DIMOFS_Y, 2, 1000},
        {DIMOFS_Z, 120, 1000},
        {DIMOFS_BUTTON0 + 1, 0x80, 1000},
        {DIMOFS_Z, static_cast<DWORD>(-240), 1000},
        {DIMOFS_BUTTON0 + 2, 0x80, 1000},
        {DIMOFS_Z, static_cast<DWORD>(-120), 1000},
        {DIMOFS_BUTTON0 + 3, 0x80, 1000},
        {DIMOFS_BUTTON0 + 4, 0x80, 1000},
        {DIMOFS_BUTTON0 + 1, 0, 1000},
    };
    EXPECT_EQ(read(m_mouse, 100, &sequences), expected);
    // The motion of 5 and -3 gives an X and a Y record under one sequence number; the later motion
    // with no x part gives only a Y record.
    EXPECT_EQ(sequences[0], sequences[1]) << "both axes of one motion share a sequence number";
    EXPECT_TRUE(read(m_keyboard).empty());
}

TEST_F(DirectInputDevices, MovementBetweenTwoButtonRecordsIsOneSumPerAxisSoItNeverPushesAClickOut) {
    // Far more motion than the 64 records hold, at a frame rate that reads them once.
    for (int i = 0; i < 5000; ++i) pushMotion(0, 0, 1, -1);
    pushButton(SDL_BUTTON_LEFT, true);
    for (int i = 0; i < 5000; ++i) pushMotion(0, 0, 2, 0);
    // Wheel steps are summed too: three steps of 120 give one record of 360.
    for (int i = 0; i < 3; ++i) pushWheel(1);
    pushButton(SDL_BUTTON_LEFT, false);
    // A sum stops at the ends of a 32-bit delta.
    platform::injectInputRecord(platform::InputDeviceKind::Mouse, DIMOFS_Y, static_cast<DWORD>(INT32_MIN));
    // INT32_MIN plus -5 would go past the lowest 32-bit value, so the sum stays at INT32_MIN and
    // the -5 is absorbed.
    platform::injectInputRecord(platform::InputDeviceKind::Mouse, DIMOFS_Y, static_cast<DWORD>(-5));
    const std::vector<Record> expected = {
        {DIMOFS_X, 5000, 1000},
        {DIMOFS_Y, static_cast<DWORD>(-5000), 1000},
        {DIMOFS_BUTTON0, 0x80, 1000},
        {DIMOFS_X, 10000, 1000},
        {DIMOFS_Z, 360, 1000},
        {DIMOFS_BUTTON0, 0, 1000},
        {DIMOFS_Y, static_cast<DWORD>(INT32_MIN), 1000},
    };
    EXPECT_EQ(read(m_mouse), expected);
    // gtest streams the message only when the check fails, when the vector holds a warning to
    // show.
    EXPECT_TRUE(s_warnings.empty()) << s_warnings.front();
    // Keys are never summed: each record is a press or a release.
    for (int i = 0; i < 3; ++i) platform::injectInputRecord(platform::InputDeviceKind::Keyboard, DIMOFS_X, 0x80);
    EXPECT_EQ(read(m_keyboard).size(), 3u);
}

TEST_F(DirectInputDevices, FullRingsKeepTheirSizeTheOldestRecordsAndLogOnce) {
    // Even i presses and odd i releases, so 20 key records overflow a 16-record ring. The kept
    // first and last are press 0 and release 15.
    for (int i = 0; i < 20; ++i) pushKey(SDL_SCANCODE_1, i % 2 == 0);
    // Button records: movement would be summed into one.
    for (int i = 0; i < 70; ++i) platform::injectInputRecord(platform::InputDeviceKind::Mouse, DIMOFS_BUTTON0 + 3, i);

    const std::vector<Record> keys = read(m_keyboard);
    ASSERT_EQ(keys.size(), 16u);
    EXPECT_EQ(keys.front(), (Record{0x02, 0x80, 1000}));
    EXPECT_EQ(keys.back(), (Record{0x02, 0, 1000}));
    const std::vector<Record> moves = read(m_mouse);
    ASSERT_EQ(moves.size(), 64u);
    EXPECT_EQ(moves.back().data, 63u);

    // Overflowing again adds no warning: each device logs a full ring once.
    for (int i = 0; i < 20; ++i) pushKey(SDL_SCANCODE_2, true);  // overflows again
    ASSERT_EQ(s_warnings.size(), 2u);
    EXPECT_NE(s_warnings[0].find("keyboard buffer of 16 records is full"), std::string::npos) << s_warnings[0];
    EXPECT_NE(s_warnings[1].find("mouse buffer of 64 records is full"), std::string::npos) << s_warnings[1];
}

TEST_F(DirectInputDevices, ReadsTakeAtMostTheAskedCountOldestFirst) {
    constexpr DWORD kButton3 = DIMOFS_BUTTON0 + 3;
    // The fourth argument sets the time stamp, 7 here.
    for (DWORD i = 1; i <= 5; ++i) platform::injectInputRecord(platform::InputDeviceKind::Mouse, kButton3, i, 7);
    EXPECT_EQ(read(m_mouse, 2), (std::vector<Record>{{kButton3, 1, 7}, {kButton3, 2, 7}}));
    EXPECT_EQ(read(m_mouse, 50).size(), 3u);
    EXPECT_TRUE(read(m_mouse).empty());
}

TEST_F(DirectInputDevices, ACursorWarpGivesNoMovement) {
    // The first motion lands on the warp target and is the warp's own, so only the later motion's
    // 10 is recorded.
    platform::setCursorPos(300, 200);
    pushMotion(300, 200, 40, 25);  // the warp's own motion
    pushMotion(310, 200, 10, 0);
    EXPECT_EQ(read(m_mouse), (std::vector<Record>{{DIMOFS_X, 10, 1000}}));

    // A warp whose motion never came does not swallow a later real one.
    platform::setCursorPos(50, 50);
    // The clock moves 300 ahead first; the motion is then kept though it lands on the warp target,
    // with the later time stamp.
    s_now += 300;
    pushMotion(50, 50, 3, 0);
    EXPECT_EQ(read(m_mouse), (std::vector<Record>{{DIMOFS_X, 3, s_now}}));
}

TEST_F(DirectInputDevices, UnacquiredDevicesTakeNothingAndStartEmpty) {
    pushKey(SDL_SCANCODE_B, true);
    ASSERT_EQ(m_keyboard->Unacquire(), DI_OK);
    DWORD count = 16;
    DIDEVICEOBJECTDATA data[16];
    // An unacquired device returns DIERR_NOTACQUIRED and sets count to 0.
    EXPECT_EQ(m_keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DIERR_NOTACQUIRED);
    EXPECT_EQ(count, 0u);
    // injectInputRecord returns 0 here and 1 after Acquire. The B press from before Unacquire is
    // gone on Acquire, so the ring starts empty.
    EXPECT_EQ(platform::injectInputRecord(platform::InputDeviceKind::Keyboard, 0x30, 0x80), 0);
    ASSERT_EQ(m_keyboard->Acquire(), DI_OK);
    EXPECT_TRUE(read(m_keyboard).empty());
    EXPECT_EQ(platform::injectInputRecord(platform::InputDeviceKind::Keyboard, 0x30, 0x80), 1);
    EXPECT_EQ(read(m_keyboard).size(), 1u);
}

TEST_F(DirectInputDevices, LosingTheFocusLosesTheKeyboardUntilTheFocusReturns) {
    pushKey(SDL_SCANCODE_C, true);
    pushFocus(false);
    EXPECT_FALSE(platform::inputHasFocus());
    DWORD count = 16;
    DIDEVICEOBJECTDATA data[16];
    // The first read after losing focus reports DIERR_INPUTLOST, and later reads report
    // DIERR_NOTACQUIRED. Acquire keeps failing until focus comes back.
    EXPECT_EQ(m_keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DIERR_INPUTLOST);
    count = 16;
    EXPECT_EQ(m_keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DIERR_NOTACQUIRED);
    EXPECT_EQ(m_keyboard->Acquire(), DIERR_INPUTLOST);

    // The background mouse keeps working.
    pushMotion(1, 1, 1, 0);
    EXPECT_EQ(read(m_mouse).size(), 1u);

    pushFocus(true);
    EXPECT_EQ(m_keyboard->Acquire(), DI_OK);
    // The C press from before the focus loss does not survive.
    EXPECT_TRUE(read(m_keyboard).empty());
}

TEST_F(DirectInputDevices, ALostDeviceReportsItOnceThenNeedsAcquiring) {
    platform::injectInputRecord(platform::InputDeviceKind::Mouse, DIMOFS_X, 1);
    platform::loseInputDevices(platform::InputDeviceKind::Mouse);
    DWORD count = 50;
    DIDEVICEOBJECTDATA data[50];
    // Losing the device drops the pending X record too, as the empty read after Acquire shows.
    EXPECT_EQ(m_mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DIERR_INPUTLOST);
    count = 50;
    EXPECT_EQ(m_mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DIERR_NOTACQUIRED);
    EXPECT_EQ(m_mouse->Acquire(), DI_OK);
    EXPECT_TRUE(read(m_mouse).empty());
}

TEST_F(DirectInputDevices, BadArgumentsAreRefused) {
    void* out = nullptr;
    // Version 0x0700 and a device GUID given as the interface id are both refused, and out stays
    // null.
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &out, nullptr), DIERR_INVALIDPARAM);
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, GUID_SysMouse, &out, nullptr), DIERR_INVALIDPARAM);
    EXPECT_EQ(out, nullptr);
    IDirectInputDevice8* device = nullptr;
    EXPECT_EQ(m_di->CreateDevice(IID_IDirectInput8A, &device, nullptr), DIERR_INVALIDPARAM);
    EXPECT_EQ(m_di->CreateDevice(GUID_SysMouse, nullptr, nullptr), DIERR_INVALIDPARAM);

    ASSERT_EQ(m_di->CreateDevice(GUID_SysKeyboard, &device, nullptr), DI_OK);
    EXPECT_EQ(device->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
    EXPECT_EQ(device->SetDataFormat(&c_dfDIMouse2), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->SetDataFormat(nullptr), DIERR_INVALIDPARAM);
    // Foreground and background together are refused, and so is a level naming neither.
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, DISCL_FOREGROUND | DISCL_BACKGROUND), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE), DIERR_INVALIDPARAM);
    // A buffer larger than kMaxInputBufferSize is refused. Then 4 is refused because the header's
    // dwSize covers only the header, not a DIPROPDWORD.
    DIPROPDWORD p{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, kMaxInputBufferSize + 1};
    EXPECT_EQ(device->SetProperty(DIPROP_BUFFERSIZE, &p.diph), DIERR_INVALIDPARAM);
    p.dwData = 4;
    p.diph.dwSize = sizeof(DIPROPHEADER);
    EXPECT_EQ(device->SetProperty(DIPROP_BUFFERSIZE, &p.diph), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->SetProperty(DIPROP_BUFFERSIZE, nullptr), DIERR_INVALIDPARAM);
    DWORD count = 1;
    DIDEVICEOBJECTDATA data[1];
    // A record size other than sizeof(DIDEVICEOBJECTDATA) is refused, and so is a null count.
    EXPECT_EQ(device->GetDeviceData(20 + sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, nullptr, 0), DIERR_INVALIDPARAM);
    device->Release();
}

}  // namespace
