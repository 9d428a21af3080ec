// The console's keys: editing the input line, the history, scrolling, completion and the panel.
#include "core/string_utils.h"
#include "input/clipboard.h"
#include "input/input_event.h"
#include "platform/input/clipboard.h"
#include "platform/input/scan_codes.h"
#include "screens/console.h"

namespace {

// DirectInput scan codes of the keys the console uses.
enum ConsoleKey : int {
    kKeyBackspace = 14,
    kKeyTab = 15,
    kKeyEnter = 28,
    kKeyGrave = 41,
    kKeyPadEnter = 156,
    kKeyHome = 199,
    kKeyUp = 200,
    kKeyPageUp = 201,
    kKeyLeft = 203,
    kKeyRight = 205,
    kKeyEnd = 207,
    kKeyDown = 208,
    kKeyPageDown = 209,
    kKeyInsert = 210,
    kKeyDelete = 211,
};

// Ctrl+Home and Ctrl+End scroll this far: to the output's first or last lines.
constexpr int kScrollToEnd = 100000;

// A key's character as it goes into the line; control characters have no place in it.
bool isTypedCharacter(char16_t character) { return character >= 0x20 && character != 0x7F && character != kNoKeyChar; }

}  // namespace

// Only clicked and pressed events are handled. Any other type, or no event, returns false so the
// key goes on.
bool Console::onInput(KeyEvent* event) {
    if (!event || (event->type != KEY_CLICKED && event->type != KEY_PRESSED)) return false;
    return handleKey(event->scanCode, event->modifiers, event->character);
}

// Returns true when the console used the key. Cases that break fall through to the input redraw at
// the end; cases that return skip it, because they leave the line unchanged or redraw it
// themselves.
bool Console::handleKey(int scanCode, int modifiers, char16_t character) {
    const bool ctrl = (modifiers & MODIFIER_CONTROL) != 0;
    const bool shift = (modifiers & MODIFIER_SHIFT) != 0;
    // Page keys move by the panel's shown entries while the panel is open, and otherwise by the
    // output's shown lines.
    const int page = m_panelShown ? ConsolePanelWindow::kShownEntries : kShownLines;
    switch (scanCode) {
        // Escape closes only the panel; the console stays shown.
        case platform::DIK_ESCAPE: hidePanel(); return true;
        case kKeyBackspace: m_input.backspace(); break;
        case kKeyTab: complete(); return true;
        case kKeyEnter:
        case kKeyPadEnter:
            // With the panel open, Enter copies the selected completion or history entry into the
            // line without running it. A selection outside the list, as with an empty history,
            // leaves the line unchanged.
            if (m_panelShown) {
                const std::vector<std::string>& list = panelList();
                const int selected = m_panelMode == PanelMode::Completions ? m_selection : m_history.index();
                if (selected >= 0 && selected < static_cast<int>(list.size())) m_input.set(list[static_cast<size_t>(selected)]);
                hidePanel();
            } else {
                const std::string line = m_input.text();
                // The line is taken and cleared before it runs, because runLine may put a
                // variable's name and value into the input, and a later clear would wipe that.
                m_input.clear();
                redrawInput();
                runLine(line);
                return true;
            }
            break;
        // The application's own handling of the key hides the console.
        case kKeyGrave: return false;
        case kKeyHome:
            m_input.home();
            // With Ctrl, scroll clamps the huge step, so the output goes to its first or last
            // lines. With the panel open, the selection goes to its first or last entry instead.
            if (ctrl) scroll(-kScrollToEnd);
            break;
        case kKeyEnd:
            m_input.end();
            if (ctrl) scroll(kScrollToEnd);
            break;
        case kKeyUp:
            if (m_panelShown) {
                scroll(-1);
            } else if (!m_history.empty()) {
                // Up steps back and stops at the oldest entry. With 3 entries and the index at 3
                // after a load, Up shows entry 2, then 1, then 0, and stays there.
                m_history.setIndex(std::max(0, m_history.index() - 1));
                m_input.set(m_history.entries()[static_cast<size_t>(m_history.index())]);
            }
            break;
        case kKeyDown:
            // An open panel takes Down first; otherwise Ctrl+Down opens the history panel.
            if (m_panelShown) {
                scroll(1);
            } else if (ctrl) {
                showPanel(PanelMode::History);
            } else if (!m_history.empty()) {
                const int last = static_cast<int>(m_history.size()) - 1;
                // Down stops at the newest entry and never returns to an empty line.
                m_history.setIndex(std::min(last, m_history.index() + 1));
                m_input.set(m_history.entries()[static_cast<size_t>(m_history.index())]);
            }
            break;
        case kKeyPageUp: scroll(-page); return true;
        case kKeyPageDown: scroll(page); return true;
        case kKeyLeft: m_input.left(); break;
        case kKeyRight: m_input.right(); break;
        case kKeyInsert:
            // Only Shift+Insert pastes; a plain Insert is used but changes nothing.
            if (shift) {
                std::string clipboard;
                // The clipboard's text is Windows-1252; the line is UTF-8.
                if (Clipboard::getText(clipboard)) m_input.insert(platform::cp1252ToUtf8(clipboard), false);
            }
            break;
        case kKeyDelete:
            // Ctrl+Delete empties the whole line.
            if (ctrl)
                m_input.clear();
            else
                m_input.deleteForward();
            break;
        default:
            // Keys that type no character, including control characters, are not used. A typed
            // character goes in as UTF-8 at the cursor.
            if (!isTypedCharacter(character)) return false;
            m_input.insert(wstringToUtf8(std::u16string(1, character)), true);
            break;
    }
    redrawInput();
    return true;
}
