#pragma once
// What a drawable is shown in: the engine instance its movie plays in, the render list of the
// drawables drawn and given the mouse each frame, the modal panel that holds all input, and the
// lock a handler sets on a click it used. The application implements it and hands it to every
// drawable it makes (the screens and the cursor; the level manager hands it on to the levels);
// a drawable made without one plays its movie alone.
#include <vector>

class BaseRender;

namespace flash {
class player;
}

class DrawableHost {
public:
    // The engine instance the drawables' movies are loaded into and played by (null: none).
    virtual flash::player* player() const = 0;

    // The panel that holds all input; null while the game has it.
    virtual BaseRender* modalPanel() const = 0;
    // With a panel it becomes modal and the previous one is remembered; with none the remembered
    // one comes back when it is still visible.
    virtual void setActivePanel(BaseRender* panel) = 0;
    // A drawable that goes away leaves the modal place and the remembered one.
    virtual void forgetPanel(BaseRender* panel) = 0;
    // How many times the modal panel has changed: a screen that keeps state across key events can
    // tell that another panel held the input meanwhile.
    virtual unsigned activePanelChanges() const = 0;

    // The drawables drawn and given the mouse each frame, in the order they were added.
    virtual const std::vector<BaseRender*>& renderList() const = 0;
    virtual void addToRenderList(BaseRender* item) = 0;
    virtual void removeFromRenderList(BaseRender* item) = 0;

    // A handler that used a click stops it from reaching anything after it; every release clears
    // it.
    virtual void setInputLocked(bool on) = 0;

protected:
    ~DrawableHost() = default;
};
