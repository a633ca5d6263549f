// Animation curves: keyframes joined by cubic Hermite segments, with wrap modes
// before the first key and after the last. Clips bind curves to properties;
// components hold them as serialized fields (scene files write them as JSON).
//
//   auto c = engine::anim::AnimationCurve::EaseInOut(0, 0, 1, 1);
//   float v = c.Evaluate(0.25f);
//
// A segment from key a to key b at s = (t - a.time) / (b.time - a.time) is the
// Hermite spline of a.value, b.value with slopes a.outTangent and b.inTangent
// (per second). An infinite tangent on either side makes the segment a step
// that holds a.value until b.time.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/enum_names.h"

namespace engine::anim {

// How time outside the keyed range, or a clip's time past its length, maps
// back in. Default and Once hold the edge value (as ClampForever does) for a
// curve; clips treat them as "play once and stop".
enum class WrapMode : int { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };
constexpr auto EnumNames(WrapMode) {
  using enum WrapMode;
  return engine::MakeEnumNames<WrapMode>(
      {{"Default", Default}, {"Once", Once}, {"Loop", Loop}, {"PingPong", PingPong}, {"ClampForever", ClampForever}});
}
// Reads a wrap mode by name ("Clamp" is accepted for Once); throws
// std::invalid_argument naming the bad value.
WrapMode ParseWrapMode(const std::string& name);

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys are sorted by time; two keys at the same time throw std::invalid_argument.
  explicit AnimationCurve(std::vector<Keyframe> keys);

  static AnimationCurve Constant(float timeStart, float timeEnd, float value);
  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  // Flat tangents at both ends: slow out of the start, slow into the end.
  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

  // The value at `time` (0 with no keys, the key's value with one).
  float Evaluate(float time) const;

  // Adds a key and returns its index, or -1 when a key already sits at that time.
  // The (time, value) form takes the curve's current slope there as both tangents,
  // so adding a key on the curve keeps its shape.
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value);
  // Replaces key `index` and returns its index after re-sorting. When another key
  // already sits at the new time, the key keeps its old time (values and tangents
  // still change). Returns -1 for an index out of range.
  int MoveKey(int index, const Keyframe& key);
  // Returns false for an index out of range.
  bool RemoveKey(int index);

  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  const Keyframe& operator[](int index) const { return keys_[static_cast<size_t>(index)]; }
  // Time of the first and last key (0 with no keys).
  float StartTime() const { return keys_.empty() ? 0 : keys_.front().time; }
  float EndTime() const { return keys_.empty() ? 0 : keys_.back().time; }

  WrapMode preWrapMode = WrapMode::ClampForever;
  WrapMode postWrapMode = WrapMode::ClampForever;

  friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

 private:
  float EvaluateInside(float time) const;
  float SlopeAt(float time) const;
  std::vector<Keyframe> keys_;
};

// The JSON form, as scene and asset files write it:
//   {"keys": [[time, value, inTangent, outTangent], ...],
//    "preWrapMode": "ClampForever", "postWrapMode": "Loop"}
// A key may also be {"time", "value", "inTangent", "outTangent"}; tangents default
// to 0 and "inf"/"-inf" stands for a step. Malformed input throws
// std::invalid_argument saying what is wrong.
void to_json(nlohmann::json& j, const AnimationCurve& c);
void from_json(const nlohmann::json& j, AnimationCurve& c);
void to_json(nlohmann::json& j, const Keyframe& k);
void from_json(const nlohmann::json& j, Keyframe& k);

}  // namespace engine::anim
