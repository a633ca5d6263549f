/*
 * Turns JSON into animation clips and back, and edits a clip's curves and events in memory. An
 * asset payload goes from the registered decode hook to Parse, which reads the text, and on to
 * FromJson, which checks the fields and fills the clip. The field readers throw
 * std::invalid_argument naming the place in the input, and FromJson turns it into a ClipError
 * naming the asset. AddEvent and SetEvents both keep events_ sorted by time; SetCurve and
 * ClearCurves raise revision_ so players can re-bind.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/assets/layered_kind.h"
#include "engine/core/object_type.h"

namespace engine::anim {

namespace {

// A missing key reads as an empty string, so a caller that requires the field tests for empty; a
// key holding null or a number throws.
std::string Str(const nlohmann::json& j, const char* key, const std::string& where) {
  if (!j.contains(key)) return {};
  if (!j[key].is_string()) throw std::invalid_argument(where + ": \"" + key + "\" must be a text");
  return j[key].get<std::string>();
}

float Num(const nlohmann::json& j, const char* key, float fallback, const std::string& where) {
  if (!j.contains(key)) return fallback;
  // A wrong type becomes NAN, so one test turns away wrong types, non-finite numbers and doubles
  // too large for the float cast, which would be undefined.
  const double v = j[key].is_number() ? j[key].get<double>() : NAN;
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
    throw std::invalid_argument(where + ": \"" + key + "\" must be a finite number");
  return static_cast<float>(v);
}

int IntNum(const nlohmann::json& j, const char* key, const std::string& where) {
  const float v = Num(j, key, 0, where);
  // 2^31 is exact as a float, so the strict test keeps the cast in range. The cast drops the
  // fraction: 2.7 becomes 2 and -2.7 becomes -2.
  if (!(std::fabs(v) < 2147483648.0f)) throw std::invalid_argument(where + ": \"" + key + "\" must be an int");
  return static_cast<int>(v);
}

}  // namespace

void AnimationClip::SetCurve(const std::string& path, const std::string& type, const std::string& property,
                             AnimationCurve curve) {
  auto it = std::find_if(curves_.begin(), curves_.end(), [&](const CurveBinding& b) {
    return b.path == path && b.type == type && b.property == property;
  });
  if (curve.length() == 0) {
    if (it != curves_.end()) curves_.erase(it);
  } else if (it != curves_.end()) {
    it->curve = std::move(curve);
  } else {
    // A new binding can only lengthen the clip: at length 1, a curve ending at 2.5 makes it 2.5,
    // and one ending at 0.5 leaves it at 1.
    length = std::max(length, curve.EndTime());
    curves_.push_back({path, type, property, std::move(curve)});
  }
  ++revision_;
}

void AnimationClip::ClearCurves() {
  curves_.clear();
  ++revision_;
}

void AnimationClip::AddEvent(AnimationEvent e) {
  // upper_bound lands after events of the same time, which keeps their order of adding: a new
  // event at 1 among times 0, 1, 1, 2 goes in at index 3.
  auto at = std::upper_bound(events_.begin(), events_.end(), e.time,
                             [](float t, const AnimationEvent& x) { return t < x.time; });
  events_.insert(at, std::move(e));
}

void AnimationClip::SetEvents(std::vector<AnimationEvent> events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  events_ = std::move(events);
}

bool AnimationClip::HasEvent(const std::string& functionName) const {
  return std::any_of(events_.begin(), events_.end(),
                     [&](const AnimationEvent& e) { return e.functionName == functionName; });
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const nlohmann::json& j, const std::string& assetName) {
  auto fail = [&](const std::string& what) -> ClipError {
    return ClipError("animation clip '" + assetName + "': " + what);
  };
  if (!j.is_object()) throw fail("the clip must be a JSON object");
  auto clip = std::make_shared<AnimationClip>();
  clip->set_name(assetName);
  // A std::invalid_argument or JSON exception from this block leaves as a ClipError under
  // assetName, even when the JSON gave the clip another name.
  try {
    if (j.contains("name") && j["name"].is_string() && !j["name"].get<std::string>().empty())
      clip->set_name(j["name"].get<std::string>());
    clip->frameRate = Num(j, "frameRate", 60, "the clip");
    if (!(clip->frameRate > 0)) throw std::invalid_argument("\"frameRate\" must be above 0");
    if (j.contains("wrapMode")) {
      if (!j["wrapMode"].is_string()) throw std::invalid_argument("\"wrapMode\" must be a name");
      clip->wrapMode = ParseWrapMode(j["wrapMode"].get<std::string>());
    }
    if (j.contains("legacy")) {
      if (!j["legacy"].is_boolean()) throw std::invalid_argument("\"legacy\" must be true or false");
      clip->legacy = j["legacy"].get<bool>();
    }
    // Latest key or event time seen, starting from 0; it becomes the length when the JSON gives
    // none. A curve ending at 1.5 and an event at 2 give 2, while an explicit "length" of 1 stands
    // though it is shorter.
    float end = 0;
    if (j.contains("curves")) {
      const auto& cs = j["curves"];
      if (!cs.is_array()) throw std::invalid_argument("\"curves\" must be an array");
      for (size_t i = 0; i < cs.size(); ++i) {
        const std::string where = "curve " + std::to_string(i);
        const auto& c = cs[i];
        if (!c.is_object()) throw std::invalid_argument(where + " must be an object");
        CurveBinding b;
        b.path = Str(c, "path", where);
        b.type = Str(c, "type", where);
        b.property = Str(c, "property", where);
        if (b.type.empty()) throw std::invalid_argument(where + " has no \"type\"");
        if (b.property.empty()) throw std::invalid_argument(where + " has no \"property\"");
        if (!c.contains("curve")) throw std::invalid_argument(where + " has no \"curve\"");
        // Adds the binding to the curve reader's message, for example: curve 0
        // (Body:Transform.localScale.y): key 2: a key's time must be finite.
        try {
          b.curve = c["curve"].get<AnimationCurve>();
        } catch (const std::exception& e) {
          throw std::invalid_argument(where + " (" + b.path + ":" + b.type + "." + b.property + "): " + e.what());
        }
        end = std::max(end, b.curve.EndTime());
        // Appended directly rather than through SetCurve, so loading leaves revision_ at 0 and the
        // length to the step after the events.
        clip->curves_.push_back(std::move(b));
      }
    }
    std::vector<AnimationEvent> events;
    if (j.contains("events")) {
      const auto& es = j["events"];
      if (!es.is_array()) throw std::invalid_argument("\"events\" must be an array");
      for (size_t i = 0; i < es.size(); ++i) {
        const std::string where = "event " + std::to_string(i);
        const auto& e = es[i];
        if (!e.is_object()) throw std::invalid_argument(where + " must be an object");
        AnimationEvent ev;
        ev.time = Num(e, "time", 0, where);
        if (ev.time < 0) throw std::invalid_argument(where + ": \"time\" must not be negative");
        ev.functionName = Str(e, "functionName", where);
        if (ev.functionName.empty()) throw std::invalid_argument(where + " has no \"functionName\"");
        ev.stringParameter = Str(e, "stringParameter", where);
        ev.floatParameter = Num(e, "floatParameter", 0, where);
        ev.intParameter = IntNum(e, "intParameter", where);
        end = std::max(end, ev.time);
        events.push_back(std::move(ev));
      }
    }
    clip->SetEvents(std::move(events));
    clip->length = Num(j, "length", end, "the clip");
    if (clip->length < 0) throw std::invalid_argument("\"length\" must not be negative");
  } catch (const std::invalid_argument& e) {
    throw fail(e.what());
  } catch (const nlohmann::json::exception& e) {
    throw fail(e.what());
  }
  return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string_view text, const std::string& assetName) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {  // also a number too large for a double
    throw ClipError("animation clip '" + assetName + "': not JSON (" + e.what() + ")");
  }
  return FromJson(j, assetName);
}

nlohmann::json AnimationClip::ToJson() const {
  // The length is written even when it was derived, so reading the result back restores it instead
  // of working it out again. The arrays are created up front so that a clip without curves or
  // events still writes both lists.
  nlohmann::json j = {{"name", name()},         {"length", length},
                      {"frameRate", frameRate}, {"wrapMode", NameOf(wrapMode, "Default")},
                      {"legacy", legacy},       {"curves", nlohmann::json::array()},
                      {"events", nlohmann::json::array()}};
  for (const auto& c : curves_)
    j["curves"].push_back({{"path", c.path}, {"type", c.type}, {"property", c.property}, {"curve", c.curve}});
  for (const auto& e : events_)
    j["events"].push_back({{"time", e.time},
                           {"functionName", e.functionName},
                           {"stringParameter", e.stringParameter},
                           {"floatParameter", e.floatParameter},
                           {"intParameter", e.intParameter}});
  return j;
}

// The clip's decoder in the asset-kind table.
namespace {
// Runs during static initialization for its side effect of filling in the table entry. TypeOf sits
// in a lambda so that the type is looked up when asked for, not at this early point.
[[maybe_unused]] const bool kClipKindLinked = [] {
  LayeredKindHooks& h = LayeredKind(AssetKind::AnimationClip);
  h.type = [] { return TypeOf<AnimationClip>(); };
  h.decode = [](std::string_view payload, const std::string& assetName, AssetDecodeContext&,
                std::string& error) -> std::shared_ptr<Object> {
    try {
      auto clip = AnimationClip::Parse(payload, assetName);
      // Replaces any name from the payload, so a clip loaded as an asset goes by its asset name.
      clip->set_name(assetName);
      return clip;
    } catch (const ClipError& e) {
      error = e.what();
      return nullptr;
    }
  };
  return true;
}();
}  // namespace

}  // namespace engine::anim
