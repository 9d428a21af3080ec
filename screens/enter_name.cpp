#include "screens/enter_name.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <string>

#include "app/drawable_host.h"
#include "app/game_layers.h"
#include "app/profiles.h"
#include "core/string_utils.h"
#include "core/timer.h"
#include "flash/api/text_fields.h"
#include "input/input_event.h"
#include "input/keyboard_layout.h"
#include "screens/screen_wiring.h"

namespace {

const screens::ScreenMovie kScreenMovie{EnterName::kMovie, "EnterName::init", screens::kLoopForever,
                                        screens::kPlaying};
constexpr const char* kOkButton = "en_btn_ok";
constexpr const char* kCancelButton = "en_btn_cancel";
constexpr const char* kEditField = "edit_name";
constexpr const char* kCommandButtons = "command_buttons";
constexpr int kNoCancelFrame = 0;
constexpr int kCancelFrame = 1;
// The edit field draws its text from the top (text mode 1).
constexpr int kFieldTextMode = 1;

// Made after the profile chooser, deleted after the heads-up panel.
constexpr app::StartupPlace kMadeAt{app::kStepScreens, 70};
constexpr app::ShutdownPlace kDeletedAt{app::kShutdownScreens, 50};
const app::PartRegistration kRegistration(kMadeAt, &screens::createScreen<EnterName>, kDeletedAt, "EnterName",
                                          &screens::destroyScreen<EnterName>);

// Typing state of the screen (one screen, one keyboard): the stopwatch made on first use, the
// keys seen going down and not yet up, the last of them (the one that repeats) and whether it
// repeats. A key is known by its scan code: a key still held is pressed again every frame, and
// only a key that was up before types at once, so quick typing where one key goes down before
// the last comes up loses no letter and doubles none.
struct Typing {
    static constexpr int kNoKey = -1;
    std::unique_ptr<CTimer> stopwatch;
    std::bitset<256> down;
    int heldKey = kNoKey;
    bool repeating = false;
    // The application's count of modal panel changes at the last key.
    unsigned panelChanges = 0;

    CTimer& clock() {
        if (!stopwatch) stopwatch = std::make_unique<CTimer>();
        return *stopwatch;
    }
    void reset() {
        down.reset();
        heldKey = kNoKey;
        repeating = false;
    }
};
Typing g_typing;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t characterCount(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !isContinuationByte(c); }));
}

bool hasProfiles() {
    Profiles* profiles = Profiles::instance();
    return profiles && !profiles->names.empty();
}

bool profileActive() {
    Profiles* profiles = Profiles::instance();
    return profiles && !profiles->name.empty();
}

}  // namespace

EnterName::EnterName(DrawableHost* host) : BaseRender(host), m_engine(host ? host->player() : nullptr) {
    screens::registerScreen(app::Screen::EnterName, this);
    init();
}

EnterName::~EnterName() { screens::unregisterScreen(app::Screen::EnterName, this); }

void EnterName::init() {
    flash::root* root = screens::loadScreenMovie(m_engine, *this, kScreenMovie);
    if (!root) return;
    if (flash::character* ok = flash::find_descendant(root, kOkButton))
        ok->set_event_callback(&screens::forwardEvent<EnterName>);
    m_editField = flash::cast_to<flash::edit_text_character>(flash::find_descendant(root, kEditField));
    flash::edit_text_character* field = m_editField.get_ptr();
    if (!field) return;
    // One line that takes focus and keys, shown as typed.
    if (flash::edit_text_character_def* def = field->get_definition()) {
        def->set_readonly(false);
        def->set_multiline(false);
        def->set_password(false);
        // The field counts its limits in bytes; the screen keeps the name to ten characters.
        def->set_max_length(0);
    }
    field->set_vertical_alignment(kFieldTextMode);
    field->set_max_chars(0);
    // Characters go in through the screen, which counts them as characters and never splits one;
    // the field still takes its editing keys.
    field->set_typing_locked(true);
}

void EnterName::focusField() {
    if (flash::edit_text_character* field = m_editField.get_ptr())
        field->on_event(flash::event_id(flash::event_id::SETFOCUS));
}

void EnterName::show(BackAction back) {
    // Without its movie the entry could never be closed again: it does not take the game.
    if (!getRoot()) return;
    m_back = std::move(back);
    // Keys held while the entry was away say nothing about what is typed now.
    g_typing.reset();
    if (flash::edit_text_character* field = m_editField.get_ptr()) {
        field->set_text("");
        field->set_cursor(0);
    }
    setVisible(true);
    if (DrawableHost* drawables = host()) drawables->setActivePanel(this);
    if (m_engine) m_engine->set_root(getRoot());
    focusField();
    flash::root* root = getRoot();
    if (flash::character* buttons = flash::find_descendant(root, kCommandButtons)) {
        const bool any = hasProfiles() || m_back;
        buttons->goto_frame(any ? kCancelFrame : kNoCancelFrame);
        if (flash::character* cancel = flash::find_descendant(root, kCancelButton))
            cancel->set_event_callback(any ? &screens::forwardEvent<EnterName> : nullptr);
    }
}

void EnterName::render(float dt) {
    BaseRender::render(dt);
    if (isVisible()) focusField();
}

void EnterName::onEvent(flash::character* ch, int eventCode) {
    if (eventCode != flash::HOST_EVENT_PRESS || !ch) return;
    const flash::bx_string& name = ch->get_name();
    if (name == kOkButton) {
        accept();
    } else if (name == kCancelButton) {
        cancel();
    }
}

void EnterName::cancel() {
    if (m_back) {
        const BackAction back = std::move(m_back);
        m_back = nullptr;
        hide();
        back();
        return;
    }
    // No way back while no profile is active: the game would run with nothing to save into.
    if (profileActive()) hide();
}

void EnterName::accept() {
    flash::edit_text_character* field = m_editField.get_ptr();
    Profiles* profiles = Profiles::instance();
    if (!field || !profiles || field->get_text().length() == 0) return;
    // A profile that was not made (a taken name, a file that cannot be written) was told by the
    // profiles; the entry stays for another try.
    if (profiles->createProfile(field->get_text().c_str())) {
        m_back = nullptr;
        hide();
    }
}

bool EnterName::onInput(KeyEvent* event) {
    if (!event) return true;
    // Since another panel held the input (a message box over the entry), the keys seen held say
    // nothing: the rest of their presses went nowhere.
    if (DrawableHost* drawables = host()) {
        const unsigned changes = drawables->activePanelChanges();
        if (changes != g_typing.panelChanges) {
            g_typing.reset();
            g_typing.panelChanges = changes;
        }
    }
    CTimer& clock = g_typing.clock();
    switch (event->type) {
        case KEY_CLICKED:
            if (event->modifiers == 0 && (event->scanCode == kEnterScanCode || event->scanCode == kPadEnterScanCode))
                accept();
            return true;
        case KEY_PRESSED: {
            char16_t code = event->character;
            if (code >= kNoKeyChar) code = KeyTables::getChar(event->scanCode, (event->modifiers & MODIFIER_SHIFT) != 0);
            bool editingKey = false;
            if (code >= kNoKeyChar) {
                // Keys without a character that edit the text: backspace, delete, home, end, arrows.
                code = static_cast<char16_t>(scanCodeToVirtualKey(event->scanCode, true));
                editingKey = code != 0;
            }
            // Keys that type nothing (shift, function keys) neither type nor stop a repeat.
            if (!code) return true;
            const int key = event->scanCode & 0xFF;
            if (g_typing.down.test(key)) {
                // Still held: only the last key pressed repeats, after its delay.
                if (key != g_typing.heldKey) return true;
                const uint32_t elapsed = clock.getElapsedMs();
                if (elapsed < kRepeatMs) return true;
                if (!g_typing.repeating) {
                    if (elapsed <= kRepeatDelayMs) return true;
                    g_typing.repeating = true;
                }
            } else {
                g_typing.down.set(key);
                g_typing.heldKey = key;
                g_typing.repeating = false;
            }
            type(code, editingKey);
            clock.restart();
            return true;
        }
        case KEY_RELEASED: {
            const int key = event->scanCode & 0xFF;
            g_typing.down.reset(key);
            if (key == g_typing.heldKey) {
                g_typing.heldKey = Typing::kNoKey;
                g_typing.repeating = false;
            }
            return true;
        }
        default: clock.restart(); return true;
    }
}

void EnterName::type(char16_t code, bool editingKey) {
    flash::edit_text_character* field = m_editField.get_ptr();
    flash::root* root = getRoot();
    if (!field || !root) return;
    if (editingKey) {
        root->notify_key_event(m_engine, code, true);
        return;
    }
    // A lone half of a surrogate pair is no character.
    if (code >= 0xD800 && code <= 0xDFFF) return;
    std::string text = field->get_text().c_str();
    if (characterCount(text) >= kMaxNameCharacters) return;
    size_t at = static_cast<size_t>(std::clamp(field->get_cursor(), 0, static_cast<int>(text.size())));
    while (at > 0 && at < text.size() && isContinuationByte(text[at])) --at;
    const std::string typed = wstringToUtf8(std::u16string(1, code));
    text.insert(at, typed);
    field->set_text(text.c_str());
    field->set_cursor(static_cast<int>(at + typed.size()));
}
