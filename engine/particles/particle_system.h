// A particle system: emits particles over time and in bursts from a shape,
// moves them (speed, gravity, velocity over lifetime), ages them (colour and
// size over lifetime) and lets them die. Drawn by a ParticleSystemRenderer on
// the same object, or read by a UI graphic through GetParticles / the
// renderer's Bake*Mesh hooks.
//
// One step: live particles age and move; then, while emitting, the cycle
// clock advances (after the start delay) and the particles due by rate and
// bursts are born at the end of the step (age 0). Positions are in the
// simulation space: the system's local space, the world, or a custom
// transform's local space.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/particles/particle_settings.h"

namespace engine::particles {

struct TrailPoint {
  Vector3 position;
  float age = 0;  // the particle's age when the point was laid
};

struct Particle {
  Vector3 position;
  Vector3 velocity;         // own velocity, without the velocity over lifetime
  Vector3 animatedVelocity; // the velocity over lifetime of the last step
  float startLifetime = 1;
  float remainingLifetime = 1;
  float startSize = 1;
  float rotation = 0;  // degrees
  Color startColor = Color::white();
  std::uint32_t randomSeed = 0;
  bool hasTrail = false;
  std::vector<TrailPoint> trail;

  float age() const { return startLifetime - remainingLifetime; }
  float normalizedAge() const { return startLifetime > 0 ? age() / startLifetime : 1; }
};

// A small, fast generator with a fixed sequence per seed (xorshift128+ fed by
// splitmix64), so a fixed seed gives the same particles on every machine.
class ParticleRandom {
 public:
  explicit ParticleRandom(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed);
  std::uint64_t Next();
  float Value() { return static_cast<float>(Next() >> 40) / 16777216.0f; }  // [0, 1)
  float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

 private:
  std::uint64_t s_[2]{};
};

class ParticleSystem : public Component {
 public:
  VDX_OBJECT_TYPE(ParticleSystem, Component)
  unsigned FrameHooks() const override { return kUpdate; }

  ParticleSettings settings;
  MainModule& main() { return settings.main; }
  EmissionModule& emission() { return settings.emission; }
  ShapeModule& shape() { return settings.shape; }
  TrailModule& trails() { return settings.trails; }
  // The transform whose space a Custom simulation uses (null: world).
  Ref<Transform> customSimulationSpace;

  // Takes the settings of a stored particle system. False (logged with the
  // asset's name and the fault; settings unchanged) when it is malformed.
  bool Load(const std::shared_ptr<ParticleSystemAsset>& asset);

  void Play();
  // Stops emitting; `clear` also removes the living particles at once.
  void Stop(bool clear = false);
  void Pause();
  void Clear();
  // Emitting, or particles still alive.
  bool IsAlive() const;
  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  // Seconds into the current cycle (0..duration), the start delay excluded.
  float time() const { return cycleTime_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // Births `count` particles now (up to the maximum).
  void Emit(int count);
  // Runs the system `seconds` ahead in steps of at most 1/30 s; `restart`
  // first resets it (and its seed) as Play from stopped does.
  void Simulate(float seconds, bool restart = true);
  // One step of `deltaTime` seconds (times the simulation speed).
  void Step(float deltaTime);

  // Copies the particles into `out`; returns their number.
  int GetParticles(std::vector<Particle>& out) const;
  const std::vector<Particle>& particles() const { return particles_; }
  void SetParticles(std::vector<Particle> particles);

  // The particle's size and colour now (start values times the over-lifetime modules).
  float CurrentSize(const Particle& p) const;
  Color CurrentColor(const Particle& p) const;
  // Simulation space to world, as a position transform (identity for World).
  Vector3 ToWorld(Vector3 p) const;

  // Plays when `playOnAwake` is set and nobody played it before its first frame.
  void Start() override;
  void Update() override;

 private:
  void Restart();
  void Birth(int count);
  Vector3 GravityInSpace() const;
  int Cap() const;

  std::vector<Particle> particles_;
  ParticleRandom rng_;
  bool playing_ = false, paused_ = false, emitting_ = false;
  float delayLeft_ = 0;
  float cycleTime_ = 0;
  float emitCarry_ = 0;
  bool started_ = false;  // the first cycle step ran (bursts at time 0 fire once)
  bool everPlayed_ = false;
};

}  // namespace engine::particles
