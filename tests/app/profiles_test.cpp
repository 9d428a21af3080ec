// Player profiles: creation, loading, names, damaged files, script keys, deletion, the notice of a
// failed write, and saves that survive being killed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include "app/application.h"
#include "app/profiles.h"
#include "audio/media_center.h"
#include "core/attr_access.h"
#include "core/attr_xml.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "platform/files.h"
#include "script/script_core.h"
#include "tests/support/child_process.h"
#include "tests/support/environment.h"
#include "tests/support/hang_guard.h"
#include "tests/support/killed_child.h"
#include "tests/support/temp_dir.h"
#include "vfs/vfs_manager.h"

namespace {

namespace fs = std::filesystem;

class ProfilesTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv home{"XDG_DATA_HOME", (dir.path() / "home").string()};
    fs::path folder = dir.path() / "home" / "orlimand" / "profiles";
    std::vector<std::pair<CVar*, std::string>> kept;
    std::string logPath = (dir.path() / "profiles.log").string();
    std::unique_ptr<VFS::VFSManager> vfs;
    std::vector<std::string> screens;
    std::function<void()> playUnsaved;

    void SetUp() override {
        for (CVar* v : {s_LastProfileName, s_musicVol, s_soundVol, s_fullScreenMode}) kept.emplace_back(v, v->toString());
        s_LastProfileName->setString("");
        Tov::LogStream::setFile(logPath, false);
        vfs = std::make_unique<VFS::VFSManager>();
        Profiles::setScreenHooks({
            .showChooser = [this] { screens.push_back("chooser"); },
            .showEnterName = [this] { screens.push_back("enter name"); },
            .showMessage = [this](const std::string& text) { screens.push_back("message " + text); },
            .offerUnsavedPlay =
                [this](const std::string& text, std::function<void()> play) {
                    screens.push_back("offer " + text);
                    playUnsaved = std::move(play);
                },
        });
    }
    void TearDown() override {
        Profiles::setScreenHooks({});
        vfs.reset();
        for (auto& [v, text] : kept) v->setFromString(text.c_str());
    }
    std::string file(const std::string& name) const { return testsupport::readFile(folder / name); }
    // The notice of a failed write as the box is given it (its layout is checked on its own).
    static std::string told(const fs::path& where, const std::string& reason) {
        return "message " + Profiles::cannotSaveText(where.string(), reason);
    }
    std::string log() const { return testsupport::readFile(logPath); }
};

constexpr const char* kNewProfile =
    "<?xml version=\"1.0\" standalone=\"yes\" ?>\n"
    "<root>\n"
    "    <object name=\"Anna\">\n"
    "        <boolean name=\"IsMuteAll\" value=\"false\" />\n"
    "        <string name=\"LastLevel\" value=\"\" />\n"
    "        <boolean name=\"IsWrongMsg\" value=\"false\" />\n"
    "        <string name=\"CurrentLevel\" value=\"\" />\n"
    "    </object>\n"
    "</root>\n";

TEST_F(ProfilesTest, CreationWritesTheFourKeysAndTheLastProfileName) {
    Profiles profiles;
    EXPECT_TRUE(profiles.createProfile("Anna"));
    EXPECT_EQ(file("Anna.prof"), kNewProfile);
    EXPECT_NE(file("config.sta").find("s_LastProfileName\t\"Anna\""), std::string::npos) << file("config.sta");
    EXPECT_EQ(profiles.names.back(), "Anna");
    EXPECT_EQ(profiles.name, "Anna");
    // Known by bare name at once.
    EXPECT_TRUE(vfs->findFile("anna.prof", 1));
}

// The screens are told when another game becomes the current one (what the last game left on
// them goes): a profile made, another one loaded, one begun again; not the same one loaded again.
TEST_F(ProfilesTest, AnotherGameIsToldWhenAProfileIsMadeAnotherLoadedOrOneBegunAgain) {
    int told = 0;
    Profiles::ScreenHooks hooks;
    hooks.gameChanged = [&told] { ++told; };
    Profiles::setScreenHooks(hooks);
    Profiles profiles;
    struct Step {
        const char* what;
        std::function<bool()> act;
        int told;  // the tally after the step
    };
    const Step steps[] = {
        {"a profile made", [&] { return profiles.createProfile("Anna"); }, 1},
        {"another made", [&] { return profiles.createProfile("Bob"); }, 2},
        {"the current one loaded again", [&] { return profiles.load("Bob"); }, 2},
        {"another one loaded", [&] { return profiles.load("Anna"); }, 3},
        {"the current one begun again", [&] { return profiles.startOver(); }, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_TRUE(step.act());
        EXPECT_EQ(told, step.told);
    }
}

TEST_F(ProfilesTest, StartUpTable) {
    struct Case {
        const char* what;
        std::vector<const char*> files;
        const char* last;
        const char* loaded;
        const char* screen;
    };
    const std::vector<Case> cases = {
        {"nothing yet", {}, "", "", "enter name"},
        {"the first listed", {"Zed", "Bob"}, "", "Bob", ""},
        {"the last one", {"Zed", "Bob"}, "Zed", "Zed", ""},
        {"the last one's file is gone", {"Bob"}, "Zed", "", "chooser"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* name : c.files) testsupport::writeFile(folder / (std::string(name) + ".prof"), "");
        testsupport::writeFile(folder / "config.sta", std::string("s_LastProfileName \"") + c.last + "\"\n");
        screens.clear();
        {
            Profiles profiles;
            profiles.loadLastProfile();
            EXPECT_EQ(profiles.name, c.loaded) << c.what;
            EXPECT_EQ(screens, *c.screen ? std::vector<std::string>{c.screen} : std::vector<std::string>{})
                << c.what;
            profiles.name.clear();  // nothing saved by the destructor
        }
        vfs->unmountAll();
    }
}

TEST_F(ProfilesTest, LoadingReadsTheKeysAndMutingPausesAndCreationResumesSound) {
    testsupport::useHeadlessDrivers();
    fs::create_directories(folder);
    testsupport::writeFile(folder / "Max.prof",
                           "<root><object name=\"Max\"><string name=\"LastLevel\" value=\"room\" />"
                           "<string name=\"CurrentLevel\" value=\"hall\" /><boolean name=\"IsWrongMsg\" value=\"true\" />"
                           "<boolean name=\"IsMuteAll\" value=\"true\" /><string name=\"score\" value=\"7\" />"
                           "</object></root>");
    MediaSystem::MediaCenter media(50, 50);
    media.setSoundEnabled(true);
    Profiles profiles;
    profiles.loadLastProfile();
    EXPECT_EQ(profiles.name, "Max");
    EXPECT_EQ(profiles.LastLevel, "room");
    EXPECT_EQ(profiles.CurrentLevel, "hall");
    EXPECT_TRUE(profiles.anyFlag(Profiles::kWrongMsgShown));
    EXPECT_TRUE(profiles.anyFlag(Profiles::kMuteAll));
    EXPECT_FALSE(media.sndfxSystem()->isEnabled() && media.playSound("x", false, true, true) >= 0);
    // Creation clears the mute flag, keeps the notice flag, and starts with empty levels.
    ASSERT_TRUE(profiles.createProfile("New"));
    EXPECT_FALSE(profiles.anyFlag(Profiles::kMuteAll));
    EXPECT_TRUE(profiles.anyFlag(Profiles::kWrongMsgShown));
    EXPECT_EQ(profiles.CurrentLevel, "");
    // The old profile was saved first: its script key survived.
    EXPECT_NE(file("Max.prof").find("name=\"score\" value=\"7\""), std::string::npos) << file("Max.prof");
    EXPECT_NE(file("New.prof").find("name=\"IsWrongMsg\" value=\"true\""), std::string::npos);
}

TEST_F(ProfilesTest, VolumesBelongToTheInstallation) {
    Profiles profiles;
    ASSERT_TRUE(profiles.createProfile("Anna"));
    profiles.setMusicVolume(30);
    EXPECT_NE(file("config.sta").find("s_musicVol\t30.000"), std::string::npos) << file("config.sta");
    EXPECT_EQ(file("Anna.prof").find("Vol"), std::string::npos);
    profiles.setSoundVolume(80);
    ASSERT_TRUE(profiles.load("Anna"));
    EXPECT_EQ(s_musicVol->value.f[0], 30.0f);
    EXPECT_EQ(s_soundVol->value.f[0], 80.0f);
}

TEST_F(ProfilesTest, BadNamesAreRefusedWithoutAFile) {
    Profiles profiles;
    ASSERT_TRUE(profiles.createProfile("Anna"));
    const char* bad[] = {"", "   ", ".", "..", "a/b", "a\\b", "say\"hi", "tab\there", "elevenchars",
                         "ANNA", "anna", "\x01"};
    for (const char* name : bad) {
        screens.clear();
        EXPECT_FALSE(profiles.createProfile(name)) << name;
        EXPECT_TRUE(screens.empty()) << name;
    }
    // Ten characters, non-ASCII ones counted as one each, are fine.
    EXPECT_TRUE(profiles.createProfile("Jürgen1234"));
    EXPECT_TRUE(fs::exists(folder / "Jürgen1234.prof"));
    // The same name again: the message box, no change.
    EXPECT_FALSE(profiles.createProfile("Anna"));
    EXPECT_EQ(screens.back(), "message ids_changename");
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".prof") ++files;
    EXPECT_EQ(files, 2u);
    EXPECT_NE(log().find("WARNING\tProfiles::createProfile"), std::string::npos);
}

TEST_F(ProfilesTest, DamagedFilesAreKeptAsideAndTheProfileLoadsEmpty) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"truncated", "<root><object name=\"Eve\"><string name=\"LastLevel\" val"},
        {"binary", std::string("\x89PNG\0\x01\x02garbage", 14)},
        {"wrong top", "<root><string name=\"Eve\" value=\"x\" /></root>"},
        {"10 MB", "<root><object name=\"Eve\">" + std::string(10u << 20, ' ') + "</object></root>"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        testsupport::writeFile(folder / "Eve.prof", c.bytes);
        Profiles profiles;
        profiles.loadLastProfile();
        EXPECT_EQ(profiles.name, "Eve") << c.what;
        EXPECT_EQ(profiles.LastLevel, "") << c.what;
        EXPECT_EQ(testsupport::readFile(folder / "Eve.prof.corrupt"), c.bytes) << c.what;
        EXPECT_NE(log().find("ERROR\tProfiles::load"), std::string::npos) << c.what;
        profiles.save();
        EXPECT_NE(file("Eve.prof").find("<object name=\"Eve\">"), std::string::npos) << c.what;
        // A second damage keeps the first copy.
        testsupport::writeFile(folder / "Eve.prof", "junk");
        EXPECT_FALSE(profiles.getKey("x"));
        EXPECT_EQ(testsupport::readFile(folder / "Eve.prof.corrupt1"), "junk") << c.what;
        profiles.name.clear();
        vfs->unmountAll();
    }
}

TEST_F(ProfilesTest, ScriptKeysSurviveSavesAndAMissingKeyIsAddedInMemoryOnly) {
    Profiles profiles;
    EXPECT_FALSE(profiles.getKey("score"));  // no profile
    ASSERT_TRUE(profiles.createProfile("Anna"));
    profiles.setKey("score", "12");
    profiles.CurrentLevel = "room";
    profiles.save();
    EXPECT_EQ(profiles.getKey("score"), std::optional<std::string>("12"));
    EXPECT_EQ(profiles.getKey("unknown"), std::optional<std::string>(""));
    EXPECT_EQ(file("Anna.prof").find("unknown"), std::string::npos);
    EXPECT_NE(file("Anna.prof").find("name=\"CurrentLevel\" value=\"room\""), std::string::npos);
    // The same through the script class.
    ASSERT_TRUE(startScriptState());
    EXPECT_EQ(runScriptBuffer("p = profile(); p:set('level', 'hall'); got = p:get('level'); none = p:get('nokey')",
                              0, "test"),
              0);
    lua_State* L = currentScriptState();
    lua_getglobal(L, "got");
    EXPECT_STREQ(lua_tostring(L, -1), "hall");
    lua_getglobal(L, "none");
    EXPECT_STREQ(lua_tostring(L, -1), "");
    lua_pop(L, 2);
    EXPECT_NE(file("Anna.prof").find("name=\"level\" value=\"hall\""), std::string::npos);
    // No file: nothing read, nothing written.
    fs::remove(folder / "Anna.prof");
    EXPECT_EQ(runScriptBuffer("missing = profile():get('level')", 0, "test"), 0);
    lua_getglobal(L, "missing");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    closeScriptState();
    EXPECT_FALSE(profiles.getKey("score"));
    profiles.setKey("score", "1");
    EXPECT_FALSE(fs::exists(folder / "Anna.prof"));
}

TEST_F(ProfilesTest, DeletingTable) {
    Profiles profiles;
    ASSERT_TRUE(profiles.createProfile("Anna"));
    ASSERT_TRUE(profiles.createProfile("Bob"));
    profiles.deleteProfile("Nobody");
    EXPECT_EQ(profiles.names.size(), 2u);
    profiles.deleteProfile("Bob");
    EXPECT_EQ(profiles.name, "");
    EXPECT_FALSE(fs::exists(folder / "Bob.prof"));
    EXPECT_FALSE(vfs->findFile("bob.prof", 1));
    EXPECT_EQ(profiles.names, std::vector<std::string>{"Anna"});
    // A name whose file is already gone leaves the list quietly.
    fs::remove(folder / "Anna.prof");
    profiles.deleteProfile("Anna");
    EXPECT_TRUE(profiles.names.empty());
    EXPECT_EQ(log().find("cannot delete"), std::string::npos);
}

// The notice of a failed write is one paragraph for a box that breaks its text at spaces only:
// the folder's path gets a space after each folder's name, so that a long path breaks at its
// folders. No string table is loaded: the keys show themselves.
TEST_F(ProfilesTest, TheCannotSaveNoticeBreaksTheFoldersPathAtItsFolders) {
    struct Case {
        const char* folder;
        const char* reason;
        const char* notice;
    };
    const Case cases[] = {
        {"/home/ann/.local/share/orlimand/profiles", "Not a directory",
         "ids_cannotsave /home/ ann/ .local/ share/ orlimand/ profiles: Not a directory."},
        {"/srv//games/", "Permission denied", "ids_cannotsave /srv// games/: Permission denied."},
        {"/", "Read-only file system", "ids_cannotsave /: Read-only file system."},
        {"Profiles", "", "ids_cannotsave Profiles"},
        {"/my games/x", "", "ids_cannotsave /my games/ x"},
    };
    for (const Case& c : cases) EXPECT_EQ(Profiles::cannotSaveText(c.folder, c.reason), c.notice) << c.folder;
    EXPECT_EQ(Profiles::playUnsavedText("ids_cannotsave /: Read-only file system."),
              "ids_cannotsave /: Read-only file system. ids_playunsaved");
}

TEST_F(ProfilesTest, WritesThatFailAreToldAndClaimNothing) {
    // The profiles folder cannot hold files (it is a file): nothing can be created.
    fs::create_directories(folder.parent_path());
    testsupport::writeFile(folder, "");
    {
        Profiles profiles;
        EXPECT_FALSE(profiles.createProfile("Bob"));
        EXPECT_EQ(profiles.name, "");
        EXPECT_TRUE(profiles.names.empty());
        EXPECT_EQ(s_LastProfileName->text, "");
        const std::string notice = Profiles::cannotSaveText(folder.string(), "Not a directory");
        EXPECT_EQ(screens, std::vector<std::string>{"offer " + Profiles::playUnsavedText(notice)});
    }
    fs::remove(folder);
    vfs->unmountAll();

    // A profile file that cannot be deleted (a folder) stays listed, and the player is told.
    Profiles profiles;
    ASSERT_TRUE(profiles.createProfile("Anna"));
    profiles.names.push_back("Bob");
    fs::create_directories(folder / "Bob.prof" / "inside");
    screens.clear();
    profiles.deleteProfile("Bob");
    EXPECT_EQ(profiles.names, (std::vector<std::string>{"Anna", "Bob"}));
    EXPECT_EQ(screens, std::vector<std::string>{told(folder / "Bob.prof", "Is a directory")});
    EXPECT_NE(log().find("ERROR\tProfiles::deleteProfile: cannot delete"), std::string::npos);

    // The settings cannot be replaced (a folder holds their name): told once while it lasts,
    // again after a save that worked.
    fs::remove(folder / "config.sta");
    fs::create_directories(folder / "config.sta" / "inside");
    screens.clear();
    profiles.setMusicVolume(30);
    profiles.setMusicVolume(40);
    EXPECT_FALSE(profiles.save());
    EXPECT_EQ(screens, std::vector<std::string>{told(folder / "config.sta", "Is a directory")});
    fs::remove_all(folder / "config.sta");
    profiles.setSoundVolume(20);
    fs::remove(folder / "config.sta");
    fs::create_directories(folder / "config.sta" / "inside");
    profiles.setSoundVolume(25);
    EXPECT_EQ(screens, (std::vector<std::string>{told(folder / "config.sta", "Is a directory"),
                                                 told(folder / "config.sta", "Is a directory")}));
    // Created with the settings unwritten: the profile is on disk, and the player is told.
    screens.clear();
    EXPECT_TRUE(profiles.createProfile("Cy"));
    EXPECT_TRUE(fs::is_regular_file(folder / "Cy.prof"));
    EXPECT_EQ(screens, std::vector<std::string>{told(folder / "config.sta", "Is a directory")});
    profiles.name.clear();
}

// A new profile that cannot be written may be played without saving, when the player says so:
// it is active in memory only, failed saves are not told again, the end of the game begins it
// again in memory, and the first save that works puts its file on disk.
TEST_F(ProfilesTest, ANewProfileThatCannotBeWrittenMayBePlayedUnsaved) {
    fs::create_directories(folder.parent_path());
    testsupport::writeFile(folder, "");
    Profiles profiles;
    EXPECT_FALSE(profiles.createProfile("Bob"));
    ASSERT_EQ(screens.size(), 1u);
    ASSERT_TRUE(playUnsaved);
    EXPECT_EQ(profiles.name, "");
    playUnsaved();
    EXPECT_EQ(profiles.name, "Bob");
    EXPECT_EQ(profiles.names, std::vector<std::string>{"Bob"});
    EXPECT_EQ(s_LastProfileName->text, "Bob");
    profiles.CurrentLevel = "room";
    EXPECT_FALSE(profiles.save());
    EXPECT_TRUE(profiles.startOver());
    EXPECT_EQ(profiles.CurrentLevel, "");
    EXPECT_EQ(screens.size(), 1u) << "told once, when the player chose";
    EXPECT_NE(log().find("WARNING\tProfiles::playUnsaved: Bob is played without saving"), std::string::npos) << log();
    // Mended: the next save writes the profile; a later failure is told again.
    fs::remove(folder);
    fs::create_directories(folder);
    profiles.CurrentLevel = "hall";
    EXPECT_TRUE(profiles.save());
    EXPECT_NE(file("Bob.prof").find("name=\"CurrentLevel\" value=\"hall\""), std::string::npos) << file("Bob.prof");
    fs::remove_all(folder);
    testsupport::writeFile(folder, "");
    EXPECT_FALSE(profiles.save());
    EXPECT_EQ(screens.size(), 2u);
    // A name taken, or one that breaks the rules, is never played.
    playUnsaved();
    EXPECT_EQ(profiles.names, std::vector<std::string>{"Bob"});
    profiles.name.clear();
}

TEST_F(ProfilesTest, AKeyThatWouldMakeTheFileTooBigToReadIsRefusedAndTheFileKept) {
    Profiles profiles;
    ASSERT_TRUE(profiles.createProfile("Anna"));
    profiles.setKey("coins", "7");
    const std::string before = file("Anna.prof");
    profiles.setKey("big", std::string(Profiles::kMaxProfileBytes, 'x'));
    EXPECT_EQ(file("Anna.prof"), before);
    EXPECT_NE(log().find("ERROR\tAttr::saveDocument: the document for"), std::string::npos) << log();
    // Read again as a new start would: nothing kept aside, the key still there.
    vfs->unmountAll();
    Profiles again;
    again.loadLastProfile();
    EXPECT_EQ(again.getKey("coins"), std::optional<std::string>("7"));
    EXPECT_FALSE(fs::exists(folder / "Anna.prof.corrupt"));
    again.name.clear();
    profiles.name.clear();
}

TEST_F(ProfilesTest, ANulInTheSettingsIsWarnedOnceAndReadPast) {
    fs::create_directories(folder);
    for (const char* name : {"Ann", "Cy"}) testsupport::writeFile(folder / (std::string(name) + ".prof"), "");
    const char text[] = "s_musicVol 20\n\0\0junk\ns_LastProfileName \"Cy\"\ns_soundVol 3";
    testsupport::writeFile(folder / "config.sta", std::string(text, sizeof text - 1));
    Profiles profiles;
    profiles.loadLastProfile();
    EXPECT_EQ(profiles.name, "Cy");
    EXPECT_EQ(s_musicVol->value.f[0], 20.0f);
    EXPECT_EQ(s_soundVol->value.f[0], 3.0f);
    const std::string warning = "WARNING\tApplication::loadConfig: config.sta holds a NUL byte at offset 14";
    EXPECT_NE(log().find(warning), std::string::npos) << log();
    EXPECT_EQ(log().find("NUL", log().find(warning) + warning.size()), std::string::npos) << log();
    profiles.name.clear();
}

// A volume read from the settings is what is used and saved: a whole number from 0 to 100. A
// value clamped into the range or that is no number is one WARNING naming the file and the line;
// the lines after it are read.
TEST_F(ProfilesTest, AVolumeReadIsAWholeNumberFrom0To100AndABadOneIsToldWithItsLine) {
    constexpr const char* kKeptAt50 = "the value of s_soundVol is no number from 0 to 100; it stays 50";
    const struct {
        const char* value;    // of s_soundVol, on the settings' second line
        float used;           // in use, and saved once a profile loads
        const char* warning;  // after "config.sta, line 2: "; empty: none
    } cases[] = {
        {"-5", 0.0f, "s_soundVol -5 is outside 0 to 100; 0 is used"},
        {"100.6", 100.0f, ""},  // cut to 100
        {"1.0e30", 100.0f, "s_soundVol 1.0e30 is outside 0 to 100; 100 is used"},
        {"1e30", 1.0f, ""},  // the lexer reads "1", then the name "e30", which no variable has
        {"nan", 50.0f, kKeptAt50},
        {"loud", 50.0f, kKeptAt50},
        {"\"sixty\"", 50.0f, kKeptAt50},
        {"33.4", 33.0f, ""},
        {"99.5", 99.0f, ""},
        {"\"70\"", 70.0f, ""},
        {"0", 0.0f, ""},
    };
    fs::create_directories(folder);
    testsupport::writeFile(folder / "Ann.prof", "<root><object name=\"Ann\"></object></root>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        s_soundVol->setFromString("50");
        s_musicVol->setFromString("50");
        testsupport::writeFile(folder / "config.sta", std::string("s_LastProfileName \"Ann\"\ns_soundVol ") + c.value +
                                                          "\ns_musicVol 20\n");
        const size_t logged = log().size();
        Profiles profiles;
        EXPECT_EQ(s_soundVol->value.f[0], c.used);
        EXPECT_EQ(s_musicVol->value.f[0], 20.0f);
        const std::string told = log().substr(logged);
        const size_t at = told.find("CVar::readConfig");
        if (*c.warning) {
            EXPECT_NE(told.find(std::string("WARNING\tCVar::readConfig: config.sta, line 2: ") + c.warning),
                      std::string::npos)
                << told;
            EXPECT_EQ(told.find("CVar::readConfig", at + 1), std::string::npos) << told;
        } else {
            EXPECT_EQ(at, std::string::npos) << told;
        }
        profiles.loadLastProfile();
        ASSERT_EQ(profiles.name, "Ann");
        EXPECT_EQ(s_soundVol->value.f[0], c.used);
        char saved[32];
        std::snprintf(saved, sizeof saved, "\ns_soundVol\t%.3f\t", static_cast<double>(c.used));
        EXPECT_NE(file("config.sta").find(saved), std::string::npos) << file("config.sta");
        profiles.name.clear();
        vfs->unmountAll();
    }
}

// A settings file that is a FIFO is not opened (that would wait for a writer for good): the game
// starts with the default settings and says why, and the next save puts a regular file there.
TEST_F(ProfilesTest, SettingsThatAreNoRegularFileAreNotOpened) {
    fs::create_directories(folder);
    const fs::path settings = folder / "config.sta";
    ASSERT_TRUE(testsupport::makeFifo(settings.string()));
    // The settings in memory stay as they are (at a start, the defaults).
    s_musicVol->setFromString("30");
    std::atomic<bool> made{false};
    std::unique_ptr<Profiles> profiles;
    std::thread start([&] {
        profiles = std::make_unique<Profiles>();
        made = true;
    });
    const bool madeInTime = testsupport::waitUntil([&] { return made.load(); });
    if (!madeInTime) std::ofstream{settings};  // a writer frees the open that waits for one
    start.join();
    ASSERT_TRUE(madeInTime) << "the start waited on the FIFO";
    EXPECT_EQ(s_musicVol->value.f[0], 30.0f);
    EXPECT_NE(log().find("WARNING\tProfiles::Profiles: " + settings.string() +
                         " is no regular file; the settings start at their defaults"),
              std::string::npos)
        << log();
    ASSERT_TRUE(profiles->createProfile("Ann"));
    EXPECT_TRUE(fs::is_regular_file(settings));
    EXPECT_NE(file("config.sta").find("s_musicVol\t30.000"), std::string::npos) << file("config.sta");
    profiles.reset();
}

TEST_F(ProfilesTest, StartingOverKeepsANameThatCouldNotBeCreatedAgain) {
    // Names loading takes from disk that creation refuses: long, with a quote, a letter-case twin.
    for (const char* kept : {"Elevenchars", "say\"hi", "anna"}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        testsupport::writeFile(folder / "Anna.prof", "");
        testsupport::writeFile(folder / (std::string(kept) + ".prof"),
                               "<root><object name=\"x\"><string name=\"CurrentLevel\" value=\"outro\" />"
                               "<string name=\"coins\" value=\"7\" /></object></root>");
        s_LastProfileName->setString(kept);
        Profiles profiles;
        profiles.loadLastProfile();
        ASSERT_EQ(profiles.name, kept);
        EXPECT_TRUE(profiles.startOver()) << kept;
        EXPECT_EQ(profiles.name, kept);
        // Last in the list, as a new profile would be.
        EXPECT_EQ(profiles.names, (std::vector<std::string>{"Anna", kept}));
        EXPECT_EQ(profiles.CurrentLevel, "");
        const std::string started = file(std::string(kept) + ".prof");
        EXPECT_NE(started.find("name=\"CurrentLevel\" value=\"\""), std::string::npos) << kept << started;
        EXPECT_EQ(started.find("coins"), std::string::npos) << kept;
        profiles.name.clear();
        vfs->unmountAll();
    }
    // When the fresh file cannot be written, the old one and its progress stay.
    fs::create_directories(folder.parent_path());
    Profiles profiles;
    profiles.names = {"Ann"};
    profiles.name = "Ann";
    profiles.CurrentLevel = "outro";
    fs::remove_all(folder);
    testsupport::writeFile(folder, "");
    screens.clear();
    EXPECT_FALSE(profiles.startOver());
    EXPECT_EQ(profiles.CurrentLevel, "outro");
    EXPECT_EQ(screens, std::vector<std::string>{told(folder, "Not a directory")});
    profiles.name.clear();
}

TEST_F(ProfilesTest, WithoutAPerUserFolderNothingIsMountedAndTheNameEntryOpens) {
    testsupport::ScopedEnv noData("XDG_DATA_HOME", "");
    testsupport::ScopedEnv noHome("HOME", "");
    Profiles profiles;
    EXPECT_EQ(Profiles::folder(), "Profiles");
    profiles.loadLastProfile();
    EXPECT_EQ(screens, std::vector<std::string>{"enter name"});
    EXPECT_FALSE(fs::exists(dir.path() / "Profiles"));
}

TEST_F(ProfilesTest, SavesKilledHalfwayLeaveEveryFileOldOrNewAndParseable) {
    fs::create_directories(folder);
    {
        Profiles profiles;
        ASSERT_TRUE(profiles.createProfile("Anna"));
        profiles.name.clear();
    }
    vfs.reset();
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kRounds = 150;  // forks of a sanitized process are slow; the release run does 1000
#else
    constexpr int kRounds = 1000;
#endif
    int killed = 0;
    for (int round = 0; round < kRounds; ++round) {
        const bool gotThere = testsupport::runUntilKilled([&] {
            // Leaked on purpose: the child only ever ends by SIGKILL.
            new VFS::VFSManager();
            auto* profiles = new Profiles();
            profiles->names = {"Anna"};
            profiles->name = "Anna";
            profiles->CurrentLevel = "level" + std::to_string(round);
            profiles->save();
            // Saves go on while the parent is told to kill: the kill lands anywhere in one.
            std::thread([profiles, round] {
                for (int i = 0;; ++i) {
                    profiles->CurrentLevel = "level" + std::to_string(round) + "_" + std::to_string(i);
                    profiles->save();
                }
            }).detach();
            return true;
        });
        if (gotThere) ++killed;
        const std::string prof = file("Anna.prof");
        ASSERT_NE(prof.find("</root>"), std::string::npos) << round << ": " << prof;
        ASSERT_NE(prof.find("name=\"CurrentLevel\""), std::string::npos) << round;
        const std::string sta = file("config.sta");
        ASSERT_NE(sta.find("s_soundVol"), std::string::npos) << round << ": " << sta;
    }
    EXPECT_EQ(killed, kRounds);
    // The next save removes what killed saves left behind.
    VFS::VFSManager lastVfs;
    {
        Profiles profiles;
        profiles.names = {"Anna"};
        profiles.name = "Anna";
        profiles.save();
        profiles.name.clear();
    }
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_FALSE(platform::isSaveTemporaryName(entry.path().filename().string())) << entry.path();
}

// What a killed game may leave in the profiles folder: every profile a whole document with its
// four keys, the settings whole, and no file kept aside as damaged. Temporary files are counted.
struct FolderCheck {
    int temporaries = 0;
    std::string problem;
};
FolderCheck checkFolder(const fs::path& folder) {
    FolderCheck check;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string bytes = testsupport::readFile(entry.path());
        if (platform::isSaveTemporaryName(name)) {
            ++check.temporaries;
        } else if (entry.path().extension() == ".prof") {
            const Attr::AttributePtr tree = Attr::parseDocument(bytes.c_str());
            for (const char* key : {"LastLevel", "CurrentLevel", "IsWrongMsg", "IsMuteAll"})
                if (!tree || !Attr::findAttribute(tree, key)) check.problem += name + " lacks " + key + "; ";
        } else if (name == Profiles::kSettingsFile) {
            if (bytes.find("s_LastProfileName") != 0 || bytes.find("\ns_soundVol\t") == std::string::npos ||
                bytes.back() != '\n')
                check.problem += "config.sta is cut: " + bytes + "; ";
        } else {
            check.problem += "unexpected " + name + "; ";
        }
    }
    return check;
}

// Creation, level progress, options and the end of the game's start over, killed anywhere, then
// the game started again each time.
TEST_F(ProfilesTest, EverySaveKilledAnywhereLeavesOldOrNewFilesAndTheNextStartCleansUp) {
    fs::create_directories(folder);
    vfs.reset();
    // Every save syncs to disk, which a busy machine makes slow: a few dozen rounds here, as many
    // as wanted through TOV_KILL_ROUNDS.
    const char* const asked = std::getenv("TOV_KILL_ROUNDS");
    const int kRounds = asked ? std::clamp(std::atoi(asked), 1, 100000) : 30;
    int killed = 0;
    int midWrite = 0;
    for (int round = 0; round < kRounds; ++round) {
        const bool gotThere = testsupport::runUntilKilled([&] {
            // Leaked on purpose: the child only ever ends by SIGKILL.
            new VFS::VFSManager();
            auto* profiles = new Profiles();
            profiles->loadLastProfile();
            // Each step one of the game's saves; a seeded number of them before the kill is asked
            // for, so kills land in every kind and state, then more while the parent kills.
            auto step = [profiles](std::minstd_rand& random) {
                const unsigned what = random() % 8;
                if (profiles->name.empty() || what == 0) {
                    if (profiles->names.size() >= 4)
                        for (const std::string& other : std::vector<std::string>(profiles->names))
                            if (other != profiles->name) {
                                profiles->deleteProfile(other);
                                break;
                            }
                    (void)profiles->createProfile("P" + std::to_string(random() % 6));
                } else if (what <= 3) {
                    profiles->CurrentLevel = "level" + std::to_string(random() % 1000);
                    profiles->save();
                    profiles->LastLevel = profiles->CurrentLevel;
                    profiles->save();
                } else if (what <= 6) {
                    profiles->setMusicVolume(static_cast<float>(random() % 100));
                    profiles->setSoundVolume(static_cast<float>(random() % 100));
                } else {
                    (void)profiles->startOver();
                }
            };
            std::minstd_rand random(static_cast<unsigned>(round) + 1);
            for (unsigned i = random() % 12; i > 0; --i) step(random);
            std::thread([step, round] {
                std::minstd_rand more(static_cast<unsigned>(round) + 1000);
                for (;;) step(more);
            }).detach();
            return true;
        });
        if (gotThere) ++killed;
        const FolderCheck afterKill = checkFolder(folder);
        ASSERT_EQ(afterKill.problem, "") << round;
        if (afterKill.temporaries > 0) ++midWrite;
        // The next start: it loads the last profile whenever one is listed, and leaves no
        // temporary file behind.
        {
            VFS::VFSManager restartVfs;
            Profiles profiles;
            screens.clear();
            profiles.loadLastProfile();
            EXPECT_TRUE(profiles.names.empty() || !profiles.name.empty()) << round;
            profiles.name.clear();
        }
        const FolderCheck afterStart = checkFolder(folder);
        ASSERT_EQ(afterStart.problem, "") << round;
        ASSERT_EQ(afterStart.temporaries, 0) << round;
    }
    EXPECT_EQ(killed, kRounds);
    std::cout << killed << " kills, " << midWrite << " in the middle of a write\n";
}

}  // namespace
