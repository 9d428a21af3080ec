#include "app/screen_fades.h"

#include "app/base_render.h"
#include "app/game_layers.h"
#include "script/script_core.h"

namespace {

// Opacity per unit of step: a fade takes half a second of game time.
constexpr float kFadeSpeed = 2.0f;

}  // namespace

ScreenFades::~ScreenFades() { delete m_callback; }

void ScreenFades::startOut() {
    if (anyFlag(kFadesDisabled)) return;
    if (!anyFlag(kFadeIn)) m_colour[0] = m_colour[1] = m_colour[2] = m_colour[3] = 1.0f;
    setFlag(kFadeIn, false);
    setFlag(kFadeOut, true);
}

void ScreenFades::startIn() {
    if (anyFlag(kFadesDisabled)) return;
    if (!anyFlag(kFadeOut)) {
        m_colour[0] = m_colour[1] = m_colour[2] = 1.0f;
        m_colour[3] = 0.0f;
    }
    // A box left open would stand over the new scene and still take its presses.
    if (BaseRender* box = app::screen(app::Screen::MsgBox)) box->hide();
    setFlag(kFadeOut, false);
    setFlag(kFadeIn, true);
}

void ScreenFades::setCallback(app_helpers::BaseCallBack* callback) {
    if (callback == m_callback) return;
    delete m_callback;
    m_callback = callback;
}

bool ScreenFades::advance(float step) {
    float& alpha = m_colour[3];
    if (anyFlag(kFadeIn)) {
        alpha += kFadeSpeed * step;
        if (alpha > 1.0f) {
            alpha = 1.0f;
            setFlag(kFadeIn, false);
        }
        return false;
    }
    if (!anyFlag(kFadeOut)) return false;
    alpha -= kFadeSpeed * step;
    if (!(alpha < 0.0f)) return false;
    alpha = 0.0f;
    setFlag(kFadeOut, false);
    if (!m_script.empty()) {
        // Taken before it runs: the script may set the next one.
        const std::string script = std::move(m_script);
        m_script.clear();
        runScriptBuffer(script.c_str(), 0, "fade script");
    }
    if (app_helpers::BaseCallBack* callback = m_callback) {
        m_callback = nullptr;
        callback->fire();
        delete callback;
    }
    return true;
}
