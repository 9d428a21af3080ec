// The contour level on the demo's close-up ("vase_sz" at 462, 254 pixels, "WorkArea" over the
// scene): an item clip "vase_1" carried from the room and dropped on the work area.
#include <string>
#include <vector>

#include "app/application.h"
#include "app/game_timers.h"
#include "app/mouse_cursor.h"
#include "flash/movie/sprite_instance.h"
#include "levels/kinds/contour_level.h"
#include "levels/services/fly_elements.h"
#include "tests/levels/level_fixture.h"

namespace leveltest {
namespace {

// This is the pixel position of the piece "vase_sz" in the close-up, and every drop distance is
// measured from it.
constexpr int kHomeX = 462, kHomeY = 254;

// Records the type and text id of each message shown and ignores the callback and the script, so
// tests can check what the player would have been told.
class RecordingBox : public app::MessageBox {
public:
    void show(int type, const std::string& textId, AnswerCallback) override { shown.push_back({type, textId}); }
    void showWithScript(int type, const std::string& textId, const std::string&) override {
        shown.push_back({type, textId});
    }
    std::vector<std::pair<int, std::string>> shown;
};

class Contour : public LevelTest {
protected:
    // Builds the contour level under the room from closeup.xml and makes it current. Then adds to
    // the room a carried element "vase" on the room clip "vase_1", with the same event callback as
    // the level, so the tests can see a placement clear it.
    void SetUp() override {
        LevelTest::SetUp();
        // The first start's name entry would hold the game.
        if (BaseRender* entry = app::screen(app::Screen::EnterName)) entry->hide();
        // Any active panel makes the contour refuse drops, as the modal test shows, so none may be
        // active here.
        Application::instance()->setActivePanel(nullptr);
        room = topLevel("room");
        contour = new ContourLevel(room);
        ASSERT_TRUE(contour->initElements(Attr::loadDocument("closeup.xml")));
        contour->restart();
        current.level = contour;
        item = new BaseElement(BaseElement::kKindInventoryOnCursor, "vase", "");
        item->setCharacter(clip(room, "vase_1"));
        room->addElement(item);
        ASSERT_NE(item->getCharacter(), nullptr);
        item->getCharacter()->set_event_callback(&BaseLevel::levelEventCallback);
        cursor = MouseCursor::instance();
        ASSERT_NE(cursor, nullptr);
        flights = FlyElementsManager::instance();
        // Flights from earlier tests are cleared so the flight counts start at 0.
        flights->clear();
        savedBox = app::messageBox();
        app::setMessageBox(&box);
    }
    void TearDown() override {
        app::setMessageBox(savedBox);
        // The cursor is emptied before the contour level is deleted.
        cursor->setConnectedElement(nullptr, true);
        flights->clear();
        delete contour;
        LevelTest::TearDown();
    }
    flash::sprite_instance* piece() {
        return flash::cast_to<flash::sprite_instance>(contour->findCharacter("vase_sz", true));
    }
    // Carries the item to (x, y) and presses the work area.
    bool dropAt(int x, int y) {
        cursor->setConnectedElement(item, true);
        cursor->setPosition(x, y);
        return contour->handleEvent(contour->workArea(), ContourLevel::kPressEvent);
    }

    TestLevel* room = nullptr;
    ContourLevel* contour = nullptr;
    BaseElement* item = nullptr;
    MouseCursor* cursor = nullptr;
    FlyElementsManager* flights = nullptr;
    RecordingBox box;
    app::MessageBox* savedBox = nullptr;
};

TEST_F(Contour, SizedNamesAndTheLevelsSetUp) {
    struct Case {
        const char* name;
        const char* sized;
    };
    // sizedName keeps the text before the first underscore and appends "_sz": "ring_1_b" becomes
    // "ring_sz" and "_x" becomes "_sz". With no underscore, as in "ring", the result is empty.
    for (const Case& c : {Case{"cup_3", "cup_sz"}, Case{"ring_1_b", "ring_sz"}, Case{"ring", ""}, Case{"_x", "_sz"}})
        EXPECT_EQ(ContourLevel::sizedName(c.name), c.sized) << c.name;
    EXPECT_EQ(contour->getLevelKind(), BaseLevel::kKindContour);
    EXPECT_EQ(contour->partCount(), 1);
    EXPECT_EQ(contour->placedCount(), 0);
    EXPECT_FALSE(contour->isComplete());
    ASSERT_NE(contour->workArea(), nullptr);
    EXPECT_EQ(contour->workArea()->get_event_callback(), &BaseLevel::levelEventCallback);
    ASSERT_NE(piece(), nullptr);
    EXPECT_FALSE(piece()->get_visible()) << "pieces are hidden until placed";
    EXPECT_EQ(piece()->get_current_frame(), 0);
    auto* part = dynamic_cast<ContourPart*>(contour->getElementByName("vase_sz"));
    ASSERT_NE(part, nullptr);
    // The part's home is its position in pixels, not in twentieths.
    EXPECT_FLOAT_EQ(part->home()[0], kHomeX);
    EXPECT_FLOAT_EQ(part->home()[1], kHomeY);
    // The sized element is created once, even though the level was restarted in SetUp.
    EXPECT_EQ(count(logSince(), "create sized element: vase_sz"), 1u);
}

TEST_F(Contour, ADropCloserThan30PixelsPlacesThePieceAnd30Misses) {
    struct Case {
        int dx, dy;
        bool placed;
    };
    // The limit is a Euclidean distance strictly under 30: (21, 21) is about 29.7 and places the
    // piece, while (22, 22) is about 31.1 and misses, as does exactly 30.
    const Case cases[] = {{29, 0, true}, {30, 0, false}, {0, -29, true}, {21, 21, true}, {22, 22, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        // Each case restarts the level and shows the item again, restoring its callback, because a
        // hit hides the item and clears its callback.
        contour->restart();
        item->getCharacter()->set_visible(true);
        item->getCharacter()->set_event_callback(&BaseLevel::levelEventCallback);
        EXPECT_TRUE(dropAt(kHomeX + c.dx, kHomeY + c.dy));
        EXPECT_EQ(cursor->connectedElement(), nullptr) << "hit or miss, the item leaves the cursor";
        EXPECT_EQ(contour->placedCount(), c.placed ? 1 : 0);
        EXPECT_EQ(contour->isComplete(), c.placed);
        EXPECT_EQ(flights->count(), c.placed ? 1u : 0u);
        EXPECT_EQ(piece()->get_visible(), c.placed) << "shown at the cursor";
        if (c.placed) {
            EXPECT_FALSE(item->getCharacter()->get_visible());
            EXPECT_EQ(item->getCharacter()->get_event_callback(), nullptr);
            // At most 30 steps of 1/30 s, one second in all, for the flight to land.
            for (int i = 0; i < 30 && flights->count(); ++i) flights->update(1.0f / 30.0f);
            EXPECT_EQ(flights->count(), 0u);
            EXPECT_EQ(piece()->get_current_frame(), 1);
            const flash::matrix world = piece()->get_world_matrix();
            // The world translation is in twentieths, so dividing by 20 must give the home pixel:
            // the piece ends at its home, not at the drop point.
            EXPECT_FLOAT_EQ(world.m_[0][2] / 20.0f, kHomeX);
            EXPECT_FLOAT_EQ(world.m_[1][2] / 20.0f, kHomeY);
        }
    }
}

TEST_F(Contour, APlacedPartIsNoTargetTwiceAndRestartClearsTheCount) {
    ASSERT_TRUE(dropAt(kHomeX, kHomeY));
    EXPECT_EQ(contour->placedCount(), 1);
    // The second drop is still consumed, but the piece that is already placed is not counted
    // again.
    ASSERT_TRUE(dropAt(kHomeX, kHomeY));
    EXPECT_EQ(contour->placedCount(), 1) << "the same piece counted twice would complete early";
    contour->restart();
    EXPECT_EQ(contour->placedCount(), 0);
    EXPECT_FALSE(contour->isComplete());
    EXPECT_FALSE(piece()->get_visible());
    // A drop 5 pixels off in each direction, about 7 pixels away, is well inside the 30-pixel
    // limit.
    ASSERT_TRUE(dropAt(kHomeX + 5, kHomeY + 5));
    EXPECT_TRUE(contour->isComplete()) << "a full solve after the restart";
}

TEST_F(Contour, AModalPanelRefusesTheDropAndTheItemStaysOnTheCursor) {
    BaseRender panel;
    Application::instance()->setActivePanel(&panel);
    // While a panel is active the press is not consumed, and the carried item is left where it is.
    EXPECT_FALSE(dropAt(kHomeX, kHomeY));
    Application::instance()->setActivePanel(nullptr);
    EXPECT_EQ(cursor->connectedElement(), item);
    EXPECT_EQ(contour->placedCount(), 0);
}

TEST_F(Contour, OtherEventsAreConsumedAndAHostsObjectsAreLeftToTheHost) {
    flash::character* host = clip(room, "cup_1");
    BaseElement cup(BaseElement::kKindHidden, "cup", "");
    cup.setLevel(room);
    // While the press hits a clip owned by an element of the host room, the contour returns false
    // and leaves the event to the room.
    levels::ClipOwner::setOwnerOf(host, &cup);
    EXPECT_FALSE(contour->handleEvent(host, ContourLevel::kPressEvent)) << "the host's own object";
    levels::ClipOwner::setOwnerOf(host, nullptr);
    // Event 4 on the work area, a roll-over, is consumed without any message.
    EXPECT_TRUE(contour->handleEvent(contour->workArea(), 4)) << "a roll-over is consumed";
    EXPECT_TRUE(contour->handleEvent(piece(), ContourLevel::kPressEvent));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Contour, APressWithNothingCarriedInACloseUpExplainsTheWorkArea) {
    ASSERT_NE(contour->getZoomOutButton(), nullptr);
    // This close-up has a zoom-out button, so a press with an empty cursor shows one OK box with
    // the work-area description.
    EXPECT_TRUE(contour->handleEvent(contour->workArea(), ContourLevel::kPressEvent));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].first, app::MessageBox::kTypeOk);
    EXPECT_EQ(box.shown[0].second, "ids_closeup_workarea_descr");
}

TEST_F(Contour, APressWithNothingCarriedOnAStandaloneLevelSaysNothing) {
    // The puzzle's movie has a work area and no zoom-out button: a level of its own.
    ContourLevel standalone(nullptr);
    ASSERT_TRUE(standalone.initElements(Attr::parseDocument(
        "<root><object name=\"alone\"><string name=\"FileName\" value=\"puzzle.swf\" /></object></root>")));
    standalone.restart();
    ASSERT_EQ(standalone.getZoomOutButton(), nullptr);
    ASSERT_NE(standalone.workArea(), nullptr);
    EXPECT_TRUE(standalone.handleEvent(standalone.workArea(), ContourLevel::kPressEvent));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Contour, AForcedWinPlacesEveryPieceAtOnceAndResetsTheInventory) {
    // inventory.reset is replaced by a counter, keeping the earlier function so the end of the
    // test can put it back.
    runLua("inventory_reset_calls = 0; inventory = inventory or {}; "
           "local earlier = inventory.reset; inventory.reset = function() inventory_reset_calls = inventory_reset_calls + 1 end; "
           "saved_inventory_reset = earlier");
    contour->forceWin();
    EXPECT_TRUE(contour->isComplete());
    EXPECT_TRUE(piece()->get_visible());
    EXPECT_EQ(piece()->get_current_frame(), 1);
    EXPECT_EQ(flights->count(), 0u) << "no flight: at once";
    EXPECT_EQ(luaString("inventory_reset_calls"), "1");
    runLua("inventory.reset = saved_inventory_reset");
}

TEST_F(Contour, APartWithoutItsClipIsSkippedWithAWarningAndTheLevelStaysWinnable) {
    // The description lists two parts, but only "vase_sz" has a clip in the close-up movie.
    const Attr::AttributePtr tree = description(
        "closeup", stringKey("FileName", "closeup.swf") + list("contour", {{"vase_sz", ""}, {"lamp_sz", ""}}));
    ContourLevel level(room);
    ASSERT_TRUE(level.initElements(tree));
    EXPECT_EQ(level.partCount(), 2);
    level.restart();
    // The count only drops to 1 at restart, when the clips are looked up and "lamp_sz" is left
    // out.
    EXPECT_EQ(level.partCount(), 1);
    EXPECT_EQ(count(logSince(), "WARNING"), 1u) << logSince();
    EXPECT_NE(logSince().find("lamp_sz"), std::string::npos);
    cursor->setConnectedElement(item, true);
    cursor->setPosition(kHomeX, kHomeY);
    EXPECT_TRUE(level.handleEvent(level.workArea(), ContourLevel::kPressEvent));
    EXPECT_TRUE(level.isComplete());
    // The flight started by this win is cleared before the local level goes out of scope.
    flights->clear();
}

// "key" has no underscore, so its sized name is empty and matches no part. The press is still
// consumed and the item still leaves the cursor.
TEST_F(Contour, AnItemNameWithoutUnderscoreIsAMiss) {
    flash::character* clipWithoutSize = clip(room, "key");
    ASSERT_NE(clipWithoutSize, nullptr);
    BaseElement key(BaseElement::kKindInventoryOnCursor, "key", "");
    key.setCharacter(clipWithoutSize);
    cursor->setConnectedElement(&key, true);
    cursor->setPosition(kHomeX, kHomeY);
    EXPECT_TRUE(contour->handleEvent(contour->workArea(), ContourLevel::kPressEvent));
    EXPECT_EQ(contour->placedCount(), 0);
    EXPECT_EQ(cursor->connectedElement(), nullptr);
}


// The demo's contour level as the close-up of the room (a level of the test kind): opened from the
// door, the item put on the cursor natively, dropped home, then the win sequence and the fade-out
// back to the room.
class ContourCloseUp : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        if (BaseRender* entry = app::screen(app::Screen::EnterName)) entry->hide();
        Application::instance()->setActivePanel(nullptr);
        // Only "closeup" is built as a ContourLevel, and every other name goes to make. A level
        // that fails to initialise is deleted and reported as nullptr, and the second function
        // deletes levels when they are released.
        levels::setLevelFactory({[this](const std::string& name, BaseLevel* parent) -> BaseLevel* {
                                     if (name != "closeup") return make(name, parent);
                                     auto* level = new ContourLevel(parent);
                                     if (!level->initElements(Attr::loadDocument(name + ".xml"))) {
                                         delete level;
                                         return nullptr;
                                     }
                                     return level;
                                 },
                                 [](BaseLevel* level) { delete level; }});
        // log_message is replaced by a counter keyed by the message text, which calls() reads
        // back.
        runLua("test_calls = {} log_message = function(text) test_calls[text] = (test_calls[text] or 0) + 1 end");
    }
    void TearDown() override {
        if (MouseCursor* cursor = MouseCursor::instance()) cursor->setConnectedElement(nullptr, true);
        FlyElementsManager::instance()->clear();
        LevelTest::TearDown();
    }
    // The "or 0" turns a message that was never logged into "0", so stoi always gets a number.
    static int calls(const std::string& text) { return std::stoi(luaString("test_calls['" + text + "'] or 0")); }
};

TEST_F(ContourCloseUp, TheDropCompletesTheCloseUpWhichWinsAndFadesBackToTheRoom) {
    // The step is 1/16 s.
    constexpr float kStep = 0.0625f;
    TestLevel* room = topLevel("room");
    current.level = room;
    room->startChapter();
    auto* closeup = dynamic_cast<ContourLevel*>(room->getMinilevel(0));
    ASSERT_NE(closeup, nullptr) << "the close-up is made by its kind";
    closeup->restart();
    MouseCursor* cursor = MouseCursor::instance();
    FlyElementsManager* flights = FlyElementsManager::instance();
    cursor->setPosition(512, 334);
    closeup->enterMinilevel();
    // Six steps, 0.375 s in all, are enough for the zoom-in to finish, as the two asserts that
    // follow check.
    for (int frame = 0; frame < 6; ++frame) room->update(kStep);
    ASSERT_TRUE(closeup->anyFlag(BaseLevel::kFlagOpen));
    ASSERT_FALSE(closeup->anyFlag(BaseLevel::kFlagZoomingIn));

    BaseElement* vase = room->getElementByName("vase_1");
    ASSERT_NE(vase, nullptr);
    vase->setCharacter(clip(room, "vase_1"));
    cursor->setConnectedElement(vase, true);
    ASSERT_EQ(cursor->connectedElement(), vase);
    // The drop lands (10, -10) from home, about 14 pixels away and inside the limit.
    cursor->setPosition(kHomeX + 10, kHomeY - 10);
    // The room offers the press to its open close-up first.
    EXPECT_TRUE(room->handleEvent(closeup->workArea(), ContourLevel::kPressEvent));
    EXPECT_EQ(cursor->connectedElement(), nullptr);
    EXPECT_EQ(closeup->placedCount(), 1);
    EXPECT_EQ(flights->count(), 1u);
    EXPECT_FALSE(closeup->isWinStarted());
    int frames = 0;
    // The loop stops after at most 40 steps, 2.5 s, even if the flight never lands.
    while (flights->count() && frames++ < 40) {
        flights->update(kStep);
        room->update(kStep);
    }
    EXPECT_EQ(flights->count(), 0u);
    EXPECT_EQ(closeup->findCharacter("vase_sz", true)->get_current_frame(), 1);
    EXPECT_TRUE(closeup->isWinStarted());
    // Game timers are stepped along with the room, for at most 100 steps, until the fade-out
    // starts; by then "closeup_ON_LEAVE" must have been logged exactly once.
    for (int i = 0; i < 100 && !closeup->anyFlag(BaseLevel::kFlagFadingOut); ++i) {
        GameTimerManager::instance()->update(kStep);
        room->update(kStep);
    }
    EXPECT_EQ(calls("closeup_ON_LEAVE"), 1);
    // At most 20 more steps, 1.25 s, are allowed for the fade-out to hide the close-up.
    for (int i = 0; i < 20 && closeup->isVisible(); ++i) room->update(kStep);
    EXPECT_FALSE(closeup->isVisible()) << "faded out, back to the room";
    EXPECT_FALSE(closeup->anyFlag(BaseLevel::kFlagOpen));
}

}  // namespace
}  // namespace leveltest
