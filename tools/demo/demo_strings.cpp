// The demo's string table: every text its screens, levels and scripts ask for.
#include "tools/demo/demo_layout.h"

namespace demo {

// Builds the table in two parts: a fixed list of message, loading-caption, item and control texts,
// then keys made from levels(), so a level's task and dialog lines need no entry in the fixed
// list.
std::vector<std::pair<std::string, std::string>> strings() {
    std::vector<std::pair<std::string, std::string>> out = {
        {"ids_overclick", "Too many wrong clicks! Take your time."},
        {"ids_changename", "That name is taken. Choose another one."},
        {"ids_maxprofile", "There can be at most four players."},
        {"ids_lastprofile", "The last player cannot be deleted."},
        {"ids_cannotsave", "The player could not be saved. Check the disk and try again."},
        {"ids_playunsaved", "Play without saving? Yes: play, nothing is kept. No: try again."},
        {"ids_firstprofile", "Create a player first."},
        {"ids_yesno", "Do you really want to quit?"},
        {"ids_surequit", "Leave this scene? Next time it starts from its beginning."},
        {"ids_deleteprofile", "Delete this player?"},
        {"ids_changeuser", "Change player"},
        {"ids_credits_text",
         "The Orlimand demo chapter. Game and engine by the Orlimand team. Pictures, sounds "
         "and music made by its make-demo tool. Thank you for playing!"},
        {"ids_letters_done", "The word is complete."},
        {"ids_closeup_workarea_descr", "Bring the vase from the inventory."},
        // Captions of the loading screen, keyed by the level movie's file name.
        {"room.swf", "The Study"},
        {"intro.swf", "Prologue"},
        {"letters.swf", "Letters"},
        {"puzzle.swf", "Puzzle"},
        {"rotator.swf", "The Mosaic"},
        {"outro.swf", "Epilogue"},
        {"closeup.swf", "Close-up"},
        {"IDS_cup", "Cup"},
        {"IDS_book", "Book"},
        {"IDS_candle", "Candle"},
        {"IDS_bird", "Bird"},
        {"IDS_key", "Key"},
        {"IDS_vase_1", "Vase"},
        // One text outside ASCII.
        {"IDS_clock", "Clock"},
        {"IDS_curtain",
         "Rideau \xC3\xA9"
         "carlate"},
        // The words on the screens' controls.
        {"ids_btn_play", "Play"},
        {"ids_btn_options", "Options"},
        {"ids_btn_credits", "Credits"},
        {"ids_btn_quit", "Quit"},
        {"ids_btn_continue", "Continue"},
        {"ids_btn_restart", "Restart"},
        {"ids_btn_mainmenu", "Main menu"},
        {"ids_btn_back", "Back"},
        {"ids_btn_ok", "OK"},
        {"ids_btn_yes", "Yes"},
        {"ids_btn_no", "No"},
        {"ids_btn_new", "New"},
        {"ids_btn_delete", "Delete"},
        {"ids_btn_done", "Done"},
        {"ids_btn_cancel", "Cancel"},
        {"ids_btn_skip", "Skip"},
        {"ids_btn_skip_dialog", "Skip dialog"},
        {"ids_btn_skip_scene", "Skip scene"},
        {"ids_btn_faster", "Faster"},
        {"ids_btn_hint", "Hint"},
        {"ids_btn_menu", "Menu"},
        {"ids_btn_tasks", "Tasks"},
        {"ids_fullscreen", "Full screen"},
        {"ids_music", "Music"},
        {"ids_sound", "Sound"},
        {"ids_minus", "-"},
        {"ids_plus", "+"},
    };
    // Levels are walked in the order levels() gives them; each adds its objectives key, then its
    // start lines, then its finish lines, which sets the table's file order for those keys.
    for (const Level& l : levels()) {
        // Every level gets this key, even one whose task is empty; its text is then the empty
        // string.
        out.push_back({"ids_" + l.name + "_objectives", l.task});
        // finish 0 takes startLines and 1 takes finishLines; the same value picks the key's
        // "_start_" or "_finish_" part.
        for (int finish = 0; finish < 2; ++finish) {
            const std::vector<std::string>& lines = finish ? l.finishLines : l.startLines;
            // Lines are numbered from 1: a level named study with two start lines yields
            // "ids_dialog_study_start_1" and "ids_dialog_study_start_2".
            for (size_t i = 0; i < lines.size(); ++i)
                out.push_back(
                    {"ids_dialog_" + l.name + (finish ? "_finish_" : "_start_") + std::to_string(i + 1),
                     lines[i]});
        }
    }
    // The table is rebuilt on every call; nothing here keeps it.
    return out;
}

// No screen or level of the demo asks for it: the tests that need a key the table lacks name it
// in an overlay of their own.
const char* missingStringKey() { return "IDS_lantern"; }

// Built from strings() on each call, so it holds every key of the table in the same order, level
// keys included, and never missingStringKey()'s key: that key is not in the fixed list, and every
// generated key begins with lowercase "ids_".
std::vector<std::string> usedStringKeys() {
    std::vector<std::string> out;
    // Only the keys are kept; the texts are dropped.
    for (const auto& [key, text] : strings()) out.push_back(key);
    return out;
}

}  // namespace demo
