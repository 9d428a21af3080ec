// What a clip's owner field reads as: an element or a level only while it is a live owner of that
// kind; an owner that is gone, another game object, or anything else stored there reads as none.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "app/game_object.h"
#include "flash/movie/player.h"
#include "flash/runtime/character.h"
#include "levels/base/base_element.h"
#include "levels/base/clip_owner.h"

namespace {

// A game object that is no clip owner. Its bytes are filled with each owner kind's code, so that
// an owner read from it without checking what it is would pass for one.
class PlainObject : public GameObject {
public:
    explicit PlainObject(levels::ClipOwner::Kind fill) { bytes.fill(static_cast<unsigned char>(fill)); }
    std::array<unsigned char, 32> bytes{};
};

TEST(ClipOwner, OnlyALiveOwnerOfTheAskedKindIsFound) {
    flash::smart_ptr<flash::player> engine(new flash::player);
    flash::smart_ptr<flash::character> clip(new flash::character(engine.get_ptr()));
    EXPECT_EQ(levels::ClipOwner::elementOf(nullptr), nullptr);
    EXPECT_EQ(levels::ClipOwner::elementOf(clip.get_ptr()), nullptr) << "no owner";

    auto element = std::make_unique<BaseElement>(0, "cup", "");
    levels::ClipOwner::setOwnerOf(clip.get_ptr(), element.get());
    EXPECT_EQ(levels::ClipOwner::elementOf(clip.get_ptr()), element.get());
    EXPECT_EQ(levels::ClipOwner::levelOf(clip.get_ptr()), nullptr) << "an element is no level";
    EXPECT_EQ(GameObject::fromOwner(clip->get_owner()), element.get()) << "the sound callback's view";

    // A copy is an owner of its own.
    BaseElement copy(*element);
    levels::ClipOwner::setOwnerOf(clip.get_ptr(), &copy);
    EXPECT_EQ(levels::ClipOwner::elementOf(clip.get_ptr()), &copy);

    levels::ClipOwner::setOwnerOf(clip.get_ptr(), element.get());
    element.reset();
    EXPECT_EQ(levels::ClipOwner::elementOf(clip.get_ptr()), nullptr) << "an owner that is gone";
    EXPECT_EQ(GameObject::fromOwner(clip->get_owner()), nullptr);

    for (levels::ClipOwner::Kind fill : {levels::ClipOwner::Kind::Level, levels::ClipOwner::Kind::Element}) {
        PlainObject plain(fill);
        clip->set_owner(&plain);
        EXPECT_EQ(GameObject::fromOwner(clip->get_owner()), &plain);
        EXPECT_EQ(levels::ClipOwner::elementOf(clip.get_ptr()), nullptr) << "a game object that owns no clips";
        EXPECT_EQ(levels::ClipOwner::levelOf(clip.get_ptr()), nullptr);
    }

    int screenData = 0;
    clip->set_owner(&screenData);
    EXPECT_EQ(levels::ClipOwner::elementOf(clip.get_ptr()), nullptr) << "a screen's own pointer";
    clip->set_owner(nullptr);
}

}  // namespace
