// The profile chooser on the demo chapter: its notices (no profile, four or more, the last one),
// deleting the current profile with another loaded first, done and back refused while they would
// leave the game without a profile, slot clicks moving the selector, the arrows, and what the
// start-up opens for the profiles it finds.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/profiles.h"
#include "flash/movie/edit_text_character.h"
#include "flash/movie/movie_root.h"
#include "screens/choose_profile.h"
#include "screens/enter_name.h"
#include "screens/msg_box.h"
#include "tests/screens/screen_test_support.h"

namespace {

using screentest::click;
using screentest::find;
namespace fs = std::filesystem;

// Text of the chooser's slot i, counting from 0; the slot buttons are named from 1, so
// profileName1 is slot 0.
std::string slotText(unsigned i) { return ChooseProfile::instance()->slot(i)->get_text().c_str(); }
// In the test game the box shows the string id itself, so the tests compare against ids such as
// ids_maxprofile.
std::string boxText() { return MsgBox::instance()->textField()->get_text().c_str(); }

// Each row starts a fresh game with "A" as the last played name when there are profiles. It shows
// the chooser and clicks the row's button, if any; with no profiles the notice is already up
// without a click. Four and five profiles both refuse new, so the cap applies at four or more, not
// at exactly four.
TEST(ChooseProfile, ItsNoticesForNoProfileFourOrMoreAndTheLastOne) {
    struct Case {
        std::vector<std::string> profiles;
        const char* button;
        const char* notice;
        bool chooserStaysOpen;
    };
    const std::vector<Case> cases = {
        {{}, nullptr, "ids_firstprofile", true},
        {{"A", "B", "C", "D"}, "cn_Btnnew", "ids_maxprofile", true},
        {{"A", "B", "C", "D", "E"}, "cn_Btnnew", "ids_maxprofile", true},
        {{"A"}, "cn_Btndelete", "ids_lastprofile", true},
    };
    for (const Case& c : cases) {
        screentest::ScreenGame game(screentest::withProfiles(c.profiles, c.profiles.empty() ? "" : "A"));
        ASSERT_TRUE(game.start());
        // The start-up may open the name entry; hiding it leaves only the chooser and the box to
        // check.
        if (EnterName::instance()->isVisible()) EnterName::instance()->hide();
        ChooseProfile* chooser = ChooseProfile::instance();
        chooser->show();
        if (c.button) {
            EXPECT_FALSE(MsgBox::instance()->isVisible()) << c.notice;
            ASSERT_TRUE(click(chooser, c.button)) << c.button;
        }
        EXPECT_TRUE(MsgBox::instance()->isVisible()) << c.notice;
        EXPECT_EQ(boxText(), c.notice);
        // The box's root frame picks its buttons: OK only for these notices, yes and no for the
        // delete question further down.
        EXPECT_EQ(MsgBox::instance()->getRoot()->get_current_frame(), app::MessageBox::kTypeOk);
        EXPECT_EQ(chooser->isVisible(), c.chooserStaysOpen) << c.notice;
        EXPECT_FALSE(EnterName::instance()->isVisible()) << c.notice;
        // The notice closes back onto the chooser.
        ASSERT_TRUE(click(MsgBox::instance(), "msg_button_ok"));
        // After OK, the chooser is the modal panel again.
        EXPECT_EQ(game.app().modalPanel(), chooser) << c.notice;
        // A notice leaves every listed profile's .prof file in place.
        for (const std::string& name : c.profiles)
            EXPECT_TRUE(fs::exists(game.profilesFolder() / (name + ".prof"))) << name;
    }
}

// Three profiles are under the cap, so new hides the chooser and makes the name entry the modal
// panel.
TEST(ChooseProfile, NewUnderFourOpensTheNameEntry) {
    screentest::ScreenGame game(screentest::withProfiles({"A", "B", "C"}, "A"));
    ASSERT_TRUE(game.start());
    ChooseProfile::instance()->show();
    ASSERT_TRUE(click(ChooseProfile::instance(), "cn_Btnnew"));
    EXPECT_FALSE(ChooseProfile::instance()->isVisible());
    EXPECT_TRUE(EnterName::instance()->isVisible());
    EXPECT_EQ(game.app().modalPanel(), EnterName::instance());
}

TEST(ChooseProfile, CancelInTheNameEntryItOpenedComesBackToIt) {
    // Without an active profile (the last one's file is gone) and with one.
    for (const char* last : {"Zed", "Ann"}) {
        screentest::ScreenGame game(screentest::withProfiles({"Ann", "Bob"}, last));
        ASSERT_TRUE(game.start());
        ChooseProfile* chooser = ChooseProfile::instance();
        EnterName* entry = EnterName::instance();
        chooser->show();
        ASSERT_TRUE(click(chooser, "cn_Btnnew"));
        ASSERT_TRUE(entry->isVisible()) << last;
        // Opened from the chooser, the name entry shows frame 1 of its command buttons.
        EXPECT_EQ(find(entry, "command_buttons")->get_current_frame(), 1) << last;
        ASSERT_TRUE(click(entry, "en_btn_cancel")) << last;
        EXPECT_FALSE(entry->isVisible()) << last;
        EXPECT_TRUE(chooser->isVisible()) << last;
        EXPECT_EQ(game.app().modalPanel(), chooser) << last;
        // Cancel adds no profile: the list still holds both names.
        EXPECT_EQ(Profiles::instance()->names.size(), 2u) << last;
        // The player picks an existing profile after all.
        ASSERT_TRUE(click(chooser, "profileName2"));
        // profileName2 selects slot 1, and done loads that name and leaves no modal panel.
        ASSERT_TRUE(click(chooser, "cn_Btndone"));
        EXPECT_EQ(Profiles::instance()->name, slotText(1)) << last;
        EXPECT_EQ(game.app().modalPanel(), nullptr) << last;
    }
}

// A folder named Bob.prof cannot be removed as a file, so the deletion fails with the system
// reason "Is a directory".
TEST(ChooseProfile, ADeletionThatFailsKeepsTheProfileListedAndTellsThePlayer) {
    screentest::ScreenGame game(screentest::withProfiles({"Ann", "Bob"}, "Ann"));
    ASSERT_TRUE(game.start());
    // Bob's file cannot be deleted: a folder holds its name.
    fs::remove(game.profilesFolder() / "Bob.prof");
    fs::create_directories(game.profilesFolder() / "Bob.prof" / "inside");
    ChooseProfile* chooser = ChooseProfile::instance();
    chooser->show();
    ASSERT_TRUE(click(chooser, "profileName2"));
    ASSERT_EQ(chooser->selectedName(), "Bob");
    ASSERT_TRUE(click(chooser, "cn_Btndelete"));
    ASSERT_TRUE(click(MsgBox::instance(), "msg_button_yes"));
    // After yes, the box stays up, now showing the failure notice instead of the question.
    EXPECT_TRUE(MsgBox::instance()->isVisible());
    // The notice says where and why, so that the player can mend it.
    EXPECT_EQ(boxText(),
              Profiles::cannotSaveText((game.profilesFolder() / "Bob.prof").string(), "Is a directory"));
    // After the failure, Bob stays in the list and in slot 1, and OK returns to the chooser.
    EXPECT_EQ(Profiles::instance()->names, (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(slotText(1), "Bob");
    ASSERT_TRUE(click(MsgBox::instance(), "msg_button_ok"));
    EXPECT_EQ(game.app().modalPanel(), chooser);
}

// The chooser opens with the active profile "Ann" selected, so delete asks about the current one.
TEST(ChooseProfile, YesOnDeletingTheCurrentProfileLoadsAnotherFirstThenRemovesTheFile) {
    screentest::ScreenGame game(screentest::withProfiles({"Ann", "Bob"}, "Ann"));
    ASSERT_TRUE(game.start());
    Profiles* profiles = Profiles::instance();
    ASSERT_EQ(profiles->name, "Ann");
    ChooseProfile* chooser = ChooseProfile::instance();
    chooser->show();
    EXPECT_EQ(chooser->selectedName(), "Ann");
    ASSERT_TRUE(click(chooser, "cn_Btndelete"));
    EXPECT_EQ(boxText(), "ids_deleteprofile");
    EXPECT_EQ(MsgBox::instance()->getRoot()->get_current_frame(), app::MessageBox::kTypeYesNo);
    // No keeps everything.
    ASSERT_TRUE(click(MsgBox::instance(), "msg_button_no"));
    EXPECT_TRUE(fs::exists(game.profilesFolder() / "Ann.prof"));
    EXPECT_EQ(profiles->names.size(), 2u);
    ASSERT_TRUE(click(chooser, "cn_Btndelete"));
    ASSERT_TRUE(click(MsgBox::instance(), "msg_button_yes"));
    // Yes makes Bob active before Ann.prof is removed. The slots then shift up, leaving Bob in
    // slot 0 and slot 1 blank, and the selection moves to Bob.
    EXPECT_EQ(profiles->name, "Bob");
    EXPECT_EQ(profiles->names, std::vector<std::string>{"Bob"});
    EXPECT_FALSE(fs::exists(game.profilesFolder() / "Ann.prof"));
    EXPECT_TRUE(fs::exists(game.profilesFolder() / "Bob.prof"));
    EXPECT_EQ(slotText(0), "Bob");
    EXPECT_EQ(slotText(1), "");
    EXPECT_EQ(chooser->selectedName(), "Bob");
    EXPECT_TRUE(chooser->isVisible());
}

TEST(ChooseProfile, DoneWithAProfileThatDoesNotLoadStaysOpenAndBackWithoutAProfileIsRefused) {
    // The last name's file is gone: the start-up cannot load it and opens the chooser.
    screentest::ScreenGame game(screentest::withProfiles({"Ann", "Bob"}, "Zed"));
    ASSERT_TRUE(game.start());
    ChooseProfile* chooser = ChooseProfile::instance();
    Profiles* profiles = Profiles::instance();
    ASSERT_TRUE(chooser->isVisible());
    EXPECT_FALSE(EnterName::instance()->isVisible());
    // No profile loaded, so the name is empty and back is refused: the chooser stays open.
    EXPECT_EQ(profiles->name, "");
    EXPECT_EQ(game.app().modalPanel(), chooser);
    ASSERT_TRUE(click(chooser, "cn_Btnback"));
    EXPECT_TRUE(chooser->isVisible());
    // A slot whose name left the list (gone since the refresh) does not load.
    const std::string listed = slotText(1);
    ASSERT_TRUE(click(chooser, "profileName2"));
    EXPECT_EQ(chooser->selectedName(), listed);
    // Taking the selected name out of the list mimics a profile gone since the last refresh: done
    // with that selection loads nothing and keeps the chooser open.
    profiles->names.erase(std::find(profiles->names.begin(), profiles->names.end(), listed));
    ASSERT_TRUE(click(chooser, "cn_Btndone"));
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(profiles->name, "");
    // Slot 0's name is still listed, so done loads it, closes the chooser and clears the modal
    // panel.
    ASSERT_TRUE(click(chooser, "profileName1"));
    ASSERT_TRUE(click(chooser, "cn_Btndone"));
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(profiles->name, slotText(0));
    EXPECT_EQ(game.app().modalPanel(), nullptr);
    // With a profile active, back closes.
    chooser->show();
    ASSERT_TRUE(click(chooser, "cn_Btnback"));
    EXPECT_FALSE(chooser->isVisible());
}

TEST(ChooseProfile, SlotClicksMoveTheSelectorAndTheArrowsWrapThroughTheNames) {
    screentest::ScreenGame game(screentest::withProfiles({"Ann", "Bob", "Cid"}, "Bob"));
    ASSERT_TRUE(game.start());
    ChooseProfile* chooser = ChooseProfile::instance();
    // The selector is hidden until the chooser is shown.
    EXPECT_FALSE(chooser->selector()->get_visible());
    chooser->show();
    const std::vector<std::string>& names = Profiles::instance()->names;
    ASSERT_EQ(names.size(), 3u);
    // There are four slots; those beyond the three names are blank.
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(slotText(i), i < 3 ? names[i] : "") << i;
    // The last played one is selected.
    EXPECT_EQ(chooser->selectedName(), "Bob");
    // bob is Bob's place in the list, where the arrow index starts.
    const auto bob = static_cast<unsigned>(std::find(names.begin(), names.end(), "Bob") - names.begin());
    EXPECT_EQ(chooser->arrowIndex(), bob);
    for (unsigned i : {2u, 0u, 1u}) {
        ASSERT_TRUE(click(chooser, ("profileName" + std::to_string(i + 1)).c_str()));
        EXPECT_EQ(chooser->selectedName(), names[i]);
        flash::character* selector = chooser->selector();
        EXPECT_TRUE(selector->get_visible());
        // The selector's translation entries match the clicked slot's, so it sits on that slot.
        EXPECT_FLOAT_EQ(selector->get_matrix().m_[1][2], chooser->slot(i)->get_matrix().m_[1][2]) << i;
        EXPECT_FLOAT_EQ(selector->get_matrix().m_[0][2], chooser->slot(i)->get_matrix().m_[0][2]) << i;
    }
    // The empty fourth slot still has a click handler, but clicking it keeps the last selection,
    // names[1].
    EXPECT_NE(find(chooser, "profileName4")->get_event_callback(), nullptr);
    // An empty slot selects nothing.
    ASSERT_TRUE(click(chooser, "profileName4"));
    EXPECT_EQ(chooser->selectedName(), names[1]);

    chooser->refresh();
    const std::string selected = chooser->selectedName();
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(click(chooser, "cn_Btnarrowdown"));
        shown.emplace_back(chooser->nameText()->get_text().c_str());
    }
    // Worked through with b as Bob's index: four downs show b+1, b+2, b, b+1 (mod 3), which leaves
    // the index at b+1. The three ups then show b, b+2, b+1.
    EXPECT_EQ(shown, (std::vector<std::string>{names[(bob + 1) % 3], names[(bob + 2) % 3], names[bob],
                                               names[(bob + 1) % 3]}));
    shown.clear();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(click(chooser, "cn_Btnarrowup"));
        shown.emplace_back(chooser->nameText()->get_text().c_str());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{names[bob], names[(bob + 2) % 3], names[(bob + 1) % 3]}));
    // The arrows change neither the selection nor the selector.
    EXPECT_EQ(chooser->selectedName(), selected);
}

TEST(ChooseProfile, WithoutProfilesTheArrowsDoNothing) {
    screentest::ScreenGame game;
    ASSERT_TRUE(game.start());
    EnterName::instance()->hide();
    ChooseProfile* chooser = ChooseProfile::instance();
    chooser->show();
    // Showing the chooser with no profiles raises the first-profile notice, which is closed here;
    // the click's result is not checked.
    click(MsgBox::instance(), "msg_button_ok");
    EXPECT_EQ(chooser->count(), 0u);
    ASSERT_TRUE(click(chooser, "cn_Btnarrowup"));
    ASSERT_TRUE(click(chooser, "cn_Btnarrowdown"));
    // With no names the arrows leave the index at 0 and the name text blank.
    EXPECT_EQ(chooser->arrowIndex(), 0u);
    EXPECT_STREQ(chooser->nameText()->get_text().c_str(), "");
    ASSERT_TRUE(click(chooser, "cn_Btndelete"));
    ASSERT_TRUE(click(chooser, "cn_Btndone"));
    EXPECT_TRUE(chooser->isVisible());
    // With no profiles, delete and done do nothing: no box appears and the chooser stays open.
    EXPECT_FALSE(MsgBox::instance()->isVisible());
}

TEST(ChooseProfile, AtStartAnEmptyLastNameLoadsTheFirstListedProfileWithoutAsking) {
    // No last name is given, so the start-up loads names[0] and opens neither the chooser nor the
    // name entry.
    screentest::ScreenGame game(screentest::withProfiles({"Ann", "Bob"}));
    ASSERT_TRUE(game.start());
    Profiles* profiles = Profiles::instance();
    ASSERT_EQ(profiles->names.size(), 2u);
    EXPECT_EQ(profiles->name, profiles->names[0]);
    EXPECT_FALSE(ChooseProfile::instance()->isVisible());
    EXPECT_FALSE(EnterName::instance()->isVisible());
    EXPECT_EQ(game.app().modalPanel(), nullptr);
}

}  // namespace
