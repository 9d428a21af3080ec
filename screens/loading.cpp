/*
 * Runs the loading screen. The constructor loads its movie hidden and registers the object as both
 * the Loading screen and the loading-screen service, and a part registration creates and deletes
 * it at fixed start-up and shut-down places. The main thread sets the level name and queues extra
 * movies under m_lock, then startLoader shows the screen and starts the thread. The thread's run()
 * takes those values, reads the level's XML description, and loads the named movie and the queued
 * ones. The caption crosses threads through m_pendingCaption: run() stores it through
 * setLevelNameText, and render() applies it on the main thread.
 */
#include "screens/loading.h"

#include "app/drawable_host.h"
#include "core/attr_access.h"
#include "core/attr_xml.h"
#include "core/log_stream.h"
#include "core/scoped_profiler.h"
#include "core/string_table.h"
#include "core/string_utils.h"
#include "flash/api/text_fields.h"
#include "platform/memory.h"
#include "screens/screen_wiring.h"

namespace {

// Appended to the level name to name the description: level "castle" is read from "castle.xml".
constexpr const char* kDescriptionExtension = ".xml";
// The description attribute that names the level's movie; when it is missing or empty, run() ends
// with kLoaded and reads nothing.
constexpr const char* kFileNameKey = "FileName";

// Reads a movie into the engine's library; true when it could be read.
bool readMovie(flash::player* engine, const std::string& fileName) {
    ScopedProfiler profiler("Loading::run", "Async (ldscreen) loaded swf: " + fileName);
    Tov::LogLine("MESSAGE") << "Loading::run" << " loading " << fileName;
    // False both with no engine and when create_movie gives null. run() fails only when the
    // level's own movie cannot be read; failures of queued extras are ignored.
    return engine && engine->create_movie(fileName.c_str()) != nullptr;
}

// The new object is not kept here; destroyLoading finds it again through Loading::instance().
bool createLoading() {
    new Loading(screens::startupHost());
    return true;
}

bool destroyLoading() {
    // False when there is nothing to delete.
    if (!Loading::instance()) return false;
    delete Loading::instance();
    return true;
}

// The one part of its step; deleted after the console.
constexpr app::StartupPlace kMadeAt{app::kStepLoading, 10};
constexpr app::ShutdownPlace kDeletedAt{app::kShutdownAfterScriptTimers, 20};
// Pairs createLoading and destroyLoading with their places when this static object is constructed.
const app::PartRegistration s_registration(kMadeAt, &createLoading, kDeletedAt, "Loading", &destroyLoading);

}  // namespace

Loading::Loading(DrawableHost* host) : BaseRender(host), m_engine(host ? host->player() : nullptr) {
    // Both registrations come before the movie is loaded, so they hold even when the movie is
    // missing and the constructor returns early.
    app::setScreen(app::Screen::Loading, this);
    app::setLoadingScreen(this);
    // The render handler draws twips 1:1 into the render target: no coordinate scaling to switch.
    {
        ScopedProfiler profiler("Loading::Loading", std::string("Loaded swf: ") + kMovie);
        if (m_engine) setRoot(m_engine->load_file(kMovie).get_ptr());
    }
    if (!m_root) {
        Tov::LogLine("ERROR") << kMovie << " not found in " << "Loading::Loading";
        return;
    }
    // Starts hidden; startLoader makes it visible.
    m_root->set_visible(false);
    m_root->set_loop(-1);
    m_root->set_play_state(0);
}

Loading::~Loading() {
    // The loader reads this object's members: it ends before they go.
    wait();
    // Each registration is cleared only if it still points at this object, so a screen registered
    // since then is left in place.
    if (app::screen(app::Screen::Loading) == this) app::setScreen(app::Screen::Loading, nullptr);
    if (app::loadingScreen() == this) app::setLoadingScreen(nullptr);
}

void Loading::render(float dt) {
    // While hidden nothing happens: a pending caption waits and the shown time does not grow.
    // While visible, the caption is applied before BaseRender draws, and 60 frames of 1/60 s add
    // 1.0 to m_shownTime.
    if (!isVisible()) return;
    applyCaption();
    m_shownTime += dt;
    BaseRender::render(dt);
}

void Loading::setVisible(bool visible) {
    // Each show or hide restarts the shown time at zero. Hiding also drops a caption not yet
    // applied and blanks the field, so the next showing does not start with the last level's name.
    m_shownTime = 0.0f;
    BaseRender::setVisible(visible);
    if (!visible) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_pendingCaption.reset();
        }
        if (flash::character* field = nameField())
            static_cast<flash::edit_text_character*>(field)->set_text(flash::bx_string(""));
    }
}

void Loading::hide() {
    // hide() restarts the shown time as well, because it does not pass through setVisible here.
    m_shownTime = 0.0f;
    BaseRender::hide();
}

void Loading::setLevelNameText(const std::string& key) {
    // The translation happens outside the lock, so applyCaption only waits for the move. A second
    // call before the next draw replaces the first caption.
    std::string text = wstringToUtf8(StringTable::translate(key));
    std::lock_guard<std::mutex> guard(m_lock);
    m_pendingCaption = std::move(text);
}

void Loading::applyCaption() {
    std::optional<std::string> caption;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The swap empties m_pendingCaption under the lock, so each caption is applied once, and
        // the text is set outside the lock.
        caption.swap(m_pendingCaption);
    }
    if (!caption) return;
    if (flash::character* field = nameField())
        static_cast<flash::edit_text_character*>(field)->set_text(flash::bx_string(caption->c_str()));
}

std::string Loading::captionText() {
    flash::character* field = nameField();
    // Empty when the movie has no such text field.
    if (!field) return std::string();
    return static_cast<flash::edit_text_character*>(field)->get_text().c_str();
}

flash::character* Loading::nameField() {
    // The field is searched for once and cached. A descendant of another kind is not cached, so it
    // is searched for again on the next call.
    if (!m_nameText) {
        flash::character* found = flash::find_descendant(m_root.get(), kNameField);
        if (found && found->is(flash::edit_text_character::cast_class_id)) m_nameText = found;
    }
    return m_nameText.get_ptr();
}

void Loading::setLevelName(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Refused while the loader runs, because run() reads m_levelName; the refusal is only logged.
    if (!isFinished()) {
        Tov::LogLine("WARNING") << "Loading::setLevelName" << ": the loader still runs; " << name << " is not taken";
        return;
    }
    m_levelName = name;
}

void Loading::addMovie(const std::string& fileName) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!isFinished()) {
        Tov::LogLine("WARNING") << "Loading::addMovie" << ": the loader still runs; " << fileName << " is not taken";
        return;
    }
    m_extraMovies.push_back(fileName);
}

std::vector<std::string> Loading::extraMovies() {
    // A copy taken under the lock; it is empty after a run has taken the queue.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_extraMovies;
}

bool Loading::startLoader() {
    // Shown first, so render counts the shown time and applies captions while the loader works;
    // the result is start()'s.
    setVisible(true);
    return start();
}

uint32_t Loading::run() {
    std::string levelName;
    std::vector<std::string> extra;
    {
        // The queued movies are taken on every path, so that a later load does not find them
        // twice.
        std::lock_guard<std::mutex> guard(m_lock);
        // Exit codes: kNoLevel with no level name; kUnreadable when the description or the level's
        // movie cannot be read; otherwise kLoaded.
        levelName = m_levelName;
        extra.swap(m_extraMovies);
    }
    if (levelName.empty()) return kNoLevel;
    Attr::AttributePtr description = Attr::loadDocument(levelName + kDescriptionExtension);
    if (!description) return kUnreadable;
    const std::string fileName = Attr::stringValueOr(Attr::findAttribute(description, kFileNameKey), "");
    // A description without FileName counts as loaded, and the queued movies already taken are
    // then not read.
    if (fileName.empty()) return kLoaded;
    // The file name is used as the caption's translation key and handed to the main thread for its
    // next draw.
    setLevelNameText(fileName);
    if (!readMovie(m_engine, fileName)) {
        Tov::LogLine("ERROR") << fileName << " not found in " << "Loading::run";
        return kUnreadable;
    }
    for (const std::string& movie : extra) readMovie(m_engine, movie);
    // Reading the movies leaves much of the heap free; the system gets it back.
    platform::trimHeap();
    return kLoaded;
}
