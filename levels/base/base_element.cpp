/*
 * Binds a level object to a clip of the movie and drives it each frame. The clip is held weakly,
 * given a stop callback, and registered with this element as its owner. Six event scripts are
 * kept: ids 0 to 4 run as chunks named after the element, and id 5 names a function called every
 * step. Queued animations play one at a time, interpolating the clip's translation, uniform scale
 * and rotation, and colour by elapsed/duration. A particle effect is started at the clip's world
 * position and forgotten through its completion callback or holder pointer.
 */
#include "levels/base/base_element.h"

#include <cmath>

#include "core/log_stream.h"
#include "flash/api/clips.h"
#include "levels/base/base_level.h"
#include "particles/effect_mgr.h"
#include "particles/particle_effect.h"
#include "script/script_binding.h"
#include "script/script_core.h"
#include "script/script_function.h"

namespace {



// Every interpolated matrix entry goes through finite_or_zero before the clip receives it.
void makeFinite(flash::matrix& matrix) {
    for (auto& row : matrix.m_)
        for (float& value : row) value = flash::finite_or_zero(value);
}

// Same pass for the colour transform's multiply and add terms, so updateAnimation can clean both
// kinds of value.
void makeFinite(flash::cxform& colour) {
    for (auto& row : colour.m_)
        for (float& value : row) value = flash::finite_or_zero(value);
}

}  // namespace

// Starts with no clip, no level, no effect and a listener reference of -1.
BaseElement::BaseElement(int kind, const std::string& name, const std::string& targetName)
    : levels::ClipOwner(Kind::Element), m_kind(kind), m_name(name), m_targetName(targetName) {}

BaseElement::BaseElement(const BaseElement& other)
    : script::BoundObject(other),
      levels::ClipOwner(other),
      m_kind(other.m_kind),
      m_name(other.m_name),
      m_targetName(other.m_targetName),
      m_extra(other.m_extra),
      m_scripts(other.m_scripts),
      m_level(other.m_level),
      m_character(other.m_character),
      m_transforms(other.m_transforms),
      m_ownsCharacter(other.m_ownsCharacter) {
    // Each element owns its queue through unique_ptr, so records are duplicated rather than
    // shared; a copy resumes at the original's elapsed time.
    for (const auto& animation : other.m_animations)
        m_animations.push_back(std::make_unique<ElementAnimation>(*animation));
    // A reference made under an earlier script state generation is not carried over; the copy
    // keeps -1 and later has nothing to unref.
    if (other.m_listenerRef >= 0 && other.m_listenerGeneration == script::stateGeneration()) {
        m_listenerRef = ScriptBinding::copyRef(other.m_listenerRef);
        m_listenerGeneration = other.m_listenerGeneration;
    }
}

BaseElement::~BaseElement() {
    // Runs first, so the effect's callback and holder no longer point into this element when its
    // memory goes.
    stopEffect();
    flash::character* ch = getCharacter();
    if (ch) {
        // A clip that still names this element as its owner forgets it.
        if (ClipOwner::elementOf(ch) == this) setOwnerOf(ch, nullptr);
        // Only a clip this element owns leaves the display list; a clip found in the loaded movie
        // stays where it is.
        if (m_ownsCharacter) {
            if (flash::character* parent = ch->get_parent()) parent->remove_display_object(ch);
        }
    }
    // The reference is released only when it is valid, belongs to the current generation and a
    // script state still exists.
    if (m_listenerRef >= 0 && m_listenerGeneration == script::stateGeneration() && currentScriptState())
        ScriptBinding::unref(m_listenerRef);
}

bool BaseElement::setScriptCallback(int eventId, const std::string& text) {
    // Id 5 is accepted here: it stores the update function's name, not a chunk.
    if (eventId < 0 || eventId >= kScriptCount) return false;
    m_scripts[static_cast<size_t>(eventId)] = text;
    return true;
}

const std::string& BaseElement::getScript(int eventId) const {
    // A static empty string keeps the returned reference valid for an out-of-range id.
    static const std::string kNone;
    if (eventId < 0 || eventId >= kScriptCount) return kNone;
    return m_scripts[static_cast<size_t>(eventId)];
}

bool BaseElement::runScript(int eventId) const {
    // The bound is eiUpdate, not kScriptCount, because script 5 is a function name; runScript(5)
    // returns false.
    if (eventId < 0 || eventId >= eiUpdate) return false;
    const std::string& text = m_scripts[static_cast<size_t>(eventId)];
    if (text.empty() || !currentScriptState()) return false;
    runScriptBuffer(text.c_str(), text.size(), m_name.c_str());
    return true;
}

void BaseElement::setCharacter(flash::character* ch) {
    m_character = ch;
    // A null clip just clears the weak pointer and leaves callbacks alone.
    if (!ch) return;
    // The stop callback is static; endAnimCallback finds this element again through the owner set
    // next.
    ch->set_stop_callback(&BaseElement::endAnimCallback);
    setOwnerOf(ch, this);
}

void BaseElement::onEffectDone(void* context, particle::fxParticleEffect2D* effect) {
    auto* element = static_cast<BaseElement*>(context);
    // Comparing first means that when an old effect finishes after being replaced, it leaves the
    // new one's field alone.
    if (element->m_effect == effect) element->m_effect = nullptr;
}

void BaseElement::stopEffect() {
    // The field is cleared, and the callback and holder are detached, before the effect stops.
    // Otherwise stopping it could call onEffectDone or write through the holder into this element.
    particle::fxParticleEffect2D* effect = m_effect;
    m_effect = nullptr;
    if (!effect) return;
    effect->setCompletionCallback(nullptr, nullptr);
    effect->setHolder(nullptr);
    effect->stopEmission(false);
    effect->stop();
}

void BaseElement::setEffect(const std::string& name) {
    stopEffect();
    flash::character* ch = getCharacter();
    particle::fxParticleEffectMgr* effects = particle::fxParticleEffectMgr::instance();
    if (name.empty() || !ch || !effects) return;
    const flash::matrix world = ch->get_world_matrix();
    // Unmanaged: the level steps and draws it.
    m_effect = effects->startEffect(world.m_[0][2] * flash::pixels_per_twip, world.m_[1][2] * flash::pixels_per_twip, name, true, false);
    if (!m_effect) return;
    m_effect->setCompletionCallback(this, &BaseElement::onEffectDone);
    // The effect nulls the field when it goes, whoever stops it.
    m_effect->setHolder(&m_effect);
}

void BaseElement::addAnimation(ElementAnimation* animation) {
    if (animation) m_animations.emplace_back(animation);
}

// Example: startX 100 and target 300 with deltasFromTarget give dx 200; with duration 2, a step of
// 0.5 gives t 0.25 and x 150.
bool BaseElement::updateAnimation(float dt) {
    flash::character* ch = getCharacter();
    if (m_animations.empty() || !ch) return false;
    ElementAnimation& animation = *m_animations.front();
    const float startX = animation.startMatrix.m_[0][2];
    const float startY = animation.startMatrix.m_[1][2];
    // Deltas are derived once, on the first step; clearing the flag keeps later steps from
    // recomputing them.
    if (animation.deltasFromTarget) {
        animation.dx = animation.targetMatrix.m_[0][2] - startX;
        animation.dy = animation.targetMatrix.m_[1][2] - startY;
        animation.deltasFromTarget = false;
    }
    // Clamping keeps t at most 1, so the last step lands exactly on start plus delta; a zero
    // duration gives t 1 and finishes on the first step.
    animation.elapsed = std::min(animation.elapsed + dt, animation.duration);
    const float t = animation.duration > 0.0f ? animation.elapsed / animation.duration : 1.0f;

    flash::matrix matrix = ch->get_matrix();
    // With no translation delta, the clip keeps its current translation rather than the start
    // matrix's.
    if (animation.dx != 0.0f || animation.dy != 0.0f) {
        matrix.m_[0][2] = startX + t * animation.dx;
        matrix.m_[1][2] = startY + t * animation.dy;
    }
    if (animation.rotationDelta != 0.0f || animation.scaleDelta != 0.0f) {
        // The start's x scale drives both axes, so scaling is always uniform.
        const float scale = animation.startMatrix.get_x_scale() + t * animation.scaleDelta;
        matrix.set_scale_rotation(scale, scale, animation.startMatrix.get_rotation() + t * animation.rotationDelta);
    }
    makeFinite(matrix);
    ch->set_matrix(matrix);
    if (animation.colourAnimation) {
        flash::cxform colour;
        // Four channels with two terms each are interpolated linearly from start to target colour.
        for (int channel = 0; channel < 4; ++channel)
            for (int term = 0; term < 2; ++term) {
                const float from = animation.startColour.m_[channel][term];
                colour.m_[channel][term] = from + (animation.targetColour.m_[channel][term] - from) * t;
            }
        makeFinite(colour);
        ch->set_cxform(colour);
    }
    if (m_effect) {
        const flash::matrix world = ch->get_world_matrix();
        m_effect->setPosition({world.m_[0][2] * flash::pixels_per_twip, world.m_[1][2] * flash::pixels_per_twip});
    }

    if (animation.elapsed >= animation.duration) {
        // Taken off the queue before the script runs: the script may queue the next one.
        std::unique_ptr<ElementAnimation> finished = std::move(m_animations.front());
        m_animations.pop_front();
        if (!finished->endScript.empty() && currentScriptState())
            runScriptBuffer(finished->endScript.c_str(), finished->endScript.size(), m_name.c_str());
        // The script may have removed the clip or the queue's records.
        if (!m_animations.empty()) {
            // The next animation starts from where the clip now stands, not from the matrix it was
            // given when it was queued.
            if (flash::character* now = getCharacter()) m_animations.front()->startMatrix = now->get_matrix();
        }
    }
    return true;
}

void BaseElement::updateFollowers(float dt) {
    flash::character* ch = getCharacter();
    if (m_effect && ch) {
        // The effect follows the clip's local translation here, whereas updateAnimation uses the
        // world matrix.
        const flash::matrix& local = ch->get_matrix();
        m_effect->setPosition({local.m_[0][2] * flash::pixels_per_twip, local.m_[1][2] * flash::pixels_per_twip});
    }
    const std::string& function = m_scripts[eiUpdate];
    if (!function.empty() && currentScriptState()) {
        // The function is bound by name on every call and receives the element and the step.
        script::Function<void> hook;
        hook.bind(function.c_str());
        hook(this, dt);
    }
}

void BaseElement::fadeCarried(bool show) {
    flash::character* ch = getCharacter();
    if (!ch) return;
    auto* fade = new ElementAnimation();
    fade->startMatrix = ch->get_matrix();
    // Target equals start and no deltas are set, so only the colour changes.
    fade->targetMatrix = fade->startMatrix;
    fade->startColour = ch->get_cxform();
    fade->targetColour = fade->startColour;
    // Only the alpha channel's first term moves, to 1 or 0. The fade waits behind any animations
    // already queued.
    fade->targetColour.m_[3][0] = show ? 1.0f : 0.0f;
    fade->colourAnimation = true;
    fade->duration = MouseCursor::kFadeSeconds;
    addAnimation(fade);
}

void BaseElement::pushScriptObject(lua_State* L) { ScriptBinding::push(L, this); }

void BaseElement::endAnimCallback(flash::character* ch) {
    // A clip that no element owns only logs a warning with its name.
    if (BaseElement* element = ClipOwner::elementOf(ch)) {
        element->runScript(eiPlayingEnd);
        return;
    }
    Tov::LogLine("WARNING") << "in " << "endAnimCallback" << " not found element: " << (ch ? ch->get_name().c_str() : "");
}
