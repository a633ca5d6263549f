// A particle system's settings, module by module, and the particle-system file
// that stores them (JSON; docs/animation.md). Values that vary per particle or
// over time are MinMaxCurve (a constant, random between two constants, a
// curve, random between two curves) and MinMaxGradient (a colour, random
// between two, a gradient).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/animation_curve.h"
#include "engine/assets/skeleton_asset.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"

namespace engine {
class Transform;
}

namespace engine::particles {

enum class MinMaxMode : int { Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3 };
constexpr auto EnumNames(MinMaxMode) {
  using enum MinMaxMode;
  return MakeEnumNames<MinMaxMode>(
      {{"Constant", Constant}, {"Curve", Curve}, {"TwoCurves", TwoCurves}, {"TwoConstants", TwoConstants}});
}

struct MinMaxCurve {
  MinMaxCurve() = default;
  MinMaxCurve(float c) : constant(c), constantMin(c), constantMax(c) {}  // NOLINT: a number is a constant
  MinMaxCurve(float lo, float hi) : mode(MinMaxMode::TwoConstants), constantMin(lo), constantMax(hi) {}
  MinMaxCurve(float multiplier, anim::AnimationCurve c)
      : mode(MinMaxMode::Curve), curveMultiplier(multiplier), curve(std::move(c)) {}

  MinMaxMode mode = MinMaxMode::Constant;
  float constant = 0;
  float constantMin = 0, constantMax = 0;
  float curveMultiplier = 1;
  anim::AnimationCurve curve, curveMin;  // Curve: `curve`; TwoCurves: between `curveMin` and `curve`

  // The value at normalized time `t` (0..1); `lerp` (0..1) picks between the
  // two constants or curves.
  float Evaluate(float t, float lerp = 0) const;
};

struct Gradient {
  std::vector<std::pair<float, Color>> keys;  // by time 0..1
  Color Evaluate(float t) const;              // white with no keys
};

enum class GradientMode : int { Color = 0, Gradient = 1, TwoColors = 2 };
constexpr auto EnumNames(GradientMode) {
  using enum GradientMode;
  return MakeEnumNames<GradientMode>({{"Color", Color}, {"Gradient", Gradient}, {"TwoColors", TwoColors}});
}

struct MinMaxGradient {
  MinMaxGradient() = default;
  MinMaxGradient(Color c) : color(c) {}  // NOLINT: a colour is a constant
  MinMaxGradient(Color lo, Color hi) : mode(GradientMode::TwoColors), colorMin(lo), color(hi) {}
  GradientMode mode = GradientMode::Color;
  Color colorMin = Color::white();
  Color color = Color::white();  // Color; the second colour of TwoColors
  Gradient gradient;
  Color Evaluate(float t, float lerp = 0) const;
};

enum class SimulationSpace : int { Local = 0, World = 1, Custom = 2 };
constexpr auto EnumNames(SimulationSpace) {
  using enum SimulationSpace;
  return MakeEnumNames<SimulationSpace>({{"Local", Local}, {"World", World}, {"Custom", Custom}});
}

enum class ShapeType : int { Cone = 0, Circle = 1, Box = 2, Edge = 3 };
constexpr auto EnumNames(ShapeType) {
  using enum ShapeType;
  return MakeEnumNames<ShapeType>({{"Cone", Cone}, {"Circle", Circle}, {"Box", Box}, {"Edge", Edge}});
}

struct MainModule {
  float duration = 5;  // seconds of one emission cycle
  bool loop = true;
  float startDelay = 0;
  MinMaxCurve startLifetime{5};
  MinMaxCurve startSpeed{5};
  MinMaxCurve startSize{1};
  MinMaxCurve startRotation{0};  // degrees, about the view axis
  MinMaxGradient startColor;
  float gravityModifier = 0;  // times (0, -9.81, 0)
  SimulationSpace simulationSpace = SimulationSpace::Local;
  float simulationSpeed = 1;
  int maxParticles = 1000;
  bool playOnAwake = true;
  bool useAutoRandomSeed = true;
  std::uint32_t randomSeed = 0;  // used when useAutoRandomSeed is off: the same particles every play
};

struct Burst {
  float time = 0;
  int count = 30;
  int cycles = 1;
  float interval = 0.01f;
  float probability = 1;
};

struct EmissionModule {
  bool enabled = true;
  MinMaxCurve rateOverTime{10};  // particles a second, over the cycle's normalized time
  std::vector<Burst> bursts;
};

// Where particles start and which way they go, in the system's space. The
// cone opens along +y from a disc of `radius` (the XZ plane); the circle lies
// in the XY plane (facing a camera that looks along +z) and sends particles
// outwards; the box emits from its volume along +y; the edge is a line of
// 2 x `radius` along x, emitting along +y.
struct ShapeModule {
  bool enabled = true;
  ShapeType shapeType = ShapeType::Cone;
  float angle = 25;   // cone: degrees from the axis at the disc's rim
  float radius = 1;
  float arc = 360;    // cone and circle: degrees of the disc used
  Vector3 boxSize{1, 1, 1};
};

struct ColorOverLifetimeModule {
  bool enabled = false;
  MinMaxGradient color;  // multiplies the start colour over the particle's life
};

struct SizeOverLifetimeModule {
  bool enabled = false;
  MinMaxCurve size{1};  // multiplies the start size
};

struct VelocityOverLifetimeModule {
  bool enabled = false;
  MinMaxCurve x{0}, y{0}, z{0};  // added to the particle's own velocity
};

// Each particle leaves a ribbon of its recent positions.
struct TrailModule {
  bool enabled = false;
  float ratio = 1;               // share of the particles that have a trail
  float lifetime = 0.5f;         // of the particle's lifetime: how long a point stays
  float minVertexDistance = 0.1f;
  float widthMultiplier = 1;     // times the particle's size
  bool inheritParticleColor = true;
  MinMaxGradient colorOverTrail;  // head (0) to tail (1)
};

struct ParticleSettings {
  MainModule main;
  EmissionModule emission;
  ShapeModule shape;
  ColorOverLifetimeModule colorOverLifetime;
  SizeOverLifetimeModule sizeOverLifetime;
  VelocityOverLifetimeModule velocityOverLifetime;
  TrailModule trails;
};

// The file form. Reading throws std::invalid_argument saying where and what
// is wrong ("main.maxParticles: not an integer").
void to_json(nlohmann::json& j, const ParticleSettings& s);
void from_json(const nlohmann::json& j, ParticleSettings& s);

// A stored particle system realized: its settings read once.
class ParticleSystemData : public ParticleSystemAsset {
 public:
  VDX_OBJECT_TYPE(ParticleSystemData, ParticleSystemAsset)
  ParticleSettings settings;
  // Null when malformed, with `error` naming the asset and the fault.
  static std::shared_ptr<ParticleSystemData> Parse(const std::string& json, const std::string& assetName,
                                                   std::string& error);
  static std::shared_ptr<ParticleSystemData> From(const std::shared_ptr<ParticleSystemAsset>& asset,
                                                  std::string& error);
};

}  // namespace engine::particles
