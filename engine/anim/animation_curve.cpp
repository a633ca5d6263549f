/*
 * Evaluates and edits keyframe curves and converts them to and from JSON. Evaluate brings a time
 * outside the keys back into range by the wrap mode, then EvaluateInside finds the segment by
 * binary search and Hermite blends its two keys. The search needs keys_ sorted with distinct
 * times, so the constructor sorts and rejects duplicates, AddKey inserts in order, and MoveKey
 * goes through AddKey. Reading JSON ends in the same constructor.
 */
#include "engine/anim/animation_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace engine::anim {

namespace {

// Only the tangents facing the segment count: a.inTangent belongs to the segment before,
// b.outTangent to the one after. Either sign of infinity will do.
bool Step(const Keyframe& a, const Keyframe& b) { return std::isinf(a.outTangent) || std::isinf(b.inTangent); }

float Hermite(const Keyframe& a, const Keyframe& b, float time) {
  float dt = b.time - a.time;
  if (!(dt > 0)) return a.value;
  // Must come before the blend, where an infinite tangent times a zero weight gives NaN.
  if (Step(a, b)) return time >= b.time ? b.value : a.value;
  float s = (time - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  // Tangents are per second while s runs from 0 to 1, so they are scaled by dt. Flat keys (0, 0)
  // and (2, 4) at time 0.5 give s = 0.25, a weight of 0.15625 on b.value, and the result 0.625.
  float m0 = a.outTangent * dt, m1 = b.inTangent * dt;
  return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * m1;
}

// Maps `time` outside [start, end] back into it by `mode` (Loop, PingPong);
// other modes clamp.
float Wrap(float time, float start, float end, WrapMode mode) {
  float len = end - start;
  if (!(len > 0)) return start;
  if (mode == WrapMode::Loop) {
    float r = std::fmod(time - start, len);
    // fmod keeps the sign of its first argument, so times before start need a shift: on [1, 3],
    // time 0.5 gives -0.5, then 1.5, and maps to 2.5.
    if (r < 0) r += len;
    return start + r;
  }
  if (mode == WrapMode::PingPong) {
    float r = std::fmod(time - start, 2 * len);
    if (r < 0) r += 2 * len;
    // The second half of the double length runs backwards: on [0, 2], time 3 maps to 1 and time
    // -0.5 to 0.5.
    return start + (r <= len ? r : 2 * len - r);
  }
  return std::clamp(time, start, end);
}

// A double beyond float's range is not a float value: casting it would be undefined.
bool FitsFloat(double v) { return std::fabs(v) <= std::numeric_limits<float>::max(); }

float Tangent(const nlohmann::json& j, const char* what) {
  if (j.is_number()) {
    double v = j.get<double>();
    if (FitsFloat(v)) return static_cast<float>(v);
    // A number too large for a float counts as infinite, so a tangent of 1e300 makes a step,
    // whereas Finite rejects such a time or value.
    return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s == "inf" || s == "Infinity" || s == "+inf") return std::numeric_limits<float>::infinity();
    if (s == "-inf" || s == "-Infinity") return -std::numeric_limits<float>::infinity();
  }
  throw std::invalid_argument(std::string("a key's ") + what + " must be a number or \"inf\"/\"-inf\", not " +
                              j.dump());
}

nlohmann::json TangentJson(float t) {
  // JSON has no infinity, so it is written as the text that Tangent reads back.
  if (std::isinf(t)) return t > 0 ? "inf" : "-inf";
  return t;
}

float Finite(const nlohmann::json& j, const char* what) {
  if (!j.is_number()) throw std::invalid_argument(std::string("a key's ") + what + " must be a number, not " + j.dump());
  double v = j.get<double>();
  if (!std::isfinite(v) || !FitsFloat(v)) throw std::invalid_argument(std::string("a key's ") + what + " must be finite");
  return static_cast<float>(v);
}

}  // namespace

WrapMode ParseWrapMode(const std::string& name) {
  if (name == "Clamp") return WrapMode::Once;
  for (const auto& e : EnumNames(WrapMode{}))
    if (name == e.name) return e.value;
  throw std::invalid_argument("unknown wrap mode \"" + name +
                              "\" (Default, Once, Clamp, Loop, PingPong or ClampForever)");
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  for (size_t i = 1; i < keys_.size(); ++i)
    if (keys_[i].time == keys_[i - 1].time)
      throw std::invalid_argument("two keys at time " + std::to_string(keys_[i].time));
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
  if (timeEnd == timeStart) return AnimationCurve({{timeStart, value, 0, 0}});
  return AnimationCurve({{timeStart, value, 0, 0}, {timeEnd, value, 0, 0}});
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  if (timeEnd == timeStart) return AnimationCurve({{timeStart, valueStart, 0, 0}});
  // Both inner tangents equal the slope between the keys, which makes the segment straight: (0, 0)
  // to (2, 4) has slope 2 and gives 1 at time 0.5.
  float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
  return AnimationCurve({{timeStart, valueStart, 0, slope}, {timeEnd, valueEnd, slope, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  if (timeEnd == timeStart) return AnimationCurve({{timeStart, valueStart, 0, 0}});
  return AnimationCurve({{timeStart, valueStart, 0, 0}, {timeEnd, valueEnd, 0, 0}});
}

// Needs at least one key. A time exactly on a key belongs to the segment that starts there, so a
// step changes value right at b.time.
float AnimationCurve::EvaluateInside(float time) const {
  // The last segment whose start is at or before `time`.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  if (it == keys_.begin()) return keys_.front().value;
  if (it == keys_.end()) return keys_.back().value;
  return Hermite(*(it - 1), *it, time);
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  // NaN would fail both range tests below and the search would then end past the last key; this
  // gives the first key's value instead.
  if (keys_.size() == 1 || std::isnan(time)) return keys_.front().value;
  float start = keys_.front().time, end = keys_.back().time;
  // Only times strictly outside wrap: with Loop on [0, 2], time 2 gives the last key's value,
  // while time 4 wraps to 0 and gives the first's.
  if (time < start) time = Wrap(time, start, end, preWrapMode);
  else if (time > end) time = Wrap(time, start, end, postWrapMode);
  return EvaluateInside(time);
}

float AnimationCurve::SlopeAt(float time) const {
  if (keys_.size() < 2 || time <= keys_.front().time || time >= keys_.back().time) return 0;
  // A central difference reaching a thousandth of the keyed range each way: h is 0.002 for keys
  // from 0 to 2.
  const float h = 1e-3f * (keys_.back().time - keys_.front().time);
  return (EvaluateInside(time + h) - EvaluateInside(time - h)) / (2 * h);
}

int AnimationCurve::AddKey(const Keyframe& key) {
  if (!std::isfinite(key.time) || !std::isfinite(key.value)) return -1;
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                             [](const Keyframe& k, float t) { return k.time < t; });
  if (it != keys_.end() && it->time == key.time) return -1;
  // Named first: insert may reallocate, so begin() must be read after it.
  auto at = keys_.insert(it, key);
  return static_cast<int>(at - keys_.begin());
}

int AnimationCurve::AddKey(float time, float value) {
  // Read before the insert. It is 0 at or beyond the end keys, so a key added outside the range is
  // flat.
  float slope = SlopeAt(time);
  return AddKey(Keyframe{time, value, slope, slope});
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
  if (index < 0 || index >= length()) return -1;
  Keyframe moved = key;
  // Checked before the erase, since AddKey would refuse such a key and the old one would already
  // be gone.
  if (!std::isfinite(moved.time) || !std::isfinite(moved.value)) return index;
  // A clash falls back to the key's old time, which no other key holds, so AddKey finds it free
  // after the erase. With keys at 0, 1, 2, moving key 0 to time 1.5 returns index 1.
  for (int i = 0; i < length(); ++i)
    if (i != index && keys_[static_cast<size_t>(i)].time == moved.time) moved.time = keys_[static_cast<size_t>(index)].time;
  keys_.erase(keys_.begin() + index);
  return AddKey(moved);
}

bool AnimationCurve::RemoveKey(int index) {
  if (index < 0 || index >= length()) return false;
  keys_.erase(keys_.begin() + index);
  return true;
}

void to_json(nlohmann::json& j, const Keyframe& k) {
  j = nlohmann::json::array({k.time, k.value, TangentJson(k.inTangent), TangentJson(k.outTangent)});
}

void from_json(const nlohmann::json& j, Keyframe& k) {
  if (j.is_array()) {
    if (j.size() < 2 || j.size() > 4)
      throw std::invalid_argument("a key must be [time, value, inTangent, outTangent], not " + j.dump());
    k.time = Finite(j[0], "time");
    k.value = Finite(j[1], "value");
    // Missing tangents are flat: [1, 5] has 0 on both sides, and [1, 5, "inf"] makes a step only
    // of the segment that ends at this key.
    k.inTangent = j.size() > 2 ? Tangent(j[2], "inTangent") : 0;
    k.outTangent = j.size() > 3 ? Tangent(j[3], "outTangent") : 0;
    return;
  }
  if (!j.is_object()) throw std::invalid_argument("a key must be an array or an object, not " + j.dump());
  if (!j.contains("time") || !j.contains("value")) throw std::invalid_argument("a key needs \"time\" and \"value\"");
  k.time = Finite(j["time"], "time");
  k.value = Finite(j["value"], "value");
  k.inTangent = j.contains("inTangent") ? Tangent(j["inTangent"], "inTangent") : 0;
  k.outTangent = j.contains("outTangent") ? Tangent(j["outTangent"], "outTangent") : 0;
}

void to_json(nlohmann::json& j, const AnimationCurve& c) {
  j = nlohmann::json::object();
  j["keys"] = c.keys();
  j["preWrapMode"] = NameOf(c.preWrapMode, "ClampForever");
  j["postWrapMode"] = NameOf(c.postWrapMode, "ClampForever");
}

void from_json(const nlohmann::json& j, AnimationCurve& c) {
  if (!j.is_object()) throw std::invalid_argument("a curve must be an object with \"keys\", not " + j.dump());
  std::vector<Keyframe> keys;
  if (j.contains("keys")) {
    const auto& ks = j["keys"];
    if (!ks.is_array()) throw std::invalid_argument("a curve's \"keys\" must be an array");
    for (size_t i = 0; i < ks.size(); ++i) {
      try {
        keys.push_back(ks[i].get<Keyframe>());
      } catch (const std::invalid_argument& e) {
        throw std::invalid_argument("key " + std::to_string(i) + ": " + e.what());
      }
    }
  }
  // Built aside and moved into c last, so input that throws leaves c as it was.
  AnimationCurve out(std::move(keys));
  auto mode = [&j](const char* name, WrapMode& into) {
    if (!j.contains(name)) return;
    if (!j[name].is_string()) throw std::invalid_argument(std::string("a curve's \"") + name + "\" must be a name");
    into = ParseWrapMode(j[name].get<std::string>());
  };
  mode("preWrapMode", out.preWrapMode);
  mode("postWrapMode", out.postWrapMode);
  c = std::move(out);
}

}  // namespace engine::anim
