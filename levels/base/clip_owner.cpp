#include "levels/base/clip_owner.h"

#include "flash/api/clips.h"
#include "levels/base/base_element.h"
#include "levels/base/base_level.h"

namespace levels {

ClipOwner::ClipOwner(Kind kind) : m_kind(kind) {}

ClipOwner::ClipOwner(const ClipOwner& other) : GameObject(other), m_kind(other.m_kind) {}

ClipOwner::~ClipOwner() = default;

void ClipOwner::setOwnerOf(flash::character* ch, ClipOwner* owner) {
    if (!ch) return;
    ch->set_owner(owner);
    // The end-of-animation callback only finds the clip's element: it goes with the element, or
    // a clip a level has let go of would report its missing owner at every stop of its play.
    if ((!owner || owner->m_kind != Kind::Element) && ch->get_stop_callback() == &BaseElement::endAnimCallback)
        ch->set_stop_callback(nullptr);
}

ClipOwner* ClipOwner::liveOwner(const flash::character* ch) {
    if (!ch) return nullptr;
    // The game objects' one set of live objects says whether the field still points at one; other
    // game objects (and whatever else the screens store there) are no clip owners.
    auto* owner = dynamic_cast<const ClipOwner*>(GameObject::fromOwner(ch->get_owner()));
    return const_cast<ClipOwner*>(owner);
}

BaseLevel* ClipOwner::levelOf(const flash::character* ch) {
    ClipOwner* owner = liveOwner(ch);
    return owner && owner->m_kind == Kind::Level ? static_cast<BaseLevel*>(owner) : nullptr;
}

BaseElement* ClipOwner::elementOf(const flash::character* ch) {
    ClipOwner* owner = liveOwner(ch);
    return owner && owner->m_kind == Kind::Element ? static_cast<BaseElement*>(owner) : nullptr;
}

}  // namespace levels
