/*
 * Checks TextUtils against the flash display objects. createTextField adds an edit text character
 * to a clip's display list, built from a TextFieldStyle given in pixels. setLocalizedText and
 * utf8ToWide look a key up in the shared StringTable and put the result into a field as UTF-8. The
 * string tests write a UTF-16LE table file into a temporary directory and load it, and every
 * lookup after that reads this table.
 */
#include "input/text_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "core/string_table.h"
#include "flash/movie/display_list.h"
#include "flash/movie/edit_text_character.h"
#include "flash/movie/player.h"
#include "tests/support/temp_dir.h"

namespace {

// A clip that shows its own display list.
class clip : public flash::character {
public:
    // The plain flash::character base is shown to give no display list in the second test; this
    // subclass overrides that, so fields can be added to it.
    explicit clip(flash::player* owner) : flash::character(owner) {}
    flash::display_list* get_display_list() override { return &list; }
    flash::display_list list;
};

TEST(TextUtils, CreateTextFieldPutsAHalfScaleCentredFieldOnTopOfTheClip) {
    flash::smart_ptr<flash::player> owner(new flash::player);
    flash::smart_ptr<clip> parent(new clip(owner.get_ptr()));
    TextUtils::TextFieldStyle style;
    style.x = 3;
    style.y = 4;
    style.width = 200;
    style.height = 30;
    style.lineFeedsOnly = true;
    // The packed value is read as alpha, red, green and blue from the high byte down, so
    // 0xFF0000FF becomes rgba(0, 0, 255, 255).
    style.colour = 0xFF0000FF;
    style.font = "Verdana";
    style.fontHeight = 40;
    style.typingLocked = true;
    flash::edit_text_character* field = TextUtils::createTextField(parent.get_ptr(), "change_profile_text_t", style);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(parent->list.size(), 1);
    EXPECT_EQ(parent->list.get_character(0), field);
    EXPECT_EQ(field->get_parent(), parent.get_ptr());
    EXPECT_STREQ(field->get_name().c_str(), "change_profile_text_t");
    // The first field added to the list takes the lowest dynamic depth, and the next one takes the
    // depth after it.
    EXPECT_EQ(field->get_depth(), flash::lowest_dynamic_depth);
    // Pixels become twips at twenty to one, so a font height of 40 gives 800.
    EXPECT_FLOAT_EQ(field->get_text_height(), 800.0f);
    EXPECT_EQ(field->get_alignment(), flash::ALIGN_CENTER);
    // The field is drawn at half scale, while its bound below is the full style size in twips.
    EXPECT_FLOAT_EQ(field->get_matrix().get_x_scale(), 0.5f);
    EXPECT_FLOAT_EQ(field->get_matrix().get_y_scale(), 0.5f);
    // Translation is in twips: x 3 and y 4 give 60 and 80.
    EXPECT_FLOAT_EQ(field->get_matrix().m_[0][2], 60.0f);
    EXPECT_FLOAT_EQ(field->get_matrix().m_[1][2], 80.0f);
    // Width 200 and height 30 become 4000 and 600 twips.
    EXPECT_FLOAT_EQ(field->get_definition()->get_bound().m_x_max, 4000.0f);
    EXPECT_FLOAT_EQ(field->get_definition()->get_bound().m_y_max, 600.0f);
    EXPECT_TRUE(field->get_color() == flash::rgba(0, 0, 255, 255));
    EXPECT_STREQ(field->get_font_name().c_str(), "Verdana");
    EXPECT_TRUE(field->get_line_feeds_only());
    EXPECT_TRUE(field->get_typing_locked());

    // A default style gives a field that is not typing-locked and sits one depth above the first
    // field.
    flash::edit_text_character* second = TextUtils::createTextField(parent.get_ptr(), "b", {});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->get_depth(), flash::lowest_dynamic_depth + 1);
    EXPECT_FALSE(second->get_typing_locked());
}

TEST(TextUtils, CreateTextFieldNeedsAClipWithADisplayList) {
    flash::smart_ptr<flash::player> owner(new flash::player);
    flash::smart_ptr<flash::character> plain(new flash::character(owner.get_ptr()));
    // Both a null parent and a clip with no display list give nullptr, and nothing is added.
    EXPECT_EQ(TextUtils::createTextField(nullptr, "a", {}), nullptr);
    EXPECT_EQ(TextUtils::createTextField(plain.get_ptr(), "a", {}), nullptr);
}

// UTF-16LE bytes of a string table file with the given lines after its header.
std::string tableFile(const std::u16string& lines) {
    // The file starts with a byte-order mark and a header line. After that, lines alternate
    // between a key and its text.
    const std::u16string text = u"\uFEFFheader\r\n" + lines;
    std::string out;
    for (char16_t u : text) {
        // Little-endian order: the low byte of each UTF-16 unit is written first.
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

TEST(TextUtils, LocalisedTextsReachTheFieldAsUtf8) {
    testsupport::TempDir dir;
    testsupport::writeFile("strings.st", tableFile(u"ids_hello\r\nHallo %name%, \u00FC \u20AC!\r\nids_plain\r\nPlain"));
    ASSERT_TRUE(StringTable::instance().load("strings.st"));
    flash::smart_ptr<flash::player> owner(new flash::player);
    flash::smart_ptr<flash::edit_text_character_def> def(new flash::edit_text_character_def(10, 10));
    flash::smart_ptr<flash::edit_text_character> field(
        static_cast<flash::edit_text_character*>(def->create_character_instance(owner.get_ptr(), nullptr, 0)));

    struct row {
        std::string key;
        std::string replacements;
        const char* shown;
    };
    // Replacements are a placeholder name and a value, separated by a comma and a space. With no
    // replacements, %name% stays in the text. Keys match regardless of case. An unknown key shows
    // the key itself, even when replacements are given.
    const row rows[] = {
        {"ids_hello", "name, \xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0", "Hallo \xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0, \xC3\xBC \xE2\x82\xAC!"},
        {"ids_hello", "", "Hallo %name%, \xC3\xBC \xE2\x82\xAC!"},
        {"IDS_PLAIN", "", "Plain"},
        {"ids_missing", "", "ids_missing"},
        {"ids_missing", "x, y", "ids_missing"},
    };
    for (const row& r : rows) {
        TextUtils::setLocalizedText(field.get_ptr(), r.key, r.replacements);
        // The umlaut and the euro sign in the table reach the field as multi-byte UTF-8.
        EXPECT_STREQ(field->get_text().c_str(), r.shown) << r.key << " / " << r.replacements;
    }
    // The third argument is added after the looked-up text, converted to UTF-8 as well.
    TextUtils::utf8ToWide(field.get_ptr(), "ids_plain", u" \u00E9");
    EXPECT_STREQ(field->get_text().c_str(), "Plain \xC3\xA9");
    TextUtils::utf8ToWide(field.get_ptr(), "ids_plain");
    EXPECT_STREQ(field->get_text().c_str(), "Plain");
    // Both functions must return without doing anything when given a null field.
    TextUtils::utf8ToWide(nullptr, "ids_plain");
    TextUtils::setLocalizedText(nullptr, "ids_plain");
    StringTable::instance().load("no-such-file.st");
}

}  // namespace
