// The heads-up panel's task list: the notices, their columns and rows inside "TextPlace", the
// count of each object name, fading and sliding, and the level's task text.
#include "screens/main_panel_notice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/element_kinds.h"
#include "app/game_layers.h"
#include "core/cvar.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "core/string_table.h"
#include "core/string_utils.h"
#include "flash/api/text_fields.h"
#include "graphics/font.h"
#include "graphics/font_manager.h"

namespace {

// The clip found afresh from the panel's root by every lookup here; it holds the notice fields,
// and its height and width set the rows and columns.
constexpr const char* kTextPlace = "TextPlace";
constexpr const char* kTaskText = "TaskText";
constexpr const char* kIdPrefix = "IDS_";
// Full opacity, and also the cap on each colour byte taken from the cvars.
constexpr int kMaxAlpha = 255;
constexpr int kAlignLeft = 0;
constexpr int kAlignCentre = 2;
// Drawn far off: the field's outline passes never show.
constexpr float kOutlineOffset = 6000.0f;
// Added to the measured text width, so an empty measure still gives 20.
constexpr int kTextWidthMargin = 20;
// Rows start this many pixels below the middle of "TextPlace".
constexpr float kFirstRowOffset = 30.0f;
// The task notice's y in movie units, turned into pixels when used: 500 twips is 25 pixels, and
// the plain position of -400 twips is -20 pixels.
constexpr float kTaskCentredY = 500.0f;
constexpr float kTaskPlainY = -400.0f;

// The text a notice shows and measures: the name behind the "IDS_" prefix. An empty name stays
// empty.
std::string shownId(const std::string& name) { return name.empty() ? std::string() : kIdPrefix + name; }

// Turns a cvar colour component into a byte. Negative values and NaN fail the test and give 0, and
// large values are capped and truncated: 300.0 gives 255 and 12.7 gives 12.
uint8_t colourByte(float component) {
    if (!(component > 0.0f)) return 0;
    return static_cast<uint8_t>(std::min(component, static_cast<float>(kMaxAlpha)));
}

// The field's colour with another alpha (0 to kMaxAlpha): the notice fades in and out by it.
void setAlpha(flash::edit_text_character* field, int alpha) {
    flash::rgba colour = field->get_color();
    colour.m_a = static_cast<uint8_t>(alpha);
    field->set_color(colour);
}

}  // namespace

using Notice = MainPanel::NotificationElement;

// Links the notice at the end of a column chain. Only the predecessor's successor is set here, so
// the new notice has no successor until another is added after it.
Notice::NotificationElement(int x, int y, const std::string& name, NotificationElement* predecessor, int count,
                            bool centred, bool taskStyle)
    : m_name(name), m_count(count), m_x(static_cast<float>(x)), m_y(static_cast<float>(y)), m_predecessor(predecessor) {
    Tov::LogLine("MESSAGE") << "MainPanel::NotificationElement::NotificationElement" << " " << name << ", " << x << ","
                            << y;
    if (predecessor) predecessor->m_successor = this;
    if (taskStyle) setFlag(kTaskStyle, true);
    createText(x, y, centred);
}

// The successor takes this notice's place. That place is the destination when this notice was
// sliding, otherwise its current field position, or its stored pixel position when it has no
// field. The successor's move slides, and each notice further down then aims one row lower.
Notice::~NotificationElement() {
    if (m_predecessor) m_predecessor->m_successor = m_successor;
    if (m_successor) {
        m_successor->m_predecessor = m_predecessor;
        flash::matrix target = m_destination;
        if (!anyFlag(kMoving)) {
            if (flash::edit_text_character* field = this->field()) {
                target = field->get_matrix();
            } else {
                target.set_identity();
                target.m_[0][2] = m_x * flash::twips_per_pixel;
                target.m_[1][2] = m_y * flash::twips_per_pixel;
            }
        }
        m_successor->move(target, false);
    }
    if (flash::edit_text_character* field = this->field())
        if (flash::character* parent = field->get_parent()) parent->remove_display_object(field);
}

flash::edit_text_character* Notice::field() const { return m_field.get_ptr(); }

// Without a field, this is the stored y converted to twips, so a fieldless notice is still placed
// against the panel's height.
float Notice::fieldY() const {
    if (flash::edit_text_character* field = this->field()) return field->get_matrix().m_[1][2];
    return m_y * flash::twips_per_pixel;
}

// Each early return leaves the notice without a field. update() and move() still run for it,
// treating it as already arrived.
void Notice::createText(int x, int y, bool centred) {
    if (field()) return;
    MainPanel* panel = MainPanel::instance();
    if (!panel) return;
    auto* place =
        flash::cast_to<flash::sprite_instance>(flash::find_descendant(panel->getRoot(), kTextPlace));
    if (!place) return;
    Tov::LogLine("MESSAGE") << "MainPanel::NotificationElement::createText" << " w:" << panel->textPlaceWidth()
                            << " h:" << panel->textPlaceHeight();
    const std::string text = shownId(m_name);
    flash::edit_text_character* field =
        place->create_text_field(text.c_str(), place->get_next_highest_depth(), x, y, kFieldWidth, 0);
    if (!field) return;
    m_field = field;
    field->set_text_scale(flash::edit_text_character::own_text_scale);
    const bool task = anyFlag(kTaskStyle);
    field->set_font_name((task ? d_MainPanelTaskFontName : d_MainPanelFontName)->text.c_str());
    const float* colour = (task ? d_MainPanelTaskTextColor : d_MainPanelTextColor)->value.f;
    // Alpha starts at 0, and update() fades it in by kAlphaStep each call: 51 calls to reach 255.
    field->set_color(flash::rgba(colourByte(colour[0]), colourByte(colour[1]), colourByte(colour[2]), 0));
    field->set_alignment(centred ? kAlignCentre : kAlignLeft);
    field->set_outline_width(kOutlineOffset);
    if (flash::edit_text_character_def* def = field->get_definition()) {
        // One line that never wraps, plain text.
        def->set_word_wrap(false);
        def->set_multiline(false);
        def->set_html(false);
    }
    field->set_text(text.c_str());
    // Rows whose y lies at or past the panel's text-place height are hidden.
    field->set_visible(field->get_matrix().m_[1][2] < static_cast<float>(panel->textPlaceHeight()));
}

// Fading and sliding advance by fixed steps per call, and dt is not used. False comes back only
// while fading out, once alpha has reached 0 or when there is no field.
bool Notice::update(float) {
    flash::edit_text_character* field = this->field();
    if (anyFlag(kFadingOut)) {
        // The disappear effect starts once, centred on the text: the world position in pixels plus
        // half the text width.
        if (!anyFlag(kDisappearStarted)) {
            if (field) {
                const flash::matrix world = field->get_world_matrix();
                startEffect("Item_Disappear", world.m_[0][2] * flash::pixels_per_twip + static_cast<float>(getTextWidth() / 2),
                            world.m_[1][2] * flash::pixels_per_twip);
            }
            setFlag(kDisappearStarted, true);
        }
        // The check comes before the step, so from 255 it takes 51 steps down and a 52nd call to
        // report the end.
        if (!field || field->get_color().m_a == 0) return false;
        setAlpha(field, std::max(0, field->get_color().m_a - kAlphaStep));
    } else if (field && field->get_color().m_a < kMaxAlpha) {
        setAlpha(field, std::min(kMaxAlpha, field->get_color().m_a + kAlphaStep));
    }
    if (!anyFlag(kMoving)) return true;
    if (!field) {
        // Nothing to slide: it is where it goes.
        setFlag(kMoving, false);
        return true;
    }
    flash::matrix m = field->get_matrix();
    // Slides upward by 30 twips per call, because gaps close only toward the top.
    m.m_[1][2] = flash::finite_or_zero(m.m_[1][2] - kSlideTwips);
    const float target = m_destination.m_[1][2];
    // The notice snaps when within one step. Sliding from 100 toward 20 gives 70, then 40, which
    // is within 30 of 20, so it lands on 20.
    if (std::fabs(m.m_[1][2] - target) <= kSlideTwips) {
        m.m_[1][2] = target;
        setFlag(kMoving, false);
        MainPanel* panel = MainPanel::instance();
        // Visibility is checked again only on arrival, against the destination.
        field->set_visible(panel && static_cast<float>(panel->textPlaceHeight()) > target);
    }
    field->set_matrix(m);
    return true;
}

// m_x and m_y follow the destination by adding its offset from the current position. The successor
// gets the same matrix one row spacing lower, so the whole chain below follows.
void Notice::move(const flash::matrix& destination, bool immediately) {
    Tov::LogLine("MESSAGE") << "MainPanel::NotificationElement::move" << " Destination: " << destination.m_[1][2];
    m_destination = destination;
    flash::edit_text_character* field = this->field();
    const float fromX = field ? field->get_matrix().m_[0][2] : m_x * flash::twips_per_pixel;
    const float fromY = field ? field->get_matrix().m_[1][2] : m_y * flash::twips_per_pixel;
    m_x += (destination.m_[0][2] - fromX) * flash::pixels_per_twip;
    m_y += (destination.m_[1][2] - fromY) * flash::pixels_per_twip;
    if (immediately && field) field->set_matrix(destination);
    // A jump clears kMoving. Otherwise update() performs the slide.
    setFlag(kMoving, !immediately);
    if (m_successor) {
        flash::matrix below = destination;
        const MainPanel* panel = MainPanel::instance();
        below.m_[1][2] = flash::finite_or_zero(below.m_[1][2] + static_cast<float>(panel ? panel->rowSpacing() : 0));
        m_successor->move(below, immediately);
    }
}

// The count is appended only from 2 upward: name "key" with count 3 shows "IDS_key|3".
void Notice::updateText() {
    flash::edit_text_character* field = this->field();
    if (!field) return;
    std::string text = shownId(m_name);
    if (m_count >= 2) text += "|" + std::to_string(m_count);
    field->set_text(text.c_str());
}

// This measures the translated name plus " x" and the count in the field's font. A font that
// cannot be found gives a width of just the margin.
int Notice::getTextWidth() const {
    flash::edit_text_character* field = this->field();
    if (!field) return 0;
    int width = 0;
    if (Font* font = getFontByName(field->get_font_name().c_str()))
        width = font->getTextWidth(StringTable::translate(shownId(m_name)) + u" x" +
                                   utf8ToWString(std::to_string(m_count)));
    return width + kTextWidthMargin;
}

int Notice::incCount() {
    ++m_count;
    updateText();
    return m_count;
}

// The result may reach 0. releaseEntry then starts the fade, and the notice stays listed until
// update() reports its end.
int Notice::decCount() {
    --m_count;
    updateText();
    return m_count;
}

// The part after the last underscore is parsed by atoi, and a positive result strips it. "a_b_3"
// gives "a_b", "key_12x" gives "key", and "key_0" is kept whole.
std::string MainPanel::normalizeEntryName(const std::string& name) {
    const size_t at = name.rfind('_');
    if (at == std::string::npos) return name;
    if (std::atoi(name.c_str() + at + 1) > 0) return name.substr(0, at);
    return name;
}

namespace {
// A linear search that returns the first notice with exactly this name.
Notice* findExact(const std::vector<Notice*>& entries, const std::string& name) {
    for (Notice* entry : entries)
        if (entry->name() == name) return entry;
    return nullptr;
}
}  // namespace

Notice* MainPanel::findEntry(const std::string& name) const { return findExact(m_entries, normalizeEntryName(name)); }

bool MainPanel::isEntryVisible(const NotificationElement* entry) const {
    return entry && static_cast<float>(m_textPlaceHeight) > entry->fieldY();
}

// The name is looked up as given, without normalizing. An unknown name counts as visible.
bool MainPanel::isElementVisible(const std::string& name) const {
    const Notice* entry = findExact(m_entries, name);
    return !entry || isEntryVisible(entry);
}

// A name already listed only raises its count. Column 0 is chosen only when it has fewer notices,
// so ties go to column 1 at minus half the place width: the first notice is placed left, the
// second at x 0.
void MainPanel::addElement(const std::string& name) {
    const std::string normalized = normalizeEntryName(name);
    if (Notice* existing = findExact(m_entries, normalized)) {
        existing->incCount();
        return;
    }
    // In pixels, with rows a quarter of the height apart. For a height of 200, base is -70, so
    // rows 1, 2 and 3 sit at y -20, 30 and 80.
    const float height = static_cast<float>(m_textPlaceHeight) * flash::pixels_per_twip;
    const float base = std::trunc(kFirstRowOffset - height * 0.5f);
    int column, x;
    if (m_columnCount[0] < m_columnCount[1]) {
        column = 0;
        x = 0;
    } else {
        column = 1;
        x = static_cast<int>(-(static_cast<float>(m_textPlaceWidth) * flash::pixels_per_twip) * 0.5f);
    }
    // The row is the column's new count. After removals, a new notice is placed by count, directly
    // below the shortened column.
    const int row = ++m_columnCount[column];
    const int y = static_cast<int>(height * static_cast<float>(row) * 0.25f + base);
    auto* notice = new Notice(x, y, normalized, m_columnLast[column], 1, false, false);
    m_columnLast[column] = notice;
    m_entries.push_back(notice);
    // The appear effect is placed at the middle of the new text in world pixels.
    if (anyFlag(kListLive)) {
        if (flash::character* place = flash::find_descendant(getRoot(), kTextPlace)) {
            const flash::matrix world = place->get_world_matrix();
            startEffect("Item_Appear",
                        (world.m_[0][2] + static_cast<float>(notice->getTextWidth() / 2 + x) * flash::twips_per_pixel) *
                            flash::pixels_per_twip,
                        (world.m_[1][2] + static_cast<float>(y) * flash::twips_per_pixel) * flash::pixels_per_twip);
        }
    }
    setFlag(kListHasEntries, true);
}

// The name is normalized like addElement's, so "key_2" releases the notice "key".
void MainPanel::releaseEntry(const std::string& name) {
    if (Notice* entry = findEntry(name))
        if (entry->decCount() == 0) entry->setFlag(Notice::kFadingOut, true);
}

bool MainPanel::updateEntries(float dt) {
    // The index advances only for survivors, because erasing shifts the next notice into slot i.
    for (size_t i = 0; i < m_entries.size();) {
        Notice* entry = m_entries[i];
        if (entry->update(dt)) {
            ++i;
            continue;
        }
        // The column is recovered from the sign of x, matching the choice made in addElement.
        --m_columnCount[columnOf(entry->x())];
        if (entry == m_columnLast[0])
            m_columnLast[0] = entry->predecessor();
        else if (entry == m_columnLast[1])
            m_columnLast[1] = entry->predecessor();
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        // Deleting a notice makes its successor slide up into the freed place.
        delete entry;
    }
    return m_entries.empty();
}

void MainPanel::destroyEntries() {
    // Taken out first: a notice's end moves its neighbours, never the list.
    std::vector<Notice*> entries;
    entries.swap(m_entries);
    for (Notice* entry : entries) delete entry;
}

void MainPanel::buildTaskList() {
    if (!flash::find_descendant(getRoot(), kTextPlace)) return;
    // A quarter of the place height, rounded down to whole pixels and back in twips: 4000 twips
    // gives 200 pixels, 50 per row, 1000 twips.
    m_rowSpacing = static_cast<int>(static_cast<float>(m_textPlaceHeight) * flash::pixels_per_twip) / 4 * 20;
    app::GameLevel* level = app::currentLevel();
    if (!level) return;
    struct Lister : app::GameLevel::ElementVisitor {
        MainPanel* panel;
        bool withPickUps;
        void visit(const std::string& name, int kind) override {
            // Hidden objects, and inventory pick-ups unless switched off.
            const bool listed = kind == app::kElementHidden || kind == app::kElementStaying ||
                                (kind == app::kElementInventoryOnCursor && withPickUps);
            if (listed) panel->addElement(name);
        }
    } lister;
    lister.panel = this;
    // Inventory pick-ups are listed unless kNoInventoryEntries is set.
    lister.withPickUps = !anyFlag(kNoInventoryEntries);
    level->visitElements(lister);
}

void MainPanel::showTask(const std::string& text, bool centred) {
    // While notices remain, the task text is kept by setPendingTask instead of being shown.
    if (!m_entries.empty()) {
        setPendingTask(text, centred);
        return;
    }
    // Without kListLive, the old task notice stays. Since the pending task is still cleared below,
    // the text is then not kept.
    if (anyFlag(kListLive)) {
        delete m_taskNotice;
        m_taskNotice = nullptr;
        const int x = static_cast<int>(-static_cast<float>(m_textPlaceWidth / 2) * flash::pixels_per_twip);
        const int y = static_cast<int>((centred ? kTaskCentredY : kTaskPlainY) * flash::pixels_per_twip);
        // The task notice has no predecessor and is not in m_entries, so it belongs to no column
        // and updateEntries never touches it.
        m_taskNotice = new Notice(x, y, text, nullptr, 1, centred, true);
        // The appear effect plays only for non-empty text, at the "TaskText" anchor.
        if (!text.empty())
            if (flash::character* anchor = flash::find_descendant(getRoot(), kTaskText)) {
                const flash::matrix world = anchor->get_world_matrix();
                startEffect("task_appear", world.m_[0][2] * flash::pixels_per_twip, world.m_[1][2] * flash::pixels_per_twip);
            }
    }
    setPendingTask(std::string(), false);
}
