#pragma once
// What the screens and the levels ask of the application besides drawing: the loading route,
// the end of the game and the window mode, the wrong-click count, the debug lines, the fades of
// the final quad and the mouse's mapping. The application implements it and hands it to the parts
// it makes (the screens, the inventory, the level manager, which hands it on to the levels).
#include <string>

class InputRouter;
class ScreenFades;

namespace app {

class GameServices {
public:
    // Fades out to the loading screen, which then loads the level (empty: the next one).
    virtual void startLoading(const std::string& levelName) = 0;
    // A message-box answer: 1 ends the main loop.
    virtual void requestQuit(int answer) = 0;
    virtual bool quitRequested() const = 0;
    // The saved window mode turns over; the window follows it at the next draw.
    virtual void switchWindowMode() = 0;

    // One click that hit nothing; none counts while a modal panel holds the game.
    virtual void applyOverclickPenalty() = 0;
    // Saves and zeroes the wrong-click count (a level starts, a panel opens).
    virtual void resetTimer() = 0;

    // One of the lines drawn with the debug font.
    virtual void setDebugText(int line, const std::string& text) = 0;

    virtual ScreenFades& fades() = 0;
    virtual InputRouter& input() = 0;

protected:
    ~GameServices() = default;
};

}  // namespace app
