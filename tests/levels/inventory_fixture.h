/*
 * SetUp fetches the inventory, panel and cursor singletons and checks them, then runs kRecorders.
 * That script saves the real Lua inventory table and item-added hook in test_saved before putting
 * the recorders in their place. TearDown works in reverse order: it drops whatever rides the
 * cursor, puts the saved Lua functions back, re-enables and shows both scroll arrows, and resets
 * the slots, all before the base teardown. Tests read what was recorded with calls() and start a
 * fresh record with clearCalls().
 */
#pragma once
// The inventory's tests: the demo room as the current level, the heads-up panel and the cursor of
// the running game, and the script module replaced by recorders (every call appends
// "what:argument" to `calls`) until the test ends.
#include <string>

#include "app/mouse_cursor.h"
#include "flash/movie/clip_lookup.h"
#include "levels/services/inventory.h"
#include "screens/main_panel.h"
#include "tests/levels/level_fixture.h"

namespace inventorytest {

// test_saved is filled before inventory is replaced, otherwise the real table would be lost.
// tostring lets a nil or boolean argument be recorded as text.
constexpr const char* kRecorders = R"(
test_saved = {inventory = inventory, added = on_inventory_item_added}
calls = {}
local function record(what, value) calls[#calls + 1] = what .. ":" .. tostring(value) end
inventory = {}
function inventory.scroll_right() record("right", "") end
function inventory.scroll_left() record("left", "") end
function inventory.right_click_callback(name) record("rclick", name) end
function inventory.delete_elem(name) record("delete", name) end
function on_inventory_item_added(element, flag) record("added", element:getName() .. "," .. tostring(flag)) end
)";

class RecordingTest : public leveltest::CupTest {
protected:
    void SetUp() override {
        CupTest::SetUp();
        inventory = Inventory::instance();
        panel = MainPanel::instance();
        cursor = MouseCursor::instance();
        ASSERT_NE(inventory, nullptr);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(cursor, nullptr);
        ASSERT_EQ(runLua(kRecorders), 0);
    }
    void TearDown() override {
        cursor->setConnectedElement(nullptr, true);
        runLua("inventory = test_saved.inventory on_inventory_item_added = test_saved.added");
        // A test may have disabled or hidden either arrow, so both are re-enabled and shown for
        // the next test.
        for (const char* name : {Inventory::kLeftArrow, Inventory::kRightArrow}) {
            flash::find_descendant(panel->getRoot(), name)->set_disabled(false);
            flash::find_descendant(panel->getRoot(), name)->set_visible(true);
        }
        inventory->initSlots();
        CupTest::TearDown();
    }

    // Entries are joined with "|": scroll_right() followed by right_click_callback("cup") reads
    // "right:|rclick:cup".
    std::string calls() { return luaString("table.concat(calls, '|')"); }
    void clearCalls() { runLua("calls = {}"); }

    Inventory* inventory = nullptr;
    MainPanel* panel = nullptr;
    MouseCursor* cursor = nullptr;
};

}  // namespace inventorytest
