/*
 * Checks the scan-code tables. KeyTables::buildKeyboardLayout fills one shared layout for a
 * language code, and getChar and layoutMap read from it afterwards. Each test therefore builds the
 * layout before it reads anything. Characters are compared against one column for language 1031
 * and against the other column for every other code tried, with 0xFFFF meaning the key gives no
 * character. scanCodeToVirtualKey is checked separately from the layout, in its full map and its
 * editing map.
 */
#include "input/keyboard_layout.h"

#include <gtest/gtest.h>

#include "input/direct_input.h"
#include "platform/input/keyboard_language.h"

namespace {

// One expected character: german is what the scan code and shift state give once language 1031 is
// built, and other is what they give for any other language.
struct CharCase {
    int scanCode;
    bool shift;
    char16_t german, other;
};

// For example, scan code 0x15 unshifted gives 'z' under 1031 and 'y' otherwise, and shifted gives
// 'Z' or 'Y'. Some rows repeat a scan code with shift on and off, because the shifted entry is
// looked up separately from the plain one.
const CharCase kChars[] = {
    {0x02, false, u'1', u'1'},   {0x0B, false, u'0', u'0'},      {0x15, false, u'z', u'y'},
    {0x2C, false, u'y', u'z'},   {0x15, true, u'Z', u'Y'},       {0x2C, true, u'Y', u'Z'},
    {0x1E, false, u'a', u'a'},   {0x32, true, u'M', u'M'},       {0x03, true, u'"', u'@'},
    {0x04, true, 0xA7, u'#'},    {0x0B, true, u'=', u')'},       {0x0C, false, u'?', u'-'},
    {0x0D, false, 0x60, u'='},   {0x0D, true, 0x60, u'+'},       {0x0C, true, u'?', u'_'},
    {0x1A, false, u'u', u'['},   {0x1A, true, u'U', u'{'},       {0x1B, false, u'+', u']'},
    {0x1B, true, u'*', u'}'},    {0x27, false, u'o', u';'},      {0x27, true, u'O', u':'},
    {0x28, false, u'a', u'\''},  {0x28, true, u'A', u'"'},       {0x29, false, u'^', 0x60},
    {0x29, true, u'~', u'~'},    {0x2B, false, u'#', u'\\'},     {0x2B, true, 0x60, u'|'},
    {0x33, false, u',', u','},   {0x33, true, u';', u'<'},       {0x34, true, u':', u'>'},
    {0x35, false, u'-', u'/'},   {0x35, true, u'_', u'?'},       {0x37, true, u'*', u'*'},
    {0x39, false, u' ', u' '},   {0x39, true, u' ', u' '},       {0x4F, false, u'1', u'1'},
    {0x52, false, u'0', u'0'},   {0x4A, false, u'-', u'-'},      {0x4E, false, u'+', u'+'},
    {0x53, false, u',', u'.'},   {0x8D, false, u'=', u'='},      {0x91, false, u'@', u'@'},
    {0x92, false, u':', u':'},   {0xB3, false, u':', u':'},      {0xB5, false, u'/', u'/'},
    // Keys the layout does not give.
    {0x3B, false, 0xFFFF, 0xFFFF}, {0x01, false, 0xFFFF, 0xFFFF}, {0x4F, true, 0xFFFF, 0xFFFF},
    {0x1C, false, 0xFFFF, 0xFFFF}, {-1, false, 0xFFFF, 0xFFFF},   {0x1000, false, 0xFFFF, 0xFFFF},
};

TEST(KeyboardLayout, GermanAndOtherLayoutsGiveTheirCharacters) {
    // Every build overwrites the same layout, so the checks that follow see only the language just
    // built. Codes 1033, 1036 and 0 are all checked against the other column.
    for (uint16_t language : {uint16_t(1031), uint16_t(1033), uint16_t(1036), uint16_t(0)}) {
        KeyTables::buildKeyboardLayout(language);
        for (const CharCase& c : kChars)
            EXPECT_EQ(int(KeyTables::getChar(c.scanCode, c.shift)), int(language == 1031 ? c.german : c.other))
                << "language " << language << " code " << c.scanCode << " shift " << c.shift;
    }
}

TEST(KeyboardLayout, EveryLetterHasBothCases) {
    for (uint16_t language : {uint16_t(1031), uint16_t(1033)}) {
        KeyTables::buildKeyboardLayout(language);
        int letters = 0;
        // Only map keys below kShiftedKey are counted, so each letter is reached through its
        // unshifted entry.
        for (const auto& [key, c] : KeyTables::layoutMap()) {
            if (key < kShiftedKey && c >= u'a' && c <= u'z') {
                ++letters;
                // Upper case comes from c - 'a' + 'A', so 'q' must map to 'Q' when shifted.
                EXPECT_EQ(int(KeyTables::getChar(int(key), true)), c - u'a' + u'A') << key;
            }
        }
        EXPECT_EQ(letters, language == 1031 ? 29 : 26) << "German umlaut keys give plain vowels";
    }
}

TEST(KeyboardLayout, FollowsTheDetectedLanguageAndItsOverride) {
    // The argument-free buildKeyboardLayout picks its language from the override, so setting the
    // override first decides which column applies.
    platform::setKeyboardLanguageOverride(platform::kLanguageGerman);
    buildKeyboardLayout();
    EXPECT_EQ(KeyTables::getChar(0x15, false), u'z');

    platform::setKeyboardLanguageOverride(0);  // headless detection: US
    {
        // This layout is built with override 0 in place, so it follows detection.
        CDirectInput8 input;  // builds the layout at construction
        EXPECT_EQ(KeyTables::getChar(0x15, false), u'y');
        // Changing the override does nothing by itself; the layout stays 'y' until
        // input.buildKeyboardLayout runs again.
        platform::setKeyboardLanguageOverride(platform::kLanguageGerman);
        input.buildKeyboardLayout();
        EXPECT_EQ(KeyTables::getChar(0x15, false), u'z');
    }
    // The layout is shared, so it is rebuilt with detection before leaving, and tests that run
    // later never see the German build.
    platform::setKeyboardLanguageOverride(0);
    buildKeyboardLayout();
}

// For each code, the editing map either gives the same key as the full map or gives 0. Codes
// outside the tables, such as -5 and 300, give 0 in both maps.
TEST(VirtualKeys, FullAndEditingMaps) {
    struct Case {
        int scanCode;
        uint32_t full, editing;
    };
    const Case cases[] = {
        {0x3B, 0x70, 0},    {0x44, 0x79, 0},    {0x57, 0x7A, 0},    {0x58, 0x7B, 0},    {0x66, 0x7E, 0},
        {0xD3, 0x2E, 0x2E}, {0x0E, 0x08, 0x08}, {0xCF, 0x23, 0x23}, {0xC7, 0x24, 0x24}, {0xCB, 0x25, 0x25},
        {0xC8, 0x26, 0x26}, {0xCD, 0x27, 0x27}, {0xD0, 0x28, 0x28}, {0x1E, 0x41, 0},    {0x15, 0x59, 0},
        {0x2C, 0x5A, 0},    {0x0B, 0x30, 0},    {0x02, 0x31, 0},    {0x0A, 0x39, 0},    {0x52, 0x60, 0},
        {0x4F, 0x61, 0},    {0x49, 0x69, 0},    {0x39, 0x20, 0},    {0x27, 0xBA, 0},    {0x0D, 0xBB, 0},
        {0x0C, 0xBD, 0},    {0x35, 0xBF, 0},    {0x1A, 0xDB, 0},    {0x1B, 0xDD, 0},    {0x2B, 0xDC, 0},
        {0x01, 0, 0},       {0x1C, 0, 0},       {-5, 0, 0},         {300, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scanCodeToVirtualKey(c.scanCode, false), c.full) << c.scanCode;
        EXPECT_EQ(scanCodeToVirtualKey(c.scanCode, true), c.editing) << c.scanCode;
    }
}

}  // namespace
