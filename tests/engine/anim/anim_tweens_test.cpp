// Colour and alpha tweens of sprites, with delays, and their end when the
// sprite goes.
#include <gtest/gtest.h>

#include "engine/anim/anim_tweens.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/render/renderers.h"
#include "tests/engine/anim/support/anim_fixture.h"

using namespace engine;

namespace {

// Steps tweens, and one clip, on a sprite and a UI image and compares the colours with hand-worked
// values. Each step advances 0.1 s. A tween already moves on its first step while a clip shows t =
// 0 on its first, so five steps mean 0.5 s for a tween and 0.4 s for a clip.
class AnimTweensTest : public animtest::AnimFixture {};

TEST_F(AnimTweensTest, SpriteColourAndAlphaTweensWithADelay) {
  auto* sprite = GameObject::Create("s")->AddComponent<render::SpriteRenderer>();
  sprite->color = {1, 0, 0, 1};
  anim::DOColor(sprite, {0, 0, 1, 1}, 1)->SetEase(Ease::Linear);
  Steps(5);  // a tween moves from its first frame: 0.5 s
  EXPECT_NEAR(sprite->color.r, 0.5f, 1e-4f);
  EXPECT_NEAR(sprite->color.b, 0.5f, 1e-4f);
  Steps(5);
  EXPECT_NEAR(sprite->color.b, 1, 1e-5f);

  // The handle is kept so that the tween can still be queried after its sprite is destroyed.
  auto fade = anim::DOFade(sprite, 0, 0.4f);
  fade->SetEase(Ease::Linear)->SetDelay(0.3f);
  Steps(3);
  EXPECT_FLOAT_EQ(sprite->color.a, 1) << "within the delay";
  Steps(2);  // 0.2 s of fading
  EXPECT_NEAR(sprite->color.a, 0.5f, 1e-4f);
  EXPECT_NEAR(sprite->color.b, 1, 1e-5f) << "a fade leaves the colour alone";
  EXPECT_TRUE(Twirl::IsTweening(sprite));

  // The fade is half-way through its 0.4 s here, so it goes inactive because its target went, not
  // because it finished.
  Object::DestroyImmediate(sprite->gameObject());
  Step();
  EXPECT_FALSE(fade->IsActive()) << "the tween dies with its sprite";
}

}  // namespace

#include "engine/anim/animation.h"
#include "engine/ui/image.h"

namespace {

TEST_F(AnimTweensTest, UiGraphicColourByClipAndByTween) {
  GameObject* go = GameObject::Create("badge");
  auto* image = go->AddComponent<ui::Image>();
  // A clip drives the graphic's colour field (a computed field: through its JSON form).
  auto* anim = go->AddComponent<anim::Animation>();
  anim->AddClip(anim::AnimationClip::Parse(R"({"length": 1, "curves": [
      {"type": "Image", "property": "color.a", "curve": {"keys": [[0, 1, -1, -1], [1, 0, -1, -1]]}},
      {"type": "Image", "property": "color.g", "curve": {"keys": [[0, 0.5], [1, 0.5]]}}]})",
                                           "fade"),
                "fade");
  anim->Play("fade");
  Steps(5);  // t = 0.4
  EXPECT_NEAR(image->color().a, 0.6f, 1e-4f);
  EXPECT_NEAR(image->color().g, 0.5f, 1e-5f);
  EXPECT_NEAR(image->color().r, 1, 1e-6f);
  // The clip must stop before the tweens start, or it would go on writing alpha and green over
  // them.
  anim->Stop();

  image->set_color({1, 1, 1, 1});
  anim::DOFade(image, 0.2f, 0.5f)->SetEase(Ease::Linear);
  Steps(5);
  EXPECT_NEAR(image->color().a, 0.2f, 1e-4f);
  // No ease is set, so just the end value is checked: 0.2 s takes two steps and the third is
  // spare.
  anim::DOColor(image, {0, 0, 0, 1}, 0.2f);
  Steps(3);
  EXPECT_NEAR(image->color().r, 0, 1e-5f);
}

}  // namespace
