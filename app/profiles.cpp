#include "app/profiles.h"

#include <algorithm>
#include <cstdio>

#include "app/config_files.h"
#include "audio/media_center.h"
#include "core/attr_access.h"
#include "core/attr_xml.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "core/string_table.h"
#include "core/string_utils.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "vfs/vfs_manager.h"

namespace {

constexpr const char* kFallbackFolder = "Profiles";
constexpr const char* kGameFolder = "orlimand";
constexpr const char* kProfilesFolder = "profiles";
constexpr const char* kExtension = ".prof";
constexpr const char* kCorruptSuffix = ".corrupt";
constexpr const char* kNameTakenKey = "ids_changename";

std::string g_folder = kFallbackFolder;
Profiles::ScreenHooks g_hooks;

// Code points of a UTF-8 text (continuation bytes are not counted).
size_t characterCount(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool endsWithFolded(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           platform::equalsFoldedAscii(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

void setChild(const Attr::AttributePtr& tree, const char* key, int type, const std::string& value) {
    Attr::AttributePtr child = Attr::findAttribute(tree, key);
    if (!child) child = Attr::getChildShared(tree, key, type, true);
    if (child) child->setValueFromString(value);
}

// Makes the folder and every missing folder above it; failures show when files are written.
void createFolders(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        (void)platform::createDirectory(path.substr(0, at));
    (void)platform::createDirectory(path);
}

void setKeys(const Attr::AttributePtr& tree, const std::string& lastLevel, const std::string& currentLevel,
             bool wrongMsgShown, bool muteAll) {
    setChild(tree, "LastLevel", Attr::TYPE_STRING, lastLevel);
    setChild(tree, "CurrentLevel", Attr::TYPE_STRING, currentLevel);
    setChild(tree, "IsWrongMsg", Attr::TYPE_BOOLEAN, wrongMsgShown ? "true" : "false");
    setChild(tree, "IsMuteAll", Attr::TYPE_BOOLEAN, muteAll ? "true" : "false");
}

std::string settingsPath() { return g_folder + "/" + Profiles::kSettingsFile; }

std::string translated(const char* key) { return wstringToUtf8(StringTable::translate(key)); }

// The path with a space after each slash (or run of slashes) that ends a folder's name: the
// message box breaks its text at spaces only, and a folder's whole path may be wider than the box.
std::string breakableAtFolders(const std::string& path) {
    std::string out;
    out.reserve(path.size() + path.size() / 4);
    bool nameSeen = false;
    for (size_t at = 0; at < path.size(); ++at) {
        const char c = path[at];
        out += c;
        if (c != '/') {
            nameSeen = true;
            continue;
        }
        const bool nameFollows = at + 1 < path.size() && path[at + 1] != '/' && path[at + 1] != ' ';
        if (nameSeen && nameFollows) out += ' ';
    }
    return out;
}

std::string floatText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

}  // namespace

void Profiles::setScreenHooks(ScreenHooks hooks) { g_hooks = std::move(hooks); }

const std::string& Profiles::folder() { return g_folder; }

std::string Profiles::profilePath(const std::string& profileName) { return g_folder + "/" + profileName + kExtension; }

Profiles::Profiles() {
    scriptClass();  // the class and "profile" join the script registry before the state starts
    setFlagCallback(this, &Profiles::onFlagsChanged);
    g_folder = kFallbackFolder;
    if (std::optional<std::string> data = platform::userDataFolder()) {
        g_folder = *data + "/" + kGameFolder + "/" + kProfilesFolder;
        createFolders(g_folder);
        platform::removeStaleTemporariesIn(g_folder);
        if (VFS::VFSManager* vfs = VFS::VFSManager::instance()) {
            m_mounted = vfs->mount("filesystem", g_folder);
            if (!m_mounted)
                Tov::LogLine("ERROR") << "Profiles::Profiles" << ": cannot mount the profiles folder " << g_folder;
        }
    }
    // Its kind before it is opened, as with a profile: opening a FIFO would wait for a writer.
    const std::string settings = settingsPath();
    if (platform::fileExists(settings) && !platform::fileSize(settings))
        Tov::LogLine("WARNING") << "Profiles::Profiles" << ": " << settings
                                << " is no regular file; the settings start at their defaults";
    else
        app::loadConfig(kSettingsFile);
}

// Nothing is told at shutdown: the writers log what fails.
Profiles::~Profiles() { (void)writeCurrent(); }

bool Profiles::contains(const std::string& profileName) const {
    return std::find(names.begin(), names.end(), profileName) != names.end();
}

void Profiles::loadLastProfile() {
    std::string wanted = s_LastProfileName->text;
    names.clear();
    // The profiles folder itself is listed: a ".prof" of another mount is no profile of ours.
    if (m_mounted) {
        for (const platform::DirEntry& entry : platform::listDirectory(g_folder))
            if (!entry.isDirectory && endsWithFolded(entry.name, kExtension) &&
                entry.name.size() > std::string(kExtension).size())
                names.push_back(entry.name.substr(0, entry.name.size() - std::string(kExtension).size()));
    }
    if (!names.empty() && wanted.empty()) wanted = names.front();
    if (!wanted.empty() && load(wanted)) return;
    if (!names.empty()) {
        if (g_hooks.showChooser) g_hooks.showChooser();
    } else if (g_hooks.showEnterName) {
        g_hooks.showEnterName();
    }
}

bool Profiles::load(const std::string& profileName) {
    if (!contains(profileName)) return false;
    const bool another = profileName != name;
    name = profileName;
    if (another && g_hooks.gameChanged) g_hooks.gameChanged();
    if (g_hooks.updateProfileName) g_hooks.updateProfileName();
    s_LastProfileName->setString(name.c_str());
    const Attr::AttributePtr tree = readProfile(name);
    LastLevel = Attr::stringValueOr(Attr::findAttribute(tree, "LastLevel"), std::string());
    CurrentLevel = Attr::stringValueOr(Attr::findAttribute(tree, "CurrentLevel"), std::string());
    setFlag(kWrongMsgShown, Attr::boolValueOr(Attr::findAttribute(tree, "IsWrongMsg"), false));
    setFlag(kMuteAll, Attr::boolValueOr(Attr::findAttribute(tree, "IsMuteAll"), false));
    // The volumes belong to the installation: the current ones are applied again.
    setSoundVolume(s_soundVol->value.f[0]);
    setMusicVolume(s_musicVol->value.f[0]);
    (void)saveSettings();  // a failure is told there; the profile is loaded all the same
    return true;
}

bool Profiles::save() {
    const std::string failed = writeCurrent();
    if (failed.empty()) {
        m_failureTold = false;
        return true;
    }
    tellWriteFailure(false, failed);
    return false;
}

std::string Profiles::writeCurrent() {
    if (name.empty()) return std::string();
    (void)platform::createDirectory(g_folder);
    s_LastProfileName->setString(name.c_str());
    const Attr::AttributePtr tree =
        savedTree(name, LastLevel, CurrentLevel, anyFlag(kWrongMsgShown), anyFlag(kMuteAll));
    const bool written = writeProfile(name, tree);
    if (written) m_playedUnsaved = false;
    const bool settingsWritten = app::saveConfig(folder(), kSettingsFile, kSavedFlag);
    return !written ? profilePath(name) : !settingsWritten ? settingsPath() : std::string();
}

std::string Profiles::nameProblem(const std::string& profileName) const {
    const size_t first = profileName.find_first_not_of(" \t");
    if (first == std::string::npos) return "is empty";
    if (profileName == "." || profileName == "..") return "is no file name";
    for (char c : profileName) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == '"' || byte < 0x20 || byte == 0x7F) return "holds a character files cannot";
    }
    if (characterCount(profileName) > kMaxNameLength) return "is longer than 10 characters";
    for (const std::string& known : names)
        if (known != profileName && platform::equalsFoldedAscii(known, profileName))
            return "differs from " + known + " only in letter case";
    return std::string();
}

bool Profiles::createProfile(const std::string& profileName) {
    if (contains(profileName)) {
        if (g_hooks.showMessage) g_hooks.showMessage(kNameTakenKey);
        return false;
    }
    if (std::string problem = nameProblem(profileName); !problem.empty()) {
        Tov::LogLine("WARNING") << "Profiles::createProfile" << ": the name \"" << profileName << "\" " << problem;
        return false;
    }
    // The current profile as it stands; a failure here is told with the new one's outcome.
    const std::string currentFailed = writeCurrent();
    // The new file first: a name that cannot be written changes nothing and claims nothing, and
    // the player chooses between playing without saving and another try.
    (void)platform::createDirectory(g_folder);
    const Attr::AttributePtr tree =
        savedTree(profileName, std::string(), std::string(), anyFlag(kWrongMsgShown), false);
    if (const std::string path = profilePath(profileName); !writeProfile(profileName, tree)) {
        const std::string told = writeFailureText(path);
        if (g_hooks.offerUnsavedPlay) {
            g_hooks.offerUnsavedPlay(playUnsavedText(told), [profileName] {
                if (Profiles* profiles = Profiles::instance()) profiles->playUnsaved(profileName);
            });
        } else if (g_hooks.showMessage) {
            g_hooks.showMessage(told);
        }
        return false;
    }
    activate(profileName);
    const bool settingsSaved = app::saveConfig(folder(), kSettingsFile, kSavedFlag);
    announceFile();
    if (currentFailed.empty() && settingsSaved)
        m_failureTold = false;
    else
        tellWriteFailure(true, currentFailed.empty() ? settingsPath() : currentFailed);
    return true;
}

void Profiles::playUnsaved(const std::string& profileName) {
    if (contains(profileName) || !nameProblem(profileName).empty()) return;
    activate(profileName);
    m_playedUnsaved = true;
    // The player was told and chose this: the saves that fail from here on are not told again
    // until one works.
    m_failureTold = true;
    Tov::LogLine("WARNING") << "Profiles::playUnsaved" << ": " << profileName << " is played without saving; "
                            << g_folder << " cannot hold its file";
}

void Profiles::activate(const std::string& profileName) {
    m_playedUnsaved = false;
    setFlag(kMuteAll, false);
    CurrentLevel.clear();
    LastLevel.clear();
    name = profileName;
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    names.push_back(name);
    if (g_hooks.gameChanged) g_hooks.gameChanged();
    if (g_hooks.updateProfileName) g_hooks.updateProfileName();
    s_LastProfileName->setString(name.c_str());
}

bool Profiles::startOver() {
    if (name.empty()) return false;
    (void)platform::createDirectory(g_folder);
    // Replaced in one step, never deleted first: a name loaded from disk may break the creation
    // rules and could not be made again.
    Attr::AttributePtr fresh = Attr::createAttribute(Attr::TYPE_OBJECT, name);
    setKeys(fresh, std::string(), std::string(), anyFlag(kWrongMsgShown), false);
    const std::string path = profilePath(name);
    const bool written = writeProfile(name, fresh);
    if (!written && !m_playedUnsaved) {
        Tov::LogLine("ERROR") << "Profiles::startOver" << ": " << name << " keeps its progress";
        tellWriteFailure(true, path);
        return false;
    }
    // A profile played without saving has no progress on disk to keep: it begins again in memory.
    if (!written) tellWriteFailure(false, path);
    // Last in the list, where a new profile goes.
    activate(std::string(name));
    m_playedUnsaved = !written;
    (void)saveSettings();  // a failure is told there; the fresh profile is on disk all the same
    announceFile();
    return true;
}

void Profiles::announceFile() {
    VFS::VFSManager* vfs = VFS::VFSManager::instance();
    // A folder that could not be mounted at start (it could not be made then) and holds a file now
    // is mounted now.
    if (!vfs || (!m_mounted && !platform::userDataFolder())) return;
    if (!m_mounted) m_mounted = vfs->mount("filesystem", g_folder);
    if (m_mounted) vfs->rescan(g_folder);
}

bool Profiles::deleteProfile(const std::string& profileName) {
    auto it = std::find(names.begin(), names.end(), profileName);
    if (it == names.end()) return false;
    // The disk first: a file that stays keeps its name listed.
    const std::string path = profilePath(profileName);
    if (platform::fileExists(path) && !platform::deleteFile(path)) {
        Tov::LogLine("ERROR") << "Profiles::deleteProfile" << ": cannot delete " << path
                              << "; the profile stays";
        tellWriteFailure(true, path);
        return false;
    }
    names.erase(it);
    const std::string fileName = profileName + kExtension;
    if (VFS::VFSManager* vfs = VFS::VFSManager::instance()) {
        // Only our own file leaves the tables, not another mount's of the same name.
        VFS::FilePtr file = vfs->findFile(fileName, VFS::VFSManager::kByName);
        if (file && file->path() == g_folder + "\\" + fileName) {
            file->release();
            vfs->removeFile(file);
        }
    }
    if (profileName == name) name.clear();
    return true;
}

void Profiles::setSoundVolume(float volume) {
    s_soundVol->setFromString(floatText(volume).c_str());
    (void)saveSettings();  // a failure is told there
    if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance())
        media->setSoundVolume(s_soundVol->value.f[0]);
}

void Profiles::setMusicVolume(float volume) {
    s_musicVol->setFromString(floatText(volume).c_str());
    (void)saveSettings();  // a failure is told there
    if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance())
        media->setMusicVolume(s_musicVol->value.f[0]);
}

void Profiles::onFlagsChanged(unsigned char mask, bool on) {
    if (!(mask & kMuteAll)) return;
    if (MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance()) {
        media->pauseMusic(on);
        media->pauseSounds(on);
        // A profile muted from the start never opened a track: unmuting starts the first one.
        if (!on && !media->musicChannel()->stream() && media->isMusicEnabled() && media->getPlaylistSize() > 0)
            media->playMusicTrack(0, true);
    }
}

std::optional<std::string> Profiles::getKey(const std::string& key) {
    document = readProfile(name);
    if (name.empty() || !document) return std::nullopt;
    Attr::AttributePtr child = Attr::findAttribute(document, key);
    if (!child) child = Attr::getChildShared(document, key, Attr::TYPE_STRING, true);
    return child ? child->valueAsString() : std::string();
}

void Profiles::setKey(const std::string& key, const std::string& value) {
    if (name.empty()) return;
    Attr::AttributePtr tree = readProfile(name);
    if (!tree) return;
    setChild(tree, key.c_str(), Attr::TYPE_STRING, value);
    // A script's write that fails is logged by the writer; the file stays as it was.
    (void)writeProfile(name, tree);
}

Attr::AttributePtr Profiles::readProfile(const std::string& profileName) {
    if (profileName.empty()) return Attr::AttributePtr();
    const std::string path = profilePath(profileName);
    if (!platform::fileExists(path)) return Attr::AttributePtr();
    const std::optional<uint64_t> size = platform::fileSize(path);
    std::string text;
    Attr::AttributePtr tree;
    if (size && *size <= kMaxProfileBytes && platform::readWholeFile(path, text) &&
        text.find('\0') == std::string::npos) {
        tree = Attr::parseDocument(text.c_str());
        if (tree && tree->typeId() != Attr::TYPE_OBJECT) tree = Attr::AttributePtr();
    }
    if (tree) return tree;
    // Kept aside under the first free name: nothing is overwritten.
    std::string kept = path + kCorruptSuffix;
    for (int n = 1; platform::fileExists(kept); ++n) kept = path + kCorruptSuffix + std::to_string(n);
    if (platform::renameFile(path, kept))
        Tov::LogLine("ERROR") << "Profiles::load" << ": " << path << " is no profile; kept as " << kept
                              << ", the profile starts empty";
    else
        Tov::LogLine("ERROR") << "Profiles::load" << ": " << path << " is no profile and cannot be kept as " << kept;
    return Attr::AttributePtr();
}

Attr::AttributePtr Profiles::savedTree(const std::string& profileName, const std::string& lastLevel,
                                       const std::string& currentLevel, bool wrongMsgShown, bool muteAll) {
    Attr::AttributePtr tree = readProfile(profileName);
    if (!tree) tree = Attr::createAttribute(Attr::TYPE_OBJECT, profileName);
    setKeys(tree, lastLevel, currentLevel, wrongMsgShown, muteAll);
    return tree;
}

bool Profiles::writeProfile(const std::string& profileName, const Attr::AttributePtr& tree) {
    const std::string path = profilePath(profileName);
    // Never bigger than the reader takes: such a file would be called damaged at the next load.
    if (Attr::saveDocument(path.c_str(), tree, false, true, kMaxProfileBytes)) return true;
    Tov::LogLine("ERROR") << "Profiles::save" << ": cannot write " << path;
    return false;
}

bool Profiles::saveSettings() {
    if (app::saveConfig(folder(), kSettingsFile, kSavedFlag)) {
        m_failureTold = false;
        return true;
    }
    tellWriteFailure(false, settingsPath());
    return false;
}

void Profiles::tellWriteFailure(bool always, const std::string& path) {
    if (!always) {
        if (m_failureTold) return;
        m_failureTold = true;
    }
    if (g_hooks.showMessage) g_hooks.showMessage(writeFailureText(path));
}

std::string Profiles::writeFailureText(const std::string& path) {
    const platform::WriteProblem problem = platform::writeProblem(path);
    if (problem.reason.empty()) return cannotSaveText(g_folder, std::string());
    Tov::LogLine("ERROR") << "Profiles" << ": " << problem.path << ": " << problem.reason;
    return cannotSaveText(problem.path, problem.reason);
}

std::string Profiles::cannotSaveText(const std::string& folder, const std::string& reason) {
    std::string text = translated(kCannotSaveKey) + " " + breakableAtFolders(folder);
    if (!reason.empty()) text += ": " + reason + ".";
    return text;
}

std::string Profiles::playUnsavedText(const std::string& notice) {
    return notice + " " + translated(kPlayUnsavedKey);
}
