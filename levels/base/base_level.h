#pragma once
// The common base of every playable scene: a drawable that owns the scene's movie, a flags word,
// the elements bound to named clips, up to ten minilevels (close-ups and minigames shown inside
// it), the level's script hooks, its ambient and timed sounds and its win sequence.
//
// Made by the level manager (through levels/level_factory.h), set up by `initElements` from the
// level's description, started by `startChapter`, stepped by `update` and drawn by `render`,
// ended by `onEndLevel` and deleted. The level kinds derive from it.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game_layers.h"
#include "core/attr_tree.h"
#include "core/flag_object.h"
#include "flash/api/values.h"
#include "levels/base/clip_owner.h"
#include "levels/base/clip_start_place.h"
#include "levels/base/level_kinds.h"
#include "script/script_function.h"

namespace app {
class GameServices;
}

namespace flash {
class player;
}

namespace ScriptBinding {
struct ClassDescriptor;
}

class BaseElement;
class MiniGameLoader;

// Fade script ids of a close-up (the script constants of the same names).
enum LevelFadeScript : int { fsFadeIn = 0, fsFadeOut = 1 };

class BaseLevel : public app::GameLevel, public Tov::FlagObject<unsigned int>, public levels::ClipOwner {
public:
    // Flag bits.
    // The sound of a minigame opening.
    static constexpr const char* kMinigameSound = "close_up_ph";
    static constexpr unsigned kFlagScriptUpdate = 0x001;   // call the script's update function
    static constexpr unsigned kFlagScriptResult = 0x002;   // the update function answered 1
    static constexpr unsigned kFlagNoScriptWin = 0x004;    // the script does not decide the win
    static constexpr unsigned kFlagAnimating = 0x008;      // an element animation ran this frame
    static constexpr unsigned kFlagZoomingIn = 0x010;      // close-up zoom-in running
    static constexpr unsigned kFlagFadingOut = 0x020;      // close-up fade-out running
    static constexpr unsigned kFlagTransition = kFlagZoomingIn | kFlagFadingOut;
    static constexpr unsigned kFlagChainStop = 0x040;      // ends the walk of isOutsideChainOf
    static constexpr unsigned kFlagOpen = 0x080;           // the minilevel is open
    static constexpr unsigned kFlagNoWinEffect = 0x100;    // finishing leaves at once
    static constexpr unsigned kFlagInited = 0x200;         // script ran and "_init" was called

    static constexpr int kMaxMinilevels = 10;
    // The close-up's background clip, which fades with it.
    static constexpr const char* kCloseUpBackground = "bg_alfa";
    // The inventory module's reset, run when the level's run is over (its end or its restart).
    static constexpr const char* kResetInventoryScript = "inventory.reset()";
    static constexpr int kFadeScriptCount = 2;

    // Win sequence times (seconds after the level became complete) and close-up rates.
    static constexpr float kLeaveDelay = 3.0f;
    static constexpr float kEndScriptDelay = 3.5f;
    static constexpr float kCloseUpRate = 2.0f;      // scale and alpha per second
    static constexpr float kCloseUpStartScale = 0.5f;
    static constexpr float kInventoryPeriod = 0.4f;  // seconds between "inventory.update()" runs

    struct TimedSound {
        int loopTime = -1;  // seconds; below 1 plays once
        int startTime = 0;  // seconds
        std::string file;
    };

    // Shown in its parent's host and given its parent's services, or, without a parent, those the
    // level manager installed (levels::levelServices).
    explicit BaseLevel(BaseLevel* parent);
    BaseLevel(const BaseLevel&) = delete;
    BaseLevel& operator=(const BaseLevel&) = delete;
    // Retires the level (below) and frees its elements.
    ~BaseLevel() override;
    // Everything the game sees of a level's end, its memory kept: the movie leaves the library
    // (its textures too), every game timer stops, the ambient sound ends, a minigame loader still
    // running is waited for, the level leaves its parent's slot and its minilevels are given
    // back. Done once; a level a script deletes is retired at once and freed once no native code
    // can still be using it (levels/level_manager.h). A retired level does nothing more.
    void retire();
    bool isRetired() const { return m_retired; }

    // Drawable.
    void render(float dt) override;
    bool onMouse(int x, int y, int buttons) override;
    void update(float dt) override;
    // A level that plays inside its parent's movie keeps a visibility of its own, so hiding it
    // does not hide the parent's scene.
    bool isVisible() const override;
    void setVisible(bool visible) override;

    // What the application and the screens know of a level. `onEvent` hands the event to
    // `handleEvent`, which the kinds override.
    void onEvent(flash::character* ch, int eventCode) override;
    bool onInputEvent(InputEvent* event) override;
    bool onKey(KeyEvent* event) override;
    bool hint() override;
    bool skip() override;
    // The zoom about the screen's centre.
    void scale(float factor) override;
    bool isMovieReady() const override;

    // A clip event: minilevels first; true when one of them (or the kind) took it.
    virtual bool handleEvent(flash::character* ch, int eventCode);
    virtual flash::character* findCharacter(const std::string& name, bool deep);
    virtual BaseElement* getElementByName(const std::string& name);
    // The heads-up panel's reads (base_level_tasks.cpp).
    void visitElements(ElementVisitor& visitor) const override;
    flash::character* elementClip(const std::string& name) override;
    // The effect over a clip found by path in this level, its minilevels and parents
    // (base_level_effects.cpp).
    std::string startEffectOnClip(const std::string& effectName, const std::string& clipPath) override;
    virtual void onEndLevel();
    virtual bool isComplete();
    virtual void forceWin();
    virtual void restart();
    // Shows the task box unless the level is complete; the script runs when it is answered.
    virtual void showTask(const std::string& script);
    virtual void setTask(const std::string& text);
    // Takes ownership; null is ignored.
    virtual void addElement(BaseElement* element);
    // Makes the elements, minilevels and effects of the description; true on success.
    virtual bool initInternal(const Attr::AttributePtr& description);

    // Set-up from the description's root node; false means the level cannot be played.
    bool initElements(const Attr::AttributePtr& description);
    // True unless `other`'s movie is this level's or that of a parent before one with 0x040.
    bool isOutsideChainOf(const BaseLevel* other) const;

    // Level start: chapter, script file, "_init"; then each minilevel's that the level held
    // when it first started (a minigame loaded later starts when a script opens it).
    void startChapter();
    // Opens this minilevel as a close-up from the cursor's position.
    void enterMinilevel();
    // The leave step: the close-up fades out and "_ON_LEAVE" runs.
    void onLeave();

    // The restart of a level (levels/base/base_level_restart.cpp).
    // The close-up closed at once: an open one leaves as its zoom-out button leaves it (its
    // "_ON_LEAVE" runs), and its fade-out ends there, so nothing of it stays drawn over its
    // parent while a dialog holds the frame.
    void closeAtOnce();
    // Every open minilevel closed at once, the innermost first.
    void closeMinilevels();
    // What a run of the level leaves behind, forgotten for its next start: the flags its script
    // and its win set (its script file and "_init" run again at the next `startChapter`), the
    // started win, the elements' running animations and effects.
    void forgetRun();
    // Each minilevel back as at its parent's first start (`rewind`), in slot order.
    void rewindMinilevels();
    // A minilevel back as it was made: closed at once and hidden, "LevelArea" and "bg_alfa" as the
    // level set them up, its run forgotten, its kind's `restart` run, and the same for its own
    // minilevels. The next start of its parent runs its "_init" again when the first one did.
    void rewind();
    void runEndScript();
    // Native event callback of "ZoomOutBtn".
    static void onZoomOutButton(flash::character* ch, int eventCode);
    // The native event callback the level kinds give their clips: the application hands the
    // event to the current level.
    static void levelEventCallback(flash::character* ch, int eventCode);
    void scale(float s, float centreX, float centreY);
    void scaleAtTime(float target, float centreX, float centreY, float duration);
    // Loads minigames into free minilevel slots: one name at once, or names joined by "|" read
    // on a loader thread and made here at the following updates.
    void loadMinigame(const std::string& names, bool threaded);
    bool isLoadingMinigames() const;
    // Opens the minilevel of that name for a script (its start the first time); hidden_level.cpp.
    void initMinigameScript(const std::string& name);

    const std::string& getName() const { return m_name; }
    const std::string& getSwfFile() const { return m_swfFile; }
    const std::string& getChapter() const { return m_chapter; }
    const std::string& getTaskText() const { return m_taskText; }
    const std::string& getWinEffect() const { return m_winEffectName; }
    void setWinEffect(const std::string& name) { m_winEffectName = name; }
    const std::string& getEndScript() const { return m_endScript; }
    void setEndScript(const std::string& script) { m_endScript = script; }
    // False, and nothing stored, for an id other than 0 and 1.
    bool setFadeScript(int fadeId, const std::string& script);
    const std::string& getFadeScript(int fadeId) const;
    int getLevelKind() const { return m_levelKind; }
    BaseLevel* getParent() const { return m_parent; }
    app::GameServices* gameServices() const { return m_game; }
    // The engine instance of the host the level is shown in (null: none).
    flash::player* engine() const;
    BaseLevel* getMinilevel(int slot) const;
    int minilevelCount() const;
    // The first minilevel slot holding a level named exactly `name`; null when none.
    BaseLevel* minilevelNamed(const std::string& name) const;
    const std::vector<BaseElement*>& getElements() const { return m_elements; }
    flash::character* getZoomOutButton() const { return m_zoomOutButton.get_ptr(); }
    flash::character* getLevelArea() const { return m_levelArea.get_ptr(); }
    // The description's "NoAutoAddIOC" (true when missing), for the heads-up panel.
    bool getNoAutoAddIOC() const { return m_noAutoAddIOC; }
    const flash::matrix& getLevelAreaMatrix() const { return m_levelAreaMatrix; }
    const flash::matrix& getLevelAreaWorldMatrix() const { return m_levelAreaWorldMatrix; }
    int getZoomOffsetX() const { return m_zoomOffsetX; }
    int getZoomOffsetY() const { return m_zoomOffsetY; }
    int getAmbientSound() const { return m_ambientSound; }
    const std::vector<TimedSound>& getSounds() const { return m_sounds; }
    bool isWinStarted() const { return m_winStarted; }
    // A restarted run wins again: its win sequence starts anew once it is complete.
    void forgetWin() { m_winStarted = false; }
    bool isForcedWin() const { return m_forcedWin; }
    float getScaleDuration() const { return m_scaleDuration; }

    static ScriptBinding::ClassDescriptor* scriptClass();

protected:
    // Game-timer callbacks.
    void onLeaveTimer(void*) { onLeave(); }
    void onEndScriptTimer(void*) { runEndScript(); }
    void onTimedSound(void* record);

    // Puts a level into the first free slot (hidden); false when all ten are used.
    bool addMinilevel(BaseLevel* level);
    // The element's clip back where the level first bound it, with the element's event scripts as
    // they were then (the level's script sets its own again); the first time, the clip `find`
    // gives, remembered there. Null when there is no clip.
    template <class Find>
    flash::character* clipAtStart(BaseElement* element, Find&& find) {
        if (flash::character* ch = putBackAtStart(element)) return ch;
        flash::character* ch = find();
        rememberStart(element, ch);
        return ch;
    }
    flash::character* putBackAtStart(BaseElement* element);
    void rememberStart(BaseElement* element, flash::character* ch);

    // The names from the level of that name among this one and its parents down to this one and
    // the name again (" room closeup room"), empty when the name is none of them.
    std::string minilevelLoop(const std::string& name) const;
    // The first free slot, -1 when all ten are used.
    int freeMinilevelSlot() const;
    // A hint or skip asked of a level goes first to its open (visible) minilevels, in slot
    // order; true when one of them took it.
    bool openMinilevelHinted();
    bool openMinilevelSkipped();
    flash::character* findCharacterOnce(const std::string& name, bool deep, std::vector<const BaseLevel*>& visited);
    void deleteElements();
    // Empties every slot, giving the minilevels back through the creation entry.
    void releaseMinilevels();
    // Runs a hook function of the level's name with that ending when the script defines it.
    void callHook(const char* ending);
    void stepCloseUp(float dt);
    bool sharesParentMovie() const;
    void startWin();
    // Makes the minigames a loader thread has read.
    void takeLoadedMinigames();

    std::string m_endScript;
    std::vector<BaseElement*> m_elements;
    // Clips of the movie, held weakly: the movie may drop them.
    flash::weak_ptr<flash::character> m_zoomOutButton;
    flash::weak_ptr<flash::character> m_levelArea;
    flash::matrix m_levelAreaMatrix;
    flash::matrix m_levelAreaWorldMatrix;
    flash::cxform m_levelAreaColour;
    // The close-up's background ("bg_alfa") and its colour as the level set it up.
    flash::weak_ptr<flash::character> m_background;
    flash::cxform m_backgroundColour;
    int m_zoomOffsetX = 0;
    int m_zoomOffsetY = 0;
    bool m_winStarted = false;
    std::string m_name;
    std::string m_swfFile;
    std::string m_taskText;
    std::string m_winEffectName;
    std::string m_chapter;
    bool m_forcedWin = false;
    bool m_noAutoAddIOC = true;
    int m_levelKind = levels::kLevelHidden;
    int m_ambientSound = -1;
    std::vector<TimedSound> m_sounds;
    BaseLevel* m_parent;
    app::GameServices* const m_game;
    std::array<BaseLevel*, kMaxMinilevels> m_minilevels{};
    std::array<std::string, kFadeScriptCount> m_fadeScripts;
    float m_scaleDuration = 0.0f;
    float m_scaleDelta = 0.0f;
    float m_scaleTarget = 0.0f;
    float m_scaleCentreX = 0.0f;
    float m_scaleCentreY = 0.0f;

private:
    friend class MiniGameLoader;

    // Where an element's clip stood at the level's first start, and the element's event scripts
    // then. Elements are only ever added while the level lives, so their addresses are stable keys.
    struct ElementStart {
        levels::ClipStartPlace place;
        bool ownsClip = false;
        std::vector<std::string> scripts;
    };
    // The close-up's fade-out has ended: its movie hidden, the fade-out script run.
    void endFadeOut();

    script::Function<int> m_updateHook;
    std::string m_updateName;
    bool m_notInitedLogged = false;
    // The parent's start starts this level too: it was in its slot before the parent's first
    // "_init" had run (a minigame loaded later starts when a script opens it).
    bool m_startsWithParent = true;
    std::map<const BaseElement*, ElementStart> m_elementStarts;
    bool m_retired = false;
    bool m_ownVisible = true;
    // The movie this level loaded itself (a minilevel that shares its parent's loads none).
    bool m_ownsMovie = false;
    std::unique_ptr<MiniGameLoader> m_loader;
};
