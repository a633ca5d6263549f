// Templates from a real bundle file that name clips, a controller, a skeleton
// and a particle system of the same bundle: instantiated in a running player
// they play them, also after the bundle was unloaded (keeping its objects),
// and a copy of the live object plays the same assets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/anim/skeleton/skeleton_animation.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_format.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "engine/render/renderers.h"
#include "tests/engine/anim/support/anim_fixture.h"
#include "tests/engine/anim/support/skeleton_atlas.h"
#include "tests/engine/anim/support/skeleton_example.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using namespace engine::anim;
using animtest::Call;
using animtest::EventSink;

namespace {

// The documented template (docs/animation.md) names every kind.
std::string CardTemplate() { return animtest::DocExample("template").dump(); }

std::string Flat(const char* name) {
  return std::string(R"({"name": ")") + name + R"(", "length": 1, "curves": []})";
}

class AnimSceneRefsTest : public animtest::AnimFixture {
 protected:
  void TearDown() override {
    AssetBundle::UnloadAllAssetBundles(true);
    AnimFixture::TearDown();
  }
  // The bundle file of the card: its template and everything it names.
  std::string WriteCardBundle(const std::string& templateJson) {
    BundleWriter w("ui/card.ab");
    EXPECT_TRUE(w.AddAsset("Card", AssetKind::Template, templateJson));
    EXPECT_TRUE(w.AddAsset("pop", AssetKind::AnimationClip, animtest::DocExample("clip").dump()));
    EXPECT_TRUE(w.AddAsset("spin", AssetKind::AnimationClip, Flat("spin")));
    EXPECT_TRUE(w.AddAsset("btn_normal", AssetKind::AnimationClip, Flat("btn_normal")));
    EXPECT_TRUE(w.AddAsset("btn_pressed", AssetKind::AnimationClip, Flat("btn_pressed")));
    EXPECT_TRUE(w.AddAsset("button", AssetKind::AnimatorController, animtest::DocExample("controller").dump()));
    auto tex = std::make_shared<Texture2D>(16, 2);  // the atlas's four colours need not show here
    EXPECT_TRUE(w.AddAsset("hero_sheet", AssetKind::Texture, tex->EncodeToPNG()));
    EXPECT_TRUE(w.AddAsset("hero_atlas", AssetKind::SpriteAtlas,
                           R"({"texture": "hero_sheet", "sprites": {"red": [1, 0, 2, 2], "green": [5, 0, 2, 2],
                               "blue": [9, 0, 2, 2], "yellow": [13, 0, 2, 2]}})"));
    EXPECT_TRUE(w.AddAsset("hero", AssetKind::Skeleton, skeltest::DocBlock("skeleton-example")));
    EXPECT_TRUE(w.AddAsset("sparks", AssetKind::ParticleSystem, skeltest::DocBlock("particles-example")));
    std::string path = (dir_.path() / "card.ab").string();
    std::string error;
    EXPECT_TRUE(w.WriteFile(path, &error)) << error;
    return path;
  }

  vdxtest::TempDir dir_{"anim refs"};
};

TEST_F(AnimSceneRefsTest, ATemplateFromABundlePlaysTheAssetsItNames) {
  vdxtest::LogCapture log;
  AssetBundle* bundle = AssetBundle::LoadFromFile(WriteCardBundle(CardTemplate()));
  ASSERT_NE(bundle, nullptr);
  auto tmpl = bundle->LoadAsset<GameObjectTemplate>("Card");
  ASSERT_NE(tmpl, nullptr);
  // The template holds what it names: the bundle may go, its objects stay.
  bundle->Unload(false);

  GameObject* card = Instantiate(*tmpl);
  ASSERT_NE(card, nullptr);
  auto* anim = card->GetComponent<Animation>();
  auto* sink = card->AddComponent<EventSink>();
  ASSERT_TRUE(anim && sink);
  ASSERT_NE(anim->clip, nullptr);
  EXPECT_EQ(anim->clip->name(), "pop");
  ASSERT_NE(anim->GetState("spin"), nullptr);
  ASSERT_NE(anim->GetState("twirl"), nullptr);
  EXPECT_EQ(anim->GetState("twirl")->clip(), anim->GetState("spin")->clip()) << "one asset, two states";

  // "pop" plays at start (playAutomatically), stepped at 0.1 s: the documented
  // clip's events reach the object's components at their frames, once each.
  Steps(11);
  EXPECT_EQ(sink->calls, (std::vector<Call>{{6, "OnEvent", "pop_peak"}, {11, "OnEvent", "pop_done"}}));
  EXPECT_NEAR(card->transform()->localScale().x, 1, 1e-4f);

  // The controller named by the Animator, with its clips from the same bundle.
  auto* animator = card->transform()->Find("Button")->gameObject()->GetComponent<Animator>();
  ASSERT_NE(animator->runtimeAnimatorController, nullptr);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Normal"));
  animator->SetTrigger("Pressed");
  Steps(3);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Pressed"));

  // The skeleton with its atlas, playing the animation its fields start.
  auto* hero = card->transform()->Find("Hero")->gameObject()->GetComponent<SkeletonAnimation>();
  ASSERT_TRUE(hero->valid());
  EXPECT_NE(hero->skeletonData()->atlas, nullptr);
  EXPECT_EQ(hero->currentAnimationName(), "wave");

  // The particle system took the asset's settings (a burst of 40 at 0, lifetime 2).
  auto* sparks = card->transform()->Find("Sparks")->gameObject()->GetComponent<particles::ParticleSystem>();
  EXPECT_EQ(sparks->settings.main.maxParticles, 200);
  EXPECT_EQ(sparks->particleCount(), 40);

  EXPECT_EQ(log.Count(LogType::Warning) + log.Count(LogType::Error), 0)
      << (log.Texts(LogType::Warning).empty() ? "" : log.Texts(LogType::Warning).front());
}

TEST_F(AnimSceneRefsTest, ACopyOfTheLiveObjectPlaysTheSameAssets) {
  vdxtest::LogCapture log;
  AssetBundle* bundle = AssetBundle::LoadFromFile(WriteCardBundle(CardTemplate()));
  ASSERT_NE(bundle, nullptr);
  GameObject* card = Instantiate(*bundle->LoadAsset<GameObjectTemplate>("Card"));
  ASSERT_NE(card, nullptr);
  card->AddComponent<EventSink>();
  // A clip a script made, of the same name as one of the bundle's, stays its own.
  auto mine = AnimationClip::Parse(Flat("spin"), "spin");
  card->GetComponent<Animation>()->AddClip(mine, "mine");
  Step();

  GameObject* copy = Instantiate(card);
  ASSERT_NE(copy, nullptr);
  auto* a = card->GetComponent<Animation>();
  auto* b = copy->GetComponent<Animation>();
  EXPECT_EQ(b->clip, a->clip);
  for (const char* state : {"pop", "spin", "twirl", "mine"}) {
    ASSERT_NE(b->GetState(state), nullptr) << state;
    EXPECT_EQ(b->GetState(state)->clip(), a->GetState(state)->clip()) << state;
  }
  EXPECT_NE(b->GetState("mine")->clip(), b->GetState("spin")->clip());
  auto controllerOf = [](GameObject* go) {
    return go->transform()->Find("Button")->gameObject()->GetComponent<Animator>()->runtimeAnimatorController;
  };
  EXPECT_EQ(controllerOf(copy), controllerOf(card));
  auto heroOf = [](GameObject* go) {
    return go->transform()->Find("Hero")->gameObject()->GetComponent<SkeletonAnimation>()->skeletonDataAsset;
  };
  EXPECT_EQ(heroOf(copy), heroOf(card));
  Steps(6);
  EXPECT_EQ(copy->GetComponent<EventSink>()->calls.size(), 1u) << "the copy's pop passed its peak";
  EXPECT_EQ(log.Count(LogType::Warning) + log.Count(LogType::Error), 0)
      << (log.Texts(LogType::Warning).empty() ? "" : log.Texts(LogType::Warning).front());
}

TEST_F(AnimSceneRefsTest, NamesWithNothingBehindThemAreReportedAndTheRestPlays) {
  vdxtest::LogCapture log;
  // A clip and a controller the bundle lacks; a scene tree from no bundle at all.
  AssetBundle* bundle = AssetBundle::LoadFromFile(WriteCardBundle(R"({"objects": [{"name": "Card",
    "components": [{"type": "EventSink"},
      {"type": "Animation", "fields": {"clip": "pop", "clips": ["spun"]}},
      {"type": "Animator", "fields": {"runtimeAnimatorController": "knob"}}]}]})"));
  ASSERT_NE(bundle, nullptr);
  auto tmpl = bundle->LoadAsset<GameObjectTemplate>("Card");
  ASSERT_NE(tmpl, nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error,
                           "'ui/card.ab:Card': object 'Card', Animation.clips: AnimationClip 'spun' cannot be loaded"))
      << (log.Texts(LogType::Error).empty() ? "" : log.Texts(LogType::Error).front());
  EXPECT_TRUE(log.Contains(LogType::Error, "Animator.runtimeAnimatorController: AnimatorController 'knob'"));
  GameObject* card = Instantiate(*tmpl);
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(log.Contains(LogType::Warning, "Animation on 'Card': no AnimationClip 'spun' in 'ui/card.ab:Card'"));
  EXPECT_EQ(card->GetComponent<Animator>()->runtimeAnimatorController, nullptr);
  Steps(6);
  EXPECT_EQ(card->GetComponent<EventSink>()->calls, (std::vector<Call>{{6, "OnEvent", "pop_peak"}}));

  const nlohmann::json loose = nlohmann::json::parse(
      R"({"name": "Loose", "components": [{"type": "Animation", "fields": {"clip": "pop"}}]})");
  GameObject* go = Instantiate(loose);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->GetComponent<Animation>()->clip, nullptr);
  EXPECT_TRUE(log.Contains(LogType::Warning, "only a tree loaded from a bundle names assets"));
  Step();
}

}  // namespace
