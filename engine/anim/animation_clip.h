// Animation clips: curves bound to properties of an object tree by path, a
// length, a wrap mode and timed events. A clip is an asset (kind
// AnimationClip, docs/animation.md has the JSON form); the clip-list
// Animation component and the Animator play clips.
//
// A binding names the object by its path below the animated object ("" for the
// object itself, "Body/Arm" for a grandchild), the component by its type name
// ("Transform", "GameObject", or any registered component type) and the
// property ("localPosition.x", "localEulerAngles.z", "localScale.y", "active",
// "color.a", or a number field of the component such as "AnimationId").
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/animation_curve.h"
#include "engine/core/object.h"

namespace engine::anim {

struct AnimationEvent {
  float time = 0;
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0;
  int intParameter = 0;
};

struct CurveBinding {
  std::string path;
  std::string type;
  std::string property;
  AnimationCurve curve;
};

// A clip that cannot be read: the message names the clip and what is wrong.
class ClipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AnimationClip : public Object {
 public:
  VDX_OBJECT_TYPE(AnimationClip, Object)

  // Seconds; when not set, the last key of any curve (and at least the last event).
  float length = 0;
  float frameRate = 60;
  WrapMode wrapMode = WrapMode::Default;
  // Clip-list (Animation component) clips and animator clips share one format;
  // the flag is kept for files that carry it.
  bool legacy = true;

  const std::vector<CurveBinding>& curves() const { return curves_; }
  // Adds or replaces the curve of (path, type, property); an empty curve removes it.
  void SetCurve(const std::string& path, const std::string& type, const std::string& property,
                AnimationCurve curve);
  void ClearCurves();

  // Events sorted by time (stable: equal times keep their order of adding).
  const std::vector<AnimationEvent>& events() const { return events_; }
  // Takes effect from the next play of the clip; a playing state keeps the
  // events it started with.
  void AddEvent(AnimationEvent e);
  void SetEvents(std::vector<AnimationEvent> events);
  bool HasEvent(const std::string& functionName) const;

  // Raised whenever the curves change, so bound players re-bind.
  int revision() const { return revision_; }

  // Reads the JSON form; throws ClipError naming `assetName` and the fault.
  static std::shared_ptr<AnimationClip> FromJson(const nlohmann::json& j, const std::string& assetName);
  static std::shared_ptr<AnimationClip> Parse(std::string_view text, const std::string& assetName);
  nlohmann::json ToJson() const;

 private:
  std::vector<CurveBinding> curves_;
  std::vector<AnimationEvent> events_;
  int revision_ = 0;
};

}  // namespace engine::anim
