/*
 * Simulates particle systems on the CPU and registers the component with its scene fields. Update
 * passes the frame's time to Step, which ages and moves the living particles, then advances the
 * cycle clock and has Birth create what the rate and the bursts owe. Play calls Restart to reset
 * the clock, the carried fraction, the delay and the generator unless the system is merely resumed
 * or already emitting. Emission and life end separately: emitting_ can go off while playing_ stays
 * on, so that the remaining particles still age until the last one is gone.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_assets.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine::particles {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kGravity = -9.81f;
// Cycles one step may cross: a stalled frame of a short looping system
// must not spin.
constexpr int kMaxCyclesPerStep = 1000;

// Advances `x` in place and returns a mix of it, so repeated calls on one variable give a
// sequence.
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A particle's own random value for one purpose (its `salt`): fixed over its life.
float ParticleValue(std::uint32_t seed, std::uint32_t salt) {
  // Seed and salt fill separate halves, so no two pairs share an input. Size uses salt 1, colour 2
  // and the velocity axes 3 to 5; reusing one would tie two properties together.
  std::uint64_t x = (static_cast<std::uint64_t>(seed) << 32) | salt;
  // The top 24 bits fit a float exactly, so the result never rounds up to 1.
  return static_cast<float>(SplitMix(x) >> 40) / 16777216.0f;
}

nlohmann::json SettingsGet(const ParticleSystem& p) { return p.settings; }
// The new settings are built whole before the assignment, so a throw while reading leaves the old
// ones in place.
void SettingsSet(ParticleSystem& p, const nlohmann::json& j) { p.settings = j.get<ParticleSettings>(); }

// A particle-system asset of the tree's bundle, named by a scene file: its
// settings are taken once (written back as "settings" when copied).
nlohmann::json AssetGet(const ParticleSystem&) { return nullptr; }
void AssetSet(ParticleSystem& p, const nlohmann::json& j) {
  // AssetGet writes null, so reading a saved component back must not touch its settings here.
  if (j.is_null()) return;
  std::string error;
  auto asset = ResolveSceneAsset<ParticleSystemAsset>(j.get<std::string>(), error);
  // Settings that could not be had are not replaced by the defaults' emission.
  if (!asset) {
    Debug::LogWarning("ParticleSystem on '" + p.gameObject()->name() + "': " + error + " (not played)");
    p.settings.main.playOnAwake = false;
    return;
  }
  if (!p.Load(asset)) p.settings.main.playOnAwake = false;
}

}  // namespace

ENGINE_REGISTER_COMPONENT(ParticleSystem, r.Field("asset", AssetGet, AssetSet)
                                              .Asset(TypeOf<ParticleSystemAsset>())
                                              .Field("settings", SettingsGet, SettingsSet))

void ParticleRandom::Seed(std::uint64_t seed) {
  // The generator would stay at zero for ever if both words were zero. SplitMix maps different
  // inputs to different outputs, so at most one of these can be.
  std::uint64_t x = seed;
  s_[0] = SplitMix(x);
  s_[1] = SplitMix(x);
}

std::uint64_t ParticleRandom::Next() {
  std::uint64_t a = s_[0];
  const std::uint64_t b = s_[1];
  s_[0] = b;
  a ^= a << 23;
  s_[1] = a ^ b ^ (a >> 17) ^ (b >> 26);
  return s_[1] + b;
}

// Replaces the settings only: living particles, the clock and the play state carry on under the
// new values.
bool ParticleSystem::Load(const std::shared_ptr<ParticleSystemAsset>& asset) {
  std::string error;
  auto data = ParticleSystemData::From(asset, error);
  if (!data) {
    Debug::LogError("ParticleSystem on '" + (gameObject() ? gameObject()->name() : std::string()) + "': " + error);
    return false;
  }
  settings = data->settings;
  return true;
}

// Leaves the particles and the play flags alone, so a Play after a Stop without `clear` begins a
// new cycle among the old particles.
void ParticleSystem::Restart() {
  cycleTime_ = 0;
  emitCarry_ = 0;
  started_ = false;
  delayLeft_ = std::max(0.0f, settings.main.startDelay);
  if (settings.main.useAutoRandomSeed) {
    static std::atomic<std::uint64_t> counter{0};
    // The counter sits in the high half, so systems restarted within one clock tick still get
    // different seeds.
    rng_.Seed(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
              (++counter << 32));
  } else {
    rng_.Seed(settings.main.randomSeed);
  }
}

void ParticleSystem::Play() {
  if (paused_) {
    paused_ = false;
    // Resuming keeps the clock where it was. A system paused after its emission ended only lets
    // its remaining particles finish.
    if (playing_) return;
  }
  everPlayed_ = true;
  if (playing_ && emitting_) return;
  Restart();
  playing_ = true;
  emitting_ = true;
}

void ParticleSystem::Stop(bool clear) {
  emitting_ = false;
  if (clear) {
    particles_.clear();
    playing_ = false;
    paused_ = false;
  }
  // With particles left, playing_ stays on so that Update keeps ageing them; Step clears it after
  // the last one dies.
  if (particles_.empty()) playing_ = false;
}

void ParticleSystem::Pause() { paused_ = true; }

// An emitting system keeps playing and goes on to fill up again.
void ParticleSystem::Clear() {
  particles_.clear();
  if (!emitting_) playing_ = false;
}

bool ParticleSystem::IsAlive() const { return isEmitting() || !particles_.empty(); }

int ParticleSystem::Cap() const { return std::max(0, settings.main.maxParticles); }

// Goes round the cycle clock, the start delay and the emission module's switch. Only playing_ is
// set, so the particles age but no emission begins.
void ParticleSystem::Emit(int count) {
  if (count <= 0) return;
  Birth(count);
  if (!particles_.empty()) playing_ = true;
}

void ParticleSystem::Simulate(float seconds, bool restart) {
  if (restart) {
    // Play does nothing on a system that is already emitting, so the full stop must come first for
    // Restart to run.
    Stop(true);
    Play();
  }
  constexpr float kStep = 1.0f / 30;
  // Calls Step directly, so a paused system advances too. 0.05 s runs as one step of 1/30 s and
  // one of about 1/60 s.
  while (seconds > 0) {
    float dt = std::min(seconds, kStep);
    Step(dt);
    seconds -= dt;
  }
}

int ParticleSystem::GetParticles(std::vector<Particle>& out) const {
  out = particles_;
  return static_cast<int>(out.size());
}

void ParticleSystem::SetParticles(std::vector<Particle> particles) {
  // Particles beyond the cap are dropped from the end of the list.
  if (particles.size() > static_cast<std::size_t>(Cap())) particles.resize(static_cast<std::size_t>(Cap()));
  particles_ = std::move(particles);
  if (!particles_.empty()) playing_ = true;
}

// The salted value stays the same for life, so with two curves a particle keeps its place between
// them instead of flickering.
float ParticleSystem::CurrentSize(const Particle& p) const {
  float s = p.startSize;
  if (settings.sizeOverLifetime.enabled)
    s *= settings.sizeOverLifetime.size.Evaluate(p.normalizedAge(), ParticleValue(p.randomSeed, 1));
  return s;
}

Color ParticleSystem::CurrentColor(const Particle& p) const {
  Color c = p.startColor;
  if (settings.colorOverLifetime.enabled) {
    Color m = settings.colorOverLifetime.color.Evaluate(p.normalizedAge(), ParticleValue(p.randomSeed, 2));
    c = {c.r * m.r, c.g * m.g, c.b * m.b, c.a * m.a};
  }
  return c;
}

// A Custom space without a transform counts as world space. Birth and GravityInSpace make the same
// choice, and the three must agree.
Vector3 ParticleSystem::ToWorld(Vector3 p) const {
  switch (settings.main.simulationSpace) {
    case SimulationSpace::Local: return transform()->TransformPoint(p);
    case SimulationSpace::World: return p;
    case SimulationSpace::Custom:
      if (Transform* c = customSimulationSpace.Get()) return c->TransformPoint(p);
      return p;
  }
  return p;
}

// Velocities are stored in simulation space, so the world's downward pull is turned into that
// space before Step adds it.
Vector3 ParticleSystem::GravityInSpace() const {
  const Vector3 g{0, kGravity * settings.main.gravityModifier, 0};
  switch (settings.main.simulationSpace) {
    case SimulationSpace::Local: return transform()->InverseTransformDirection(g);
    case SimulationSpace::World: return g;
    case SimulationSpace::Custom:
      if (Transform* c = customSimulationSpace.Get()) return c->InverseTransformDirection(g);
      return g;
  }
  return g;
}

void ParticleSystem::Birth(int count) {
  // With a cap of 1000 and 990 alive, a request for 50 gives 10.
  count = std::min(count, Cap() - static_cast<int>(particles_.size()));
  if (count <= 0) return;
  const MainModule& m = settings.main;
  const ShapeModule& sh = settings.shape;
  // Step sets cycleTime_ before it calls Birth, so start curves are read at the end of the slice
  // being emitted.
  const float t = m.duration > 0 ? std::clamp(cycleTime_ / m.duration, 0.0f, 1.0f) : 0;
  Transform* self = transform();
  Transform* custom = customSimulationSpace.Get();
  for (int i = 0; i < count; ++i) {
    Particle p;
    // The order of the draws below is part of what a fixed seed reproduces: adding, removing or
    // moving one changes the particles that follow. Each start value takes its draw even when its
    // curve is a constant.
    p.randomSeed = static_cast<std::uint32_t>(rng_.Next());
    // The floor keeps the division by lifetime in normalizedAge meaningful.
    p.startLifetime = std::max(1e-4f, m.startLifetime.Evaluate(t, rng_.Value()));
    p.remainingLifetime = p.startLifetime;
    const float speed = m.startSpeed.Evaluate(t, rng_.Value());
    p.startSize = m.startSize.Evaluate(t, rng_.Value());
    p.rotation = m.startRotation.Evaluate(t, rng_.Value());
    p.startColor = m.startColor.Evaluate(t, rng_.Value());
    Vector3 pos{}, dir{0, 1, 0};
    if (sh.enabled) {
      switch (sh.shapeType) {
        case ShapeType::Cone: {
          // The square root spreads particles evenly over the disc's area: a draw of 0.25 gives
          // half the radius, which encloses a quarter of the area.
          const float a = rng_.Value() * sh.arc * kPi / 180, f = std::sqrt(rng_.Value());
          // Tilt grows with distance from the centre: at angle 25 and half the radius it is 12.5
          // degrees. Without a radius all start at one point, so the tilt gets a draw of its own.
          const float tilt = (sh.radius > 0 ? f : rng_.Value()) * sh.angle * kPi / 180;
          pos = {f * sh.radius * std::cos(a), 0, f * sh.radius * std::sin(a)};
          dir = {std::sin(tilt) * std::cos(a), std::cos(tilt), std::sin(tilt) * std::sin(a)};
          break;
        }
        case ShapeType::Circle: {
          const float a = rng_.Value() * sh.arc * kPi / 180, f = std::sqrt(rng_.Value());
          pos = {f * sh.radius * std::cos(a), f * sh.radius * std::sin(a), 0};
          dir = {std::cos(a), std::sin(a), 0};
          break;
        }
        case ShapeType::Box:
          // Braces evaluate from left to right, so the draws go to x, y and z in that order.
          pos = {(rng_.Value() - 0.5f) * sh.boxSize.x, (rng_.Value() - 0.5f) * sh.boxSize.y,
                 (rng_.Value() - 0.5f) * sh.boxSize.z};
          break;
        case ShapeType::Edge: pos = {(rng_.Value() * 2 - 1) * sh.radius, 0, 0}; break;
      }
    }
    // The shape is laid out in the system's local space, so other spaces go through world first.
    // Once born, such particles no longer follow the system's transform.
    if (m.simulationSpace != SimulationSpace::Local) {
      pos = self->TransformPoint(pos);
      dir = self->TransformDirection(dir);
      if (m.simulationSpace == SimulationSpace::Custom && custom) {
        pos = custom->InverseTransformPoint(pos);
        dir = custom->InverseTransformDirection(dir);
      }
    }
    p.position = pos;
    p.velocity = dir * speed;
    // Draws lie below 1, so a ratio of 1 gives every particle a trail and 0 gives none. No draw is
    // taken while trails are off.
    if (settings.trails.enabled && rng_.Value() < settings.trails.ratio) {
      p.hasTrail = true;
      p.trail.push_back({pos, 0});
    }
    particles_.push_back(std::move(p));
  }
}

void ParticleSystem::Step(float deltaTime) {
  const MainModule& m = settings.main;
  float dt = std::max(0.0f, deltaTime * m.simulationSpeed);
  // Only an infinite step gets here as non-finite, and it is dropped whole; std::max has already
  // turned NaN into 0.
  if (!std::isfinite(dt)) return;
  const Vector3 g = GravityInSpace();
  const VelocityOverLifetimeModule& vol = settings.velocityOverLifetime;
  const TrailModule& tr = settings.trails;
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.remainingLifetime -= dt;
    if (p.remainingLifetime <= 0) {
      // The last particle fills the gap and `i` stays put, so the moved one still gets its step.
      // Order in the list is therefore not kept.
      if (i + 1 != particles_.size()) p = std::move(particles_.back());
      particles_.pop_back();
      continue;
    }
    p.velocity = p.velocity + g * dt;
    if (vol.enabled) {
      const float a = p.normalizedAge();
      // Kept apart from the particle's own velocity, since adding it there would pile it up step
      // after step.
      p.animatedVelocity = {vol.x.Evaluate(a, ParticleValue(p.randomSeed, 3)),
                            vol.y.Evaluate(a, ParticleValue(p.randomSeed, 4)),
                            vol.z.Evaluate(a, ParticleValue(p.randomSeed, 5))};
    }
    p.position = p.position + (p.velocity + p.animatedVelocity) * dt;
    if (p.hasTrail) {
      const float age = p.age(), keep = tr.lifetime * p.startLifetime;
      // Points lie oldest first, so everything before the first one young enough goes. A lifetime
      // of 0.5 on a 4 s particle keeps points for 2 s.
      auto old = std::find_if(p.trail.begin(), p.trail.end(), [&](const TrailPoint& q) { return age - q.age <= keep; });
      p.trail.erase(p.trail.begin(), old);
      if (p.trail.empty() || Vector3::Distance(p.trail.back().position, p.position) >= tr.minVertexDistance)
        p.trail.push_back({p.position, age});
    }
    ++i;
  }

  if (playing_ && emitting_) {
    if (delayLeft_ > 0) {
      delayLeft_ -= dt;
      // Time left over from the delay goes to the cycle: with 0.02 s to wait and a 0.05 s step,
      // 0.03 s is emitted.
      dt = delayLeft_ < 0 ? -delayLeft_ : 0;
      if (delayLeft_ < 0) delayLeft_ = 0;
    }
    // The first step runs even with no time left, so bursts at time 0 are not missed.
    if (delayLeft_ <= 0 && (dt > 0 || !started_)) {
      float from = cycleTime_, to = cycleTime_ + dt;
      bool includeStart = !started_;
      started_ = true;
      // Each pass handles one cycle's slice: at 4.9 s of 5, a 0.3 s step covers 4.9 to 5, then 0
      // to 0.2.
      for (int cycles = 0; cycles < kMaxCyclesPerStep; ++cycles) {
        const float end = std::min(to, m.duration);
        if (settings.emission.enabled) {
          cycleTime_ = end;
          // Fractions carry over between steps: a rate of 10 over 0.25 s owes 2.5, so two are born
          // and 0.5 waits.
          emitCarry_ += std::max(0.0f, settings.emission.rateOverTime.Evaluate(from / m.duration, rng_.Value())) *
                        (end - from);
          // A count beyond an int's range (a rate no cap holds) cannot be cast:
          // it fills to the cap, and nothing of it is carried.
          const float whole = std::floor(emitCarry_);
          int n = std::numeric_limits<int>::max();
          if (whole < 2147483648.0f) {
            n = static_cast<int>(whole);
            emitCarry_ -= whole;
          } else {
            emitCarry_ = 0;
          }
          Birth(n);
          for (const Burst& b : settings.emission.bursts)
            for (int c = 0; c < std::max(1, b.cycles); ++c) {
              const float bt = b.time + static_cast<float>(c) * b.interval;
              // A slice excludes its start and includes its end, so a burst on a boundary fires
              // once. Only the start of a cycle counts time 0 as well.
              if ((bt > from || (includeStart && bt == from)) && bt <= end &&
                  (b.probability >= 1 || rng_.Value() < b.probability))
                Birth(b.count);
            }
        }
        if (to < m.duration) {
          cycleTime_ = to;
          break;
        }
        if (!m.loop) {
          cycleTime_ = m.duration;
          emitting_ = false;
          break;
        }
        // A step ending exactly on the cycle's end makes one more, empty pass at 0, which fires
        // the bursts due there; started_ keeps the next step from repeating them.
        to -= m.duration;
        from = 0;
        cycleTime_ = 0;
        includeStart = true;
      }
    }
  }
  if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Start() {
  // An earlier Play counts even if the system was stopped again since, so a script's Stop before
  // the first frame holds.
  if (settings.main.playOnAwake && !everPlayed_) Play();
}

void ParticleSystem::Update() {
  if (isPlaying()) Step(Time::deltaTime());
}

}  // namespace engine::particles
