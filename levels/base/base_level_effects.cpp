// A particle effect started over a clip of the level: the script function start_effect_with_rect
// and the effects a movie attaches to its clips' events start here. The level takes the effect
// from the effect manager and owns it.
#include "flash/api/clips.h"
#include "levels/base/base_level.h"
#include "particles/effect_mgr.h"
#include "particles/particle_effect.h"
#include "particles/particle_system.h"

namespace {

// The clip's bounds, as four corners in game pixels, become the emission area of every system of
// the effect.
void insertBounds(particle::fxParticleEffect2D* effect, flash::character* clip) {
    flash::rect bounds;
    clip->get_bound(&bounds);  // in the parent's space
    const flash::matrix parent = clip->get_parent() ? clip->get_parent()->get_world_matrix() : flash::matrix();
    const flash::point corners[4] = {{bounds.m_x_min, bounds.m_y_min},
                                     {bounds.m_x_max, bounds.m_y_min},
                                     {bounds.m_x_max, bounds.m_y_max},
                                     {bounds.m_x_min, bounds.m_y_max}};
    Vector2 quad[4];
    for (int i = 0; i < 4; ++i) {
        flash::point world;
        parent.transform(&world, corners[i]);
        quad[i] = Vector2{flash::finite_or_zero(world.m_x * flash::pixels_per_twip),
                          flash::finite_or_zero(world.m_y * flash::pixels_per_twip)};
    }
    for (const particle::fxParticleEffect2D::SystemEntry& entry : effect->systems())
        if (entry.system) entry.system->setBoundsQuad(quad);
}

}  // namespace

std::string BaseLevel::startEffectOnClip(const std::string& effectName, const std::string& clipPath) {
    particle::fxParticleEffectMgr* effects = particle::fxParticleEffectMgr::instance();
    // An empty path would find the first unnamed clip.
    flash::character* clip = clipPath.empty() ? nullptr : findCharacter(clipPath, true);
    if (!clip || !effects) return std::string();
    const flash::matrix world = clip->get_world_matrix();
    particle::fxParticleEffect2D* effect = effects->startEffect(
        world.m_[0][2] * flash::pixels_per_twip, world.m_[1][2] * flash::pixels_per_twip, effectName, true, false);
    if (!effect) return std::string();
    effects->removeEffect(effect);
    addEffect(effect);
    insertBounds(effect, clip);
    return effect->name();
}
