#pragma once
// A level control for tests that stand in for the level manager: it answers every call of the
// hand-over as a manager with no levels would (nothing starts, nothing runs), and a test double
// overrides what its test watches.
#include <string>

#include "app/game_layers.h"

namespace testsupport {

class StandInLevels : public app::LevelControl {
public:
    app::GameLevel* getCurrentLevel(bool) override { return nullptr; }
    bool startLevel(const std::string&) override { return false; }
    void enterLevel(const std::string&) override {}
    void onEndCurrentLevel(const std::string&) override {}
    std::string levelToLoad(const std::string& requested) override { return requested; }
    void update() override {}
    void waitLoader() override {}
    void restartCurrentLevel() override {}
    void debugCompleteLevel() override {}
    void releaseDeletedLevels() override {}
};

}  // namespace testsupport
