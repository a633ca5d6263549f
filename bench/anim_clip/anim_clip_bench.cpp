// Sampling a clip through the Animation component (bindings resolved once,
// values blended by weight, transform channels written together) against the
// least work that gives the same pose: a loop that evaluates the same 20 curves
// and assigns the results straight to the same transforms and sprite colour.
// Target: within 1.5 times the bare loop. The ratio line comes last, from the
// medians of interleaved pairs.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/verdict.h"
#include "engine/anim/animation.h"
#include "engine/anim/animation_clip.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/renderers.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using namespace engine::anim;

namespace {

AnimationCurve Wave(float phase) {
  AnimationCurve c;
  for (int k = 0; k <= 6; ++k) {
    float t = k / 6.0f;
    c.AddKey(Keyframe{t, phase + (k % 2 ? 1.0f : -1.0f) * (0.5f + t), 0.3f * k, -0.2f * k});
  }
  return c;
}

struct Rig {
  GameObject* root = nullptr;
  GameObject* arm = nullptr;
  render::SpriteRenderer* sprite = nullptr;
  Animation* anim = nullptr;
  std::shared_ptr<AnimationClip> clip;
};

const char* kAxes[] = {"x", "y", "z"};

Rig Build(const std::string& name) {
  Rig r;
  r.root = GameObject::Create(name);
  r.arm = GameObject::Create("Arm");
  r.arm->transform()->SetParent(r.root->transform(), false);
  r.sprite = r.arm->AddComponent<render::SpriteRenderer>();
  r.clip = std::make_shared<AnimationClip>();
  r.clip->set_name("wave");
  r.clip->wrapMode = WrapMode::Loop;
  float phase = 0;
  for (const char* path : {"", "Arm"})
    for (const char* prop : {"localPosition", "localEulerAngles", "localScale"})
      for (const char* axis : kAxes) r.clip->SetCurve(path, "Transform", std::string(prop) + "." + axis, Wave(phase += 0.1f));
  r.clip->SetCurve("Arm", "SpriteRenderer", "color.a", Wave(phase += 0.1f));
  r.clip->SetCurve("Arm", "SpriteRenderer", "color.r", Wave(phase += 0.1f));
  r.anim = r.root->AddComponent<Animation>();
  r.anim->AddClip(r.clip, "wave");
  r.anim->Play("wave");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = vdxbench::TakeSmokeFlag(argc, argv);
  Debug::SetStderrEnabled(false);
  // A game directory of its own: without one the player makes "Persistent" in
  // the working directory.
  vdxtest::TempDir game("anim-clip-bench");
  PlayerOptions o;
  o.gameDir = game.path();
  Player player(o);
  Rig ours = Build("ours");
  Rig bare = Build("bare");
  bare.anim->Stop();
  const int samples = smoke ? 2000 : 200000;
  AnimationState* state = ours.anim->GetState("wave");
  const auto& curves = bare.clip->curves();
  Transform* targets[2] = {bare.root->transform(), bare.arm->transform()};
  float sink = 0;

  vdxbench::Comparison c;
  c.what = "anim clip of 20 curves sampled / bare loop evaluating them";
  c.peer = "a loop that evaluates the same curves and assigns the results";
  c.target = 1.5;
  c.rounds = 21;
  c.ours = [&] {
    return vdxbench::Time(samples, [&, i = 0]() mutable {
      state->set_time(static_cast<float>(i++ % 1000) * 0.001f);
      ours.anim->Sample();
    });
  };
  c.theirs = [&] {
    return vdxbench::Time(samples, [&, i = 0]() mutable {
      const float t = static_cast<float>(i++ % 1000) * 0.001f;
      float v[20];
      for (size_t k = 0; k < curves.size(); ++k) v[k] = curves[k].curve.Evaluate(t);
      for (int g = 0; g < 2; ++g) {
        const float* x = v + g * 9;
        targets[g]->set_localPosition({x[0], x[1], x[2]});
        targets[g]->set_localEulerAngles({x[3], x[4], x[5]});
        targets[g]->set_localScale({x[6], x[7], x[8]});
      }
      bare.sprite->color.a = v[18];
      bare.sprite->color.r = v[19];
      sink += bare.sprite->color.a;
    });
  };
  int rc = vdxbench::Compare(c, smoke);
  if (sink == 12345.f) std::puts("");
  return rc;
}
