// One busy frame's poll, and the cost of an SDL event on its way into a ring.
#include <benchmark/benchmark.h>

#include "input/direct_input.h"
#include "platform/input/dinput.h"

namespace {

using platform::InputDeviceKind;

// A busy frame's poll: 16 keys change (pressed in one frame, released in the next) and the mouse
// moves 48 times around one button change; every record is taken in the poll.
void BM_PollOfABusyFrame(benchmark::State& state) {
    CDirectInput8 input;
    input.createInterface(nullptr);
    int events = 0;
    input.createKeyboard(nullptr, [&](KeyEvent*) { ++events; });
    input.createMouse(nullptr, 300, [&](MouseEvent*) { ++events; });
    input.acquire();
    bool down = true;
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) platform::injectInputRecord(InputDeviceKind::Keyboard, 0x10 + i, down ? 0x80 : 0);
        for (int i = 0; i < 48; ++i)
            platform::injectInputRecord(InputDeviceKind::Mouse, i % 3 == 2 ? DIMOFS_Z : (i % 2 ? DIMOFS_Y : DIMOFS_X), 3);
        platform::injectInputRecord(InputDeviceKind::Mouse, DIMOFS_BUTTON0, down ? 0x80 : 0);
        input.update();
        down = !down;
    }
    benchmark::DoNotOptimize(events);
    state.SetItemsProcessed(state.iterations() * 65);
}
BENCHMARK(BM_PollOfABusyFrame);

// Pushing an SDL event runs the layer's watch, which translates and stores the record.
void BM_SdlKeyEventIntoRing(benchmark::State& state) {
    void* out = nullptr;
    DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr);
    auto* di = static_cast<IDirectInput8*>(out);
    IDirectInputDevice8* keyboard = nullptr;
    di->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr);
    keyboard->SetDataFormat(&c_dfDIKeyboard);
    keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    DIPROPDWORD p{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 16};
    keyboard->SetProperty(DIPROP_BUFFERSIZE, &p.diph);
    keyboard->Acquire();
    constexpr int kScancodeA = 4;  // SDL_SCANCODE_A
    DIDEVICEOBJECTDATA data[16];
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) {
            if (!platform::pushKeyEvent(kScancodeA, true)) {
                state.SkipWithError("SDL's event queue refused a key event");
                return;
            }
        }
        DWORD count = 16;
        keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0);
        platform::flushInputEvents();
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * 16);
    keyboard->Release();
    di->Release();
}
BENCHMARK(BM_SdlKeyEventIntoRing);

}  // namespace
