// Particle systems stepped at fixed times: counts from rate and bursts, the
// cap, positions under speed and gravity, colours and sizes over lifetime, a
// fixed seed giving the same particles, shapes, simulation spaces, the play
// states, trails, and the file format (the documented example, malformed files).
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_renderer.h"
#include "engine/particles/particle_system.h"
#include "tests/engine/anim/support/skeleton_example.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using namespace engine::particles;

namespace {

using skeltest::DocBlock;

class ParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerOptions o;
    o.gameDir = gameDir.path();
    player = std::make_unique<Player>(o);
  }
  // A system that emits straight up from the origin at `speed`, no gravity,
  // seeded, not playing yet.
  ParticleSystem* Make(const std::string& name = "Sparks") {
    auto* go = GameObject::Create(name);
    auto* ps = go->AddComponent<ParticleSystem>();
    MainModule& m = ps->main();
    m.playOnAwake = false;
    m.useAutoRandomSeed = false;
    m.randomSeed = 7;
    m.startLifetime = 1;
    m.startSpeed = 2;
    ps->shape().enabled = false;
    ps->emission().rateOverTime = 0;
    return ps;
  }
  vdxtest::TempDir gameDir{"particles-game"};
  std::unique_ptr<Player> player;
};

TEST_F(ParticleTest, RateAndBurstsCountAndTheMaximumCaps) {
  auto* ps = Make();
  ps->main().startLifetime = 10;
  ps->emission().rateOverTime = 8;
  ps->emission().bursts = {Burst{0, 5}, Burst{0.5f, 3, 2, 0.25f}};
  ps->main().duration = 2;
  ps->Play();
  std::vector<int> counts;
  for (int i = 0; i < 8; ++i) {
    ps->Step(0.125f);
    counts.push_back(ps->particleCount());
  }
  // One a step by rate; 5 at 0; 3 at 0.5 and 3 more at 0.75.
  EXPECT_EQ(counts, (std::vector<int>{6, 7, 8, 12, 13, 17, 18, 19}));
  ps->main().maxParticles = 20;
  ps->Emit(50);
  EXPECT_EQ(ps->particleCount(), 20);
  ps->Step(0.125f);
  EXPECT_EQ(ps->particleCount(), 20);
  ps->main().maxParticles = -3;  // nonsense: nothing more is born
  ps->Clear();
  ps->Emit(4);
  EXPECT_EQ(ps->particleCount(), 0);
}

// A rate no cap can hold (a float's largest, or infinite) fills the system to
// its cap, without casting a count beyond an int's range; a sane rate set
// afterwards emits as before.
TEST_F(ParticleTest, ARateBeyondAnyCapFillsToTheCap) {
  for (float rate : {3.0e38f, std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(rate);
    auto* ps = Make();
    ps->main().startLifetime = 100;
    ps->main().maxParticles = 50;
    ps->emission().rateOverTime = rate;
    ps->Play();
    ps->Step(0.5f);
    EXPECT_EQ(ps->particleCount(), 50);
    ps->Clear();
    ps->emission().rateOverTime = 4;
    ps->Step(0.5f);
    EXPECT_EQ(ps->particleCount(), 2);
  }
}

TEST_F(ParticleTest, PositionsUnderSpeedAndGravityAndColoursOverLifetime) {
  auto* ps = Make();
  ps->emission().bursts = {Burst{0, 1}};
  ps->main().gravityModifier = 1;
  ps->settings.colorOverLifetime.enabled = true;
  ps->settings.colorOverLifetime.color.mode = GradientMode::Gradient;
  ps->settings.colorOverLifetime.color.gradient.keys = {{0, {1, 1, 1, 1}}, {1, {1, 0, 0, 0}}};
  ps->main().startColor = Color{0, 1, 1, 1};
  ps->settings.sizeOverLifetime.enabled = true;
  ps->settings.sizeOverLifetime.size = MinMaxCurve(2, anim::AnimationCurve::Linear(0, 1, 1, 0));
  ps->main().startSize = 0.5f;
  ps->Play();
  ps->Step(0.25f);  // born at the end of the step at the origin, going up at 2
  ASSERT_EQ(ps->particleCount(), 1);
  EXPECT_EQ(ps->particles()[0].position, (Vector3{0, 0, 0}));
  ps->Step(0.25f);
  ps->Step(0.25f);
  // Velocity gains g dt before each move: 2 - 2.4525, then 2 - 4.905.
  const Particle& p = ps->particles()[0];
  EXPECT_NEAR(p.velocity.y, 2 - 4.905f, 1e-4f);
  EXPECT_NEAR(p.position.y, (2 - 2.4525f) * 0.25f + (2 - 4.905f) * 0.25f, 1e-4f);
  EXPECT_FLOAT_EQ(p.normalizedAge(), 0.5f);
  Color c = ps->CurrentColor(p);  // cyan times half-way white..transparent red
  EXPECT_NEAR(c.r, 0, 1e-6f);
  EXPECT_NEAR(c.g, 0.5f, 1e-6f);
  EXPECT_NEAR(c.b, 0.5f, 1e-6f);
  EXPECT_NEAR(c.a, 0.5f, 1e-6f);
  EXPECT_NEAR(ps->CurrentSize(p), 0.5f * 2 * 0.5f, 1e-5f);
  ps->Step(0.5f);  // age 1: gone
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, AFixedSeedGivesTheSameParticlesEveryPlay) {
  auto setup = [](ParticleSystem* ps) {
    ps->main().startSpeed = MinMaxCurve(1, 3);
    ps->main().startColor = MinMaxGradient(Color{1, 0, 0, 1}, Color{0, 0, 1, 1});
    ps->shape().enabled = true;
    ps->shape().shapeType = ShapeType::Circle;
    ps->emission().bursts = {Burst{0, 25}};
  };
  auto* a = Make("A");
  auto* b = Make("B");
  setup(a);
  setup(b);
  a->Play();
  b->Play();
  for (int i = 0; i < 3; ++i) {
    a->Step(0.1f);
    b->Step(0.1f);
  }
  ASSERT_EQ(a->particleCount(), 25);
  auto snapshot = [](ParticleSystem* ps) {
    std::vector<float> v;
    for (const Particle& p : ps->particles())
      v.insert(v.end(), {p.position.x, p.position.y, p.velocity.magnitude(), p.startColor.r, p.startColor.b});
    return v;
  };
  const auto first = snapshot(a);
  EXPECT_EQ(first, snapshot(b));
  // Values spread within their ranges.
  float lo = 9, hi = 0;
  for (const Particle& p : a->particles()) {
    float s = p.velocity.magnitude();
    lo = std::min(lo, s), hi = std::max(hi, s);
    EXPECT_NEAR(p.startColor.r + p.startColor.b, 1, 1e-5f);
  }
  EXPECT_GE(lo, 1);
  EXPECT_LE(hi, 3);
  EXPECT_GT(hi - lo, 0.5f);
  // Played again from stopped: the very same particles.
  a->Stop(true);
  a->Play();
  for (int i = 0; i < 3; ++i) a->Step(0.1f);
  EXPECT_EQ(snapshot(a), first);
  // Another seed, other particles.
  b->Stop(true);
  b->main().randomSeed = 8;
  b->Play();
  for (int i = 0; i < 3; ++i) b->Step(0.1f);
  EXPECT_NE(snapshot(b), first);
}

TEST_F(ParticleTest, ShapesPlaceAndAimParticles) {
  struct Case {
    ShapeType type;
    bool (*where)(Vector3 pos, Vector3 dir);
  };
  const Case cases[] = {
      {ShapeType::Cone,
       [](Vector3 p, Vector3 d) {
         const float tilt = std::acos(std::clamp(d.y / d.magnitude(), -1.0f, 1.0f)) * 180 / 3.14159265f;
         return p.y == 0 && p.x * p.x + p.z * p.z <= 1.0001f && tilt <= 25.01f;
       }},
      {ShapeType::Circle,
       [](Vector3 p, Vector3 d) {
         return p.z == 0 && p.x * p.x + p.y * p.y <= 1.0001f && std::fabs(d.z) < 1e-6f && p.x * d.x + p.y * d.y >= -1e-6f;
       }},
      {ShapeType::Box,
       [](Vector3 p, Vector3 d) {
         return std::fabs(p.x) <= 1 && std::fabs(p.y) <= 0.5f && std::fabs(p.z) <= 0.25f && d.x == 0 && d.y > 0;
       }},
      {ShapeType::Edge, [](Vector3 p, Vector3 d) { return std::fabs(p.x) <= 1 && p.y == 0 && p.z == 0 && d.y > 0 && d.x == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    auto* ps = Make();
    ps->shape().enabled = true;
    ps->shape().shapeType = c.type;
    ps->shape().boxSize = {2, 1, 0.5f};
    ps->emission().bursts = {Burst{0, 50}};
    ps->Play();
    ps->Step(0);
    ASSERT_EQ(ps->particleCount(), 50);
    for (const Particle& p : ps->particles()) EXPECT_TRUE(c.where(p.position, p.velocity)) << p.position.x << "," << p.position.y;
  }
}

TEST_F(ParticleTest, SimulationSpaces) {
  auto* local = Make("Local");
  auto* world = Make("World");
  world->main().simulationSpace = SimulationSpace::World;
  auto* custom = Make("Custom");
  custom->main().simulationSpace = SimulationSpace::Custom;
  auto* frame = GameObject::Create("Frame");
  frame->transform()->set_position({0, 10, 0});
  custom->customSimulationSpace = frame->transform();
  for (auto* ps : {local, world, custom}) {
    ps->transform()->set_position({5, 0, 0});
    ps->emission().bursts = {Burst{0, 1}};
    ps->Play();
    ps->Step(0);
    ps->transform()->set_position({-5, 0, 0});  // the emitter moves after the birth
  }
  EXPECT_EQ(local->ToWorld(local->particles()[0].position), (Vector3{-5, 0, 0}));  // moves along
  EXPECT_EQ(world->particles()[0].position, (Vector3{5, 0, 0}));                    // stays
  EXPECT_EQ(custom->particles()[0].position, (Vector3{5, -10, 0}));                 // in the frame's space
  frame->transform()->set_position({0, 20, 0});
  EXPECT_EQ(custom->ToWorld(custom->particles()[0].position), (Vector3{5, 10, 0}));
}

TEST_F(ParticleTest, PlayStopPauseClearAndAliveness) {
  auto* ps = Make();
  ps->main().duration = 1;
  ps->main().loop = false;
  ps->main().startDelay = 0.5f;
  ps->emission().rateOverTime = 4;
  EXPECT_TRUE(ps->isStopped());
  EXPECT_FALSE(ps->IsAlive());
  ps->Play();
  ps->Step(0.25f);
  ps->Step(0.25f);
  EXPECT_EQ(ps->particleCount(), 0);  // the delay
  ps->Step(0.25f);
  EXPECT_EQ(ps->particleCount(), 1);
  ps->Pause();
  ps->Update();  // paused: the frame does not step it
  EXPECT_TRUE(ps->isPaused());
  EXPECT_FALSE(ps->isPlaying());
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  for (int i = 0; i < 3; ++i) ps->Step(0.25f);
  // The one cycle is over: no more births, the particles live out.
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->IsAlive());
  EXPECT_EQ(ps->particleCount(), 4);
  for (int i = 0; i < 4; ++i) ps->Step(0.25f);
  EXPECT_FALSE(ps->IsAlive());
  EXPECT_TRUE(ps->isStopped());
  // Looping: emits on; Stop lets particles live, Stop(true) clears.
  ps->main().loop = true;
  ps->main().startDelay = 0;
  ps->Play();
  for (int i = 0; i < 12; ++i) ps->Step(0.25f);
  EXPECT_TRUE(ps->isEmitting());
  EXPECT_EQ(ps->particleCount(), 4);  // lifetime 1 s at 4 a second
  ps->Stop();
  EXPECT_TRUE(ps->IsAlive());
  ps->Step(0.25f);
  EXPECT_EQ(ps->particleCount(), 3);
  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());
  // Clear keeps it emitting.
  ps->Play();
  ps->Step(0.25f);
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isEmitting());
  // Simulate from scratch equals stepping.
  ps->Simulate(1, true);
  EXPECT_EQ(ps->particleCount(), 4);
}

TEST_F(ParticleTest, PlayOnAwakeStartsWithTheFirstFrame) {
  auto* go = GameObject::Create("Auto");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->emission().bursts = {Burst{0, 3}};
  player->Step(0.1f);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 3 + 1);  // the burst and one by the default rate of 10
}

TEST_F(ParticleTest, TrailsFollowTheParticlesWhenSwitchedOn) {
  auto* ps = Make();
  auto* r = ps->gameObject()->AddComponent<ParticleSystemRenderer>();
  ps->emission().bursts = {Burst{0, 2}};
  ps->Play();
  for (int i = 0; i < 5; ++i) ps->Step(0.05f);
  ParticleMesh mesh;
  r->BakeTrailsMesh(mesh, nullptr);
  EXPECT_EQ(mesh.quadCount(), 0);  // off
  r->BakeMesh(mesh, nullptr);
  EXPECT_EQ(mesh.quadCount(), 2);
  EXPECT_EQ(mesh.triangles.size(), 12u);
  ps->Stop(true);
  ps->trails().enabled = true;
  ps->trails().lifetime = 0.1f;  // a tenth of the 1 s life
  ps->trails().minVertexDistance = 0.05f;
  ps->Play();
  for (int i = 0; i < 10; ++i) ps->Step(0.05f);
  const Particle& p = ps->particles()[0];
  ASSERT_TRUE(p.hasTrail);
  // Points 0.1 apart (speed 2, 0.05 s steps), the oldest 0.1 s old at most.
  EXPECT_LE(p.trail.size(), 3u);
  EXPECT_GE(p.trail.size(), 2u);
  EXPECT_GE(p.trail.front().age, p.age() - 0.1f - 1e-5f);
  r->BakeTrailsMesh(mesh, nullptr);
  EXPECT_EQ(mesh.quadCount(), 2 * static_cast<int>(p.trail.size() - 1));
  for (const Vector3& v : mesh.positions) EXPECT_NEAR(std::fabs(v.x), 0.5f, 1e-5f);  // half the width of size 1
}

TEST_F(ParticleTest, TheDocumentedExampleLoadsAndMalformedFilesAreRefused) {
  std::string error;
  auto data = ParticleSystemData::Parse(DocBlock("particles-example"), "sparks", error);
  ASSERT_NE(data, nullptr) << error;
  const ParticleSettings& s = data->settings;
  EXPECT_FALSE(s.main.loop);
  EXPECT_EQ(s.main.startSpeed.mode, MinMaxMode::TwoConstants);
  EXPECT_EQ(s.main.simulationSpace, SimulationSpace::World);
  EXPECT_EQ(s.main.randomSeed, 42u);
  EXPECT_EQ(s.emission.bursts.size(), 1u);
  EXPECT_EQ(s.shape.shapeType, ShapeType::Circle);
  EXPECT_TRUE(s.sizeOverLifetime.enabled);
  EXPECT_NEAR(s.sizeOverLifetime.size.Evaluate(0.5f), 0.6f, 1e-5f);
  EXPECT_FALSE(s.trails.enabled);
  // Written out and read back: the same settings.
  nlohmann::json j = s;
  ParticleSettings again = j.get<ParticleSettings>();
  EXPECT_EQ(nlohmann::json(again), j);

  struct Case {
    const char* json;
    const char* says;
  };
  const Case cases[] = {
      {"{", "particle system 'bad': "},
      {"[]", "the file is not a JSON object"},
      {R"({"main": {"maxParticles": 1.5}})", "main.maxParticles: not an integer"},
      {R"({"main": {"startSpeed": [1, 1e300]}})", "main.startSpeed: not a number"},  // beyond a float
      {R"({"main": {"maxParticles": -1}})", "main.maxParticles: must not be negative"},
      {R"({"main": {"duration": 0}})", "main.duration: must be positive"},
      {R"({"main": {"startSpeed": "fast"}})", "main.startSpeed: a value is a number"},
      {R"({"main": {"simulationSpace": "Moon"}})", "main.simulationSpace: unknown value 'Moon'"},
      {R"({"main": {"startColor": "12345"}})", "not rrggbb or rrggbbaa"},
      {R"({"main": {"randomSeed": -4}})", "not a 32-bit unsigned integer"},
      {R"({"mian": {}})", "unknown setting 'mian'"},
      {R"({"shape": {"type": "Star"}})", "shape.type: unknown value 'Star'"},
      {R"({"emission": {"bursts": [{"count": "many"}]}})", "emission.bursts[0].count: not an integer"},
      {R"({"colorOverLifetime": {"color": {"gradient": [[0.5, "ffffff"], [0.2, "000000"]]}}})", "in order"},
      {R"({"sizeOverLifetime": {"size": {"curve": {"keys": 3}}}})", "sizeOverLifetime.size.curve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::string e;
    EXPECT_EQ(ParticleSystemData::Parse(c.json, "bad", e), nullptr);
    EXPECT_NE(e.find("particle system 'bad': "), std::string::npos) << e;
    EXPECT_NE(e.find(c.says), std::string::npos) << e;
  }
  // Load reports and keeps the settings it had.
  vdxtest::LogCapture log;
  auto* ps = Make();
  auto bad = std::make_shared<ParticleSystemAsset>();
  bad->set_name("broken");
  bad->SetJson(R"({"main": {"maxParticles": "lots"}})");
  EXPECT_FALSE(ps->Load(bad));
  EXPECT_EQ(ps->main().maxParticles, 1000);
  EXPECT_TRUE(log.Contains("particle system 'broken': main.maxParticles: not an integer"));
  EXPECT_TRUE(ps->Load(data));
  EXPECT_EQ(ps->main().maxParticles, 200);
}

}  // namespace

namespace {

// The hooks a UI graphic draws particles with: quads in world space, or in
// the system's own space for a graphic that places them itself.
TEST_F(ParticleTest, BakedQuadsInWorldOrSimulationSpace) {
  auto* ps = Make();
  auto* r = ps->gameObject()->AddComponent<ParticleSystemRenderer>();
  ps->transform()->set_position({3, 0, 0});
  ps->transform()->set_localScale({2, 2, 2});
  ps->main().startSize = 0.5f;
  ps->emission().bursts = {Burst{0, 1}};
  ps->Play();
  ps->Step(0);
  ParticleMesh world, local;
  r->BakeMesh(world, nullptr, true);
  r->BakeMesh(local, nullptr, false);
  ASSERT_EQ(world.quadCount(), 1);
  // World: centred at the object. A particle's size is in world units; the
  // object's scale moves positions of a local system, not sizes.
  EXPECT_NEAR(world.positions[0].x, 3 - 0.25f, 1e-5f);
  EXPECT_NEAR(world.positions[2].y, 0.25f, 1e-5f);
  // Simulation (local) space: back through the object's transform.
  EXPECT_NEAR(local.positions[0].x, -0.125f, 1e-5f);
  EXPECT_NEAR(local.positions[2].y, 0.125f, 1e-5f);
  std::vector<Particle> copy;
  EXPECT_EQ(ps->GetParticles(copy), 1);
  EXPECT_EQ(copy[0].position, (Vector3{0, 0, 0}));
}

}  // namespace
