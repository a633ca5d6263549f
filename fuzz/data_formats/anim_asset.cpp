// Fuzz target: any bytes as an animation asset. The first byte picks the kind
// (clip, animator controller, skeleton, particle system), the rest is its
// JSON. An asset that parses must play for a few frames on an object tree
// without faults; one that does not must be refused, never thrown past.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/anim/skeleton/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "engine/render/renderers.h"
#include "scene_world.h"

namespace {

using namespace engine;

// A small tree for the bindings to find: paths "", "A", "A/B".
GameObject* Tree() {
  GameObject* root = GameObject::Create("Root");
  GameObject* a = GameObject::Create("A");
  a->transform()->SetParent(root->transform(), false);
  a->AddComponent<render::SpriteRenderer>();
  GameObject* b = GameObject::Create("B");
  b->transform()->SetParent(a->transform(), false);
  return root;
}

void Frames(Player& player, int n) {
  for (int i = 0; i < n; ++i) player.Step(0.07f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Player& player = fuzzsupport::World();
  if (size < 1) return 0;
  const std::string json(reinterpret_cast<const char*>(data) + 1, size - 1);
  GameObject* root = Tree();
  try {
    switch (data[0] % 4) {
      case 0: {
        auto clip = anim::AnimationClip::Parse(json, "fuzz");
        auto* a = root->AddComponent<anim::Animation>();
        a->AddClip(clip, "c");
        a->Play("c");
        Frames(player, 3);
        a->CrossFade("c", 0.1f);
        Frames(player, 2);
        break;
      }
      case 1: {
        auto ctl = anim::AnimatorController::Parse(json, "fuzz", [](const std::string&) { return nullptr; });
        auto* a = root->AddComponent<anim::Animator>();
        a->runtimeAnimatorController = ctl;
        Frames(player, 2);
        for (const auto& p : ctl->parameters) a->SetTrigger(p.name);
        Frames(player, 3);
        break;
      }
      case 2: {
        std::string error;
        auto skel = anim::SkeletonData::Parse(json, "fuzz", error);
        if (!skel) break;
        auto* s = root->AddComponent<anim::SkeletonAnimation>();
        s->skeletonDataAsset = skel;
        if (!s->Initialize(true)) break;
        for (const auto& an : skel->animations) {
          s->state()->SetAnimation(0, an.name, true);
          s->state()->AddAnimation(1, an.name, false, 0);
          s->Update(0.3f);
        }
        Frames(player, 2);
        break;
      }
      default: {
        std::string error;
        auto fx = particles::ParticleSystemData::Parse(json, "fuzz", error);
        if (!fx) break;
        auto* p = root->AddComponent<particles::ParticleSystem>();
        p->Load(fx);
        p->Play();
        Frames(player, 3);
        p->Emit(5);
        Frames(player, 2);
        break;
      }
    }
  } catch (const anim::ClipError&) {
  } catch (const anim::ControllerError&) {
  }
  Object::DestroyImmediate(root);
  player.Step(0.02f);
  return 0;
}
