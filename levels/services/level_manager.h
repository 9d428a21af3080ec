#pragma once
// The game's progress through its scenes: the level graph "levels.xml", the loaded levels, the
// running one, the routes to the next level (at once, after a fade, or through the loading
// screen), the progress kept in the profile, and the workers that read the movies a level lists
// into the player's library ahead of time.
//
// A level that cannot start never leaves the game on an empty screen: every failed start ends
// with the levels cleared and the main menu shown.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/game_layers.h"
#include "core/attr_tree.h"
#include "core/flag_object.h"
#include "core/singleton.h"
#include "levels/base/level_kinds.h"
#include "script/bound_object.h"

class BaseLevel;
class DrawableHost;

namespace app {
class GameServices;
}

namespace flash {
class player;
}

namespace ScriptBinding {
struct ClassDescriptor;
}

namespace levels {
class PreloadWorker;

// Makes a level of one kind ("Type" of its description) with its parent.
using LevelMaker = BaseLevel* (*)(BaseLevel* parent);
// Each level kind registers its maker under its type from a static initialiser of its own file.
struct LevelKindRegistration {
    LevelKindRegistration(LevelKind kind, LevelMaker maker);
};
// Replaces the maker of a kind (tests stand in their own levels); the earlier one is returned.
LevelMaker setLevelMaker(const std::string& type, LevelMaker maker);
}  // namespace levels

class LevelManager : public Tov::Singleton<LevelManager>,
                     public Tov::FlagObject<unsigned int>,
                     public app::LevelControl,
                     public script::BoundObject {
public:
    // Flag bits.
    static constexpr unsigned kFinishDialogStarted = 0x01;
    static constexpr unsigned kNoFade = 0x02;
    static constexpr unsigned kTaskHidden = 0x04;
    static constexpr unsigned kClearOnEnd = 0x08;
    static constexpr unsigned kSkipFinishDialog = 0x10;
    static constexpr unsigned kLevelEnded = 0x20;
    static constexpr unsigned kSkipStartDialog = 0x40;
    // The level flag of a level deleted when it is left.
    static constexpr unsigned kLevelDeleteWhenLeft = 0x400;

    static constexpr const char* kGraphFile = "levels.xml";
    static constexpr int kMaxMinilevels = 10;
    // Entries of a load list read at most; a longer list is cut there.
    static constexpr int kMaxLoadListEntries = 4096;
    // Levels one load makes at most, its minilevels and theirs included: a scene holds a few, but
    // minilevel lists that fan out (each level listing the next ones again) would make them
    // without end. The levels held are not bounded.
    static constexpr size_t kMaxLevelsPerLoad = 256;
    // How long the return to the main menu waits for a preload worker.
    static constexpr int kWaitLoaderMs = 10000;

    // Registers itself as the application's level control and as the levels' maker, and installs
    // the host and the services the levels are made with. The host's engine instance is the one
    // its preload workers read movies into (null: none, and they read none).
    LevelManager(DrawableHost* host, app::GameServices* game);
    // Clears the levels and waits for every preload worker.
    ~LevelManager() override;

    // Reads the graph; false (start-up fails) when there is none.
    bool init();

    app::GameLevel* getCurrentLevel(bool deep) override;
    BaseLevel* currentLevel(bool deep = false) const;
    std::string getCurrentLevelName() const;
    BaseLevel* findLevel(const std::string& name, bool load);
    BaseLevel* loadLevel(const std::string& name, BaseLevel* parent);
    // A level deleted while a script call runs (the script deleted it, or a level it started or
    // ended) is retired at once and parked: the native code that called the script may still be
    // inside it or its elements. Parked levels are freed by `releaseDeletedLevels`.
    void deleteLevel(BaseLevel* level);
    // Frees the parked levels; nothing while a script call runs. The frame calls it first, when
    // no level code can be running.
    void releaseDeletedLevels() override;
    const std::vector<BaseLevel*>& parkedLevels() const { return m_parked; }
    void clear();
    void clearLevels();
    void logLevels() const;
    void deleteLevelByName(const std::string& name);
    void forceWinCurrentLevel();
    void debugCompleteLevel() override;

    bool startLevel(const std::string& name) override;
    void enterLevel(const std::string& name) override;
    void onEndCurrentLevel(const std::string& nextName) override;
    std::string levelToLoad(const std::string& requested) override;
    void initElements();
    bool getNextLevelName(std::string& out);
    void goToLevel(const std::string& name);
    void nextLevel();
    void update() override;
    // Starts a worker over the current load list.
    void processLoadList();
    void loadSWF(const std::string& fileName);
    void waitLoader() override;
    // The pause menu's restart: the running level and every minilevel it holds back as at their
    // first start, their scripts run again, without ending or fading it (ending it would delete
    // its minilevels).
    void restartCurrentLevel() override;

    // The graph's text and boolean values of a level's node (empty or false when missing).
    std::string levelString(const std::string& level, const char* key) const;
    bool levelBool(const std::string& level, const char* key) const;
    bool hasLevelNode(const std::string& level) const;

    // The engine instance the levels' movies are read into (null: none).
    flash::player* engine() const { return m_engine; }
    const std::vector<BaseLevel*>& levels() const { return m_levels; }
    const std::string& pendingLevel() const { return m_pendingLevel; }
    const Attr::AttributePtr& graph() const { return m_graph; }
    // Preload workers running.
    int busy() const { return m_busy.load(); }
    // Waits for every preload worker to end.
    void joinWorkers();

    static ScriptBinding::ClassDescriptor* scriptClass();

private:
    flash::player* const m_engine;
    app::GameServices* const m_game;
    friend class levels::PreloadWorker;

    // True when the description exists and names a kind that is built; else logs why.
    bool checkStartable(const std::string& name) const;
    // The parent chain of a level in the graph ends; false (logged) when it loops.
    bool parentChainEnds(const std::string& name) const;
    struct ParentWalk {
        std::vector<std::string> chain;
        bool looped = false;
    };
    BaseLevel* findLevelIn(const std::string& name, bool load, ParentWalk& walk);
    // The failed start (or the game's end): levels cleared, the loading screen hidden, the main menu back; with no
    // level to go to the game is finished and the profile begins again.
    // The level still running is ended first.
    void failToMenu(const std::string& wanted);
    void clearScriptTimers();
    void clearGameTimers();
    void showMainMenu();
    void restartProfile();
    void pruneWorkers();
    // Stops the workers after their current movie and waits for them.
    void stopWorkers();

    std::vector<BaseLevel*> m_levels;
    // Levels whose making has begun and not ended (minilevels are made inside their level's).
    size_t m_levelsInMaking = 0;
    // Levels the running load has made.
    size_t m_madeByLoad = 0;
    // The running load reached the cap and said so: once a load.
    bool m_levelCapLogged = false;
    // Deleted and retired, not yet freed.
    std::vector<BaseLevel*> m_parked;
    BaseLevel* m_currentLevel = nullptr;
    std::string m_pendingLevel;
    Attr::AttributePtr m_graph;
    Attr::AttributePtr m_loadList;
    std::atomic<int> m_busy{0};
    std::atomic<bool> m_stopPreload{false};
    std::vector<std::unique_ptr<levels::PreloadWorker>> m_workers;
};
