// Particles simulated and drawn: a whole frame (the step of every particle
// with gravity, velocity, colour and size over lifetime, the camera-facing
// quads and their draw on the headless device, with glFinish) of 10,000
// particles against a frame of 1,000, side by side in interleaved rounds. The
// verdict line compares the cost per particle at 10,000 with that at 1,000
// (target: within 1.5 times, i.e. flat as the count grows tenfold).
// --smoke: 100 against 1,000, one round, no verdict.
#include <cstdio>
#include <memory>
#include <string>

#include "bench/common/verdict.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_renderer.h"
#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/gl.h"
#include "engine/render/render_device.h"
#include "engine/render/render_system.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using namespace engine::particles;

namespace {

// A system that keeps exactly `count` particles alive: born at once, living
// far longer than the run, bouncing nowhere (no emission afterwards).
ParticleSystem* MakeSystem(int count) {
  auto* go = GameObject::Create("particles");
  auto* ps = go->AddComponent<ParticleSystem>();
  go->AddComponent<ParticleSystemRenderer>();
  MainModule& m = ps->main();
  m.playOnAwake = false;
  m.useAutoRandomSeed = false;
  m.randomSeed = 1;
  m.maxParticles = count;
  m.startLifetime = 1e6f;
  m.startSpeed = MinMaxCurve(0.01f, 0.05f);
  m.startSize = MinMaxCurve(0.02f, 0.06f);
  m.startColor = MinMaxGradient(Color{1, 0.5f, 0, 1}, Color{1, 1, 0, 1});
  m.gravityModifier = 0.0001f;
  ps->emission().rateOverTime = 0;
  ps->shape().shapeType = ShapeType::Box;
  ps->shape().boxSize = {7, 12, 0};
  ps->settings.colorOverLifetime.enabled = true;
  ps->settings.sizeOverLifetime.enabled = true;
  ps->settings.velocityOverLifetime.enabled = true;
  ps->settings.velocityOverLifetime.x = MinMaxCurve(-0.01f, 0.01f);
  ps->Play();
  ps->Emit(count);
  go->SetActive(false);
  return ps;
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = vdxbench::TakeSmokeFlag(argc, argv);
  const int small = smoke ? 100 : 1000, large = small * 10;
  Debug::SetStderrEnabled(false);
  // A game directory of its own: without one the player makes "Persistent" in
  // the working directory.
  vdxtest::TempDir game("particles-bench");
  PlayerOptions o;
  o.gameDir = game.path();
  o.screenWidth = 360;
  o.screenHeight = 640;
  Player player(o);
  render::RenderDevice::Ensure();
  player.GetSystem<render::RenderSystem>();
  auto* camObj = GameObject::Create("Camera");
  camObj->transform()->set_position({0, 0, -10});
  camObj->AddComponent<render::Camera>()->orthographicSize = 6.4f;
  ParticleSystem* a = MakeSystem(small);
  ParticleSystem* b = MakeSystem(large);

  auto perParticle = [&](ParticleSystem* ps, int count) {
    ps->gameObject()->SetActive(true);
    player.Step(1.0f / 60);
    glFinish();
    double t = vdxbench::Time(3, [&] {
      player.Step(1.0f / 60);
      glFinish();
    });
    ps->gameObject()->SetActive(false);
    if (ps->particleCount() != count) return -1.0;  // the work changed: a failed run
    return t / 3 / count;
  };
  vdxbench::Comparison c;
  c.what = "per particle, " + std::to_string(large) + " / " + std::to_string(small) + " particles simulated and drawn";
  c.peer = std::to_string(small) + " particles";
  c.ours = [&] { return perParticle(b, large); };
  c.theirs = [&] { return perParticle(a, small); };
  c.target = 1.5;
  c.rounds = 9;
  return vdxbench::Compare(c, smoke);
}
