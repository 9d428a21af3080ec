#pragma once
// The fades of the final quad, whose colour's alpha is the scene's opacity: a fade-out ends in its
// end actions (a script text and a callback, each run once), a fade-in at full opacity. While
// fades are disabled neither starts, so no end action runs either.
#include <string>

#include "app/callback.h"
#include "core/flag_object.h"

class ScreenFades : public Tov::FlagObject<unsigned int> {
public:
    // Flag bits.
    static constexpr unsigned kFadeIn = 1;
    static constexpr unsigned kFadeOut = 2;
    static constexpr unsigned kFadesDisabled = 4;

    ScreenFades() = default;
    ~ScreenFades() override;
    ScreenFades(const ScreenFades&) = delete;
    ScreenFades& operator=(const ScreenFades&) = delete;

    // Either continues from the current opacity when the other one runs.
    void startIn();
    void startOut();
    // Takes ownership; replaces (and deletes) a pending one.
    void setCallback(app_helpers::BaseCallBack* callback);
    // Run once when the next fade-out ends.
    void setScript(const std::string& script) { m_script = script; }
    bool enabled() const { return !anyFlag(kFadesDisabled); }
    void setEnabled(bool on) { setFlag(kFadesDisabled, !on); }
    bool running() const { return anyFlag(kFadeIn | kFadeOut); }
    const float* colour() const { return m_colour; }

    // One frame of the running fade: true when a fade-out ended here (its end actions ran).
    bool advance(float step);

private:
    float m_colour[4] = {1, 1, 1, 1};
    app_helpers::BaseCallBack* m_callback = nullptr;
    std::string m_script;
};
