#pragma once
// The hand-over from a menu or a finished level to the next level: a fade-out to the loading
// screen, whose loader reads the level, and once the screen was shown long enough a second
// fade-out to the level. With fades disabled each step follows at once.
#include <cstdint>
#include <string>

class ScreenFades;

class LevelHandover {
public:
    explicit LevelHandover(ScreenFades& fades) : m_fades(fades) {}
    LevelHandover(const LevelHandover&) = delete;
    LevelHandover& operator=(const LevelHandover&) = delete;

    // Fades out to the loading screen, which then loads the level (empty: the next one).
    void start(const std::string& levelName);
    // The finished loader's exit code: once the screen was shown long enough, fades out to the
    // level.
    void onLevelLoad(uint32_t code);
    // A frame without a fade: the finished loader's result.
    void poll();

private:
    // The end actions of the two fades.
    void beginLoading();
    void levelLoaded();

    ScreenFades& m_fades;
    // The level the running hand-over goes to.
    std::string m_level;
};
