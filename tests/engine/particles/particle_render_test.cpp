// A particle burst drawn by the renderer against a golden picture (64x64,
// tolerance 3): camera-facing quads coloured per particle, and their trails.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_renderer.h"
#include "engine/particles/particle_system.h"
#include "engine/render/support/render_fixture.h"

using namespace engine;
using namespace engine::particles;
using rendertest::MatchesGolden;
using rendertest::Pixel;

namespace {

// Draws a one-shot burst at a fixed moment and compares the screen with stored pictures. Burst()
// builds the object with its common settings and leaves the system not yet playing, so a test can
// adjust modules before Play(). The tests then advance time by explicit Step() calls, pause, and
// render.
class ParticleRenderTest : public rendertest::RenderTest {
 protected:
  ParticleSystem* Burst(Vector3 at, int count) {
    auto* go = GameObject::Create("Burst");
    go->transform()->set_position(at);
    auto* ps = go->AddComponent<ParticleSystem>();
    go->AddComponent<ParticleSystemRenderer>();
    MainModule& m = ps->main();
    m.playOnAwake = false;
    // Speed, rotation and colour are picked from ranges; the fixed seed makes the picks repeat,
    // and without it no golden picture could match.
    m.useAutoRandomSeed = false;
    m.randomSeed = 3;
    m.startLifetime = 2;
    m.startSpeed = MinMaxCurve(1, 3);
    m.startSize = 0.5f;
    m.startRotation = MinMaxCurve(0, 45);
    m.startColor = MinMaxGradient(Color{1, 0.5f, 0, 1}, Color{1, 1, 0, 1});
    ps->emission().rateOverTime = 0;
    // Inside this class the plain name Burst means the method, so the struct needs its qualified
    // name.
    ps->emission().bursts = {engine::particles::Burst{0, count}};
    ps->shape().shapeType = ShapeType::Circle;
    ps->shape().radius = 0.25f;
    ps->settings.colorOverLifetime.enabled = true;
    ps->settings.colorOverLifetime.color = MinMaxGradient(Color{1, 1, 1, 1});
    ps->settings.colorOverLifetime.color.mode = GradientMode::Gradient;
    ps->settings.colorOverLifetime.color.gradient.keys = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
    return ps;
  }
};

TEST_F(ParticleRenderTest, BurstOfCameraFacingQuads) {
  // 0.1 and 0.2 of 255 round to 26 and 51, the background colour expected at the centre pixel.
  MakeCamera(4, {0.1f, 0.1f, 0.2f, 1});
  auto* ps = Burst({0, 0, 0}, 40);
  ps->Play();
  // Even the slowest particle covers 0.5 units in this time, more than the 0.35 or so from the
  // middle of a 0.5-unit quad to its corner, so no quad still overlaps the centre.
  for (int i = 0; i < 8; ++i) ps->Step(0.0625f);  // half a second
  ps->Pause();  // hold still while the frame renders
  auto shot = RenderScreen();
  EXPECT_EQ(Errors(), 0);
  EXPECT_EQ(ps->particleCount(), 40);
  EXPECT_TRUE(MatchesGolden(*shot, "particles_burst"));
  // The centre is empty: every particle has left it at 1 to 3 units a second.
  EXPECT_EQ(Pixel(*shot, 32, 32), (std::array<int, 4>{26, 26, 51, 255}));
}

TEST_F(ParticleRenderTest, TrailsDrawBehindTheirParticles) {
  MakeCamera(4, {0, 0, 0, 1});
  auto* ps = Burst({0, -2, 0}, 12);
  ps->main().startSpeed = 4;
  ps->main().startSize = 0.4f;
  ps->trails().enabled = true;
  ps->trails().lifetime = 0.25f;
  // At speed 4 a step of 0.05 seconds moves a particle 0.2 units, well over this threshold.
  ps->trails().minVertexDistance = 0.05f;
  ps->trails().widthMultiplier = 0.5f;
  ps->trails().colorOverTrail = MinMaxGradient(Color{0, 1, 1, 1});
  ps->trails().inheritParticleColor = false;
  ps->Play();
  for (int i = 0; i < 10; ++i) ps->Step(0.05f);
  ps->Pause();
  auto shot = RenderScreen();
  EXPECT_EQ(Errors(), 0);
  EXPECT_TRUE(MatchesGolden(*shot, "particles_trails"));
}

}  // namespace
