#include "app/base_render.h"

#include "app/drawable_host.h"
#include "app/game_size.h"
#include "flash/api/clips.h"
#include "particles/particle_effect.h"

BaseRender::BaseRender(DrawableHost* host) : m_host(host) {}

BaseRender::~BaseRender() {
    m_root = nullptr;
    // The heap is given back where movies have just been read (a level's start, the loader), not at
    // every deletion: a trim walks the whole heap.
    std::vector<particle::fxParticleEffect2D*> effects;
    effects.swap(m_effects);
    for (particle::fxParticleEffect2D* effect : effects) {
        effect->clearStopCallback();
        effect->stopEmission(false);
        effect->stop();
    }
}

void BaseRender::setRoot(flash::root* root) { m_root = root; }

void BaseRender::render(float dt) {
    if (!isVisible()) return;
    if (flash::player* engine = m_host ? m_host->player() : nullptr) engine->set_root(m_root.get());
    m_root->set_display_viewport(0, 0, app::kGameWidth, app::kGameHeight);
    m_root->set_background_alpha(1.0f);
    m_root->advance(dt);
    onAdvanced();
    m_root->display();
    for (particle::fxParticleEffect2D* effect : m_effects) effect->draw();
}

bool BaseRender::onMouse(int x, int y, int buttons) {
    if (m_root && isVisible()) {
        int lastX = 0, lastY = 0, lastButtons = 0;
        m_root->get_mouse_state(&lastX, &lastY, &lastButtons);
        if (x <= 0) x = lastX;
        if (y <= 0) y = lastY;
        m_root->notify_mouse_state(x, y, buttons);
    }
    return true;
}

bool BaseRender::onInput(KeyEvent*) { return false; }

bool BaseRender::isVisible() const { return m_root && m_root->get_visible(); }

void BaseRender::setVisible(bool visible) {
    if (m_root) m_root->set_visible(visible);
}

void BaseRender::hide() {
    setVisible(false);
    if (m_host && m_host->modalPanel() == this) m_host->setActivePanel(nullptr);
}

void BaseRender::update(float dt) {
    for (size_t i = 0; i < m_effects.size();) {
        particle::fxParticleEffect2D* effect = m_effects[i];
        if (effect->isFinished()) {
            removeEffect(effect);  // the last entry now sits at i
            continue;
        }
        effect->update(dt);
        // The post-update tick: an effect that stops being updated releases itself. Its stop
        // callback has unlisted it then, and the entry now at i has not been updated yet.
        if (effect->frameStep()) continue;
        ++i;
    }
}

void BaseRender::addEffect(particle::fxParticleEffect2D* effect) {
    if (!effect) return;
    for (particle::fxParticleEffect2D* listed : m_effects)
        if (listed == effect) return;
    if (m_effects.size() == m_effectCapacity) {
        m_effectCapacity = m_effectCapacity == 0 ? kFirstEffectCapacity : m_effectCapacity * 2;
        m_effects.reserve(m_effectCapacity);
    }
    m_effects.push_back(effect);
    // The effect manager stops a finished effect itself: the list must not keep it then.
    effect->setStopCallback(this, &BaseRender::onListedEffectStopped);
}

void BaseRender::onListedEffectStopped(void* context, particle::fxParticleEffect2D* effect) {
    auto& effects = static_cast<BaseRender*>(context)->m_effects;
    for (size_t i = 0; i < effects.size(); ++i) {
        if (effects[i] != effect) continue;
        effects[i] = effects.back();
        effects.pop_back();
        return;
    }
}

void BaseRender::removeEffect(particle::fxParticleEffect2D* effect) {
    for (size_t i = 0; i < m_effects.size(); ++i) {
        if (m_effects[i] != effect) continue;
        m_effects[i] = m_effects.back();
        m_effects.pop_back();
        break;
    }
    effect->clearStopCallback();
    effect->stopEmission(false);
    effect->stop();
}

void BaseRender::stopEffect(const std::string& name) {
    for (particle::fxParticleEffect2D* effect : m_effects) {
        if (effect->name() == name) {
            removeEffect(effect);
            return;
        }
    }
}
