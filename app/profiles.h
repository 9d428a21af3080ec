#pragma once
// The player profiles: the active profile in memory, the known names, one attribute file per
// player ("<name>.prof") in the per-user profiles folder, and beside them "config.sta", the
// console variables that survive a restart. Also the two volume setters of the pause menu and the
// scripts' free-form keys of the current profile.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/attr_tree.h"
#include "core/flag_object.h"
#include "core/singleton.h"

namespace ScriptBinding {
struct ClassDescriptor;
}

class Profiles : public Tov::Singleton<Profiles>, public Tov::FlagObjectCB<Profiles, unsigned char> {
public:
    // Flag bits.
    static constexpr unsigned char kWrongMsgShown = 0x08;  // "IsWrongMsg"
    static constexpr unsigned char kMuteAll = 0x10;        // "IsMuteAll"
    static constexpr size_t kMaxNameLength = 10;           // characters
    // A profile file bigger than this is not read (it is kept aside as damaged), so none bigger
    // is ever written.
    static constexpr uint64_t kMaxProfileBytes = 1u << 20;
    // The notice shown when a profile or the settings could not be written or deleted; the box
    // adds the profiles folder and why files cannot be written there.
    static constexpr const char* kCannotSaveKey = "ids_cannotsave";
    // The question after a new profile could not be written: play without saving, or try again.
    static constexpr const char* kPlayUnsavedKey = "ids_playunsaved";
    static constexpr const char* kSettingsFile = "config.sta";
    static constexpr uint32_t kSavedFlag = 0x40;

    // What the profile screens do for profiles; each is skipped while empty. Filled by name
    // (`{.showChooser = ..., ...}`): four of them take nothing, so a list filled by position would
    // call the wrong screen once a member moved. One left out stays empty.
    struct ScreenHooks {
        std::function<void()> showChooser{};
        std::function<void()> showEnterName{};
        std::function<void()> updateProfileName{};
        // A message box with one OK button and a text (a string-table key, or a text shown as it
        // stands).
        std::function<void(const std::string& text)> showMessage{};
        // A yes/no box with a text: yes runs `play` (a new profile played without its file) and
        // closes the name entry; no leaves the entry open for another try.
        std::function<void(const std::string& text, std::function<void()> play)> offerUnsavedPlay{};
        // Another game is the current one from now on (a profile made or begun again, another
        // profile loaded): what the last game left on the screens goes with it, unless a level
        // is in play.
        std::function<void()> gameChanged{};
    };
    static void setScreenHooks(ScreenHooks hooks);
    // The notice that files cannot be written in `folder` for `reason` (left out when empty): the
    // notice's text, the folder and the reason, one paragraph. The message box breaks its text at
    // spaces only, so the folder's path gets a space after each folder's name to break at.
    static std::string cannotSaveText(const std::string& folder, const std::string& reason);
    // The question after a new profile could not be written: that notice, then whether to play
    // without saving.
    static std::string playUnsavedText(const std::string& notice);

    // Mounts the per-user profiles folder (when there is one) and reads "config.sta".
    Profiles();
    // Saves the current profile.
    ~Profiles() override;

    void loadLastProfile();
    bool load(const std::string& name);
    // Writes the current profile and the settings; false (logged, and told to the player) when
    // either could not be written.
    bool save();
    // True only when the profile's file is on disk: a name that cannot be written changes nothing
    // and the player is asked whether to play it without saving (`playUnsaved`) or try again.
    bool createProfile(const std::string& name);
    // The player chose to play a new profile whose file cannot be written: it is active in memory
    // only, and failed saves are not told again until one works (then the file is on disk).
    void playUnsaved(const std::string& name);
    // False, with the profile still listed, when its file stays on disk.
    bool deleteProfile(const std::string& name);
    // The current profile begins again under its own name: its file replaced by an empty one in
    // one step, so the name needs no creation check and nothing is lost when the write fails.
    bool startOver();
    bool contains(const std::string& name) const;
    void setSoundVolume(float volume);
    void setMusicVolume(float volume);
    void onFlagsChanged(unsigned char mask, bool on);

    // The scripts' keys: the value of a key of the current profile's file (a missing key is added
    // empty, in memory only); none when the profile has no file.
    std::optional<std::string> getKey(const std::string& key);
    // Writes the key into the current profile's file; nothing when it has none.
    void setKey(const std::string& key, const std::string& value);

    // The script class "Profiles" (methods "get" and "set"); the function "profile" gives the object.
    static ScriptBinding::ClassDescriptor* scriptClass();

    // The profiles folder: "Profiles" until the constructor found the per-user folder.
    static const std::string& folder();
    // The file of a profile, by path.
    static std::string profilePath(const std::string& name);
    // Why a name cannot become a profile; empty when it can.
    std::string nameProblem(const std::string& name) const;

    std::string name;
    std::vector<std::string> names;
    std::string LastLevel;
    std::string CurrentLevel;
    Attr::AttributePtr document;

private:
    // The profile's tree read from its file: empty when there is none; a file that cannot be read
    // as a profile is kept aside under a ".corrupt" name (with an ERROR) and also gives empty.
    Attr::AttributePtr readProfile(const std::string& profileName);
    // The tree to save for a profile: its file's (keeping the scripts' keys) or a new one, with
    // the four keys set from these values.
    Attr::AttributePtr savedTree(const std::string& profileName, const std::string& lastLevel,
                                 const std::string& currentLevel, bool wrongMsgShown, bool muteAll);
    bool writeProfile(const std::string& profileName, const Attr::AttributePtr& tree);
    // Writes the current profile's file and the settings, nothing told; the path of the first that
    // could not be written, empty when both were.
    std::string writeCurrent();
    // Writes the settings; a failure is told to the player.
    bool saveSettings();
    // Shows the player that a write of `path` failed. `always` false: once until a write works
    // again, as a dragged volume knob saves every frame.
    void tellWriteFailure(bool always, const std::string& path);
    // The notice of a failed write of `path`: its text, then where and why files cannot be
    // written, so that the player can mend it.
    static std::string writeFailureText(const std::string& path);
    // The profile of that name becomes the current one, begun afresh and listed last.
    void activate(const std::string& profileName);
    // The profile's file is on disk and known by bare name (the folder mounted now if it could not
    // be at start).
    void announceFile();

    bool m_mounted = false;
    bool m_failureTold = false;
    // The current profile is played without its file (`playUnsaved`) until a save writes it.
    bool m_playedUnsaved = false;
};
